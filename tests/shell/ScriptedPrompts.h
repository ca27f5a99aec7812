#pragma once
// The window's prompts for tests: each answer comes from a function the test
// sets. A prompt left unset shows the program's own dialog, run through
// Dialogs like every other dialog.
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "GuiPrompts.h"
#include "Render.h"

namespace zanit::test {

class TScriptedPrompts : public TDialogPrompts {
 public:
  std::function<int(QDialog&)> Dialogs;
  std::function<QStringList()> AudioFiles;            // every file dialog
  std::function<bool(std::string&)> SaveTarget;       // "Save SoundFont as"
  std::function<bool(std::string&)> SnapshotTarget;   // "Save Snapshot file"
  std::function<bool(std::string&)> SnapshotComment;  // every text asked for
  std::function<void(TEngineConfig&)> Engine;
  std::function<bool(std::string&)> Folder;           // every folder asked for

  int ExecDialog(QDialog& d) override { return Dialogs ? Dialogs(d) : TDialogPrompts::ExecDialog(d); }
  QStringList ChooseFiles(const QString& caption, const QString& folder, const QString& filter, bool many) override {
    return AudioFiles ? AudioFiles() : TDialogPrompts::ChooseFiles(caption, folder, filter, many);
  }
  bool ChooseSaveTarget(const QString& caption, const QString& filter, const QString& suffix,
                        std::string& name) override {
    auto& f = suffix == "snap" ? SnapshotTarget : SaveTarget;
    return f ? f(name) : TDialogPrompts::ChooseSaveTarget(caption, filter, suffix, name);
  }
  bool AskText(const QString& caption, const QString& label, std::string& text) override {
    return SnapshotComment ? SnapshotComment(text) : TDialogPrompts::AskText(caption, label, text);
  }
  bool ChooseFolder(const QString& caption, std::string& folder) override {
    return Folder ? Folder(folder) : TDialogPrompts::ChooseFolder(caption, folder);
  }
  void AdjustEngineConfig(TEngineConfig& cfg) override {
    if (Engine) Engine(cfg);
  }
};

}  // namespace zanit::test
