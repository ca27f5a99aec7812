// The keyboards and key-range maps of the Preset and Instrument pages, and
// the engine they start and stop.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <cstdlib>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "MidiInput.h"
#include "SetupSettings.h"
#include "Sf2Generators.h"
#include "ZoneTools.h"

namespace zanit {

// Redraws the key-range maps and keyboards from the selection and the tree's current node, the
// preset side and the instrument side independently. A zone is marked only when the node belongs
// to the selected preset or instrument; a layer of another preset gives -1, which leaves the map
// without a chosen zone.
void TCorvatForm::ShowZoneViews() {
  TSf2Riff* doc = GetCurrSf2();
  const TTreeData* d = doc ? CurTab().Model->NodeData(CurTab().Tree->currentIndex()) : nullptr;
  const int zone = d && (d->iType == TNodeType::nLayer || d->iType == TNodeType::nSplit) ? d->SLIndex : -1;
  if (IsPresetOf(doc, sel_.CurrentPreset)) {
    const bool layer = d && d->iType == TNodeType::nLayer && d->Prst == sel_.CurrentPreset;
    presetKeyRanges_->SetPreset(doc, sel_.CurrentPreset, layer ? zone : -1);
    // Zone 0 still goes to the map above but draws no region on the keyboard; the upper bound
    // keeps an outdated tree index from reading past Layers.
    if (layer && zone > 0 && zone < sel_.CurrentPreset->numLayers()) {
      const RPresetLayersData& L = sel_.CurrentPreset->Layers[zone];
      layersKeyboard_->DrawRegion(L.KeyLo, L.KeyHi, 0);
    } else {
      layersKeyboard_->DrawRegion(0, 0, 0);
    }
  } else {
    presetKeyRanges_->Clear();
    layersKeyboard_->DrawRegion(0, 0, 0);
  }
  if (doc && sel_.CurrentInstrument && doc->IndexOfInst(sel_.CurrentInstrument) >= 0) {
    RInstData* id = sel_.CurrentInstrument;
    const bool split = d && d->iType == TNodeType::nSplit && d->Inst == id;
    splitsKeyRanges_->SetInstrument(doc, id, split ? zone : -1);
    if (split && zone > 0 && zone < id->numSplits()) {
      const RInstGenList& z = id->SplitIGENs[zone];
      // A split without its own key range covers the whole keyboard, so 0 to 127 is drawn for it.
      int lo = 0, hi = 127;
      if (z.Gens[gKeyRange].Defined) {
        lo = z.Gens[gKeyRange].Lo();
        hi = z.Gens[gKeyRange].Hi();
      }
      splitsKeyboard_->DrawRegion(lo, hi, RootKeyOf(z, 0));
    } else {
      splitsKeyboard_->DrawRegion(0, 0, 0);
    }
  } else {
    splitsKeyRanges_->Clear();
    splitsKeyboard_->DrawRegion(0, 0, 0);
  }
  ShowZoneEditors();
  // A running engine (the MIDI input's) plays what is selected now.
  if (engine_ && engine_->EngineRunning() && holdDepth_ == 0) {
    // Page 2 plays the instrument, every other page the preset. With neither selected, the engine
    // keeps the source it had.
    const TPlaySource src = PlaySourceFor(pages_->currentIndex() != 2);
    if (src.Preset || src.Instrument) engine_->SetSource(src);
  }
  midiRefusedUntil_ = 0;
}

// Fills either Preset or Instrument, never both, so a caller finds out that nothing is playable by
// testing the two for null.
TPlaySource TCorvatForm::PlaySourceFor(bool forPreset) {
  TPlaySource src;
  src.ActiveDoc = GetCurrSf2();
  if (forPreset) {
    src.Preset = sel_.CurrentPreset;
  } else {
    // The splits grid chooses: the selected split alone (with or without the
    // global split), or all splits.
    src.Instrument = sel_.CurrentInstrument;
    // The grid's choices count only while it shows this same instrument; otherwise the split
    // number would refer to another one and the defaults of TPlaySource stay.
    if (splitsForm_ && splitsForm_->Instrument() == src.Instrument) {
      src.SelectedZone = std::max(0, splitsForm_->Xsplit());
      src.PlayAllZones = splitsForm_->PlayAllSplits();
      src.UseGlobalZone = splitsForm_->PlayUsingGlobalSplit();
    }
  }
  return src;
}

// Returns the running engine switched to the wanted source, or builds one first. Callers must
// expect null: on hold, with nothing selected, or when creation fails.
TRender* TCorvatForm::EnsureEngine(bool forPreset) {
  // Not while a command works on the documents or a dialog is up.
  if (holdDepth_ > 0 || (!engine_ && QApplication::activeModalWidget())) return nullptr;
  // Must come before PlaySourceFor, which copies the selection's raw pointers into the source.
  ValidateSelection();
  const TPlaySource src = PlaySourceFor(forPreset);
  if (!src.Preset && !src.Instrument) return nullptr;
  if (!engine_ || !engine_->EngineRunning()) {
    // Frees a stopped engine before the new one is created; the assignment below would free it
    // only after Create had returned, with both alive meanwhile.
    engine_.reset();
    TEngineConfig cfg = EngineConfigFromSettings();
    cfg.Source = src;
    cfg.SeedController = splitsForm_->TestController();
    cfg.SeedControllerValue = splitsForm_->TestControllerValue();
    prompts_->AdjustEngineConfig(cfg);
    engine_ = TRender::Create(cfg);
    if (!engine_) return nullptr;
    {
      // The action only mirrors the engine's state here; with its signals blocked, setting the
      // check mark does not trigger its handlers.
      QSignalBlocker b(Action("actInput"));
      Action("actInput")->setChecked(true);
    }
    // The MIDI input plays along with every engine.
    if (!MidiInput().IsOpen() && MidiInput().MidiInputPort >= 0) MidiInput().OpenMidiInPort(true);
    if (reverbParams_) {
      // A new engine does not know the reverb values set earlier, so they are applied again after
      // each creation.
      const TReverbParams p = *reverbParams_;
      engine_->SetReverbParams(p.Amount, p.Width, p.Size);
    }
  }
  engine_->SetSource(src);
  return engine_.get();
}

// Reads the settings afresh for each new engine, so a changed setup takes effect at the next
// engine start.
TEngineConfig TCorvatForm::EngineConfigFromSettings() const {
  ConfigStore cs;
  const TSetupSettings s = ReadSetupSettings(cs, true);
  TEngineConfig c;
  switch (SelectedOutput(s, s.UseDirectSound && !ListOutputDevices(TOutputKind::Pulse).empty())) {
    case TSetupOutput::Jack:
      c.Output = TOutputKind::Jack;
      c.JackDevice = s.ASIOOutputPort;
      break;
    case TSetupOutput::Direct:
      c.Output = TOutputKind::Pulse;
      c.SmallBlocks = true;
      c.SmallBlockFrames = static_cast<uint32_t>(DirectBlockFrames());
      break;
    case TSetupOutput::Standard:
      c.Output = TOutputKind::Alsa;
      c.OutputDevice = s.AudioOutputPort;
      c.WaveBlockFrames = static_cast<uint32_t>(StandardBlockFrames(s));
      c.LatencyBlocks = static_cast<uint32_t>(s.NumBuffers);
      break;
  }
  // ZANIT_AUDIO_OUTPUT=null|alsa|pulse|jack overrides the choice (machines
  // without sound, headless runs).
  if (const char* o = std::getenv("ZANIT_AUDIO_OUTPUT")) {
    // Replaces the output kind alone: with Standard chosen and "pulse" given, the device name and
    // block sizes set above remain. The match is case-sensitive, and an unknown value changes
    // nothing.
    const std::string v = o;
    if (v == "null") c.Output = TOutputKind::Null;
    else if (v == "alsa") c.Output = TOutputKind::Alsa;
    else if (v == "pulse") c.Output = TOutputKind::Pulse;
    else if (v == "jack") c.Output = TOutputKind::Jack;
  }
  c.OutputVolumeDb = s.OutputVolume;
  c.ReverbOn = ReadUseReverb();
  c.Interpolation = s.PitchShiftMethod == 1 ? TInterpolation::Perfect : TInterpolation::Normal;
  return c;
}

// From a page without a keyboard this moves to the preset page, but only when a preset is
// selected. The focus is set even if no engine can be started.
void TCorvatForm::FocusKeyboard() {
  TKeyboardForm* kb = pages_->currentIndex() == 2 ? splitsKeyboard_ : layersKeyboard_;
  if (pages_->currentIndex() != 1 && pages_->currentIndex() != 2) {
    if (!sel_.CurrentPreset) return;
    pages_->setCurrentIndex(1);
    kb = layersKeyboard_;
  }
  kb->setFocus();
  EnsureEngine(kb == layersKeyboard_);
}

// The reference is to the window's own selection, so later changes show through it; call again
// rather than keep its pointers.
const TCurrentSelection& TCorvatForm::CurrentSelection() {
  ValidateSelection();
  return sel_;
}

void TCorvatForm::ShowStatus(int panel, const QString& text) {
  if (panel >= 0 && panel < 3) statusPanels_[panel]->setText(text);
}

bool TCorvatForm::MiddleCIsC3() { return Action("actMiddleC3")->isChecked(); }

// Does nothing without an engine, not even closing the MIDI port. The keyboards are told last,
// when engine_ is already null.
void TCorvatForm::StopPlayback() {
  // Returns once the engine no longer reads any document.
  if (engine_) {
    engine_->Stop();
    engine_.reset();
    {
      QSignalBlocker b(Action("actInput"));
      Action("actInput")->setChecked(false);
    }
    for (TKeyboardForm* kb : {layersKeyboard_, splitsKeyboard_}) kb->EngineStopped();
    // The port stays open only when it is to be kept open while Zanit runs.
    if (MidiInput().IsOpen() && !ConfigStore().ReadBool("Options", "Auto midi port", true)) MidiInput().CloseMidiInPort();
  }
}

// The letter is compared in upper case, so "a" asks for "A"; a character outside Latin-1 becomes
// 0.
bool TCorvatForm::KeyboardHoldsPCKey(QChar letter) const {
  const char c = static_cast<char>(letter.toUpper().toLatin1());
  if (pages_->currentIndex() == 1) return layersKeyboard_->HoldsPCKey(c);
  if (pages_->currentIndex() == 2) return splitsKeyboard_->HoldsPCKey(c);
  return false;
}

}  // namespace zanit
