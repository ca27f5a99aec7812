/*
 * Connects a modulator panel to one layer of a preset. ShowData stores the preset and the layer
 * number and refills the panel, which reads and writes through TLayerModList. That adapter asks
 * the form for the current layer at each call, so one list object serves the dialog for its whole
 * life.
 */
#include "EditLayerForm.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ModulatorPanel.h"
#include "Sf2Zones.h"

namespace zanit {

// The modulators of the layer the editor shows.
class TLayerModList : public IModulatorList {
 public:
  explicit TLayerModList(TEditLayerForm* form) : form_(form) {}
  bool Valid() const override { return Zone() != nullptr; }
  int Count() const override { return Zone() ? Zone()->numMods() : 0; }
  void Get(int index, TModRec& r) const override {
    if (Zone()) GetLayerModRec(*Zone(), r, index);
  }
  int Find(const TModRec& r) const override {
    // The lookup takes a record it could write to, so the caller's constant one is copied. Index
    // -1 asks for a match instead of a position.
    TModRec probe = r;
    return Zone() ? GetLayerModRec(*Zone(), probe, -1) : -1;
  }
  TZoneEditResult Save(int& index, const TModRec& r) override {
    return SaveLayerModulator(form_->Preset(), form_->layernr(), index, r);
  }
  TZoneEditResult Delete(int index) override {
    return DeleteLayerModulator(form_->Preset(), form_->layernr(), index);
  }

 private:
  const RPresetLayersData* Zone() const {
    RPresetData* PD = form_->Preset();
    const int l = form_->layernr();
    // A layer number outside the preset gives null, which Count and Find report as 0 and -1.
    return PD && l >= 0 && l < PD->numLayers() ? &PD->Layers[static_cast<size_t>(l)] : nullptr;
  }
  TEditLayerForm* form_;
};

TEditLayerForm::TEditLayerForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Edit modulators");
  list_ = std::make_unique<TLayerModList>(this);
  panel_ = new TModulatorPanel(true, this);
  auto* close = new QPushButton("Close", this);
  auto* v = new QVBoxLayout(this);
  v->addWidget(panel_, 1);
  v->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(panel_, &TModulatorPanel::changed, this, &TEditLayerForm::documentChanged);
  panel_->SetList(list_.get());
}

// Defined here because the smart pointer needs the complete TLayerModList to delete it.
TEditLayerForm::~TEditLayerForm() = default;

void TEditLayerForm::ShowData(RPresetData* PD, int layer) {
  preset_ = PD;
  layernr_ = layer;
  panel_->Fill();
}

}  // namespace zanit
