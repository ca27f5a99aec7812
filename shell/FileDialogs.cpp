/*
 * Builds four small windows: a name prompt, a snapshot manager, a choice box and a progress
 * window. The constructors create the widgets and wire the buttons, and the caller reads the
 * answer from the object or from the dialog result. The progress window works the other way round:
 * the working code calls Start, then Step as it goes, and has to look at AbortRequested itself,
 * because the window only raises a flag. Its caption also steers its behaviour, since the texts
 * "Saving files..." and "Writing..." are compared literally.
 */
#include "FileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "Snapshot.h"
#include "ShellRules.h"
#include "UserIO.h"

namespace zanit {

// ---------------------------------------------------------------- new file name

TfNewSF2Name::TfNewSF2Name(QWidget* parent) : QDialog(parent) {
  setObjectName("NewSF2Name");
  setWindowTitle("New file name");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("New file name for SoundFont", this));
  edName = new QLineEdit("NewSoundFont", this);
  edName->setObjectName("edName");
  lay->addWidget(edName);
  lblInvalid = new QLabel("Invalid characters in a file name:", this);
  lblChars = new QLabel("\\ / : * ? \" < > |", this);
  lay->addWidget(lblInvalid);
  lay->addWidget(lblChars);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  btnOK->setText("OK");
  lay->addWidget(buttons);
  // Tests the button again, so that accept() is reached only with a valid name.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (btnOK->isEnabled()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(edName, &QLineEdit::textChanged, this, &TfNewSF2Name::Check);
  // textChanged fires only on later edits, so the starting text needs this one check by hand.
  Check();
}

// Check tests this same trimmed text, so what was found valid is exactly what the caller gets: "
// Bank " becomes "Bank".
QString TfNewSF2Name::FileName() const { return edName->text().trimmed(); }

void TfNewSF2Name::Check() {
  const bool ok = IsValidFileName(FileName().toStdString());
  btnOK->setEnabled(ok);
  // The hint is greyed while the name is valid and lit while it is not.
  lblInvalid->setEnabled(!ok);
  lblChars->setEnabled(!ok);
}

void TfNewSF2Name::keyPressEvent(QKeyEvent* e) {
  // Enter accepts only a valid name.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !btnOK->isEnabled()) return;
  // Enter with an invalid name was swallowed above; other keys, Escape among them, keep QDialog's
  // handling.
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- snapshot files

TfSnapshotFiles::TfSnapshotFiles(const std::string& sf2Name, const std::vector<std::string>& files, bool opening,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName("SnapshotFiles");
  setWindowTitle("Snapshot files for SoundFont: " + QString::fromStdString(sf2Name));
  auto* lay = new QVBoxLayout(this);
  lblText = new QLabel(opening ? "Newer Snapshot files exist for this SoundFont! Read one now?"
                               : "All Snapshot files this file:",
                       this);
  lay->addWidget(lblText);
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName("lbFiles");
  lbFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The shown text may not hold every byte of a name: the item keeps the path.
  for (const auto& f : files) {
    auto* it = new QListWidgetItem(QString::fromStdString(f), lbFiles);
    it->setData(Qt::UserRole, QByteArray::fromStdString(f));
  }
  // Starts on the last entry, so Read and Delete have a row to work on at once.
  if (lbFiles->count()) lbFiles->setCurrentRow(lbFiles->count() - 1);
  lay->addWidget(lbFiles, 1);
  auto* row = new QHBoxLayout;
  btnRead = new QPushButton("Read", this);
  btnCancel = new QPushButton("Cancel", this);
  btnDelete = new QPushButton("Delete", this);
  row->addWidget(btnRead);
  row->addWidget(btnCancel);
  row->addWidget(btnDelete);
  lay->addLayout(row);
  connect(btnRead, &QPushButton::clicked, this, [this] {
    if (!lbFiles->currentItem()) return;
    chosen_ = lbFiles->currentItem()->data(Qt::UserRole).toByteArray().toStdString();
    accept();
  });
  // A double-click goes through the Read button, so both ways set the chosen path in the same
  // handler.
  connect(lbFiles, &QListWidget::itemDoubleClicked, btnRead, &QPushButton::click);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDelete, &QPushButton::clicked, this, &TfSnapshotFiles::DeleteSelected);
  const int w = lbFiles->sizeHintForColumn(0) + 20;
  // The width follows the widest name between 420 and 1000: a column hint of 600 gives w = 620 and
  // a width of 660, a hint of 100 gives 160 and is raised to 420.
  resize(std::max(420, std::min(w + 40, 1000)), 300);
  UpdateButtons();
}

void TfSnapshotFiles::UpdateButtons() {
  btnRead->setEnabled(lbFiles->count() > 0);
  btnDelete->setEnabled(lbFiles->count() > 0);
}

void TfSnapshotFiles::DeleteSelected() {
  const int row = lbFiles->currentRow();
  if (row < 0) return;
  const std::string path = lbFiles->item(row)->data(Qt::UserRole).toByteArray().toStdString();
  // The question is about the companion file, not the snapshot itself, because the sample data is
  // read from there. With no InUse callback set, the test is skipped.
  if (InUse && InUse(CompanionName(path))) {
    UserIO().Error("The sample data of this Snapshot is in use by an open SoundFont.\nClose it first.");
    return;
  }
  // A deleted snapshot cannot come back: ask first.
  if (UserIO().Ask("Delete the Snapshot file\n\"" + path + "\"?", btnYes | btnNo) != TAnswer::Yes)
    return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // The error_code overload reports instead of throwing. A file that is already gone counts as no
  // error, so its row still leaves the list.
  if (ec) {
    UserIO().Error("Could not delete \"" + path + "\": " + ec.message());
    return;
  }
  // Done only once the snapshot is gone, so a failed delete above leaves the pair together.
  std::filesystem::remove(CompanionName(path), ec);
  // takeItem gives up the list's ownership of the item, so it must be deleted here.
  delete lbFiles->takeItem(row);
  // The selection stays on the row that moved up. After deleting row 4 of five, four are left and
  // min(4, 3) picks the new last row.
  if (lbFiles->count()) lbFiles->setCurrentRow(std::min(row, lbFiles->count() - 1));
  UpdateButtons();
}

// ---------------------------------------------------------------- choice box

TCustomMsgBox::TCustomMsgBox(QWidget* parent) : QDialog(parent) {
  setObjectName("CustomMsgBox");
  setWindowTitle("Replace sample");
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  lblIcon = new QLabel(this);
  lblMessage = new QLabel(this);
  lblMessage->setWordWrap(true);
  top->addWidget(lblIcon, 0, Qt::AlignTop);
  top->addWidget(lblMessage, 1);
  lay->addLayout(top);
  cbKeep = new QCheckBox("Keep root and tuning data", this);
  lay->addWidget(cbKeep);
  auto* row = new QHBoxLayout;
  // Within this class btnYes and btnNo are the member buttons; they hide the answer flags of the
  // same names that other code here passes to UserIO().Ask.
  btnYes = new QPushButton("&Yes", this);
  btnYesToAll = new QPushButton("Yes to &All", this);
  btnNo = new QPushButton("&No", this);
  btnCancel = new QPushButton("&Cancel", this);
  // The results start at 100, clear of QDialog's own Rejected (0) and Accepted (1). Escape or
  // closing the window ends with Rejected, not mrCancel (103), so callers must expect both.
  for (auto [b, r] : {std::pair{btnYes, mrYes}, {btnYesToAll, mrYesToAll}, {btnNo, mrNo}, {btnCancel, mrCancel}}) {
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, r = r] { done(r); });
  }
  lay->addLayout(row);
  setSizeGripEnabled(false);
}

void TCustomMsgBox::SetMessage(const QString& text, TDlgType type) {
  lblMessage->setText(text);
  // SP_CustomBase serves as the mark for "no icon": mtCustom leaves it in place, and the label is
  // then cleared of any icon from an earlier message.
  QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
  switch (type) {
    case mtWarning: sp = QStyle::SP_MessageBoxWarning; break;
    case mtError: sp = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: sp = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: sp = QStyle::SP_MessageBoxQuestion; break;
    case mtCustom: break;
  }
  if (sp == QStyle::SP_CustomBase) lblIcon->clear();
  else lblIcon->setPixmap(style()->standardIcon(sp).pixmap(32, 32));
}

// ---------------------------------------------------------------- progress

TSavingFileForm::TSavingFileForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SavingFileForm");
  setWindowModality(Qt::WindowModal);
  auto* lay = new QVBoxLayout(this);
  lblText = new QLabel(this);
  bar = new QProgressBar(this);
  btnAbort = new QPushButton("Abort", this);
  lay->addWidget(lblText);
  lay->addWidget(bar);
  lay->addWidget(btnAbort, 0, Qt::AlignRight);
  connect(btnAbort, &QPushButton::clicked, this, &TSavingFileForm::OnAbort);
  resize(360, 110);
}

void TSavingFileForm::Start(const QString& caption, const QString& label, int max) {
  // The window can be started again, so an abort of the previous run must not carry over.
  abort_ = false;
  // OnAbort reads this title back to decide whether to ask first, so changing a caller's caption
  // can change what Abort does.
  setWindowTitle(caption);
  lblText->setText(label);
  // Saving preset files ends cleanly between two files: a stop, not an abort.
  btnAbort->setText(caption == "Saving files..." ? "Stop" : "Abort");
  // A max of zero or less gives the range 0 to 0, which QProgressBar shows as a busy indicator.
  bar->setRange(0, std::max(0, max));
  bar->setValue(0);
  show();
}

void TSavingFileForm::Step(int position, const QString& label) {
  if (!label.isEmpty()) lblText->setText(label);
  // QProgressBar ignores values beyond its range, so the position is capped: step 12 of 10 shows a
  // full bar.
  bar->setValue(std::min(position, bar->maximum()));
}

// Escape and the window's close button arrive here, so they take the same path as Abort and cannot
// skip its question.
void TSavingFileForm::reject() { OnAbort(); }

void TSavingFileForm::OnAbort() {
  if (windowTitle() == "Writing..." &&
      UserIO().Ask("Are you sure you want to abort the file writing process?", btnYes | btnNo) != TAnswer::Yes)
    return;
  // Nothing is stopped here; the work ends when its own code sees the flag.
  abort_ = true;
  hide();
}

}  // namespace zanit
