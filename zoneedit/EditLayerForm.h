#pragma once
// "Edit modulators": the modulator list of one layer of a preset, with the
// same controls as the split editor's Modulators page (real-time targets
// only).
#include <QDialog>
#include <memory>

#include "Sf2Model.h"

namespace zanit {

class TModulatorPanel;
class TLayerModList;

class TEditLayerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TEditLayerForm(QWidget* parent = nullptr);
  ~TEditLayerForm() override;
  // Shows layer `layer` (0 = global) of `PD`; the shown modulator index is
  // kept between showings.
  void ShowData(RPresetData* PD, int layer);
  RPresetData* Preset() const { return preset_; }
  int layernr() const { return layernr_; }
  TModulatorPanel* Modulators() const { return panel_; }

 signals:
  void documentChanged();

 private:
  RPresetData* preset_ = nullptr;
  int layernr_ = 0;
  std::unique_ptr<TLayerModList> list_;
  TModulatorPanel* panel_;
};

}  // namespace zanit
