#pragma once
// The 59 generator slots a zone keeps: SF2 name, editor label, limits and
// default. Amounts are in SF2 units.
#include <cstdint>

namespace zanit {

constexpr int kNumGens = 59;  // slots 0..58

// Generator numbers used by name throughout the program.
enum TGenNo : int {
  gStartAddrsOffset = 0,
  gEndAddrsOffset = 1,
  gStartloopAddrsOffset = 2,
  gEndloopAddrsOffset = 3,
  gStartAddrsCoarseOffset = 4,
  gModLfoToPitch = 5,
  gVibLfoToPitch = 6,
  gModEnvToPitch = 7,
  gInitialFilterFc = 8,
  gInitialFilterQ = 9,
  gModLfoToFilterFc = 10,
  gModEnvToFilterFc = 11,
  gEndAddrsCoarseOffset = 12,
  gModLfoToVolume = 13,
  gVibLfoToVolume = 14,
  gChorusEffectsSend = 15,
  gReverbEffectsSend = 16,
  gPan = 17,
  gUnused2 = 18,
  gUnused3 = 19,
  gPlayToEnd = 20,
  gDelayModLFO = 21,
  gFreqModLFO = 22,
  gDelayVibLFO = 23,
  gFreqVibLFO = 24,
  gDelayModEnv = 25,
  gAttackModEnv = 26,
  gHoldModEnv = 27,
  gDecayModEnv = 28,
  gSustainModEnv = 29,
  gReleaseModEnv = 30,
  gKeynumToModEnvHold = 31,
  gKeynumToModEnvDecay = 32,
  gDelayVolEnv = 33,
  gAttackVolEnv = 34,
  gHoldVolEnv = 35,
  gDecayVolEnv = 36,
  gSustainVolEnv = 37,
  gReleaseVolEnv = 38,
  gKeynumToVolEnvHold = 39,
  gKeynumToVolEnvDecay = 40,
  gInstrument = 41,
  gReserved1 = 42,
  gKeyRange = 43,
  gVelRange = 44,
  gStartloopAddrsCoarseOffset = 45,
  gKeynum = 46,
  gVelocity = 47,
  gInitialAttenuation = 48,
  gReserved2 = 49,
  gEndloopAddrsCoarseOffset = 50,
  gCoarseTune = 51,
  gFineTune = 52,
  gSampleID = 53,
  gSampleModes = 54,
  gReserved3 = 55,
  gScaleTuning = 56,
  gExclusiveClass = 57,
  gOverridingRootKey = 58,
};

struct TGenInfo {
  const char* SF2Name;
  const char* Label;
  int Min;
  int Max;
  int16_t Default;  // ranges: the packed pair 0..127 (32512)
};

extern const TGenInfo GenTable[kNumGens];

// The packed default of keyRange/velRange: low byte 0, high byte 127.
constexpr uint16_t kFullRange = 0x7F00;

// Absolute-cent frequencies: 8, 22, 24.
bool IsFreqGen(int gen);
// Timecents: 18, 19, 21, 23, 25, 26, 27, 28, 30, 33, 34, 35, 36, 38.
bool IsTimecentGen(int gen);

// Clamps `amount` into the generator's [Min, Max]. Generators outside 0..58
// are left alone.
void GetAmountWithinLimits(int gen, int& amount);
void GetAmountWithinLimits(int gen, int16_t& amount);

}  // namespace zanit
