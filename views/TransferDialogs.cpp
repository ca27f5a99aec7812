/*
 * Builds the transfer dialogs in code and does the work behind their buttons. In the preset copy
 * dialog the file box, the pick lists and docs_ are filled in one order, so a single index finds
 * the same document in each. The two name dialogs hold no logic beyond Setup, which loads their
 * public fields for the caller to read back. In the stereo dialog RunAnalysis fills notFound_, and
 * SaveList and ClearBadLinks then work from that list and do nothing while it is empty. Both
 * methods that change the document go on only after AddUndoState has returned true.
 */
#include "TransferDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "DocText.h"
#include "GuiPrompts.h"
#include "UserIO.h"

namespace zanit {

// ---------------------------------------------------------------- copy presets

TCopyPresetsForm::TCopyPresetsForm(QWidget* parent) : TPresetPickForm(parent) {
  setObjectName("CopyPresetsForm");
  setWindowTitle("Copy and paste Presets");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Copy presets from", this));
  cbFiles = new QComboBox(this);
  cbFiles->setObjectName("cbFiles");
  lay->addWidget(cbFiles);
  AddCheckText(lay);
  lay->addWidget(clbPresets, 1);
  AddSelectButtons(lay);
  AddChoices(lay);
  AddOkCancel(lay);
  connect(cbFiles, &QComboBox::currentIndexChanged, this, [this](int i) { ShowPicks(i); });
  connect(clbPresets, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Starting from CleanUp lets the dialog be filled again for a new set of documents. Each pass adds
// one pick source and one docs_ entry, which keeps their indices equal. The sort is stable, so
// presets that compare equal on the first part of the pair stay in the order the document gave
// them.
void TCopyPresetsForm::Fill(const std::vector<TSf2Riff*>& sources) {
  CleanUp();
  for (TSf2Riff* d : sources) {
    TPresetNameList lines;
    d->GetPresetNames(lines, false);
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    AddSource(std::move(lines), false, true);
    docs_.push_back(d);
  }
  // The first item added to an empty combo box becomes current by itself and would trigger
  // ShowPicks while the box is still being filled. With the signals blocked, ShowPicks runs once,
  // by hand, at the end; without documents it gets -1.
  QSignalBlocker b(cbFiles);
  for (TSf2Riff* d : docs_) cbFiles->addItem(QFileInfo(QString::fromStdString(d->FileName)).fileName());
  cbFiles->setCurrentIndex(docs_.empty() ? -1 : 0);
  ShowPicks(cbFiles->currentIndex());
}

// The range check turns "nothing shown" (-1) and an emptied docs_ into null, which CheckedPresets
// answers with an empty list. The pointers are borrowed, so the documents must outlive their stay
// in this dialog.
TSf2Riff* TCopyPresetsForm::Source() const {
  return Shown() >= 0 && Shown() < static_cast<int>(docs_.size()) ? docs_[static_cast<size_t>(Shown())] : nullptr;
}

// The blocker keeps clear() from calling ShowPicks through the index change while the picks and
// docs_ still hold the old documents.
void TCopyPresetsForm::CleanUp() {
  QSignalBlocker b(cbFiles);
  cbFiles->clear();
  ClearPicks();
  docs_.clear();
}

// ---------------------------------------------------------------- names

namespace {
// The box is a child of the dialog and is deleted with it. Its two signals end the dialog as
// accepted or rejected, which is how the caller learns whether to use the fields.
QDialogButtonBox* OkCancel(QDialog* d) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}
}  // namespace

TEditNameForm::TEditNameForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditNameForm");
  setWindowTitle("Edit name");
  setToolTip("Press Enter to accept, ESC to cancel");
  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel("Bank  :  Preset   Name", this), 0, 0, 1, 3);
  spBank = new QSpinBox(this);
  spBank->setRange(0, 255);
  spPreset = new QSpinBox(this);
  spPreset->setRange(0, 127);
  edName = new QLineEdit(this);
  // The limit also applies to setText, so a longer name passed to Setup appears cut to its first
  // 20 characters.
  edName->setMaxLength(20);
  edName->setMinimumWidth(220);
  lay->addWidget(spBank, 1, 0);
  lay->addWidget(spPreset, 1, 1);
  lay->addWidget(edName, 1, 2);
  lay->addWidget(OkCancel(this), 2, 0, 1, 3);
}

// The spin boxes clamp what they are given: a bank of 300 would show as 255. The name is selected
// and focused last, so typing replaces it at once.
void TEditNameForm::Setup(const std::string& name, bool numbers, int bank, int preset) {
  spBank->setValue(numbers ? bank : 0);
  spPreset->setValue(numbers ? preset : 0);
  spBank->setEnabled(numbers);
  spPreset->setEnabled(numbers);
  edName->setText(FromDoc(name));
  edName->selectAll();
  edName->setFocus();
}

TEditSNameForm::TEditSNameForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditSNameForm");
  setWindowTitle("Edit sample name");
  setToolTip("Press Enter to accept, ESC to cancel");
  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel("Index     Name", this), 0, 0, 1, 2);
  edIndex = new QLineEdit(this);
  edIndex->setReadOnly(true);
  edIndex->setMaximumWidth(60);
  edName = new QLineEdit(this);
  edName->setMaxLength(20);
  edName->setMinimumWidth(220);
  lay->addWidget(edIndex, 1, 0);
  lay->addWidget(edName, 1, 1);
  lay->addWidget(OkCancel(this), 2, 0, 1, 2);
}

void TEditSNameForm::Setup(int index, const std::string& name) {
  char buf[16];
  // The precision pads with zeros to at least four digits: 7 becomes 0007, while 12345 stays as it
  // is. Sixteen bytes hold any 32-bit int with its sign and terminator.
  std::snprintf(buf, sizeof buf, "%.4d", index);
  edIndex->setText(buf);
  edName->setText(FromDoc(name));
  edName->selectAll();
  edName->setFocus();
}

// ---------------------------------------------------------------- stereo pairs

TfCheckLRResults::TfCheckLRResults(TSf2Riff* doc, IGuiPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(doc), prompts_(prompts) {
  setObjectName("CheckLRResults");
  setWindowTitle("Stereo pair analysis");
  auto* lay = new QVBoxLayout(this);
  auto* about = new QLabel(
      "A stereo sound is kept as two samples, a left and a right one. The sample header of each names its "
      "type (left or right) and links to its partner; the two samples belong in two splits of one "
      "instrument. A missing or broken link makes the pair play as two unrelated mono samples.",
      this);
  about->setWordWrap(true);
  lay->addWidget(about);
  btnRun = new QPushButton("Run the analysis now and fix bad links.", this);
  btnRun->setObjectName("btnRun");
  btnRun->setDefault(true);
  lay->addWidget(btnRun);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel("Samples with bad pairs - fixed", this), 0, 0);
  lists->addWidget(new QLabel("Samples with pair not found", this), 0, 1);
  lbFixed = new QListWidget(this);
  lbFixed->setObjectName("lbFixed");
  lbNotFound = new QListWidget(this);
  lbNotFound->setObjectName("lbNotFound");
  lists->addWidget(lbFixed, 1, 0);
  lists->addWidget(lbNotFound, 1, 1);
  lay->addLayout(lists, 1);
  lbMessage = new QLabel(this);
  lbMessage->setObjectName("lbMessage");
  lbMessage->setWordWrap(true);
  lay->addWidget(lbMessage);
  auto* buttons = new QHBoxLayout;
  btnSave = new QPushButton("Save as text file", this);
  btnClear = new QPushButton("Clear bad link from sample records", this);
  auto* close = new QPushButton("Close", this);
  // Both buttons work on the unpaired list, so they stay off until a run has found such samples.
  btnSave->setEnabled(false);
  btnClear->setEnabled(false);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnClear);
  buttons->addStretch();
  buttons->addWidget(close);
  lay->addLayout(buttons);
  resize(620, 460);
  connect(btnRun, &QPushButton::clicked, this, &TfCheckLRResults::RunAnalysis);
  connect(btnSave, &QPushButton::clicked, this, &TfCheckLRResults::SaveList);
  connect(btnClear, &QPushButton::clicked, this, &TfCheckLRResults::ClearBadLinks);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // RunAnalysis adds one row per notFound_ entry in the same order, so the row number is the index
  // into that list. GotoSample is optional, and calling an empty std::function would throw, hence
  // the test.
  connect(lbNotFound, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    const int row = lbNotFound->row(it);
    if (GotoSample && row >= 0 && row < static_cast<int>(notFound_.size()))
      GotoSample(notFound_[static_cast<size_t>(row)].second);
  });
}

// The undo state must be recorded before CheckStereoLinks, which repairs links as it searches. The
// old results are dropped first, so they are gone even when no undo state could be made.
void TfCheckLRResults::RunAnalysis() {
  lbFixed->clear();
  lbNotFound->clear();
  notFound_.clear();
  if (!doc_ || !AddUndoState(doc_, UndoEditSamples)) return;
  int count = 0;
  std::vector<std::string> found;
  CheckStereoLinks(doc_, nullptr, count, &found, &notFound_);
  btnSave->setEnabled(!notFound_.empty());
  btnClear->setEnabled(!notFound_.empty());
  // This is a new list, so an earlier save no longer counts and ClearBadLinks will warn again.
  saved_ = false;
  QStringList msg;
  if (!found.empty()) {
    // Nothing sets this back to false, so Repaired() still reports the repair after a later run
    // that finds nothing.
    repaired_ = true;
    msg << QString("Zanit fixed %1 missing or broken links.").arg(found.size());
    for (const auto& line : found) lbFixed->addItem(FromDoc(line));
  }
  if (!notFound_.empty()) {
    for (const auto& [name, sd] : notFound_) lbNotFound->addItem(FromDoc(sd->SName));
    msg << QString("Links could not be found for %1 samples.").arg(notFound_.size())
        << "Press \"Save as text file\" to save the" << "list of samples for your own use."
        << "You can then fix them yourself in the Wave Editor.";
  }
  if (found.empty() && notFound_.empty()) msg << "Zanit did not find any bad links!";
  else msg << "Please remember to save the file later!";
  lbMessage->setText(msg.join("\n"));
}

void TfCheckLRResults::SaveList() {
  if (notFound_.empty()) return;
  std::string folder = LastFolder;
  if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  // The name goes in as the proposed target and is used afterwards as the chosen one. Cancelling,
  // or a failed write, leaves LastFolder and saved_ as they were, so an unsaved list still brings
  // up the warning in ClearBadLinks.
  std::string name = (std::filesystem::path(folder) / "BadSampleLinks.txt").string();
  if (!prompts_.ChooseSaveTarget("Save bad list", "Text files (*.txt)", "txt", name)) return;
  std::string error;
  if (!WriteTextFile(name, UnpairedSamplesText(notFound_), error)) {
    UserIO().Error("Could not write to file!\n" + name + "\n" + error);
    return;
  }
  LastFolder = std::filesystem::path(name).parent_path().string();
  saved_ = true;
}

void TfCheckLRResults::ClearBadLinks() {
  if (notFound_.empty() || !doc_) return;
  // The question is skipped once the list has been saved. It comes before the undo state, so
  // cancelling leaves no empty undo step behind.
  if (!saved_ &&
      UserIO().Ask("This will remove the bad link information from the sample records. Note: there is no second "
                   "chance to save the list to a text file.",
                   btnOk | btnCancel) != TAnswer::Ok)
    return;
  if (!AddUndoState(doc_, UndoEditSamples)) return;
  for (auto& [name, sd] : notFound_) {
    // The list dates from the last analysis. A sample that the document no longer holds is skipped
    // before its pointer is followed.
    if (doc_->IndexOfSample(sd) < 0) continue;
    // Link and type change together: a sample still marked left or right but without a partner
    // would count as a broken pair again.
    sd->SampleLink = nullptr;
    sd->SampleType = stMono;
    sd->Changed = true;
  }
  doc_->FChanged = true;
  repaired_ = true;
  // With the list empty, another call returns at the top, and only a new analysis can offer
  // samples again.
  notFound_.clear();
  lbNotFound->clear();
  btnSave->setEnabled(false);
  btnClear->setEnabled(false);
}

}  // namespace zanit
