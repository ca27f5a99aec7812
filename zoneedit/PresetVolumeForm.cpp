/*
 * Keeps a volume offset in dB for one preset and works it into the preset on request. Moving the
 * bar goes through SetPosition, which only stores the offset in PresetVolume; Apply changes the
 * preset itself under an undo state and then returns the offset to 0. updating_ holds back the
 * bar's signal while code moves it.
 */
#include "PresetVolumeForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include "Sf2Undo.h"
#include "Sf2Writer.h"
#include "UserIO.h"

namespace zanit {

TfPresetVolume::TfPresetVolume(QWidget* parent) : QWidget(parent) {
  setObjectName("TfPresetVolume");
  auto* caption = new QLabel("Volume\noffset", this);
  bar_ = new QScrollBar(Qt::Horizontal, this);
  // SetPosition clamps to the same limits, so the two must change together.
  bar_->setRange(-96, 96);
  bar_->setPageStep(10);
  bar_->setMinimumWidth(120);
  bar_->setToolTip("Change the volume (attenuation) of all layers within a Preset by this amount.");
  value_ = new QLabel("0dB", this);
  value_->setMinimumWidth(44);
  auto* reset = new QToolButton(this);
  reset->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
  reset->setToolTip("Reset");
  auto* apply = new QToolButton(this);
  apply->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  apply->setToolTip("Apply change\n... or leave until you save the file");
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(2, 0, 2, 0);
  h->addWidget(caption);
  h->addWidget(bar_, 1);
  h->addWidget(value_);
  h->addWidget(reset);
  h->addWidget(apply);
  connect(bar_, &QScrollBar::valueChanged, this, [this](int p) {
    if (!updating_) SetPosition(p);
  });
  connect(reset, &QToolButton::clicked, this, &TfPresetVolume::Reset);
  connect(apply, &QToolButton::clicked, this, &TfPresetVolume::Apply);
}

// For example, 3 gives "Preset volume increase = 3 dB (louder)".
QString TfPresetVolume::StatusText(int p) {
  return QString("Preset volume increase = %1 dB (%2)").arg(p).arg(p == 0 ? "no change" : p < 0 ? "quieter" : "louder");
}

void TfPresetVolume::SetPreset(RPresetData* PD) {
  preset_ = PD;
  // The panel follows the preset: it shows that preset's own pending offset.
  updating_ = true;
  const int p = PD ? PD->PresetVolume : 0;
  bar_->setValue(p);
  value_->setText(QString("%1dB").arg(p));
  updating_ = false;
}

void TfPresetVolume::SetPosition(int p) {
  // A caller may pass any number: 120 becomes 96, which also fits the int8_t below.
  p = std::clamp(p, -96, 96);
  value_->setText(QString("%1dB").arg(p));
  if (!preset_) return;
  updating_ = true;
  bar_->setValue(p);
  updating_ = false;
  // Going back to 0 leaves FChanged set, since other edits may have set it.
  if (preset_->PresetVolume != p) {
    preset_->PresetVolume = static_cast<int8_t>(p);
    // A pending offset is written with the document: closing must ask.
    if (p != 0 && preset_->Sf2) preset_->Sf2->FChanged = true;
  }
  emit statusText(StatusText(p));
}

void TfPresetVolume::Apply() {
  if (!preset_ || !preset_->Sf2) return;
  if (preset_->PresetVolume == 0) {
    UserIO().Information("Value is equal to 0 = no change");
    return;
  }
  TSf2Riff* doc = preset_->Sf2;
  // The undo state must be taken before the preset changes; if it is refused, nothing is applied
  // and the offset stays pending.
  if (!AddUndoState(doc, UndoEditPreset, {preset_, nullptr, nullptr})) return;
  // This preset itself: another one may carry the same bank and number.
  if (!ApplyPresetVolume(*preset_)) {
    // Nothing was changed, so the state just added would be an empty undo step.
    DeleteLastUndoState(doc);
    return;
  }
  // The offset is now part of the preset; left in place, it would count a second time at the next
  // Apply.
  preset_->PresetVolume = 0;
  preset_->PChanged = true;
  doc->FChanged = true;
  SetPreset(preset_);
  emit documentChanged();
}

void TfPresetVolume::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  emit statusText(StatusText(bar_->value()));
}

}  // namespace zanit
