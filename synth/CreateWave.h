#pragma once
// Building the voices of a new note from the zones of a preset or an
// instrument.
#include <cstdint>

#include "SynthTables.h"
#include "SynthTypes.h"

namespace zanit {

// What a note plays: a preset (layers and their instruments) or, without a
// preset, an instrument (its splits).
struct TPlaySource {
  RPresetData* Preset = nullptr;
  RInstData* Instrument = nullptr;
  // The selected layer (preset) or split (instrument); 0 or less: all.
  int SelectedZone = 0;
  // With a selected zone: play all zones anyway ("Play all layers/splits").
  bool PlayAllZones = false;
  // With a selected zone: include the global zone ("Play using global ...").
  bool UseGlobalZone = false;
  // The document to take sample data from when the preset or instrument
  // has none.
  TSf2Riff* ActiveDoc = nullptr;
};

// Where voices come from. A voice handed out is reset to its created state.
class IVoicePool {
 public:
  virtual ~IVoicePool() = default;
  virtual WNoteWaveRec* NewVoice() = 0;  // null when exhausted
  virtual void FreeVoice(WNoteWaveRec* v) = 0;
};

struct TCreateWaveReport {
  bool RomSamples = false;  // a ROM sample was skipped ("ROM samples!")
  int FailedVoices = 0;     // zones skipped because their voice could not be built
  bool PoolExhausted = false;
};

// Appends the voices of `note` (Chnl, Vel, Note set) to note.WTRz and sets
// its key state to KEY_DOWN. Returns the number of voices. A zone whose
// voice cannot be built is skipped; the others still play.
int CreateWave(const TSynthTables& T, IVoicePool& pool, EventRec& note, const TPlaySource& src,
               TCreateWaveReport* report = nullptr);

// The resolved value of generator `gen`: the split's working amount (or the
// default) plus the layer's amount when defined, clamped to the limits.
int GetTempWithinLimits(int gen, const TGenSlots& splitGens, const TGenSlots* layerGens);

}  // namespace zanit
