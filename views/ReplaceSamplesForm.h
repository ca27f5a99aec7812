#pragma once
// "Replace samples for Instrument Splits": a new sample for any split of an
// instrument, chosen from the document's samples, applied together.
#include <QDialog>
#include <vector>

#include "Sf2Model.h"

class QLabel;
class QListWidget;
class QTreeWidget;

namespace zanit {

class TFormReplaceSamples : public QDialog {
  Q_OBJECT

 public:
  explicit TFormReplaceSamples(QWidget* parent = nullptr);
  void Fill(RInstData* ID);
  // "<<": the selected available sample becomes the selected row's new one.
  void Take();
  // ">>": the selected row keeps its sample.
  void Clear();
  // "Locate >": selects the available sample with the row's name.
  void Locate();
  // "Apply": every split with a new sample gets it (one undo state).
  bool Apply();
  QTreeWidget* Splits() const { return splits_; }
  QListWidget* Available() const { return available_; }
  QLabel* Note() const { return note_; }

 private:
  RInstData* inst_ = nullptr;
  std::vector<int> rowSplit_;           // split of each row
  std::vector<RSampleData*> chosen_;    // new sample of each row (null: none)
  std::vector<RSampleData*> samples_;   // the available list's samples
  QTreeWidget* splits_;
  QListWidget* available_;
  QLabel* note_;
};

}  // namespace zanit
