#pragma once
// The dialogs that create zones: new splits (from samples or from the splits
// of another instrument), new preset / new layers, and the instrument choice
// of a preset layer. The main window's commands fill them, show them and read
// the choices; the dialogs change nothing in a document themselves except
// the select-instrument dialog's OK.
#include <QDialog>
#include <string>
#include <vector>

#include "Sf2File_IO_2.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zanit {

struct TTreeData;

// The documents a dialog may take its elements from: the active one (may be
// null) and those of the other tabs.
struct TDocSources {
  TSf2Riff* Current = nullptr;
  std::vector<TSf2Riff*> Others;
  bool Browsing = false;
};

class TNewSplitsForm : public QDialog {
  Q_OBJECT
 public:
  enum { ResultAddMore = 4 };
  explicit TNewSplitsForm(QWidget* parent = nullptr);

  // Mode 0: this document's samples or splits, or those of another tab;
  // mode 1: samples of the other tabs only.
  void FillList(int mode, const TDocSources& src);

  // What the commands read.
  TSf2Riff* SourceDocument() const;
  bool SourceIsSelf() const;
  // 0 "Use existing Splits", 1 "Create new Splits (from Samples)".
  int SamplesOrSplits() const;
  RInstData* SourceInstrument() const;
  std::vector<RSampleData*> CheckedSamples() const;
  // Every entry of the split list: its split number (-1 for "Global" or a
  // split without sample) and whether it is checked.
  std::vector<std::pair<int, bool>> SplitEntries() const;
  void UncheckSplit(int split);
  bool AssignToKeys() const;
  QString Name() const;

  bool ExcludeCurrTab = false;

  // Controls the commands set up before showing.
  QLabel* lblName = nullptr;
  QLineEdit* edName = nullptr;
  QWidget* rgSamplesOrSplits = nullptr;
  QRadioButton* rbSplits = nullptr;
  QRadioButton* rbSamples = nullptr;
  QLabel* lblFiles = nullptr;
  QComboBox* cbFiles = nullptr;
  QComboBox* cbSourceInstru = nullptr;
  QLabel* lblList = nullptr;
  QListWidget* clbSamples = nullptr;
  QCheckBox* cbAssignToKeys = nullptr;
  QPushButton* btnCheckAll = nullptr;
  QPushButton* btnCheckNone = nullptr;
  QPushButton* btnCheckRange = nullptr;
  QPushButton* btnAddMore = nullptr;
  QPushButton* btnOK = nullptr;

  void CheckAll(bool on);
  // Checks every entry between the first checked entry and the next one.
  void CheckRange();

  // Lists WAV files of folders instead of samples ("Add samples in folder"):
  // "Add more samples..." shown, the source choices disabled, the list kept
  // sorted, caption "New Instrument", name "NewInstr". EndFolderList puts the
  // dialog back as the other commands expect it.
  void BeginFolderList();
  // Adds `names` of `folder`, checked; a folder given twice lists its files
  // twice.
  void AddFolderFiles(const std::string& folder, const std::vector<std::string>& names);
  int FolderFileCount() const;
  // The checked files, full paths, in list order.
  std::vector<std::string> CheckedFolderFiles() const;
  void EndFolderList();

 private:
  void Refresh();
  void ListSplits();
  std::vector<TSf2Riff*> docs_;
  std::vector<std::string> folders_;  // of the folder list
  bool filling_ = false;
};

class TNewPresetForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewPresetForm(QWidget* parent = nullptr);
  void FillList(const TDocSources& src);

  TSf2Riff* SourceDocument() const;
  bool SourceIsSelf() const;
  std::vector<RInstData*> CheckedInstruments() const;
  // Bank, preset and name fields editable or read-only ("Add layers").
  void SetFieldsEditable(bool on);

  QSpinBox* spedBank = nullptr;
  QSpinBox* spedIndex = nullptr;
  QLineEdit* edName = nullptr;
  QLabel* lblFiles = nullptr;
  QComboBox* cbFiles = nullptr;
  QListWidget* cbInstruments = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  void Refresh(bool fromFill);
  std::vector<TSf2Riff*> docs_;
  bool filling_ = false;
};

class TFormSelectInstr : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSelectInstr(QWidget* parent = nullptr);
  // Prepares the list for layer `node` of `preset` (OK stays disabled for
  // anything but a layer above 0).
  void Prepare(int tab, TSf2Riff* doc, RPresetData* preset, const TTreeData* node);
  // Gives the layer the chosen instrument; the chosen one, or null.
  RInstData* Apply();

  int CurrTab = -1;
  QListWidget* lbInstruments = nullptr;
  QPushButton* btnOK = nullptr;

 private:
  TSf2Riff* doc_ = nullptr;
  RPresetData* preset_ = nullptr;
  int layer_ = -1;
};

}  // namespace zanit
