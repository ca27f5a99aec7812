#pragma once
// The split parameter editor of the Instrument page: key and velocity
// ranges, attenuation and pan, the low-pass filter, both envelopes and both
// LFOs, the wave data overrides, the split's modulators and the custom
// generators of one split. Every apply action writes through ZoneTools (one
// undo state each) and reports the change through documentChanged.
#include <QWidget>
#include <array>
#include <map>
#include <memory>

#include "Sf2Model.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace zanit {

struct TZoneEditResult;
class TEnvelopePreview;
class TModulatorPanel;
class TSplitModList;

// An arrow-only control with a sunken text beside it: the amount of one
// generator, stepped by the editors' step rule. The text is blank while the
// amount is the default.
class TGenStepper : public QWidget {
  Q_OBJECT

 public:
  TGenStepper(int gen, const QString& caption, bool fineSmall, QWidget* parent);
  int Gen() const { return gen_; }
  int Amount() const { return amount_; }
  // Sets the amount (held to the generator's limits) and its text.
  void SetAmount(int amount);
  void Step(int dir);
  QLabel* Text() const { return text_; }

 signals:
  void stepped();

 private:
  int gen_;
  int amount_ = 0;
  bool fineSmall_;
  QLabel* text_;
};

class TIgenEditForm : public QWidget {
  Q_OBJECT

 public:
  explicit TIgenEditForm(QWidget* parent = nullptr);
  ~TIgenEditForm() override;

  // The instrument whose splits are edited (null: none).
  void SetInstrument(RInstData* ID);
  RInstData* Instrument() const { return inst_; }
  // Shows split `split` (0 = global).
  void UpdateParameters(int split);
  // Re-reads every control from the split shown.
  void UpdatePars();
  int splitnr() const { return splitnr_; }
  // The "Middle C is C3" naming of the key names.
  void SetMiddleCIsC3(bool on);

  // --- controls, for the window's layout and for tests ---
  QTabWidget* Pages() const { return pages_; }
  QSpinBox *seKeyLo, *seKeyHi, *seVelLo, *seVelHi;
  QLabel *stKeyLo, *stKeyHi;
  QPushButton* btnSuggest;
  QLineEdit* edAttenuation;
  QSlider *tbAttenuation, *tbPan;
  QLabel* stPan;
  QPushButton *btnCenter, *btnApplyAttPan;
  QSpinBox *seFilterFreq, *seFilterRes;
  QPushButton *btnApplyFilter, *btnRemoveFreq, *btnRemoveRes;
  QTabWidget* pcEnvelopes;
  std::map<int, TGenStepper*> Steppers;  // by generator
  QPushButton *btnApplyEnv, *btnCopyVol, *btnPasteVol, *btnCopyMod, *btnPasteMod;
  std::map<int, QSpinBox*> WaveEdits;  // generators 0, 4, 1, 12, 58, 51, 52, 2, 45, 3, 50
  QLabel *stRootKey, *stSampleName, *stLinkName;
  QCheckBox *cbLoop, *cbContinue, *cbPlayToEnd, *cbShowWave;
  QPushButton *btnApplyWave, *btnApplyAll, *btnReassign, *btnReassignLink, *btnRemoveLoopStart, *btnRemoveLoopEnd;
  TModulatorPanel* Modulators;
  QPushButton* btnApplyDls;
  QScrollBar* scbSplit;

 signals:
  void documentChanged();
  // The split editor's scroll bar asks the splits grid to select a split.
  void splitRequested(int split);
  // The keyboard marks a key range (root <= 0: none).
  void regionChanged(int lo, int hi, int root);
  void showWaveEditor(bool on);
  // "Reassign": the host lets the user choose a sample of the document.
  void chooseSampleRequested(zanit::RSampleData* current);
  void changeLinkRequested(zanit::RSampleData* sample);

 public slots:
  // The host's answer to chooseSampleRequested.
  void SampleChosen(zanit::RSampleData* sample);

 private:
  QWidget* BuildBasicPage();
  QWidget* BuildEnvelopePage();
  QWidget* BuildWavePage();
  QWidget* BuildModulatorPage();
  QWidget* BuildCustomPage();
  TGenStepper* AddStepper(QWidget* page, QGridLayout* grid, int row, int col, int gen, const QString& caption,
                          bool fineSmall = true);
  const RInstGenList* Split() const;
  bool Report(const TZoneEditResult& r);
  void ApplyAmounts(const std::vector<int>& gens);
  void WriteRange(int gen, QSpinBox* lo, QSpinBox* hi, bool loArrow, int dir);
  void ShowKeyNames();
  void AttenuationMoved();
  void PanMoved();
  void ApplyAttenuationPan();
  void ApplyFilter();
  void RemoveFilter(int gen);
  void ApplyWave(bool toAll);
  void ShowLoopCaption();
  void EnvelopeChanged();

  RInstData* inst_ = nullptr;
  int splitnr_ = -1;
  bool updating_ = false;
  bool middleCIsC3_ = true;
  std::unique_ptr<TSplitModList> modList_;
  QTabWidget* pages_;
  TEnvelopePreview* preview_;
  QWidget* wavePage_;
};

}  // namespace zanit
