#pragma once
// The prompts of the main window: the standard dialogs when "Use standard
// dialogs" is on, else the program's own file dialogs for SoundFonts, audio
// files and save targets (created on first use and kept for the run).
#include <QPointer>

#include "GuiPrompts.h"
#include "PreviewHost.h"

namespace zanit {

class TCorvatForm;
class TfOpenSf2Dlg;
class TfOpenWavDlg;
class TSaveDialog;

class TFileDialogPrompts : public TDialogPrompts {
 public:
  explicit TFileDialogPrompts(QWidget* parent = nullptr) : TDialogPrompts(parent), parent_(parent) {}
  ~TFileDialogPrompts() override;

  QStringList ChooseSoundFonts(const QString& caption, const QString& start, const QString& filter, bool many,
                               IPreviewHost* host) override;
  QStringList ChooseAudioFiles(const QString& caption, const QString& folder, const QString& filter,
                               TNewElementsChoice& choice) override;
  bool ChooseSaveFile(TSaveKind kind, const QString& caption, const QString& filter, const QString& suffix,
                      std::string& name) override;

  // The own dialogs (created on first use).
  TfOpenSf2Dlg& OpenSf2Dialog();
  TfOpenWavDlg& OpenWavDialog();
  TSaveDialog& SaveDialog();

 private:
  QWidget* parent_;
  QPointer<TfOpenSf2Dlg> sf2_;
  QPointer<TfOpenWavDlg> wav_;
  QPointer<TSaveDialog> save_;
};

// The main window's side of the open dialog's preview: the tab documents and
// the window's engine, which plays the previewed preset while the dialog is
// up and nothing of a preview document after it.
class TDialogPreviewHost : public IPreviewHost {
 public:
  explicit TDialogPreviewHost(TCorvatForm& w) : w_(w) {}
  TSf2Riff* OpenDocumentOf(const std::string& path) override;
  void KeepSelection() override;
  void RestoreSelection() override;
  TRender* EngineFor(TSf2Riff* doc, RPresetData* preset) override;
  void AllNotesOff() override;
  void ForgetDocument(TSf2Riff* doc) override;

 private:
  TCorvatForm& w_;
};

}  // namespace zanit
