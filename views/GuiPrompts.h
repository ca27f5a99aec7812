#pragma once
// What only the desktop program asks the user: files to open, a file to
// save to, a line of text, a dialog to run. Questions and messages of the
// document operations go through IUserIO (core/UserIO.h) instead. The
// window and its editors ask through this one interface; tests implement it.
#include <QString>
#include <QStringList>
#include <string>

class QDialog;
class QWidget;

namespace zanit {

struct TEngineConfig;
class IPreviewHost;

// What the own audio-file dialog asks beside the files: make an instrument
// (and a preset playing it) of them, with these names.
struct TNewElementsChoice {
  bool NewInstrument = false;
  std::string InstrumentName;
  bool NewPreset = false;
  std::string PresetName;
};

enum class TSaveKind { SoundFont, Snapshot };

class IGuiPrompts {
 public:
  virtual ~IGuiPrompts() = default;
  // Runs a modal dialog; its result (QDialog::Accepted or Rejected).
  virtual int ExecDialog(QDialog& dlg) = 0;
  // Existing files to open, several when `many`; empty when cancelled.
  virtual QStringList ChooseFiles(const QString& caption, const QString& folder, const QString& filter, bool many) = 0;
  // A file to write to: `name` holds the proposal, then the choice; false
  // when cancelled. `suffix` is added to a name typed without one.
  virtual bool ChooseSaveTarget(const QString& caption, const QString& filter, const QString& suffix,
                                std::string& name) = 0;
  // SoundFonts to open. Where the program's own dialogs are used, the dialog
  // previews the banks and `host` (may be null) lets its keyboard play them.
  virtual QStringList ChooseSoundFonts(const QString& caption, const QString& folder, const QString& filter,
                                       bool many, IPreviewHost* host) {
    (void)host;
    return ChooseFiles(caption, folder, filter, many);
  }
  // Audio files to add; the own dialog also fills `choice` (else all off).
  virtual QStringList ChooseAudioFiles(const QString& caption, const QString& folder, const QString& filter,
                                       TNewElementsChoice& choice) {
    choice = {};
    return ChooseFiles(caption, folder, filter, true);
  }
  // The file a SoundFont or a snapshot is written to, as ChooseSaveTarget.
  virtual bool ChooseSaveFile(TSaveKind kind, const QString& caption, const QString& filter, const QString& suffix,
                              std::string& name) {
    (void)kind;
    return ChooseSaveTarget(caption, filter, suffix, name);
  }
  // A line of text: `text` holds the proposal, then the answer (trimmed);
  // false when cancelled.
  virtual bool AskText(const QString& caption, const QString& label, std::string& text) = 0;
  // A folder to write into: `folder` holds the proposal, then the choice;
  // false when cancelled.
  virtual bool ChooseFolder(const QString& caption, std::string& folder) {
    (void)caption;
    (void)folder;
    return false;
  }
  // The output a new engine opens: the settings' choice unless changed here
  // (tests play on a null or a JACK output of their own).
  virtual void AdjustEngineConfig(TEngineConfig& cfg) { (void)cfg; }
};

// The program's own dialogs, over `parent`.
class TDialogPrompts : public IGuiPrompts {
 public:
  explicit TDialogPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  int ExecDialog(QDialog& dlg) override;
  QStringList ChooseFiles(const QString& caption, const QString& folder, const QString& filter, bool many) override;
  bool ChooseSaveTarget(const QString& caption, const QString& filter, const QString& suffix,
                        std::string& name) override;
  bool AskText(const QString& caption, const QString& label, std::string& text) override;
  bool ChooseFolder(const QString& caption, std::string& folder) override;

 private:
  QWidget* parent_;
};

}  // namespace zanit
