#pragma once
// The layers grid of the Preset page: every generator offset of the current
// preset's layers, typed into cells. Like the splits grid it changes the
// document only through ZoneTools and tells its host through signals.
#include <QWidget>

#include "ZoneGridModel.h"

class QLabel;
class QPushButton;
class QTableView;

namespace zanit {

class TLayersForm : public QWidget {
  Q_OBJECT

 public:
  explicit TLayersForm(QWidget* parent = nullptr);

  // Rebuilds the grid for `PD` (null: empty); selects layer `LayerNr` when it
  // is 0 or more.
  void LayersUpdate(RPresetData* PD, int LayerNr);
  void SelectLayer(int n);
  int Xlayer() const { return xlayer_; }
  RPresetData* Preset() const { return model_->Preset(); }
  QTableView* Grid() const { return grid_; }
  TZoneGridModel* Model() const { return model_; }

 signals:
  void layerSelected(int layer);
  void regionChanged(int lo, int hi, int root);
  void velocityChanged(int velocity);
  void documentChanged();
  void statusText(const QString& text);
  // A right click on a layer: go to its instrument.
  void gotoInstrumentRequested(zanit::RInstData* instrument);
  void editModulatorsRequested(int layer);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Report(const TZoneEditResult& r, int layer);
  void ApplyColumnWidths();

  TZoneGridModel* model_;
  QTableView* grid_;
  QLabel* stNumLayers_;
  QPushButton* btnModulators_;
  int xlayer_ = -1;
  int row_ = 0;  // the selected parameter row, kept across rebuilds
  bool updating_ = false;
};

}  // namespace zanit
