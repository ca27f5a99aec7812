/*
 * Answers the main window's requests for file names, either by passing them to the TDialogPrompts
 * base when UseStandardDialogs() is true or by running the program's own dialogs. Each own dialog
 * is built on first use and kept, so the modes set for one call are put back once ExecDialog
 * returns, also after a cancel. The preview host lends the window's one engine_ to the open dialog
 * and stops playback when the selection is kept, restored or a document is let go.
 */
#include "FileDialogPrompts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <filesystem>

#include "CorvatForm.h"
#include "OpenSaveDialogs.h"
#include "FileLists.h"
#include "SetupSettings.h"

namespace zanit {

// A QPointer turns null when its dialog was destroyed elsewhere, for instance by a Qt parent, so
// these deletes never free a dialog twice.
TFileDialogPrompts::~TFileDialogPrompts() {
  delete sf2_.data();
  delete wav_.data();
  delete save_.data();
}

TfOpenSf2Dlg& TFileDialogPrompts::OpenSf2Dialog() {
  if (!sf2_) {
    sf2_ = new TfOpenSf2Dlg(parent_);
    // The hook captures this; the destructor deletes the dialog, so the hook does not outlive what
    // it points to.
    sf2_->RunDialog = [this](QDialog& d) { return ExecDialog(d); };
  }
  return *sf2_;
}

TfOpenWavDlg& TFileDialogPrompts::OpenWavDialog() {
  if (!wav_) {
    wav_ = new TfOpenWavDlg(parent_);
    wav_->RunDialog = [this](QDialog& d) { return ExecDialog(d); };
  }
  return *wav_;
}

TSaveDialog& TFileDialogPrompts::SaveDialog() {
  if (!save_) {
    save_ = new TSaveDialog(parent_);
    save_->RunDialog = [this](QDialog& d) { return ExecDialog(d); };
  }
  return *save_;
}

namespace {

// A start that names a file selects it; a folder is shown.
void StartAt(TfOpenSaveDialog& d, const QString& start) {
  const QFileInfo fi(start);
  // The dialog is reused, so a name left from its last run must not be taken for this one's.
  d.Filename.clear();
  // An existing file is selected and an existing folder is shown. Anything else, such as an empty
  // start or a folder that ShowFolder refuses, falls back to DefPath.
  if (fi.isFile()) d.SelectFile(fi.absoluteFilePath().toStdString());
  else if (!fi.isDir() || !d.ShowFolder(fi.absoluteFilePath().toStdString())) d.ShowFolder(d.DefPath);
}

}  // namespace

QStringList TFileDialogPrompts::ChooseSoundFonts(const QString& caption, const QString& start, const QString& filter,
                                                 bool many, IPreviewHost* host) {
  if (UseStandardDialogs()) return TDialogPrompts::ChooseSoundFonts(caption, start, filter, many, host);
  TfOpenSf2Dlg& d = OpenSf2Dialog();
  d.SetPreviewHost(host);
  if (!caption.isEmpty()) d.SetCaption(caption);
  d.SetMultiSelect(many);
  // A caller that takes no DLS files (Import) gets "SoundFont files only".
  d.InitialType = filter.contains("dls", Qt::CaseInsensitive) ? 0 : 1;
  StartAt(d, start);
  const int r = ExecDialog(d);
  // Taken while the dialog is still in the mode it ran in. The result is tested only after the
  // resets below, so a cancel runs them too.
  const QStringList files = d.ChosenFiles();
  d.SetMultiSelect(false);
  d.InitialType = 0;
  // The dialog stays for later calls, so a host pointer left in it could outlive the caller's
  // host.
  d.SetPreviewHost(nullptr);
  if (r != QDialog::Accepted) return {};
  return files;
}

QStringList TFileDialogPrompts::ChooseAudioFiles(const QString& caption, const QString& folder,
                                                 const QString& filter, TNewElementsChoice& choice) {
  if (UseStandardDialogs()) return TDialogPrompts::ChooseAudioFiles(caption, folder, filter, choice);
  TfOpenWavDlg& d = OpenWavDialog();
  if (!caption.isEmpty()) d.setWindowTitle(caption);
  // The folder last used, else the program's own.
  StartAt(d, QFileInfo(folder).isDir() ? folder : QCoreApplication::applicationDirPath());
  // Reset before the dialog runs, so a cancelled call hands back the defaults and not the caller's
  // old values.
  choice = {};
  if (ExecDialog(d) != QDialog::Accepted) return {};
  choice.NewInstrument = d.cbNewInstrument->isChecked();
  choice.InstrumentName = d.edInstrument->text().toStdString();
  choice.NewPreset = d.cbNewPreset->isChecked();
  choice.PresetName = d.edPreset->text().toStdString();
  return d.ChosenFiles();
}

bool TFileDialogPrompts::ChooseSaveFile(TSaveKind kind, const QString& caption, const QString& filter,
                                        const QString& suffix, std::string& name) {
  if (UseStandardDialogs()) return TDialogPrompts::ChooseSaveFile(kind, caption, filter, suffix, name);
  TSaveDialog& d = SaveDialog();
  d.SetSnapshotMode(kind == TSaveKind::Snapshot);
  d.setWindowTitle(caption.isEmpty() ? QString("Save SoundFont") : caption);
  const std::filesystem::path p(name);
  // The name goes in as the proposal and comes out as the answer: "/a/b.sf2" opens in "/a", while
  // a bare "b.sf2" has no parent path and leaves the folder empty.
  d.Filename = name;
  d.Folder = p.has_parent_path() ? p.parent_path().string() : std::string();
  const int r = ExecDialog(d);
  d.SetSnapshotMode(false);
  // On a cancel or an empty result the caller's name stays as it was.
  if (r != QDialog::Accepted || d.Filename.empty()) return false;
  name = d.Filename;
  return true;
}

// ------------------------------------------------------------ preview host

TSf2Riff* TDialogPreviewHost::OpenDocumentOf(const std::string& path) {
  for (int t = 0; t < TCorvatForm::kTabs; ++t) {
    TSf2Riff* doc = w_.tabs_[static_cast<size_t>(t)].Doc.get();
    // Tabs without a document are skipped. The returned pointer is borrowed from the tab.
    if (doc && SamePath(doc->FileName, path)) return doc;
  }
  return nullptr;
}

void TDialogPreviewHost::KeepSelection() {
  // Whatever plays now (the MIDI input's engine) stops: the keyboard of the
  // dialog plays the preview from here on.
  w_.StopPlayback();
}

void TDialogPreviewHost::RestoreSelection() {
  // The engine may still hold the preview's preset; the window's keyboards
  // start a fresh one for the current selection when played.
  w_.StopPlayback();
}

TRender* TDialogPreviewHost::EngineFor(TSf2Riff* doc, RPresetData* preset) {
  if (!doc || !preset) return nullptr;
  TPlaySource src;
  src.Preset = preset;
  src.ActiveDoc = doc;
  // A running engine is reused; a missing or stopped one is built anew from the settings.
  if (!w_.engine_ || !w_.engine_->EngineRunning()) {
    w_.engine_.reset();
    TEngineConfig cfg = w_.EngineConfigFromSettings();
    cfg.Source = src;
    // Called once the source is set, so the prompts object sees the whole configuration and has
    // the last word before Create.
    w_.prompts_->AdjustEngineConfig(cfg);
    w_.engine_ = TRender::Create(cfg);
    if (!w_.engine_) return nullptr;
  }
  // For a reused engine this is the step that switches to the wanted preset.
  w_.engine_->SetSource(src);
  return w_.engine_.get();
}

void TDialogPreviewHost::AllNotesOff() {
  if (w_.engine_) w_.engine_->AllLiveKeysOff(true);
}

// The argument is not compared with what is playing: playback stops whichever document is given.
void TDialogPreviewHost::ForgetDocument(TSf2Riff*) {
  // Returns once the engine reads no document any more.
  w_.StopPlayback();
}

}  // namespace zanit
