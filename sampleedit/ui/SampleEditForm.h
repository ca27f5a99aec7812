#pragma once
// The sample editor (`TWaveEdit`): one sample of the active document with its
// header grid, loop tools, waveform or spectrum, pitch change, equalizer,
// "Used by these instruments:" and the audition player. It edits a working
// copy (SampleOps.h) and changes the document only on the commit buttons,
// the root key and correction spins and the pitch change, each after an undo
// state through the editor host.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "AudioOutput.h"
#include "Equalizer.h"
#include "SampleOps.h"
#include "Spectrum.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace zanit {

class IEditorHost;
class TPlayAudio;
class TWaveView;

class TSampleEditForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSampleEditForm(IEditorHost* host, QWidget* parent = nullptr);
  ~TSampleEditForm() override;

  // Shows `sd` of the active document (null: nothing), first offering the
  // pending changes of the sample shown.
  void ShowSampleData(RSampleData* sd);
  // The split through which the sample was reached (tree or split editor);
  // the "Split parameters" page shows it while it plays the shown sample.
  void SetSplit(RInstData* inst, int splitNr);
  void ShowSplitData();
  // Offers pending changes for commit (before another sample or a save).
  void CheckSaveState();
  // `doc` is about to be freed (null: every document): when the editor
  // shows one of its samples, it lets go without asking (the changes were
  // offered before the close) and shows nothing.
  void ForgetDocument(const TSf2Riff* doc);
  // How the player reaches the sound card (tests: a null output).
  using TOutputFactory = std::function<std::unique_ptr<IAudioOutput>(uint32_t rate)>;
  void SetOutputFactory(TOutputFactory f) { outputFactory_ = std::move(f); }
  // A double click in "Used by these instruments:" goes to the instrument.
  std::function<void(RInstData*)> GotoInstrument;

  // The tools, as their buttons run them.
  void btnSmoothLoop(int k);
  void btnTrimToLoopClick();
  void AddSilenceWith(TSilenceWhere where, int n, TSilenceLoop loop);
  void DeleteSilenceWith(int n);
  void btnUpdateSF2Click();
  void btnUpdateWaveClick();
  void btnUndoClick();
  void btnApplyPitchClick();
  void ApplyEqualizer();
  void SetEQGains(const std::array<int, kEQBands>& gains);
  void ExportWav();
  void btnShowFFTClick(bool down);
  void Zoom(int level);
  void btnPlayWaveClick();
  void btnStopPlayClick();
  void PlaceLoopOverlay();

  // State for tests and the window.
  const TSampleWork& Work() const { return work_; }
  TSampleWork& Work() { return work_; }
  const TSpectrum& Spectrum() const { return spectrum_; }
  TWaveView* View() const { return view_; }
  TPlayAudio* Player() const { return player_.get(); }
  bool Playing() const { return player_ != nullptr; }

 private:
  void BuildParamsPage(QWidget* page);
  void BuildPitchPage(QWidget* page);
  void BuildEQPage(QWidget* page);
  void FillGrid();
  void LoopRefresh();
  void UpdateButtons();
  void RebuildPyramid();
  void ViewWhole();
  void SetScrollRange();
  void FillUsedBy();
  // After a change of the document from elsewhere (undo, another tab).
  void DocumentRefresh();
  void CalcFFT();
  void LoadEQPresets();
  void PollPlayer();
  bool Undo(TUndoActions kind);
  void NotifyChanged();
  bool CanEdit() const;

  IEditorHost* host_;
  TSampleWork work_;
  TSpectrum spectrum_;
  TOutputFactory outputFactory_;
  std::unique_ptr<TPlayAudio> player_;
  bool romShown_ = false;
  bool pitchYesToAll_ = false;
  bool inGridEdit_ = false;
  bool selfChange_ = false;
  RInstData* splitInst_ = nullptr;
  int splitNr_ = -1;
  TSplitInfo split_;
  bool splitShown_ = false;      // the page shows a split of this sample
  bool splitLoopActive_ = false;  // the working loop is the split's
  std::pair<int64_t, int64_t> savedLoop_;  // the sample's own meanwhile
  void PageChanged();  // our own DocumentChanged() is under way

 public:
  // Widgets, named as the program names them.
  QLabel* stCaption;
  TWaveView* view_;
  QScrollBar *ScrollBar1, *YScrollBar;
  QTableWidget* sgSampleData;
  QTableWidget* sgSampleDataCorr;
  QTabWidget* tabs;
  QToolButton *btnZoom1, *btnZoomIn, *btnZoomOut, *btnShowFFT, *btnLoopOverlay;
  QLabel* stZoomLevel;
  QCheckBox *cbLooped, *logYScale, *cbPlayStereo, *cbSine, *cbSineOnly, *cbAutoPlay;
  QPushButton *btnPlayWave, *btnStopPlay;
  QSlider* tbVolume;
  QPushButton *btnLoopStartDown, *btnLoopStartUp, *btnLoopEndDown, *btnLoopEndUp, *btnRemoveLoop;
  QSlider* tbSmooth;
  QPushButton *btnTrimToLoop, *btnAddSilence, *btnDeleteSilence;
  QCheckBox *cbTrimLink, *cbSilenceLink, *cbUpdateLinkLoop, *cbSaveStereo;
  QPushButton *btnUpdateSF2, *btnUpdateWave, *btnUndo, *btnExportWav, *btnFindLink, *btnChangeLink;
  QCheckBox* cbAlwaysCheckLink;
  QLabel* stLinkStatus;
  QSpinBox *seRootKey, *seCorrection;
  QLabel* stFFTData;
  QPushButton* btnSetFFTData;
  QSpinBox *seNewRoot, *sePitchCorr;
  QCheckBox* cbPitchLink;
  QPushButton* btnApplyPitch;
  std::array<QSlider*, kEQBands> Trackbars{};
  QComboBox* cbEQPresets;
  QPushButton *btnEQSave, *btnEQAddNew, *btnEQRemove, *btnEQFlat;
  QButtonGroup* rgNormalize;
  QCheckBox* cbEQLink;
  QListWidget* lbUsedBy;
  QTimer* playTimer_;
  QTimer* linkTimer_;
  // The link check: `quiet` (the timer) skips mono samples and shows no box.
  void RunLinkCheck(bool quiet);
};

}  // namespace zanit
