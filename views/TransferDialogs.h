#pragma once
// The dialogs of the preset transfer and clean-up commands: copy presets
// from another open document, edit a name (with bank:preset for presets),
// and the stereo pair analysis.
#include <QDialog>
#include <functional>
#include <vector>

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
class TCopyPresetsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TCopyPresetsForm(QWidget* parent = nullptr);
  void Fill(const std::vector<TSf2Riff*>& sources);
  TSf2Riff* Source() const;
  std::vector<RPresetData*> CheckedPresets() const;
  bool ReuseInstruments() const;
  TBankPolicy Policy() const;
  void CleanUp();

  QComboBox* cbFiles = nullptr;
  QListWidget* clbPresets = nullptr;
  QRadioButton* rbUseExisting = nullptr;
  QRadioButton* rbCreateNew = nullptr;
  QRadioButton* rbNextPreset = nullptr;
  QRadioButton* rbNextBank = nullptr;
  QRadioButton* rbAsk = nullptr;

 private:
  void StoreChecks();
  void ShowSource(int index);
  struct TSource {
    TSf2Riff* Doc = nullptr;
    TPresetNameList AllPresets;
    std::vector<bool> CheckedPresets;
  };
  std::vector<TSource> sources_;
  int shown_ = -1;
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
