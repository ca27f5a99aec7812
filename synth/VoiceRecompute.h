#pragma once
// Recomputation of a voice's fields from a generator value, used when a
// voice is built with velocity or key modulators and when a controller
// modulator changes a sounding voice. Each routine clamps offset + base to
// the generator's limits, sets the voice fields and returns the value.
#include <algorithm>
#include <cmath>

#include "SynthTables.h"
#include "SynthTypes.h"

namespace zanit {

int SetFilterFc(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetFilterQ(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetdelayVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetAttackVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetHoldVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetDecayVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetSustainVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetReleaseVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetdelayModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetAttackModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetHoldModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetDecayModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetSustainModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetReleaseModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetModLFOfactor(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetVibLFOfactor(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetdelayModLFO(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);
int SetdelayVibLFO(const TSynthTables& T, WNoteWaveRec& v, int offset, int base);

// The routine for generator `gen` (21..30, 33..38); null for others.
using TRecomputeFn = int (*)(const TSynthTables&, WNoteWaveRec&, int, int);
TRecomputeFn RecomputeRoutine(int gen);

// Loads the filter coefficients of cutoff `fc` (1500..13508) from the
// voice's rows.
void LoadFilterCoefficients(WNoteWaveRec& v, int fc);

// The volume factor of the modulation LFO at `lfo` with the voice's depth
// (centibels at full swing).
inline float TremoloGain(const WNoteWaveRec& v, float lfo) {
  return std::pow(10.0f, static_cast<float>(v.WModLFOToVolume) * lfo / 200.0f);
}

// The cutoff with the modulation LFO at `lfo` and the modulation envelope
// at `env` added by the voice's depths, in the filter's range.
inline int ModulatedCutoff(const WNoteWaveRec& v, float lfo, float env) {
  return std::clamp<int>(
      v.WFilterFc + static_cast<int>(std::nearbyint(v.WModLFOToFilterFc * lfo + v.WModEnvToFilterFc * env)), 1500,
      13508);
}

// Moves the filter to cutoff `fc` when it is a new one; a cutoff below the
// top switches the filter on.
inline void RetuneFilter(WNoteWaveRec& v, int fc) {
  if (fc == v.WFilterFcNew) return;
  v.WFilterFcNew = static_cast<uint16_t>(fc);
  if (fc < 13508) v.WlpFilter.defined = true;
  if (v.WlpFilter.defined) LoadFilterCoefficients(v, fc);
}

}  // namespace zanit
