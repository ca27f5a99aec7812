// The three variants of the own file dialog: SoundFont open (with the preset
// preview and its keyboard), audio files, save.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <filesystem>

#include "BankScanner.h"
#include "OpenSaveDialogs.h"
#include "KeyboardForm.h"
#include "PreviewHost.h"
#include "Sf2File_IO_2.h"
#include "UserIO.h"

namespace fs = std::filesystem;

namespace zanit {

namespace {

// The order counts: InitialType is an index into this list when the dialog is shown, so 1 starts
// with SoundFonts and 2 with DLS files.
const QStringList kSf2OpenTypes = {"All supported files (*.sf2;*.dls)", "SoundFont files only (*.sf2)",
                                   "DLS files only (*.dls)"};
const QStringList kSaveTypes = {"SoundFont files (*.sf2)", "SoundFont files only (*.sf2)",
                                "Compressed SoundFonts (*.sf3)"};
const QStringList kSnapshotTypes = {"Zanit Snapshot files (*.snap)"};

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsRegularFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

// The keyboard of the open dialog plays the previewed preset.
class TPreviewKeyboardHost : public IKeyboardHost {
 public:
  // Holds a plain reference, so the dialog has to outlive this host and the keyboard that uses it.
  explicit TPreviewKeyboardHost(TfOpenSf2Dlg& d) : d_(d) {}
  // The document can arrive from the worker after the preset was chosen, so both halves are
  // tested.
  bool HasSource(TKeyboardForm&) override { return d_.selSf2File && d_.previewPreset_; }
  TRender* StartSynth(TKeyboardForm&) override { return d_.PlayEngine(); }
  // Just the preset is filled in; the other members of the zones keep their defaults.
  TKeyZones ZonesForLookup(TKeyboardForm&) override {
    TKeyZones z;
    z.Preset = d_.previewPreset_;
    return z;
  }

 private:
  TfOpenSf2Dlg& d_;
};

// ============================================================ SoundFont open

TfOpenSf2Dlg::TfOpenSf2Dlg(QWidget* parent)
    : TfOpenSaveDialog("FolderHistory SF2", false, ".sf2", kSf2OpenTypes, parent) {
  setWindowTitle("Open file");
  auto* lay = new QVBoxLayout(rightPanel_);
  lay->setContentsMargins(0, 0, 0, 0);
  cbSortByName = new QCheckBox("Sort by name", rightPanel_);
  cbSortByName->setObjectName("cbSortByName");
  cbShowPresets = new QCheckBox("Show presets", rightPanel_);
  cbShowPresets->setObjectName("cbShowPresets");
  cbShowPresets->setChecked(true);
  lbPresets = new QListWidget(rightPanel_);
  lbPresets->setObjectName("lbPresets");
  lbPresets->setToolTip("Select preset");
  auto* checks = new QHBoxLayout;
  checks->addWidget(cbSortByName);
  checks->addWidget(cbShowPresets);
  checks->addStretch(1);
  lay->addLayout(checks);
  lay->addWidget(lbPresets, 1);
  // The base class leaves this panel empty and hidden; this variant has filled it, so it is shown.
  rightPanel_->show();
  resize(980, 640);
  splitter_->setSizes({200, 420, 260});

  pnlKeyboard = new QFrame(this);
  pnlKeyboard->setObjectName("pnlKeyboard");
  pnlKeyboard->setFrameShape(QFrame::StyledPanel);
  pnlKeyboard->setMinimumHeight(90);
  auto* kl = new QVBoxLayout(pnlKeyboard);
  kl->setContentsMargins(2, 2, 2, 2);
  lblNoKeyboard = new QLabel("Keyboard cannot be played right now!", pnlKeyboard);
  lblNoKeyboard->setAlignment(Qt::AlignCenter);
  kl->addWidget(lblNoKeyboard);
  layout()->addWidget(pnlKeyboard);

  // Connected after the initial setChecked above, so building the dialog runs none of these
  // handlers.
  connect(cbSortByName, &QCheckBox::toggled, this, [this] { FillPresets(); });
  connect(cbShowPresets, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) {
      // Nothing is previewed from now on: the presets shown so far would
      // stand (and play) for whatever file is selected next.
      ClearPreview();
      return;
    }
    // ClearPreview emptied previewPath_ when the box was unticked, so the same file is accepted by
    // Preview again here.
    const std::string name = FileNameText().toStdString();
    if (!name.empty()) Preview(JoinFolder(ShownFolder(), name));
  });
  // A click on the row that is already current changes no row, so clicks are handled apart from
  // row changes.
  connect(lbPresets, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    ChoosePresetLine(lbPresets->row(it));
  });
  // Covers moving with the keys. The focus test keeps out rows set by code, and a cleared list
  // reports row -1. A click may run both handlers, which chooses the same preset twice and does no
  // harm.
  connect(lbPresets, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && lbPresets->hasFocus()) ChoosePresetLine(row);
  });
  // The scanner is shared, so the signal also comes for files this dialog never asked about;
  // SummaryReady compares the path.
  connect(&TBankScanner::Instance(), &TBankScanner::Ready, this, &TfOpenSf2Dlg::SummaryReady);
}

// Raising the generation makes a document that arrives late count as outdated. The keyboard goes
// first because it calls into this dialog through kbHost_, and the host is told to forget the
// document while owned_ still holds it.
TfOpenSf2Dlg::~TfOpenSf2Dlg() {
  ++generation_;
  delete Keyboard;
  Keyboard = nullptr;
  if (owned_ && host_) host_->ForgetDocument(owned_.get());
}

// Meant to be called before the dialog is shown: a non-empty caption keeps showEvent from setting
// the standard title, and done puts the old title back.
void TfOpenSf2Dlg::SetCaption(const QString& caption) {
  oldCaption_ = windowTitle();
  caption_ = caption;
  setWindowTitle(caption);
}

// Each showing starts afresh: types, title, preset list, preview and keyboard are reset before the
// base class picks the folder and perhaps selects a file, since that selection can already start a
// preview.
void TfOpenSf2Dlg::showEvent(QShowEvent* e) {
  SetFileTypes(kSf2OpenTypes);
  // Index 0 needs nothing, as SetFileTypes has just applied the first entry; an index outside the
  // list is ignored.
  if (InitialType > 0 && InitialType < cbFileType->count()) {
    cbFileType->setCurrentIndex(InitialType);
    // Setting the index from code does not emit activated, so the filter must be applied by hand.
    ApplyFilter(FilterOfFileType(cbFileType->currentText().toStdString()));
  }
  if (caption_.isEmpty()) {
    oldCaption_ = windowTitle();
    setWindowTitle("Open file");
  }
  pnlKeyboard->show();
  lbPresets->clear();
  lines_.clear();
  ReleasePreview();
  if (host_) {
    // Paired with RestoreSelection in done.
    host_->KeepSelection();
    // The host object is kept between showings, while the keyboard is deleted in done and built
    // anew here.
    if (!kbHost_) kbHost_ = std::make_unique<TPreviewKeyboardHost>(*this);
    if (!Keyboard) {
      Keyboard = new TKeyboardForm(kbHost_.get(), pnlKeyboard);
      Keyboard->setObjectName("Keyboard");
      Keyboard->setMinimumHeight(80);
      pnlKeyboard->layout()->addWidget(Keyboard);
    }
    lblNoKeyboard->hide();
  } else {
    lblNoKeyboard->show();
  }
  TfOpenSaveDialog::showEvent(e);
  // The file selected before showing is previewed now.
  const std::string name = FileNameText().toStdString();
  // If the base class selected the file and so started this preview, Preview finds the same path
  // and returns.
  if (!name.empty()) Preview(JoinFolder(ShownFolder(), name));
}

// Accepting and cancelling both end here. The preview is released and the keyboard deleted before
// the base class closes the dialog. Filename, Bank and Preset are left as they are, so the caller
// can read the choice afterwards.
void TfOpenSf2Dlg::done(int r) {
  HideCompletion();
  ReleasePreview();
  delete Keyboard;
  Keyboard = nullptr;
  if (!caption_.isEmpty() || !oldCaption_.isEmpty()) setWindowTitle(oldCaption_.isEmpty() ? "Open file" : oldCaption_);
  caption_.clear();
  if (host_) host_->RestoreSelection();
  TfOpenSaveDialog::done(r);
}

// Rows with other endings, folders as a rule, leave the name box and the running preview alone.
void TfOpenSf2Dlg::OnFileSelected(const QString& name) {
  const std::string ext = LowerExtOf(name.toStdString());
  if (ext != ".sf2" && ext != ".dls" && ext != ".sf3") return;
  SetFileNameText(name);
  const std::string path = JoinFolder(ShownFolder(), name.toStdString());
  if (path != previewPath_) Preview(path);
}

// The typed name may already have selected its row and started the preview through OnFileSelected;
// Preview ignores the second request for the same path.
void TfOpenSf2Dlg::OnNameTyped(const std::string& path) {
  const std::string ext = LowerExtOf(path);
  if (ext == ".sf2" || ext == ".dls" || ext == ".sf3") Preview(path);
}

// While the dialog is hidden nothing is previewed; showEvent does it later.
void TfOpenSf2Dlg::OnFolderChanged() {
  if (!isVisible()) return;
  // The box keeps its name, and Open takes it in the folder now shown: that
  // file is the one to preview, none when the folder has no such file.
  const std::string name = FileNameText().toStdString();
  const std::string path = name.empty() ? std::string() : JoinFolder(ShownFolder(), name);
  // Preview returns without touching the old state when the file is missing or presets are off, so
  // these cases are sorted out here and go to ClearPreview instead.
  if (!path.empty() && IsRegularFile(path) && cbShowPresets->isChecked()) Preview(path);
  else ClearPreview();
}

void TfOpenSf2Dlg::ClearPreview() {
  ReleasePreview();
  lines_.clear();
  lbPresets->clear();
}

// Safe to call with nothing previewed. The order matters: pending worker results are outdated
// first, then the notes stop while the document still exists, then the host forgets an owned
// document, and last it is freed. A document borrowed from a tab just loses its pointer here.
void TfOpenSf2Dlg::ReleasePreview() {
  ++generation_;
  if (host_ && (owned_ || selSf2File)) host_->AllNotesOff();
  if (owned_) {
    if (host_) host_->ForgetDocument(owned_.get());
    owned_.reset();
  }
  // This may have pointed into owned_, which is gone now, and previewPreset_ pointed into the same
  // document.
  selSf2File = nullptr;
  free_it = false;
  previewPreset_ = nullptr;
  havePreset_ = false;
  // With the path empty, the same file can be previewed again later.
  previewPath_.clear();
}

// Fills the preset list and gets the document for the keyboard. A file open in a tab supplies both
// at once. Otherwise the list comes from the scanner's summary and the document from the worker,
// in either order, and ApplyChosenPreset joins them when both are there.
void TfOpenSf2Dlg::Preview(const std::string& path) {
  if (!cbShowPresets->isChecked() || !IsRegularFile(path)) return;
  // Without this, selecting the same file again would cut its notes and load it anew.
  if (path == previewPath_) return;
  btnOpen->setEnabled(true);
  // The notes of the file previewed so far stop before it goes.
  ReleasePreview();
  // Must follow ReleasePreview, which empties the path.
  previewPath_ = path;
  lines_.clear();
  lbPresets->clear();
  if (TSf2Riff* doc = host_ ? host_->OpenDocumentOf(path) : nullptr) {
    // Open in a tab: previewed from there, never opened twice, never freed here.
    selSf2File = doc;
    free_it = false;
    TPresetNameList names;
    doc->GetPresetNames(names, false, false);
    // Text and numbers are copied, so lines_ keeps no pointer into the tab's document.
    for (const auto& [text, pd] : names) lines_.push_back({text, pd->Bank, pd->Preset});
    FillPresets();
    return;
  }
  TBankScanner& scanner = TBankScanner::Instance();
  // A cached summary fills the list now; otherwise SummaryReady does so when the scan is finished.
  if (auto s = scanner.Cached(path)) {
    lines_ = s->Presets;
    FillPresets();
  } else {
    scanner.Request(path, true);
  }
  // The keyboard needs the document itself: opened on the worker as well.
  if (!host_) return;
  // Tells this request from later ones. If it holds 4 and another file is selected meanwhile,
  // ReleasePreview makes generation_ 5, and the late document is dropped and freed by its
  // unique_ptr.
  const unsigned gen = generation_;
  QPointer<TfOpenSf2Dlg> self(this);
  scanner.OpenDocument(path, [self, gen](std::unique_ptr<TSf2Riff> doc, const std::string&) {
    if (!self || gen != self->generation_ || !doc) return;
    self->owned_ = std::move(doc);
    self->selSf2File = self->owned_.get();
    self->free_it = true;
    // A preset may have been chosen from the summary before the document was there; it is looked
    // up now.
    self->ApplyChosenPreset();
  });
}

// A list that is already filled stays as it is, since filling it again would move the choice back
// to the first row.
void TfOpenSf2Dlg::SummaryReady(const QString& path) {
  if (path.toStdString() != previewPath_ || !lines_.empty()) return;
  if (auto s = TBankScanner::Instance().Cached(previewPath_)) {
    lines_ = s->Presets;
    FillPresets();
  }
}

// Rebuilds the list from lines_, so a change of sorting also chooses the first row again.
void TfOpenSf2Dlg::FillPresets() {
  const TPresetList list = PresetListLines(lines_, cbSortByName->isChecked());
  {
    // setChecked would otherwise emit toggled and call this method from within itself.
    const QSignalBlocker b(cbSortByName);
    cbSortByName->setEnabled(list.SortEnabled);
    cbSortByName->setChecked(list.SortChecked);
  }
  const QSignalBlocker b(lbPresets);
  lbPresets->clear();
  int widest = 0;
  const QFontMetrics fm(lbPresets->font());
  for (const std::string& l : list.Lines) {
    const QString t = QString::fromStdString(l);
    lbPresets->addItem(t);
    widest = std::max(widest, fm.horizontalAdvance(t));
  }
  // Text width plus 20 pixels, at most 320: a widest line of 250 gives 270, one of 400 gives 320.
  lbPresets->setMinimumWidth(std::min(widest + 20, 320));
  if (lbPresets->count() > 0) {
    // Signals of the list are blocked here, so the first preset is chosen by a direct call.
    lbPresets->setCurrentRow(0);
    ChoosePresetLine(0);
  }
}

// Bank and preset are read back from the line's text, because a sorted list need not have the
// order of lines_.
void TfOpenSf2Dlg::ChoosePresetLine(int row) {
  if (row < 0 || row >= lbPresets->count()) return;
  int bank = 0, preset = 0;
  ParsePresetLine(lbPresets->item(row)->text().toStdString(), bank, preset);
  Bank = static_cast<uint8_t>(bank);
  Preset = static_cast<uint8_t>(preset);
  havePreset_ = true;
  ApplyChosenPreset();
}

// Runs when a preset is chosen and when the document arrives. Until both are there, or if the
// document has no such preset, previewPreset_ stays null and the keyboard has no source. With
// duplicates the first match wins.
void TfOpenSf2Dlg::ApplyChosenPreset() {
  previewPreset_ = nullptr;
  if (!selSf2File || !havePreset_) return;
  for (auto& p : selSf2File->AllPresets)
    if (p->Bank == Bank && p->Preset == Preset) {
      previewPreset_ = p.get();
      break;
    }
}

// Null means nothing can be played now; the label then tells the user, and it goes away on the
// next successful call.
TRender* TfOpenSf2Dlg::PlayEngine() {
  TRender* r = host_ && selSf2File && previewPreset_ ? host_->EngineFor(selSf2File, previewPreset_) : nullptr;
  lblNoKeyboard->setVisible(r == nullptr);
  return r;
}

// ================================================================ audio files

TfOpenWavDlg::TfOpenWavDlg(QWidget* parent)
    : TfOpenSaveDialog("FolderHistory WAV", false, ".wav", {"Audio files (*.wav)"}, parent) {
  setWindowTitle("Open audio file");
  SetMultiSelect(true);
  auto* opts = new QWidget(this);
  auto* g = new QGridLayout(opts);
  g->setContentsMargins(0, 0, 0, 0);
  cbNewInstrument = new QCheckBox("Create new instrument:", opts);
  cbNewInstrument->setObjectName("cbNewInstrument");
  edInstrument = new QLineEdit("Instrument", opts);
  edInstrument->setObjectName("edInstrument");
  cbNewPreset = new QCheckBox("Create new preset:", opts);
  cbNewPreset->setObjectName("cbNewPreset");
  edPreset = new QLineEdit("Preset", opts);
  edPreset->setObjectName("edPreset");
  g->addWidget(cbNewInstrument, 0, 0);
  g->addWidget(edInstrument, 0, 1);
  g->addWidget(cbNewPreset, 1, 0);
  g->addWidget(edPreset, 1, 1);
  g->setColumnStretch(1, 1);
  // Goes into the base class's vertical layout, so the options stand below the name and type
  // boxes.
  layout()->addWidget(opts);
  // A preset needs an instrument to hold its samples.
  connect(cbNewPreset, &QCheckBox::toggled, this, [this](bool on) {
    // Ticked and locked while a preset is wanted. Unticking the preset unlocks the instrument box
    // but leaves it ticked.
    if (on) cbNewInstrument->setChecked(true);
    cbNewInstrument->setEnabled(!on);
  });
}

// Typing a full file name selects its row, which leads here; writing to the box then would disturb
// the text being typed.
void TfOpenWavDlg::OnFileSelected(const QString& name) {
  if (!editingName_ && name.endsWith(".wav", Qt::CaseInsensitive)) SetFileNameText(name);
}

// A name from the folder just left must not be taken in the new one.
void TfOpenWavDlg::OnFolderChanged() { SetFileNameText({}); }

// ======================================================================= save

TSaveDialog::TSaveDialog(QWidget* parent) : TfOpenSaveDialog("FolderHistory SF2", true, ".sf2", kSaveTypes, parent) {
  setWindowTitle("Save SoundFont");
}

// SetFileTypes also filters the file list anew, by the first of the new types.
void TSaveDialog::SetSnapshotMode(bool on) {
  snapshot_ = on;
  DefExt = on ? ".snap" : ".sf2";
  SetFileTypes(on ? kSnapshotTypes : kSaveTypes);
}

// Folder is tried first, then the folder part of Filename. If neither applies and no folder was
// shown before, the base class opens DefPath.
void TSaveDialog::showEvent(QShowEvent* e) {
  SetFileNameText(QString::fromStdString(fs::path(Filename).filename().string()));
  std::error_code ec;
  if (!Folder.empty() && fs::is_directory(Folder, ec)) ShowFolder(Folder);
  else if (fs::path(Filename).has_parent_path()) ShowFolder(fs::path(Filename).parent_path().string());
  TfOpenSaveDialog::showEvent(e);
  // The base class gives the focus to the file list, so this has to come after it.
  cbFileName->setFocus();
}

// Names without an extension of the chosen type, such as a folder "Drums", leave the typed name in
// the box.
void TSaveDialog::OnFileSelected(const QString& name) {
  const std::string ext = LowerExtOf(name.toStdString());
  const std::vector<std::string> exts = ExtensionsOfFileType(cbFileType->currentText().toStdString());
  if (std::find(exts.begin(), exts.end(), ext) != exts.end()) SetFileNameText(name);
}

void TSaveDialog::OpenClicked() {
  HideCompletion();
  // The chosen type's extension first; a name ending in another type of this
  // dialog (".sf3" while ".sf2" is chosen) keeps its own.
  std::vector<std::string> exts = ExtensionsOfFileType(cbFileType->currentText().toStdString());
  for (int i = 0; i < cbFileType->count(); ++i)
    for (const std::string& x : ExtensionsOfFileType(cbFileType->itemText(i).toStdString()))
      if (std::find(exts.begin(), exts.end(), x) == exts.end()) exts.push_back(x);
  // The decision is made there without any dialog; the switch below carries it out.
  const TDlgAction a = SaveButtonAction(ShownFolder(), FileNameText().toStdString(), exts, TFileProbe::System());
  switch (a.Step) {
    // The text named a folder: it is entered, and the box is emptied for a file name.
    case TDlgStep::ShowFolder:
      ShowFolder(a.Path);
      SetFileNameText({});
      return;
    case TDlgStep::InvalidName: UserIO().Error("Invalid file name"); return;
    case TDlgStep::AskOverwrite:
      // Any answer but Yes keeps the dialog open with the name still in the box.
      if (UserIO().Ask("Overwrite existing file?", btnYes | btnNo) != TAnswer::Yes) return;
      [[fallthrough]];
    case TDlgStep::Accept:
      Filename = a.Path;
      // Remembered so that the next showing starts in this folder.
      Folder = ShownFolder();
      accept();
      return;
    default: return;
  }
}

}  // namespace zanit
