#pragma once
// Modulators as the synthesizer evaluates them: transfer curves, the voice
// lists built from zone modulators plus the defaults, and their application
// to voices being built or already sounding.
#include <cstdint>

#include "SynthConvert.h"
#include "SynthTables.h"
#include "SynthTypes.h"

namespace zanit {

// Curve number 0..15 of an SF2 source operator: 4·type + 2·polarity +
// direction; types above 3 give curve 0.
uint8_t CurveOfOper(uint16_t oper);
// Output of curve `curve` for x in 0..1; curves above 15 return x.
Ext CurveOutput(int curve, Ext x);
// Round(amount · curve output), limited to 32 bits.
int32_t GetModulatorValue(int curve, int32_t amount, Ext x);

// Controllers that never drive modulators (MIDI controller numbers).
bool IsReservedController(int cc);
// Destinations a voice modulator may have.
bool IsVoiceModDestination(int gen);

enum TModKind : int { mkOther = 0, mkController = 1 };

// One default modulator.
struct TDefaultMod {
  TModKind Kind;
  uint8_t GenOp;
  uint16_t Source1;
  uint8_t Curve1;
  int16_t Amount;
  uint16_t Source2;
  uint8_t Curve2;
};
extern const TDefaultMod DefaultModulators[5];

// Appends the qualifying modulators of `layer` and then of `global` (may be
// null) of the wanted kind. Returns how many were added.
int GetLayerMods(const RPresetLayersData& layer, TModulatorList& list, const RPresetLayersData* global, int chnl,
                 TModKind kind);
// Appends the qualifying modulators of `split` and of `global` (may be
// null), drops reserved controller sources, then adds the defaults of the
// kind that are missing. Returns the list length.
int GetSplitMods(const RInstGenList& split, TModulatorList& list, const RInstGenList* global, int chnl, TModKind kind);

// Applies velocity- and key-driven modulators of the voice's
// DefModulatorList while it is built. `startOffset` and `velGain` are the
// build's working values; `velToAtten` is set when a velocity modulator
// targets the attenuation.
void UseDefModulators(const TSynthTables& T, WNoteWaveRec& v, int velocity, int key, int64_t& startOffset, Ext& velGain,
                      bool& velToAtten);

// Before each block: controller modulators of a sounding voice. A pass runs
// when any of them changed, and combines every modulator of each target.
void ApplyCCModulators(const TSynthTables& T, WNoteWaveRec& v);
// Before each block: the pitch wheel.
void ApplyDefModulators(const TSynthTables& T, WNoteWaveRec& v);

// Pitch ratio of a fine-tune modulator value (2/127 cent per unit).
inline float PitchWheelFactor(int32_t value) { return static_cast<float>(std::exp2(Ext(value) * 0.015748031L / 1200)); }

}  // namespace zanit
