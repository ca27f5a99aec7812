// The import and export commands of the main window: presets of many files
// imported, a folder of samples as instruments, presets saved as files of
// their own and the list of presets as text, around the core operations.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QDir>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "DocText.h"
#include "FileDialogs.h"
#include "FolderImport.h"
#include "ImportDialogs.h"
#include "NewZoneDialogs.h"
#include "PresetExport.h"
#include "PresetTransfer.h"
#include "SampleEditForm.h"
#include "Sf2Undo.h"

namespace zanit {

// Ties action names to command methods; actSavePresets and tmSavePresets run the same one. The
// findChild results are used unchecked, here and in the loop below, so actions with these object
// names must already exist under the form when this is called.
void TCorvatForm::BuildExportCommands() {
  const std::pair<const char*, void (TCorvatForm::*)()> commands[] = {
      {"actSavePresets", &TCorvatForm::SavePresetsAsFilesCommand},
      {"tmSavePresets", &TCorvatForm::SavePresetsAsFilesCommand},
      {"actPresetList", &TCorvatForm::SavePresetListCommand},
      {"actImportSf", &TCorvatForm::ImportSoundFontsCommand},
      {"actAddFolder", &TCorvatForm::AddSamplesInFolderCommand},
  };
  for (auto& [name, fn] : commands) connect(findChild<QAction*>(name), &QAction::triggered, this, fn);
  // Both make a new document in an empty tab first.
  for (const char* n : {"actImportSf", "actAddFolder"}) findChild<QAction*>(n)->setEnabled(true);
}

// An empty result means the prompt was cancelled, which is how both callers test it. The prompt
// writes its choice into the local copy, so the caller's start string stays as it was.
QString TCorvatForm::ChooseFolder(const QString& caption, const std::string& start) {
  std::string folder = start;
  return prompts_->ChooseFolder(caption, folder) ? QString::fromStdString(folder) : QString();
}

// NewCommand can be cancelled or fail, so the document is tested again afterwards. Callers take
// their document pointer only after this returns true, because the call may be what puts the
// document into the tab.
bool TCorvatForm::DocumentForImport() {
  if (browsing_) return false;
  if (!CurTab().Doc) NewCommand();
  return CurTab().Doc != nullptr;
}

// Keeps the member and the stored setting in step. The import commands call it only once their
// dialog has been accepted, so a cancelled import leaves the stored path alone.
void TCorvatForm::RememberManyFilesPath(const QString& folder) {
  manyFilesPath_ = folder.toStdString();
  ConfigStore().WriteString("Files", "Last many files path", manyFilesPath_);
}

// Collects file names from a folder or a file dialog, lets TfImportSoundFonts list their presets,
// then pastes the checked ones into the current document as a single undo step. Every return
// before AddUndoState leaves the document's contents unchanged.
void TCorvatForm::ImportSoundFontsCommand() {
  if (!DocumentForImport()) return;
  TSf2Riff* doc = CurTab().Doc.get();
  StopPlayback();
  TCustomMsgBox box(this);
  box.setWindowTitle("Import SoundFonts");
  box.SetMessage("Choose \"Files...\" (for one or more), or \"Folder...\" for all files in a folder",
                 TCustomMsgBox::mtConfirmation);
  box.btnYes->setText("Files...");
  box.btnYesToAll->setText("Folder...");
  box.btnNo->setEnabled(false);
  // Shown as the other choices show it, not read: the command asks each time.
  box.cbKeep->setText("Remember this choice for now");
  box.cbKeep->setChecked(false);
  const int choice = prompts_->ExecDialog(box);
  // A result other than the two named buttons, such as closing the box, becomes Cancel and ends
  // the command in the last branch below.
  const TAnswer a = choice == TCustomMsgBox::mrYes        ? TAnswer::Yes
                    : choice == TCustomMsgBox::mrYesToAll ? TAnswer::YesToAll
                                                          : TAnswer::Cancel;
  std::vector<std::string> files;
  QString folder;
  if (a == TAnswer::YesToAll) {
    folder = ChooseFolder("Import SoundFonts from folder:", manyFilesPath_);
    if (folder.isEmpty()) return;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({"*.sf2", "*.SF2"}, QDir::Files, QDir::Name))
      files.push_back(fi.absoluteFilePath().toStdString());
  } else if (a == TAnswer::Yes) {
    const std::string start = !lastFilePath_.empty() ? lastFilePath_ : manyFilesPath_;
    TDialogPreviewHost preview(*this);
    const QStringList chosen = prompts_->ChooseSoundFonts("Select SoundFont(s) to import:",
                                                          QString::fromStdString(start), "SoundFonts (*.sf2 *.SF2)",
                                                          true, &preview);
    if (chosen.isEmpty()) return;
    // The first chosen file stands for the whole selection, so that RememberManyFilesPath below
    // has a folder in this branch too.
    folder = QFileInfo(chosen.first()).absolutePath();
    for (const QString& f : chosen) files.push_back(f.toStdString());
  } else {
    return;
  }
  if (files.empty()) return;
  TfImportSoundFonts dlg(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  dlg.Fill(files);
  QApplication::restoreOverrideCursor();
  if (prompts_->ExecDialog(dlg) != QDialog::Accepted) return;
  RememberManyFilesPath(folder);
  // These pointers lead into the source documents that the dialog holds, so they must not be used
  // after dlg.CleanUp().
  const std::vector<RPresetData*> chosen = dlg.CheckedPresets();
  // The undo state has to be taken before the first paste, or undoing would not lead back to the
  // document as it was. If it can't be taken, nothing is pasted.
  if (chosen.empty() || !AddUndoState(doc, UndoAll)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int count = 0;
  RPresetData* last = nullptr;
  try {
    // count grows with what was pasted, and the test after each preset stops the loop only while
    // it is still 0. If the first preset fails, the loop ends at once; if the first succeeds and
    // the second fails, count is already above 0 and the third is still tried. last keeps the
    // latest preset that worked.
    for (RPresetData* p : chosen) {
      if (RPresetData* np = PastePresetInto(doc, p, dlg.Policy(), count, dlg.ReuseInstruments())) last = np;
      // Nothing could be pasted at all: the rest would fare no better.
      if (count == 0) break;
    }
  } catch (const std::exception&) {
    // Presets pasted before the exception stay: with count above 0 the code below still rebuilds
    // the tree and reports the change.
    UserIO().Error("An exception occurred! Could not add all SoundFonts.");
  }
  QApplication::restoreOverrideCursor();
  // The pasted presets hold copies: the source documents can go now.
  dlg.CleanUp();
  // With nothing pasted, the state added above would be an undo step without effect, so it is
  // taken off again.
  if (count == 0) {
    doc->UndoStates.pop_back();
    return;
  }
  // The tree comes first, so that it has a node for the new preset when GotoPreset selects it.
  RebuildTree();
  if (last) GotoPreset(last);
  DocumentChanged();
}

// Gathers WAV files from one or more folders in the splits form, then has AddSamplesAsInstruments
// turn the checked ones into instruments and a preset. The loop is left only by break, so
// EndFolderList matches BeginFolderList on each path.
void TCorvatForm::AddSamplesInFolderCommand() {
  if (!DocumentForImport()) return;
  TSf2Riff* doc = CurTab().Doc.get();
  TNewSplitsForm* dlg = NewSplitsForm();
  dlg->BeginFolderList();
  const QString caption = windowTitle();
  int result = QDialog::Rejected;
  bool shown = false;
  for (;;) {
    setWindowTitle("Add samples from folder:");
    const QString folder = ChooseFolder("Add samples from folder:", manyFilesPath_);
    setWindowTitle(caption);
    // A cancelled "Add more samples..." goes back to the files found so far.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
      // With no files gathered there is nothing to show, so the loop ends with whatever result it
      // had: Rejected if the very first folder prompt was cancelled.
      if (dlg->FolderFileCount() == 0) break;
    } else {
      // Only the member is set here, so that the next round starts in this folder. The setting is
      // written further down, once the preset has its name.
      manyFilesPath_ = folder.toStdString();
      std::vector<std::string> names;
      for (const QFileInfo& fi : QDir(folder).entryInfoList({"*.wav", "*.WAV"}, QDir::Files, QDir::Name))
        names.push_back(fi.fileName().toStdString());
      dlg->AddFolderFiles(folder.toStdString(), names);
    }
    result = prompts_->ExecDialog(*dlg);
    shown = true;
    if (result != TNewSplitsForm::ResultAddMore) break;
  }
  // The checked files and the name are read before EndFolderList closes the list they come from.
  const std::vector<std::string> files = result == QDialog::Accepted ? dlg->CheckedFolderFiles() : std::vector<std::string>{};
  const std::string instName = ToDoc(dlg->Name());
  dlg->EndFolderList();
  if (result != QDialog::Accepted) {
    if (shown) GotoPreset(0, 0);
    return;
  }
  if (files.empty()) return;
  std::string presetName = "New Preset";
  // An empty name counts as a cancel. The document has not been touched up to here.
  if (!prompts_->AskText("Name for new Preset", "Name:", presetName) || presetName.empty()) return;
  RememberManyFilesPath(QString::fromStdString(manyFilesPath_));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TFolderImportResult r =
      AddSamplesAsInstruments(doc, files, instName.empty() ? "NewInstr" : instName, ToDoc(QString::fromStdString(presetName)));
  QApplication::restoreOverrideCursor();
  if (!r.Done) return;
  RebuildTree();
  // Relies on Presets having at least one entry whenever Done is set, as back() on an empty vector
  // is undefined.
  GotoPreset(r.Presets.back());
  DocumentChanged();
}

std::vector<RPresetData*> TCorvatForm::SelectedPresets() {
  std::vector<RPresetData*> r;
  QTreeView* tv = CurTab().Tree;
  auto* m = CurTab().Model;
  if (!tv || !m || !tv->selectionModel()) return r;
  const QModelIndex root = m->RootIndex(TNodeType::nPresets);
  // Walks the rows under the presets root instead of the selection itself, so the result comes in
  // tree order, and selected nodes of other kinds or deeper levels are left out.
  for (int row = 0; row < m->rowCount(root); ++row) {
    const QModelIndex i = m->index(row, 0, root);
    if (!tv->selectionModel()->isSelected(i)) continue;
    if (const TTreeData* d = m->NodeData(i); d && d->Prst) r.push_back(d->Prst);
  }
  return r;
}

void TCorvatForm::SavePresetsAsFilesCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  StopPlayback();
  // The files get the samples as the editor shows them, or as they were.
  sampleEdit_->CheckSaveState();
  const TAnswer a = UserIO().AskCaptioned("Save preset(s) to file(s)",
                                          "Save only selected preset(s) (Yes) or ALL presets (Yes To All)?",
                                          btnYes | btnCancel | btnYesToAll);
  std::vector<RPresetData*> presets;
  if (a == TAnswer::YesToAll) {
    for (auto& p : doc->AllPresets) presets.push_back(p.get());
  } else if (a == TAnswer::Yes) {
    // The selection is read before the folder dialog opens, so an empty one is reported without
    // asking for a folder.
    presets = SelectedPresets();
    if (presets.empty()) {
      UserIO().Error("Nothing selected!");
      return;
    }
  } else {
    return;
  }
  // The folder chosen last in this run, else the document's own.
  std::string start = exportFolder_;
  if (start.empty()) start = std::filesystem::path(doc->FileName).parent_path().string();
  const QString caption = windowTitle();
  setWindowTitle("Save selected/all Presets to folder: ");
  QFileDialog dlg(this, "Save selected/all Presets to folder: ", QString::fromStdString(start));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  const bool chosen = prompts_->ExecDialog(dlg) == QDialog::Accepted;
  setWindowTitle(caption);
  if (!chosen) return;
  // A folder highlighted in the dialog wins over the one being shown: with /a open and b selected
  // in it, the files go to /a/b. Without a usable selection it is /a.
  QString folder = dlg.directory().absolutePath();
  if (!dlg.selectedFiles().isEmpty() && QFileInfo(dlg.selectedFiles().first()).isDir())
    folder = dlg.selectedFiles().first();
  exportFolder_ = folder.toStdString();
  if (!QFileInfo(folder).isDir() || presets.empty()) return;
  // The window takes no input during the export, because presets holds bare pointers into doc that
  // another command could leave dangling.
  setEnabled(false);
  const TPresetExportResult r = SavePresetsAsFiles(doc, presets, exportFolder_);
  setEnabled(true);
  // The saved files are new documents; this one and its trees are as they
  // were, whether the work ran to its end or was stopped.
  ShowStatus(0, QString::fromStdString(PresetsDoneText(r.Saved)));
}

void TCorvatForm::SavePresetListCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc) return;
  // The proposal is the document's own path with its extension replaced, so /a/Bank.sf2 gives
  // /a/Bank.txt. The prompt changes name to the file the user picked.
  std::string name = std::filesystem::path(doc->FileName).replace_extension(".txt").string();
  if (!prompts_->ChooseSaveTarget("Save list of presets", "Text files (*.txt)", "txt", name)) return;
  std::string error;
  if (!WriteTextFile(name, PresetListText(*doc), error))
    UserIO().Error("Could not write to file! Any idea why not?\n" + name + ": " + error);
}

}  // namespace zanit
