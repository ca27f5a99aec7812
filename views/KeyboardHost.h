#pragma once
// The host of the keyboards on the Preset and Instrument pages, built on the
// editor host: it plays the current preset (layers keyboard) or instrument
// (splits keyboard) and shows lookups in the page's key info line.
#include <functional>

#include "EditorHost.h"
#include "KeyboardForm.h"
#include "SplitsForm.h"

class QLabel;

namespace zanit {

class TKeyboardHost : public IKeyboardHost {
 public:
  TKeyboardHost(IEditorHost& host, bool layers) : host_(host), layers_(layers) {}
  // The line ShowKeyInfo writes (none before it is set).
  void SetKeyInfoLabel(QLabel* label) { keyInfo_ = label; }

  bool HasSource(TKeyboardForm& kb) override;
  TRender* StartSynth(TKeyboardForm& kb) override;
  void ShowStatus(TKeyboardForm& kb, int panel, const QString& text) override;
  bool MiddleCIsC3(TKeyboardForm& kb) override;
  TKeyZones ZonesForLookup(TKeyboardForm& kb) override;
  void ShowKeyInfo(TKeyboardForm& kb, const QString& text, int firstZone) override;
  bool PresetVolumeWheel(TKeyboardForm& kb, bool shift) override;
  bool KeepNotesPlaying(TKeyboardForm& kb) override;
  // The splits grid beside the splits keyboard (none for the layers one):
  // its "Keep notes playing", its key info line and "Select split from
  // keyboard", which calls SelectZone with the first split found.
  TSplitsForm* Splits = nullptr;
  std::function<void(int zone)> SelectZone;
  // Ctrl+wheel on the layers keyboard: moves the preset volume control
  // (set by the window that holds it).
  std::function<void(bool shift)> VolumeWheel;

 private:
  IEditorHost& host_;
  bool layers_;
  QLabel* keyInfo_ = nullptr;
};

}  // namespace zanit
