#pragma once
// Small dialogs of the file commands: the new file name, the snapshot
// manager, the replace-sample choice box and the writing progress window.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zanit {

// "New file name": OK only while the name can stand as a file name.
class TfNewSF2Name : public QDialog {
  Q_OBJECT
 public:
  explicit TfNewSF2Name(QWidget* parent = nullptr);
  QString FileName() const;
  QLineEdit* edName = nullptr;
  QLabel* lblInvalid = nullptr;
  QLabel* lblChars = nullptr;
  QPushButton* btnOK = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Check();
};

// The snapshot files of a SoundFont: Read, Cancel, Delete (after asking).
class TfSnapshotFiles : public QDialog {
  Q_OBJECT
 public:
  TfSnapshotFiles(const std::string& sf2Name, const std::vector<std::string>& files, bool opening,
                  QWidget* parent = nullptr);
  // The chosen path after "Read", else empty.
  std::string Chosen() const { return chosen_; }
  QListWidget* lbFiles = nullptr;
  QLabel* lblText = nullptr;
  QPushButton* btnRead = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDelete = nullptr;
  void DeleteSelected();
  // Whether an open document still reads sample data from a file; such a
  // snapshot's companion is not deleted.
  std::function<bool(const std::string&)> InUse;

 private:
  void UpdateButtons();
  std::string chosen_;
};

// The choice box: Yes, Yes to All, No, Cancel and a check box.
class TCustomMsgBox : public QDialog {
  Q_OBJECT
 public:
  enum TDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
  enum TResult { mrYes = 100, mrYesToAll, mrNo, mrCancel };
  explicit TCustomMsgBox(QWidget* parent = nullptr);
  void SetMessage(const QString& text, TDlgType type);
  QLabel* lblIcon = nullptr;
  QLabel* lblMessage = nullptr;
  QCheckBox* cbKeep = nullptr;
  QPushButton* btnYes = nullptr;
  QPushButton* btnYesToAll = nullptr;
  QPushButton* btnNo = nullptr;
  QPushButton* btnCancel = nullptr;
};

// "Writing..." and other long work: a bar and an Abort button. For the
// writing window, Abort asks first.
class TSavingFileForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSavingFileForm(QWidget* parent = nullptr);
  void Start(const QString& caption, const QString& label, int max);
  void Step(int position, const QString& label);
  bool AbortRequested() const { return abort_; }
  QLabel* lblText = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* btnAbort = nullptr;

 protected:
  void reject() override;

 private:
  void OnAbort();
  bool abort_ = false;
};

}  // namespace zanit
