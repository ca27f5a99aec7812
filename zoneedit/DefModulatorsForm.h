#pragma once
// "Default modulators": the SoundFont default modulators, with copies (or
// nullifying copies, amount 0) added to the split the split editor shows.
#include <QDialog>

class QListWidget;
class QPushButton;

namespace zanit {

class TModulatorPanel;

class TfDefModulators : public QDialog {
  Q_OBJECT

 public:
  // `panel`: the split editor's modulator controls, which add the copy.
  TfDefModulators(TModulatorPanel* panel, QWidget* parent = nullptr);
  QListWidget* List() const { return list_; }
  QPushButton* AddCopyButton() const { return btnCopy_; }
  QPushButton* AddNullCopyButton() const { return btnNull_; }
  // Forgets "Ignore" of the row-1 warning (a new program run).
  static void ResetWarning();

 private:
  void Select();
  void AddCopy(bool null);

  TModulatorPanel* panel_;
  QListWidget* list_;
  QPushButton *btnCopy_, *btnNull_;
};

}  // namespace zanit
