#pragma once
// Recomputation of a voice's fields from a generator value, used when a
// voice is built with velocity or key modulators and when a controller
// modulator changes a sounding voice. Each routine clamps offset + base to
// the generator's limits, sets the voice fields and returns the value.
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

}  // namespace zanit
