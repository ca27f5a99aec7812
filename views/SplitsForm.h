#pragma once
// The splits grid of the Instrument page: every generator of the current
// instrument's splits, typed into cells, with the split tools around it
// (moving splits, moving common values to the global split, removing
// defaults, root keys from key ranges, sorting). It changes the document
// only through ZoneTools and tells its host through signals; questions go
// through the core's UserIO.
#include <QWidget>

#include "ZoneGridModel.h"
#include "ZoneTools.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QSlider;
class QTableView;
class QToolButton;
class QPushButton;

namespace zanit {

class TSplitsForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplitsForm(QWidget* parent = nullptr);

  // Rebuilds the grid for `ID` (null: empty); selects split `SplitNr` when it
  // is 0 or more, else keeps the selection and repaints.
  void SplitsUpdate(RInstData* ID, int SplitNr);
  // Makes split `n` the selected one (clamped to the splits).
  void SelectSplit(int n);
  int Xsplit() const { return xsplit_; }
  RInstData* Instrument() const { return model_->Instrument(); }
  // The generator of the selected parameter row, -1 without one.
  int SelectedGen() const;
  void SelectRow(int gen);
  const TKeyRangeGroups& KeyRanges() const { return keyranges_; }

  // The split tools. Each records its undo state and reports a change.
  void MoveToGlobal();
  void RemoveDefaultValues();
  void RemoveAllValuesForSelectedRow();
  void SetRootKeyToKeyRange();
  void AutosortSplits();
  void MoveSelectedSplit(TSplitMove how);
  void EraseValue();
  // Forgets "Yes to All" of "Move to global split" (tests; a new run).
  void ResetMoveToGlobalAnswer() { moveYesToAll_ = false; }

  // The check boxes the keyboard reads.
  bool ShowDefaults() const;
  bool PlayUsingGlobalSplit() const;
  bool PlayAllSplits() const;
  bool KeepNotesPlaying() const;
  bool SelectSplitFromKeyboard() const;
  void ShowKeyInfo(const QString& text);
  // The controller test box: the chosen controller and its slider's value,
  // which a starting engine takes into its controller history.
  int TestController() const;
  int TestControllerValue() const;

  QTableView* Grid() const { return grid_; }
  TZoneGridModel* Model() const { return model_; }
  QMenu* MoreMenu() const { return moreMenu_; }

 signals:
  // The user selected split `split` in the grid (the tree and the split
  // editor follow).
  void splitSelected(int split);
  // The keyboard's region: lo = hi = 0 clears it; root <= 0 draws none.
  void regionChanged(int lo, int hi, int root);
  void velocityChanged(int velocity);
  // The sample editor shows this sample (a split was selected).
  void sampleShown(zanit::RSampleData* sample);
  // The document was changed by the grid.
  void documentChanged();
  // The instrument's splits were moved or reordered: rebuild its tree node.
  void splitsReordered();
  void statusText(const QString& text);
  // A right click on a split header: show its sample in the tree.
  void gotoSampleRequested(zanit::RSampleData* sample);
  void showWaveRequested(zanit::RSampleData* sample);
  void arrangeRequested();
  void replaceSamplesRequested();
  void copyPasteSplitRequested();
  // Playback must stop before the splits are reordered.
  void stopPlaybackRequested();
  // "Keep notes playing" was unchecked: stop playback, clear the region.
  void keepNotesPlayingOff();
  // The controller test slider moved.
  void controllerChanged(int cc, int value);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Report(const TZoneEditResult& r, int selectSplit = -1);
  void ColumnSelected(int col);
  void SetMoveButtons();
  void ApplyColumnWidths();
  void BuildTools();

  TZoneGridModel* model_;
  QTableView* grid_;
  QLabel* stNumSplits_;
  QToolButton *btnFirst_, *btnLeft_, *btnRight_, *btnLast_;
  QPushButton* btnCopyPaste_;
  QPushButton* btnMore_;
  QMenu* moreMenu_;
  QAction *actReplace_, *actMoveGlobal_;
  QCheckBox *cbShowDefaults_, *cbPlayGlobal_, *cbPlayAll_, *cbKeepPlaying_, *cbSelectFromKb_;
  QLabel* stKeyInfo_;
  QComboBox* cbModContoller1_;
  QSlider* tbCC_;
  QMenu* popup_;
  int xsplit_ = -1;
  TKeyRangeGroups keyranges_;
  bool moveYesToAll_ = false;
  int row_ = 0;  // the selected parameter row, kept across rebuilds
  bool updating_ = false;
};

}  // namespace zanit
