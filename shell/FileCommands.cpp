// The file commands around the documents of the tabs: new, workspaces and
// snapshots, and what the window keeps about a document's state (clean
// mark, change mark, loaded samples).
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>
#include <ctime>
#include <filesystem>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "DocText.h"
#include "FileDialogs.h"
#include "MidiInput.h"
#include "Render.h"
#include "SetupSettings.h"
#include "SfzExport.h"
#include "SampleEditForm.h"
#include "Snapshot.h"

namespace zanit {

namespace {
// The snapshot checks live under "Files"; a value an earlier version kept
// under "Options" still counts until the check is changed.
bool SnapshotOption(ConfigStore& cs, const std::string& key, bool def) {
  // The inner read supplies the default of the outer one. With only "Options" set to true the
  // result is true; once "Files" holds false, the result is false whatever "Options" says.
  return cs.ReadBool("Files", key, cs.ReadBool("Options", key, def));
}
}  // namespace

// The clean point is the number of undo states at this moment, or 0 for an empty tab.
// ChangedWithoutUndo is cleared with it, since it covers changes that this number can't show.
void TCorvatForm::MarkClean(int tab) {
  tabs_[tab].CleanDepth = tabs_[tab].Doc ? static_cast<int>(tabs_[tab].Doc->UndoStates.size()) : 0;
  tabs_[tab].ChangedWithoutUndo = false;
}

// Joins both counters in one number, so that a change of either gives another mark: generation 2
// with 5 undo states gives 2000011, with 6 states 2000012. SnapshotCommand stores it to record
// which state was written.
uint64_t TCorvatForm::ChangeMark(const TSf2Riff* doc) { return doc->Generation * 1000003u + doc->UndoStates.size(); }

void TCorvatForm::FreeSamples() {
  TSf2Riff* doc = GetCurrSf2();
  // While an engine plays, a note may need what was just loaded for it:
  // reading it again would happen with the engine locked.
  if (!doc || (engine_ && engine_->EngineRunning())) return;
  for (auto& up : doc->AllSamples) {
    RSampleData* sd = up.get();
    // The selected sample, samples without loaded data and those with either change flag set are
    // passed over. What remains is released unless a zone of the current instrument uses it.
    if (sd == sel_.CurrentSample || !sd->WaveLoaded() || sd->wChanged || sd->Changed) continue;
    bool used = false;
    if (sel_.CurrentInstrument)
      for (auto& z : sel_.CurrentInstrument->SplitIGENs) used = used || z.Sample == sd;
    // Voices that play it keep their own reference to the data.
    if (!used) doc->ReleaseWave(sd);
  }
}


// ---------------------------------------------------------------- new

void TCorvatForm::NewCommand() {
  if (browsing_) return;
  const int tab = activeTab_;
  // The question about changes and the name dialog both come before CloseTab, so a cancel in
  // either keeps the old document in its tab.
  if (tabs_[tab].Doc && !AskSaveChanges(tab)) return;
  const TPlaybackHold hold(*this);
  TfNewSF2Name dlg(this);
  dlg.move(treePane_->mapToGlobal(QPoint(10, -20)));
  const int r = Exec(dlg);
  newConfig_ = true;
  if (r != QDialog::Accepted || !IsValidFileName(dlg.FileName().toStdString())) return;
  std::string name = dlg.FileName().toStdString();
  // Only a name without any extension gets one: "Piano" becomes "Piano.sf2", while "Piano.v2"
  // stays as typed.
  if (std::filesystem::path(name).extension().empty()) name += ".sf2";
  CloseTab(tab);
  auto doc = std::make_unique<TSf2Riff>(name, false, false, true);
  if (doc->FileType == 255) return;
  tabs_[tab].Doc = std::move(doc);
  tabs_[tab].Serial = ++nextSerial_;
  tabs_[tab].SaveAs = true;
  tabs_[tab].SnapshotSaved = false;
  MarkClean(tab);
  // Must follow MarkClean, which would set the depth to the real count. The number of undo states
  // can't be -1, so no undo or redo brings a new document to its clean depth.
  tabs_[tab].CleanDepth = -1;
  tabs_[tab].Model->SetDocument(tabs_[tab].Doc.get());
  // With -1 here, the tab can't equal the active one, so SelectTab sees a real switch although the
  // user stays on the same tab.
  activeTab_ = -1;
  SelectTab(tab);
  Sf2HasChanged();
}

// ---------------------------------------------------------------- workspace

void TCorvatForm::WriteWorkspaceKeys(ConfigStore& cs) const {
  // A new document has no file yet: its tab counts as empty.
  for (int t = 0; t < kTabs; ++t) {
    const std::string key = "Zanit SoundFont " + std::to_string(t);
    // Deleting the key matters as much as writing it: a name left from an earlier save would be
    // opened again in a tab that is now empty.
    if (tabs_[t].Doc && !tabs_[t].Doc->newFile && !tabs_[t].SaveAs) cs.WriteString("Files", key, tabs_[t].Doc->FileName);
    else cs.DeleteKey("Files", key);
  }
}

void TCorvatForm::SaveWorkspaceCommand() {
  ConfigStore cs;
  cs.WriteBool("Files", "Saved Zanit Config", true);
  WriteWorkspaceKeys(cs);
  // With this set, LoadWorkspaceAtStart opens the saved files without asking, unless the program
  // was started with files of its own.
  cs.WriteBool("Options", "Load config", true);
  cs.WriteInteger("Options", "Load tab", activeTab_);
  newConfig_ = false;
}

void TCorvatForm::OpenWorkspaceCommand() {
  const TPlaybackHold hold(*this);
  if (UserIO().Ask("Restore saved configuration?", btnYes | btnNo) != TAnswer::Yes) return;
  // Read once, before any file is opened, so settings that the opens below write don't change
  // which names this loop finds.
  ConfigStore cs;
  SelectTab(0);
  for (int t = 0; t < kTabs; ++t) {
    SelectTab(t);
    // The user may refuse to close a changed document. It then stays in its tab, and the test
    // below skips the file saved for that tab.
    if (tabs_[t].Doc) CloseCommand(t);
    const std::string fn = cs.ReadString("Files", "Zanit SoundFont " + std::to_string(t), "");
    // Open even when another tab still shows it: that tab's turn comes.
    if (!fn.empty() && !tabs_[t].Doc) OpenSoundFont(fn, t, true);
    QApplication::processEvents();
  }
  SelectTab(0);
}

// Without files on start there are three choices, tried in order: the saved workspace if "Load
// config" is set, else the last file if it still exists, else a question if any tab has a saved
// name. With files, only the part about the themes notice is left to do.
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
    if (failed) {
      // A store of its own: `cs` holds the file as it was before the opens,
      // which wrote settings of their own meanwhile.
      ConfigStore now;
      // Written from the tabs as they are now, so names that could not be opened are gone at the
      // next start and the others match the tabs they ended up in.
      WriteWorkspaceKeys(now);
    }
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
      // Answering no leaves the saved names in place, so they can still be restored by
      // OpenWorkspaceCommand. Yes opens them this once, and Yes To All also sets "Load config" for
      // later starts.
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
    // The stored number may be out of range or point to a tab that stayed empty, for instance
    // because the files moved together into lower tabs. Tab 0 is taken then.
    if (tab < 0 || tab >= kTabs || !tabs_[tab].Doc) tab = 0;
    if (tab != activeTab_) SelectTab(tab);
  }
  QApplication::restoreOverrideCursor();
  if (!startLoadDone_) {
    // Set before the timer starts, so a second call doesn't bring up the notice again. The delay
    // lets the event loop run first, and with the form as context the timer does nothing once the
    // form is gone.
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
  // Read however the dialog was closed, so the check counts even without the Close button. The
  // widgets are children of dlg and still exist here.
  SetNotShowAboutThemes(check->isChecked());
}

// ---------------------------------------------------------------- snapshots

void TCorvatForm::ExportSfzCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  // The export reads the document, so pending changes in the sample editor have to be settled
  // first.
  sampleEdit_->CheckSaveState();
  std::string dir = ConfigStore().ReadString("Files", "Last SFZ export path", "");
  if (!prompts_->ChooseFolder("Export SFZ into folder", dir)) return;
  TSfzExport r;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = ExportSfz(*doc, dir, {}, r);
  QApplication::restoreOverrideCursor();
  // The folder is remembered even when the export failed, so the next try starts there.
  ConfigStore().WriteString("Files", "Last SFZ export path", dir);
  std::string text = std::to_string(r.SfzFiles.size()) + " SFZ file(s) and " + std::to_string(r.SampleFiles.size()) +
                     " sample(s) written to " + dir + ".";
  if (!r.Report.empty()) {
    text += "\n\nNot exported (SFZ has no equivalent):";
    // At most 40 lines are listed to keep the message box usable: 45 entries give 40 lines and
    // "... and 5 more".
    for (size_t i = 0; i < r.Report.size() && i < 40; ++i) text += "\n" + r.Report[i];
    if (r.Report.size() > 40) text += "\n... and " + std::to_string(r.Report.size() - 40) + " more";
  }
  if (!ok) UserIO().Error(r.Error + "\n\n" + text);
  else UserIO().Information(text);
}

bool TCorvatForm::SnapshotCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return false;
  // As before a save: the sample editor's changes go in first or are dropped.
  sampleEdit_->CheckSaveState();
  ConfigStore cs;
  const std::filesystem::path fp(doc->FileName);
  // Folder and name without extension, so /a/Bank.sf2 gives /a/Bank, to which the ending is added
  // below.
  std::string base = (fp.parent_path() / fp.stem()).string();
  std::string comment;
  if (SnapshotOption(cs, "Snapshot Comments", false)) {
    // Part of a file name: UTF-8.
    if (!prompts_->AskText("Add a short comment to file name?", "Comment", comment)) return false;
  }
  const std::string ending = SnapshotEnding(comment);
  auto exists = [](const std::string& n) {
    // The overload with an error code doesn't throw; a path that can't be examined counts as not
    // existing.
    std::error_code ec;
    return std::filesystem::exists(n, ec);
  };
  std::string name;
  // With the option off, the name depends only on the document and the comment, so the same
  // comment leads to the same file each time.
  if (SnapshotOption(cs, "Unique Snapshots", true)) name = UniqueSnapshotName(base, std::time(nullptr), ending, exists);
  else name = base + ending;
  // Without a folder of its own or a saved file, the document has no place next to which the
  // snapshot could go, so the user is asked. Only the file part of the name goes into the
  // proposal.
  if (!fp.has_parent_path() || doc->newFile || CurTab().SaveAs) {
    std::string folder = cs.ReadString("Files", "Last Zanit source path", "");
    if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    std::string proposed = (std::filesystem::path(folder) / std::filesystem::path(name).filename()).string();
    if (!prompts_->ChooseSaveFile(TSaveKind::Snapshot, "Save Snapshot file", "Zanit Snapshot files (*.snap)", "snap",
                                  proposed))
      return false;
    name = proposed;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = WriteSnapshot(*doc, name);
  QApplication::restoreOverrideCursor();
  if (ok) {
    CurTab().SnapshotName = std::filesystem::path(name).filename().string();
    doc->newFile = false;
  } else {
    UserIO().Error("Could not save Snapshot file");
    CurTab().SnapshotName.clear();
  }
  Sf2HasChanged();
  // Set after Sf2HasChanged, so these values stand whatever that call does to the tab's state. The
  // mark is stored after a failure too, but SnapshotSaved is false then.
  CurTab().SnapshotSaved = ok;
  CurTab().SnapshotMark = ChangeMark(doc);
  return ok;
}

// Works in two ways. With showDialog false it leaves the files found in snapshotList_ for
// BuildSnapshotMenu and returns nothing; with the dialog it returns the chosen path, empty if
// cancelled, and clears the list. An empty sf2 stands for the current document.
std::string TCorvatForm::ListSnapshots(const std::string& sf2, bool opening, bool showDialog) {
  if (browsing_) return {};
  std::string fn = sf2;
  if (fn.empty()) {
    if (!CurTab().Doc) return {};
    fn = CurTab().Doc->FileName;
  }
  snapshotList_ = ListSnapshotFiles(fn, opening);
  if (!showDialog) return {};
  std::string chosen;
  if (!snapshotList_.empty()) {
    TfSnapshotFiles dlg(std::filesystem::path(fn).filename().string(), snapshotList_, opening, this);
    dlg.InUse = [this](const std::string& file) { return FileInUse(file); };
    if (Exec(dlg) == QDialog::Accepted) chosen = dlg.Chosen();
  } else if (!opening) {
    // Said only when the user asked for the list. While a file is being opened, having no
    // snapshots is no reason for a message.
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
  // Both sides are brought to canonical form, so /a/b/../x.snap matches /a/x.snap.
  const std::string canon = std::filesystem::weakly_canonical(file, ec).string();
  for (const TDocTab& t : tabs_) {
    const TSf2Riff* d = t.Doc.get();
    if (!d) continue;
    // Each sample is checked, not just the document's file name, because a sample refers to the
    // file its own data comes from.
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
  // Set before the connect below, so showing the stored state doesn't fire toggled and write the
  // setting back. The second check does the same.
  unique->setChecked(SnapshotOption(cs, "Unique Snapshots", true));
  connect(unique, &QAction::toggled, this, [](bool on) { ConfigStore().WriteBool("Files", "Unique Snapshots", on); });
  auto* comments = snapshotMenu_->addAction("Add comment to file name");
  comments->setCheckable(true);
  comments->setChecked(SnapshotOption(cs, "Snapshot Comments", false));
  connect(comments, &QAction::toggled, this,
          [](bool on) { ConfigStore().WriteBool("Files", "Snapshot Comments", on); });
  // Called for its effect on snapshotList_, which the submenu below is filled from.
  ListSnapshots({}, false, false);
  auto* open = snapshotMenu_->addMenu("Open a Snapshot file");
  open->setEnabled(!snapshotList_.empty());
  for (const std::string& p : snapshotList_) {
    auto* a = open->addAction(QString::fromStdString(p));
    // The path is captured by value, because snapshotList_ may be refilled or cleared before the
    // action is triggered.
    connect(a, &QAction::triggered, this, [this, p] { OpenSnapshotFile(p); });
  }
  connect(snapshotMenu_->addAction("Manage Snapshot files"), &QAction::triggered, this, [this] {
    const std::string chosen = ListSnapshots({}, false, true);
    if (!chosen.empty()) OpenSnapshotFile(chosen);
  });
}

}  // namespace zanit
