// The file commands around the documents of the tabs: new, workspaces and
// snapshots, and the shared tree rebuild and playback stop.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>
#include <ctime>
#include <filesystem>

#include "ConfigStore.h"
#include "DocText.h"
#include "Engine.h"
#include "FileDialogs.h"
#include "MidiInput.h"
#include "MainWindow.h"
#include "SetupSettings.h"
#include "Snapshot.h"

namespace zanit {

namespace {

// What a tree node stands for, to find it again after a rebuild.
struct TNodeKey {
  TNodeType Type = TNodeType::nNone;
  const void* Element = nullptr;
  int Zone = -1;
};
TNodeKey KeyOf(const TTreeData* d) {
  TNodeKey k;
  if (!d) return k;
  k.Type = d->iType;
  switch (d->iType) {
    case TNodeType::nSample: k.Element = d->SD; break;
    case TNodeType::nInstrument: k.Element = d->Inst; break;
    case TNodeType::nSplit: k.Element = d->Inst; k.Zone = d->SLIndex; break;
    case TNodeType::nPreset: k.Element = d->Prst; break;
    case TNodeType::nLayer: k.Element = d->Prst; k.Zone = d->SLIndex; break;
    default: break;
  }
  return k;
}
QModelIndex Find(const TDocTreeModel* m, const TNodeKey& k) {
  switch (k.Type) {
    case TNodeType::nSamples: case TNodeType::nInstruments: case TNodeType::nPresets: return m->RootIndex(k.Type);
    case TNodeType::nSample: return m->IndexOfSample(static_cast<const RSampleData*>(k.Element));
    case TNodeType::nInstrument: return m->IndexOfInstrument(static_cast<const RInstData*>(k.Element));
    case TNodeType::nSplit: return m->IndexOfSplit(static_cast<const RInstData*>(k.Element), k.Zone);
    case TNodeType::nPreset: return m->IndexOfPreset(static_cast<const RPresetData*>(k.Element));
    case TNodeType::nLayer: return m->IndexOfLayer(static_cast<const RPresetData*>(k.Element), k.Zone);
    default: return {};
  }
}
}  // namespace

void TCorvatForm::RebuildTree(int tab) {
  if (tab < 0) tab = activeTab_;
  QTreeView* tv = trees_[tab];
  TDocTreeModel* m = models_[tab];
  // Keep the current node and the open branches where they still exist.
  const TNodeKey cur = KeyOf(m->NodeData(tv->currentIndex()));
  std::vector<TNodeKey> open;
  for (TNodeType root : {TNodeType::nSamples, TNodeType::nInstruments, TNodeType::nPresets}) {
    const QModelIndex r = m->RootIndex(root);
    if (!tv->isExpanded(r)) continue;
    open.push_back({root, nullptr, -1});
    for (int row = 0; row < m->rowCount(r); ++row) {
      const QModelIndex i = m->index(row, 0, r);
      if (tv->isExpanded(i)) open.push_back(KeyOf(m->NodeData(i)));
    }
  }
  m->Rebuild();
  for (const TNodeKey& k : open) {
    const QModelIndex i = Find(m, k);
    if (i.isValid()) tv->expand(i);
  }
  const QModelIndex i = Find(m, cur);
  if (i.isValid()) {
    QSignalBlocker b(tv->selectionModel());
    tv->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  }
  // History entries point into the old tree.
  history_[tab].clear();
  if (tab != activeTab_) return;
  Action("actPrevNode")->setEnabled(false);
  findChild<QAction*>("tmGoBack")->setEnabled(false);
  EnableCommands(docs_[tab] != nullptr);
}

void TCorvatForm::MarkClean(int tab) {
  cleanDepth_[tab] = docs_[tab] ? static_cast<int>(docs_[tab]->UndoStates.size()) : 0;
  changedWithoutUndo_[tab] = false;
}

void TCorvatForm::StopPlayback() {
  // Returns once the engine no longer reads any document.
  if (engine_) {
    engine_->Stop();
    engine_.reset();
    {
      QSignalBlocker b(Action("actInput"));
      Action("actInput")->setChecked(false);
    }
    for (TKeyboardForm* kb : {layersKeyboard_, splitsKeyboard_}) kb->ClearOutsideNotes();
    // The port stays open only when it is to be kept open while Zanit runs.
    if (MidiInput().IsOpen() && !ConfigStore().ReadBool("Options", "Auto midi port", true)) MidiInput().CloseMidiInPort();
  }
}

bool TCorvatForm::KeyboardHoldsPCKey(QChar letter) const {
  const char c = static_cast<char>(letter.toUpper().toLatin1());
  if (pages_->currentIndex() == 1) return layersKeyboard_->HoldsPCKey(c);
  if (pages_->currentIndex() == 2) return splitsKeyboard_->HoldsPCKey(c);
  return false;
}

// ---------------------------------------------------------------- new

void TCorvatForm::NewCommand() {
  if (browsing_) return;
  const int tab = activeTab_;
  if (docs_[tab] && !AskSaveChanges(tab)) return;
  const TPlaybackHold hold(*this);
  TfNewSF2Name dlg(this);
  dlg.move(treePane_->mapToGlobal(QPoint(10, -20)));
  const int r = Exec(dlg);
  newConfig_ = true;
  if (r != QDialog::Accepted || !IsValidFileName(dlg.FileName().toStdString())) return;
  std::string name = dlg.FileName().toStdString();
  if (std::filesystem::path(name).extension().empty()) name += ".sf2";
  CloseTab(tab);
  auto doc = std::make_unique<TSf2Riff>(name, false, false, true);
  if (doc->FileType == 255) return;
  docs_[tab] = std::move(doc);
  docSerial_[tab] = ++nextSerial_;
  saveAs_[tab] = true;
  snapshotSaved_[tab] = false;
  MarkClean(tab);
  cleanDepth_[tab] = -1;
  models_[tab]->SetDocument(docs_[tab].get());
  activeTab_ = -1;
  SelectTab(tab);
  Sf2HasChanged();
}

// ---------------------------------------------------------------- workspace

void TCorvatForm::WriteWorkspaceKeys(ConfigStore& cs) const {
  // A new document has no file yet: its tab counts as empty.
  for (int t = 0; t < kTabs; ++t) {
    const std::string key = "Zanit SoundFont " + std::to_string(t);
    if (docs_[t] && !docs_[t]->newFile && !saveAs_[t]) cs.WriteString("Files", key, docs_[t]->FileName);
    else cs.DeleteKey("Files", key);
  }
}

void TCorvatForm::SaveWorkspaceCommand() {
  ConfigStore cs;
  cs.WriteBool("Files", "Saved Zanit Config", true);
  WriteWorkspaceKeys(cs);
  cs.WriteBool("Options", "Load config", true);
  cs.WriteInteger("Options", "Load tab", activeTab_);
  newConfig_ = false;
}

void TCorvatForm::OpenWorkspaceCommand() {
  const TPlaybackHold hold(*this);
  if (UserIO().Ask("Restore saved configuration?", btnYes | btnNo) != TAnswer::Yes) return;
  ConfigStore cs;
  SelectTab(0);
  for (int t = 0; t < kTabs; ++t) {
    SelectTab(t);
    if (docs_[t]) CloseCommand(t);
    const std::string fn = cs.ReadString("Files", "Zanit SoundFont " + std::to_string(t), "");
    // Open even when another tab still shows it: that tab's turn comes.
    if (!fn.empty() && !docs_[t]) OpenSoundFont(fn, t, true);
    QApplication::processEvents();
  }
  SelectTab(0);
}

void TCorvatForm::LoadWorkspaceAtStart(bool withFiles) {
  ConfigStore cs;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  readConfig_ = !withFiles && cs.ReadBool("Options", "Load config", false);
  bool anySaved = false;
  for (int t = 0; t < kTabs; ++t) anySaved = anySaved || !cs.ReadString("Files", "Zanit SoundFont " + std::to_string(t), "").empty();
  const std::string last = cs.ReadString("Files", "Last Zanit SoundFont", "");
  auto readConfigFiles = [&] {
    newConfig_ = false;
    bool failed = false;
    for (int k = 0; k < kTabs; ++k) {
      QApplication::processEvents();
      const std::string fn = cs.ReadString("Files", "Zanit SoundFont " + std::to_string(k), "");
      if (fn.empty()) continue;
      // Files that open fill consecutive tabs.
      if (!OpenSoundFont(fn, activeTab_, true)) {
        failed = true;
        continue;
      }
      if (k < kTabs - 1 && activeTab_ < kTabs - 1) SelectTab(activeTab_ + 1);
    }
    if (failed) WriteWorkspaceKeys(cs);
    newConfig_ = false;
  };
  if (!withFiles) {
    if (readConfig_) {
      readConfigFiles();
    } else if (!last.empty() && std::filesystem::exists(last)) {
      OpenSoundFont(last, activeTab_);
    } else if (anySaved) {
      // Nothing to restore: no question.
      QApplication::restoreOverrideCursor();
      const TAnswer a = UserIO().Ask("Restore saved configuration?", btnYes | btnNo | btnYesToAll);
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (a == TAnswer::No) {
        readConfig_ = false;
        cs.WriteBool("Files", "Saved Zanit Config", false);
      } else {
        if (a == TAnswer::YesToAll) cs.WriteBool("Options", "Load config", true);
        readConfig_ = true;
        readConfigFiles();
      }
    }
    int tab = cs.ReadInteger("Options", "Load tab", 0);
    if (tab < 0 || tab >= kTabs || !docs_[tab]) tab = 0;
    if (tab != activeTab_) SelectTab(tab);
  }
  QApplication::restoreOverrideCursor();
  if (!startLoadDone_) {
    startLoadDone_ = true;
    if (!NotShowAboutThemes()) QTimer::singleShot(1000, this, &TCorvatForm::ShowAboutThemes);
  }
}

void TCorvatForm::ShowAboutThemes() {
  QDialog dlg(this);
  dlg.setObjectName("AboutThemes");
  dlg.setWindowTitle("About Color Themes");
  auto* lay = new QVBoxLayout(&dlg);
  auto* head = new QLabel("Why does Zanit look different?", &dlg);
  QFont f = head->font();
  f.setBold(true);
  head->setFont(f);
  lay->addWidget(head);
  auto* text = new QLabel("Zanit looks different now because a visual theme as been applied. You can change the theme "
                          "either in Setup or by using menu item \"Visual Themes\" in main menu \"View\".",
                          &dlg);
  text->setWordWrap(true);
  lay->addWidget(text);
  auto* check = new QCheckBox("I got it, don't show this message again", &dlg);
  check->setObjectName("cbGotIt");
  lay->addWidget(check);
  auto* close = new QPushButton("Close", &dlg);
  connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
  lay->addWidget(close, 0, Qt::AlignRight);
  Exec(dlg);
  SetNotShowAboutThemes(check->isChecked());
}

// ---------------------------------------------------------------- snapshots

bool TCorvatForm::SnapshotCommand() {
  TSf2Riff* doc = docs_[activeTab_].get();
  if (!doc || browsing_) return false;
  ConfigStore cs;
  const std::filesystem::path fp(doc->FileName);
  std::string base = (fp.parent_path() / fp.stem()).string();
  std::string comment;
  if (cs.ReadBool("Options", "Snapshot Comments", false)) {
    if (AskSnapshotComment) {
      if (!AskSnapshotComment(comment)) return false;
    } else {
      bool ok = false;
      const QString c = QInputDialog::getText(this, "Add a short comment to file name?", "Comment", QLineEdit::Normal,
                                              QString(), &ok);
      if (!ok) return false;
      comment = c.trimmed().toStdString();  // part of a file name: UTF-8
    }
  }
  const std::string ending = SnapshotEnding(comment);
  auto exists = [](const std::string& n) {
    std::error_code ec;
    return std::filesystem::exists(n, ec);
  };
  std::string name;
  if (cs.ReadBool("Options", "Unique Snapshots", true)) name = UniqueSnapshotName(base, std::time(nullptr), ending, exists);
  else name = base + ending;
  if (!fp.has_parent_path() || doc->newFile || saveAs_[activeTab_]) {
    std::string folder = cs.ReadString("Files", "Last Zanit source path", "");
    if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    std::string proposed = (std::filesystem::path(folder) / std::filesystem::path(name).filename()).string();
    if (ChooseSnapshotTarget) {
      if (!ChooseSnapshotTarget(proposed)) return false;
    } else {
      QFileDialog dlg(this, "Save Snapshot file", QString::fromStdString(proposed), "Zanit Snapshot files (*.snap)");
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setDefaultSuffix("snap");
      if (Exec(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
      proposed = dlg.selectedFiles().first().toStdString();
    }
    name = proposed;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = WriteSnapshot(*doc, name);
  QApplication::restoreOverrideCursor();
  if (ok) {
    snapshotName_[activeTab_] = std::filesystem::path(name).filename().string();
    doc->newFile = false;
  } else {
    UserIO().Error("Could not save Snapshot file");
    snapshotName_[activeTab_].clear();
  }
  Sf2HasChanged();
  snapshotSaved_[activeTab_] = ok;
  snapshotMark_[activeTab_] = ChangeMark(doc);
  return ok;
}

std::string TCorvatForm::ListSnapshots(const std::string& sf2, bool opening, bool showDialog) {
  if (browsing_) return {};
  std::string fn = sf2;
  if (fn.empty()) {
    if (!docs_[activeTab_]) return {};
    fn = docs_[activeTab_]->FileName;
  }
  snapshotList_ = ListSnapshotFiles(fn, opening);
  if (!showDialog) return {};
  std::string chosen;
  if (!snapshotList_.empty()) {
    TfSnapshotFiles dlg(std::filesystem::path(fn).filename().string(), snapshotList_, opening, this);
    dlg.InUse = [this](const std::string& file) { return FileInUse(file); };
    if (Exec(dlg) == QDialog::Accepted) chosen = dlg.Chosen();
  } else if (!opening) {
    UserIO().Information("No Snapshots available for this SoundFont");
  }
  snapshotList_.clear();
  return chosen;
}

bool TCorvatForm::OpenSnapshotFile(const std::string& path) {
  // Replacing a changed document asks first (OpenSoundFont does).
  return OpenSoundFont(path, activeTab_, true);
}

bool TCorvatForm::FileInUse(const std::string& file) const {
  std::error_code ec;
  const std::string canon = std::filesystem::weakly_canonical(file, ec).string();
  for (const auto& d : docs_) {
    if (!d) continue;
    for (const auto& sd : d->AllSamples)
      if (sd->sampleFile && std::filesystem::weakly_canonical(sd->sampleFile->sFilename, ec).string() == canon)
        return true;
  }
  return false;
}

void TCorvatForm::BuildSnapshotMenu() {
  snapshotMenu_->clear();
  ConfigStore cs;
  auto* unique = snapshotMenu_->addAction("Create unique file names");
  unique->setCheckable(true);
  unique->setChecked(cs.ReadBool("Options", "Unique Snapshots", true));
  connect(unique, &QAction::toggled, this, [](bool on) { ConfigStore().WriteBool("Options", "Unique Snapshots", on); });
  auto* comments = snapshotMenu_->addAction("Add comment to file name");
  comments->setCheckable(true);
  comments->setChecked(cs.ReadBool("Options", "Snapshot Comments", false));
  connect(comments, &QAction::toggled, this,
          [](bool on) { ConfigStore().WriteBool("Options", "Snapshot Comments", on); });
  ListSnapshots({}, false, false);
  auto* open = snapshotMenu_->addMenu("Open a Snapshot file");
  open->setEnabled(!snapshotList_.empty());
  for (const std::string& p : snapshotList_) {
    auto* a = open->addAction(QString::fromStdString(p));
    connect(a, &QAction::triggered, this, [this, p] { OpenSnapshotFile(p); });
  }
  connect(snapshotMenu_->addAction("Manage Snapshot files"), &QAction::triggered, this, [this] {
    const std::string chosen = ListSnapshots({}, false, true);
    if (!chosen.empty()) OpenSnapshotFile(chosen);
  });
}

}  // namespace zanit
