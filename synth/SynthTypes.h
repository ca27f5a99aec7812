#pragma once
// The synthesizer's records: one live note (EventRec), one voice
// (WNoteWaveRec) with its envelopes, filter and modulators.
#include <cstdint>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

// A row of filter coefficients: one entry per absolute cent 1500..13508.
constexpr int kFilterCents = 12009;
constexpr int kFilterRows = 97;
using TFilterDataArr = float[kFilterCents];

// Sample points of a voice. Shared ownership keeps the buffers alive while
// the voice plays, even when an edit or undo replaces them in the document.
struct TWave2 {
  TWaveArr L;
  TWaveArr R;
};

struct TEnvelope {
  uint32_t Delay = 0, Attack = 0, Hold = 0, Release = 0;
  float Envelope = 0, Sustain = 0, AttackStepS = 0;
  int32_t CountStep = 0, AttackStep = 0, DecayStep = 0, ReleaseStep = 0;
  int16_t iDelay = 0, iAttack = 0, iSustain = 0, iHold = 0, iDecay = 0, iRelease = 0;
};

struct TModEnvelope {
  uint32_t Delay = 0, Attack = 0, Hold = 0, Release = 0;
  float Envelope = 0, Sustain = 0, AttackStepS = 0;
  int32_t AttackStep = 0, CountStep = 0;
  float DecayDec = 0, ReleaseDec = 0;
  int16_t iDelay = 0, iAttack = 0, iSustain = 0, iHold = 0, iDecay = 0, iRelease = 0;
};

struct LP_FILTER {
  float Gain = 0, r = 0, c = 0, history_0 = 0, history_1 = 0, history_01 = 0, history_11 = 0;
  bool defined = false;
};

// A modulator as the synthesizer evaluates it.
struct TCCModulator {
  int32_t Value = 0;
  int16_t Chnl = 0;
  uint8_t GenOp = 0;
  uint8_t Curve1 = 0;
  uint16_t Source1 = 0;
  bool Changed = false;
  int16_t Amount = 0;
  uint16_t Source2 = 0;
  uint8_t Curve2 = 0;
};

// A list of modulators; empty stands for "none". Voices come from a pool
// and keep the capacity of their lists, so reuse does not allocate.
using TModulatorList = std::vector<TCCModulator>;

enum class TKeyStates : uint8_t { KEY_UP, KEY_DOWN, KEY_HOLD, KEY_CUT };

struct WNoteWaveRec {
  TWave2 Wave;
  int64_t Wf = 0;
  uint32_t WCount = 0;
  int32_t WSLoop = 0;
  int32_t WELoop = 0;
  int32_t WSLoop_WELoop_1 = 0;
  uint32_t WSize = 0;
  TEnvelope WVolEnv;
  TModEnvelope WModEnv;
  uint32_t WdelayVibLFO = 0, WdelayModLFO = 0;
  uint32_t WVibLFOfactor = 0, WModLFOfactor = 0;
  uint32_t WVibLFOTick = 0, WModLFOTick = 0;
  float WAttenuation0 = 0;
  float WAttenuation = 0;
  float WLpan0 = 0, WRpan0 = 0, WLPan01 = 0, WRPan01 = 0;
  float WLpan = 0, WRpan = 0;
  float WLpan1 = 0, WRpan1 = 0;
  float WVolumeL = 0, WVolumeR = 0;
  float WVolumeL1 = 0, WVolumeR1 = 0;
  float WVolumeModLFOValue = 0;
  float WShiftFactorOld = 0;
  float WShiftFactor0 = 0;
  float WShiftFactorPW = 0;
  uint32_t WcShiftFactor = 0;
  float WModLFO = 0, WVibLFO = 0;
  const float* WFilter_c = nullptr;  // row of FilterC
  const float* WFilter_r = nullptr;  // row of FilterR
  LP_FILTER WlpFilter;
  TModulatorList DefModulatorList;
  TModulatorList CCModulatorList;
  int16_t WVibLFOToPitch = 0, WModEnvToPitch = 0, WModEnvToFilterFc = 0, WModLFOToPitch = 0, WModLFOToFilterFc = 0;
  int16_t WiModLFOToPitch = 0, WiModLFOToFilterFc = 0, WiModLFOToVolume = 0, WiVibLFOToPitch = 0,
          WiModEnvToFilterFc = 0, WiModEnvToPitch = 0;
  int16_t WidelayVibLFO = 0, WidelayModLFO = 0, WiModLFOfactor = 0, WiVibLFOfactor = 0;
  uint16_t WlpFilterQ = 0, WlpFilterQ0 = 0;
  uint16_t WFilterFcNew = 0;
  uint16_t WFilterFc = 0, WFilterFc0 = 0;
  uint16_t WVolEnvIx = 0, WModEnvIx = 0;
  int16_t WKeyShift = 0;
  int16_t WModLFOToVolume = 0;
  bool WStereoLink = false;
  uint8_t WLoopType = 0;
  bool WDoLoop = false;
  uint8_t WNote = 0, WVel = 0;

  // --- beyond the classic record ---
  // Gain from velocity alone, so controller passes can start from
  // WAttenuation0 * WVelGain instead of losing it.
  float WVelGain = 1;
  // Pitch factors of the controller modulators and of the pitch wheel; both
  // multiply WShiftFactor0 into WShiftFactorPW.
  float WPitchCCFactor = 1;
  float WPitchWheelFactor = 1;
  // Points of L that may be read: min(NumSamples, stored length).
  uint32_t WDataLen = 0;

  // Back to the state of a freshly created voice, keeping list capacity.
  void Reset();
};

// A live note: its voices and key state.
struct EventRec {
  std::vector<WNoteWaveRec*> WTRz;  // owned via the synthesizer's pool
  TKeyStates WKeyState = TKeyStates::KEY_UP;
  uint8_t WExclusiveClass = 0;
  uint8_t Chnl = 0;
  uint8_t Vel = 0;
  uint8_t Note = 0;
};

}  // namespace zanit
