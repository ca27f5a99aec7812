/*
 * Answers a keyboard's requests from the editor host and, where one is set, the splits grid;
 * layers_ decides whether the current preset or instrument is played and looked up.
 */
#include "KeyboardHost.h"

#include <QLabel>

namespace zanit {

bool TKeyboardHost::HasSource(TKeyboardForm&) {
  const TCurrentSelection& s = host_.CurrentSelection();
  return layers_ ? s.CurrentPreset != nullptr : s.CurrentInstrument != nullptr;
}

TRender* TKeyboardHost::StartSynth(TKeyboardForm&) { return host_.EngineToPlay(layers_); }

void TKeyboardHost::ShowStatus(TKeyboardForm&, int panel, const QString& text) { host_.ShowStatus(panel, text); }

bool TKeyboardHost::MiddleCIsC3(TKeyboardForm&) { return host_.MiddleCIsC3(); }

TKeyZones TKeyboardHost::ZonesForLookup(TKeyboardForm&) {
  const TCurrentSelection& s = host_.CurrentSelection();
  TKeyZones z;
  if (layers_) z.Preset = s.CurrentPreset;
  else z.Instrument = s.CurrentInstrument;
  return z;
}

void TKeyboardHost::ShowKeyInfo(TKeyboardForm&, const QString& text, int firstZone) {
  if (keyInfo_) keyInfo_->setText(text);
  if (!Splits) return;
  Splits->ShowKeyInfo(text);
  // Zone lookups start at 1 and -1 means no match, so anything below 1 leaves the selection alone.
  if (firstZone > 0 && Splits->SelectSplitFromKeyboard() && SelectZone) SelectZone(firstZone);
}

bool TKeyboardHost::KeepNotesPlaying(TKeyboardForm&) {
  // The check box counts only while the splits page is visible.
  return Splits && Splits->isVisible() && Splits->KeepNotesPlaying();
}

bool TKeyboardHost::PresetVolumeWheel(TKeyboardForm&, bool shift) {
  if (!layers_ || !VolumeWheel) return false;
  VolumeWheel(shift);
  return true;
}

}  // namespace zanit
