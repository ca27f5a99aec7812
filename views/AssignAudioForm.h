#pragma once
// "Audio Samples": picks one sample of a document from its sorted names;
// the split editor's "Reassign" and the sample editor's link dialog use it.
#include <QDialog>

#include "Sf2Model.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zanit {

class TAssignAudioForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAssignAudioForm(QWidget* parent = nullptr);
  // Lists every sample of `doc` by name with `current` selected.
  void Fill(TSf2Riff* doc, RSampleData* current);
  // The sample chosen, null when none.
  RSampleData* Chosen() const;
  // True when OK (or a double click) chose another sample than the one
  // selected at opening.
  bool ChoseAnother() const;
  QListWidget* List() const { return list_; }
  QLabel* Label() const { return label_; }
  QPushButton* RemoveLinkButton() const { return btnRemove_; }
  QPushButton* FindLinkButton() const { return btnFind_; }
  // Shows "Find link": it selects the sample the stereo-pair check names for
  // the selected one, or says "No suitable sample found".
  void ShowFindLink();

 private:
  QListWidget* list_;
  QLabel* label_;
  QPushButton *btnRemove_, *btnFind_;
  RSampleData* initial_ = nullptr;
  TSf2Riff* doc_ = nullptr;
};

}  // namespace zanit
