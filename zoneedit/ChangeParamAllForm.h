#pragma once
// Sets or erases one generator in every instrument of a document: every
// split loses it, then every global split gets the value (unless erased or
// the default).
#include <QDialog>

#include "Sf2Model.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace zanit {

class TChangeParamAllForm : public QDialog {
  Q_OBJECT

 public:
  explicit TChangeParamAllForm(QWidget* parent = nullptr);
  // The document "Apply" works on.
  void SetDocument(TSf2Riff* doc) { doc_ = doc; }
  void Apply();
  QComboBox* Parameter() const { return cbParameter_; }
  QSpinBox* Value() const { return seValue_; }
  QCheckBox* Erase() const { return cbErase_; }

 signals:
  // Every instrument may have changed: rebuild their tree nodes.
  void instrumentsChanged();

 private:
  TSf2Riff* doc_ = nullptr;
  QComboBox* cbParameter_;
  QSpinBox* seValue_;
  QCheckBox* cbErase_;
};

}  // namespace zanit
