#pragma once
// The dialogs of the preset transfer and clean-up commands: copy presets
// from another open document, edit a name (with bank:preset for presets),
// and the stereo pair analysis.
#include <QDialog>
#include <functional>
#include <vector>

#include "PresetPickForm.h"
#include "PresetTransfer.h"
#include "Sf2Model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zanit {

class IGuiPrompts;

// "Copy and paste Presets": the presets of one of the other documents, with
// check marks kept per document while the user switches between them.
class TCopyPresetsForm : public TPresetPickForm {
  Q_OBJECT
 public:
  explicit TCopyPresetsForm(QWidget* parent = nullptr);
  void Fill(const std::vector<TSf2Riff*>& sources);
  TSf2Riff* Source() const;
  // The checked presets of the document shown.
  std::vector<RPresetData*> CheckedPresets() { return Source() ? Checked(Shown()) : std::vector<RPresetData*>{}; }
  void CleanUp();

  QComboBox* cbFiles = nullptr;

 private:
  std::vector<TSf2Riff*> docs_;
};

// "Edit name": a name, and for a preset its bank and preset number.
class TEditNameForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEditNameForm(QWidget* parent = nullptr);
  // `numbers` false: bank and preset show 0 and cannot be changed.
  void Setup(const std::string& name, bool numbers, int bank, int preset);
  QSpinBox* spBank = nullptr;
  QSpinBox* spPreset = nullptr;
  QLineEdit* edName = nullptr;
};

// "Edit sample name": the sample's index and its name.
class TEditSNameForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEditSNameForm(QWidget* parent = nullptr);
  void Setup(int index, const std::string& name);
  QLineEdit* edIndex = nullptr;
  QLineEdit* edName = nullptr;
};

// "Stereo pair analysis" of one document.
class TfCheckLRResults : public QDialog {
  Q_OBJECT
 public:
  TfCheckLRResults(TSf2Riff* doc, IGuiPrompts& prompts, QWidget* parent = nullptr);
  // "Run the analysis now and fix bad links."
  void RunAnalysis();
  // "Save as text file"
  void SaveList();
  // "Clear bad link from sample records"
  void ClearBadLinks();
  bool Repaired() const { return repaired_; }
  // A click on an unpaired sample goes to it.
  std::function<void(RSampleData*)> GotoSample;
  // The folder "Save as text file" starts in (and remembers).
  std::string LastFolder;

  QListWidget* lbFixed = nullptr;
  QListWidget* lbNotFound = nullptr;
  QLabel* lbMessage = nullptr;
  QPushButton* btnRun = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnClear = nullptr;

 private:
  TSf2Riff* doc_;
  IGuiPrompts& prompts_;
  TSampleNameList notFound_;
  bool saved_ = false;
  bool repaired_ = false;
};

}  // namespace zanit
