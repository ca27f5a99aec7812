/*
 * Shows a preset's layers as grid columns and keeps the grid's current cell, xlayer_ and the
 * model's selected zone in step. A move to another column emits layerSelected and runs
 * SelectLayer, which also serves the host and LayersUpdate. While code rebuilds the grid or moves
 * the cell itself, updating_ is true so that the selection handler does not select again. An edit
 * ends in Report, which rebuilds the grid before it announces the change.
 */
#include "LayersForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "Sf2Generators.h"
#include "UserIO.h"

namespace zanit {

TLayersForm::TLayersForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TLayersForm");
  model_ = new TZoneGridModel(TZoneGridModel::TKind::Layers, this);
  grid_ = NewZoneGrid(model_, "sgLayers", this);

  stNumLayers_ = new QLabel(this);
  stNumLayers_->setObjectName("stNumLayers");
  btnModulators_ = new QPushButton("Edit modulators", this);
  auto* top = new QHBoxLayout;
  top->addWidget(stNumLayers_);
  top->addWidget(btnModulators_);
  top->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);
  v->addLayout(top);
  v->addWidget(grid_, 1);

  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur, const QModelIndex& prev) {
            // A move within one column changes just the row. The first selection counts as a new
            // column, since an invalid prev has column -1.
            if (!updating_ && cur.isValid() && cur.column() != prev.column()) {
              xlayer_ = cur.column();
              emit layerSelected(xlayer_);
              SelectLayer(xlayer_);
            }
            if (cur.isValid()) row_ = cur.row();
            if (cur.isValid()) emit statusText(QString::fromLatin1(GenStatusText(model_->GenOfRow(cur.row()))));
          });
  connect(grid_, &QTableView::entered, this, [this](const QModelIndex& i) {
    emit statusText(QString::fromLatin1(GenStatusText(model_->GenOfRow(i.row()))));
  });
  connect(grid_, &QTableView::customContextMenuRequested, this, [this](const QPoint& p) {
    const int layer = grid_->columnAt(p.x());
    RPresetData* PD = Preset();
    if (PD && layer >= 1 && layer < PD->numLayers() && PD->Layers[static_cast<size_t>(layer)].Instrument)
      emit gotoInstrumentRequested(PD->Layers[static_cast<size_t>(layer)].Instrument);
  });
  connect(model_, &TZoneGridModel::valueApplied, this,
          [this](int layer, int, const TZoneEditResult& r) { Report(r, layer); });
  connect(btnModulators_, &QPushButton::clicked, this, [this] { emit editModulatorsRequested(xlayer_); });
  LayersUpdate(nullptr, -1);
}

void TLayersForm::ApplyColumnWidths() {
  const int cols = model_->ZoneCount() + 1;
  const int minW = GridMinColumnWidth(grid_->fontMetrics());
  // With 4 layers, a 600 wide grid and a 100 wide row header: (600 - 100 - 5 - 3) / 4 = 123, cut
  // to 120 if minW is no larger. std::max keeps the clamp bounds in order when a big font makes
  // minW exceed 120.
  int w = cols > 1 ? std::clamp((grid_->width() - grid_->verticalHeader()->width() - cols - 3) / (cols - 1), minW,
                                std::max(minW, 120))
                   : 120;
  for (int c = 0; c < model_->columnCount(); ++c) grid_->setColumnWidth(c, w);
  model_->SetHeaderWidth(w - 4);
  grid_->horizontalHeader()->setFixedHeight(2 * fontMetrics().height() + 6);
}

void TLayersForm::LayersUpdate(RPresetData* PD, int LayerNr) {
  updating_ = true;
  if (PD != model_->Preset())
    model_->SetPreset(PD);
  else
    model_->Refresh();
  // Layer 0 is part of numLayers() but not of the shown count.
  stNumLayers_->setText(QString("%1 layers").arg(PD ? PD->numLayers() - 1 : 0));
  ApplyColumnWidths();
  updating_ = false;
  if (!PD) {
    xlayer_ = -1;
    model_->SetSelectedZone(-1);
  } else if (LayerNr >= 0) {
    SelectLayer(LayerNr);
  } else if (xlayer_ >= 0) {
    // Without a layer number the old selection stays, pulled back if layers have gone: 5 with 4
    // layers left becomes 3.
    xlayer_ = std::min(xlayer_, PD->numLayers() - 1);
    model_->SetSelectedZone(xlayer_);
  }
}

void TLayersForm::SelectLayer(int n) {
  RPresetData* PD = Preset();
  if (!PD || PD->numLayers() == 0) return;
  n = std::clamp(n, 0, PD->numLayers() - 1);
  // Must come before SetSelectedZone below, or the two would never differ. Selecting the same
  // layer again leaves the velocity alone.
  if (n != model_->SelectedZone()) emit velocityChanged(100);
  xlayer_ = n;
  updating_ = true;
  grid_->setCurrentIndex(model_->index(row_, n));
  updating_ = false;
  model_->SetSelectedZone(n);
  // Layer 0 clears the region even while the form is hidden; other layers report theirs only when
  // it is visible.
  if (n == 0 || !isVisible()) {
    if (n == 0) emit regionChanged(0, 0, 0);
    return;
  }
  const RPresetLayersData& L = PD->Layers[static_cast<size_t>(n)];
  emit regionChanged(L.KeyLo, L.KeyHi, 0);
}

// A rejected text also rebuilds the grid, with -1 so that the selection stays.
void TLayersForm::Report(const TZoneEditResult& r, int layer) {
  if (r.Status == TZoneEditStatus::BadText && r.Message == kInvalidNumber) UserIO().Error(kInvalidNumber);
  LayersUpdate(Preset(), r.Changed() ? layer : -1);
  if (r.Changed()) emit documentChanged();
}

}  // namespace zanit

namespace zanit {

void TLayersForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ApplyColumnWidths();
}

}  // namespace zanit
