/*
 * Describes the range and default of each generator and offers the tests and clamping built on
 * that description. The table is constant and indexed directly by generator number, so a row's
 * position is its meaning. Both clamping overloads end in the same table lookup, while the two
 * classifying tests use fixed number lists and must be kept in step with the table by hand.
 */
#include "Sf2Generators.h"

namespace zanit {

// Rows must stay in generator order: row 8 is the filter frequency, 1500 to 13508. Defaults may
// lie outside the limits, as with the root key's -1 in row 58, which clamping would turn into 0.
// The range rows limit one end of a range, not the packed pair: 32512 would be clamped to 127.
// Rows with both limits 0, such as 41 and 53, clamp any amount to 0.
const TGenInfo GenTable[kNumGens] = {
    {"startAddrsOffset", "Sample start offset, Fine", -32768, 32767, 0},
    {"endAddrsOffset", "Sample end offset, Fine", -32768, 32767, 0},
    {"startloopAddrsOffset", "Loop Start, Fine", -32768, 32767, 0},
    {"endloopAddrsOffset", "Loop End, Fine", -32768, 32767, 0},
    {"startAddrsCoarseOffset", "Sample start offset, Coarse", 0, 32767, 0},
    {"modLfoToPitch", "Mod LFO->Pitch (c)", -1200, 1200, 0},
    {"vibLfoToPitch", "Vib LFO->Pitch (c)", -1200, 1200, 0},
    {"modEnvToPitch", "Mod Env->Pitch (c)", -1200, 1200, 0},
    {"initialFilterFc", "Filter Frequency (Hz)", 1500, 13508, 13508},
    {"initialFilterQ", "Filter Resonance (dB)", 0, 960, 0},
    {"modLfoToFilterFc", "Mod LFO->Filter (c)", -7200, 7200, 0},
    {"modEnvToFilterFc", "Mod Env->Filter (c)", -7200, 7200, 0},
    {"endAddrsCoarseOffset", "Sample end offset, Coarse", -32768, 32767, 0},
    {"modLfoToVolume", "Mod LFO->Volume (dB)", -960, 960, 0},
    {"unused1", "Vib LFO->Volume (dB)", -960, 960, 0},
    {"chorusEffectsSend", "Chorus Send (%)", 0, 1000, 0},
    {"reverbEffectsSend", "Reverb Send (%)", 0, 1000, 0},
    {"pan", "Pan (%)", -500, 500, 0},
    {"unused2", "!18", -12000, 5186, -12000},
    {"unused3", "!19", -12000, 5186, -12000},
    {"unused4", "Play To End (Y/N)", 0, 1, 0},
    {"delayModLFO", "Mod LFO Delay (s)", -12000, 5000, -12000},
    {"freqModLFO", "Mod LFO Frequency (Hz)", -16000, 4500, 0},
    {"delayVibLFO", "Vib LFO Delay (s)", -12000, 5000, -12000},
    {"freqVibLFO", "Vib LFO Frequency (Hz)", -16000, 4500, 0},
    {"delayModEnv", "Mod Env Delay (s)", -12000, 5000, -12000},
    {"attackModEnv", "Mod Env Attack (s)", -12000, 8000, -12000},
    {"holdModEnv", "Mod Env Hold (s)", -12000, 5000, -12000},
    {"decayModEnv", "Mod Env Decay (s)", -12000, 8000, -12000},
    {"sustainModEnv", "Mod Env Sustain (%)", 0, 1000, 0},
    {"releaseModEnv", "Mod Env Release (s)", -12000, 8000, -12000},
    {"keynumToModEnvHold", "Key->Mod Env Hold (x)", -1200, 1200, 0},
    {"keynumToModEnvDecay", "Key->Mod Env Decay(x)", -1200, 1200, 0},
    {"delayVolEnv", "Vol Env Delay (s)", -12000, 5000, -12000},
    {"attackVolEnv", "Vol Env Attack (s)", -12000, 8000, -12000},
    {"holdVolEnv", "Vol Env Hold (s)", -12000, 5000, -12000},
    {"decayVolEnv", "Vol Env Decay (s)", -12000, 8000, -12000},
    {"sustainVolEnv", "Vol Env Sustain(dB)", 0, 1440, 0},
    {"releaseVolEnv", "Vol Env Release (s)", -12000, 8000, -12000},
    {"keynumToVolEnvHold", "Key->Vol Env Hold (x)", -1200, 1200, 0},
    {"keynumToVolEnvDecay", "Key->Vol Env Decay(x)", -1200, 1200, 0},
    {"instrument", "Instrument", 0, 0, 0},
    {"reserved1", "!42", 0, 0, 0},
    {"keyRange", "Key Range", 0, 127, static_cast<int16_t>(kFullRange)},
    {"velRange", "Velocity Range", 0, 127, static_cast<int16_t>(kFullRange)},
    {"startloopAddrsCoarseOffset", "Loop Begin, Coarse", -32768, 32767, 0},
    {"keynum", "Key number", 0, 127, 0},
    {"velocity", "Velocity", 0, 127, 0},
    {"initialAttenuation", "Attenuation (dB)", -960, 1440, 0},
    {"reserved2", "!49", 0, 0, 0},
    {"endloopAddrsCoarseOffset", "Loop End, Coarse", -32768, 32767, 0},
    {"coarseTune", "Tune, Coarse (st)", -120, 120, 0},
    {"fineTune", "Tune, Fine (c)", -99, 99, 0},
    {"sampleID", "SampleID", 0, 0, 0},
    {"sampleModes", "Sample Mode (Loop?)", 0, 10, 0},
    {"reserved3", "!55", 0, 0, 0},
    {"scaleTuning", "Scale Tuning (c)", 0, 1200, 100},
    {"exclusiveClass", "Exclusive Class", 0, 127, 0},
    {"overridingRootKey", "Root Key", 0, 127, -1},
};

// Absolute cents count from about 8.176 Hz, 1200 to the octave, so the filter's upper limit of
// 13508 is roughly 20 kHz.
bool IsFreqGen(int gen) { return gen == 8 || gen == 22 || gen == 24; }

// Timecents give 2^(amount/1200) seconds: 0 is one second and -12000 about one millisecond. The
// sustain generators 29 and 37 are levels and the key-scaling ones 31, 32, 39 and 40 are factors
// per key, so they are not listed.
bool IsTimecentGen(int gen) {
  switch (gen) {
    case 18: case 19: case 21: case 23: case 25: case 26: case 27:
    case 28: case 30: case 33: case 34: case 35: case 36: case 38:
      return true;
    default:
      return false;
  }
}

// For fine tune (52) an amount of 150 becomes 99 and -150 becomes -99. The range test also guards
// the table index.
void GetAmountWithinLimits(int gen, int& amount) {
  if (gen < 0 || gen >= kNumGens) return;
  if (amount < GenTable[gen].Min) amount = GenTable[gen].Min;
  if (amount > GenTable[gen].Max) amount = GenTable[gen].Max;
}

// Narrowing back loses nothing: the table's limits fit 16 bits, and an unknown generator returns
// the amount it was given.
void GetAmountWithinLimits(int gen, int16_t& amount) {
  int a = amount;
  GetAmountWithinLimits(gen, a);
  amount = static_cast<int16_t>(a);
}

}  // namespace zanit
