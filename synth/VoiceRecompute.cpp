/*
 * Turns SoundFont generator values, in timecents, cents and centibels, into the frame counts,
 * table steps, per-frame decrements and filter coefficients that the renderer reads. Small helpers
 * hold the time rules that the volume and modulation envelopes share, and the routines write the
 * results into the voice. Envelope stage ends are frame numbers chained together: Attack is built
 * on Delay and Hold on Attack, so the delay has to be set before the attack.
 */
#include "VoiceRecompute.h"

#include <algorithm>

#include "SynthConvert.h"

namespace zanit {

namespace {

Ext Sr(const TSynthTables& T) { return Ext(T.SampleRate); }

// Delay of an envelope or LFO: one second at 0, nothing below 1 ms.
uint32_t DelayFrames(const TSynthTables& T, int t) {
  if (t == 0) return T.SampleRate;
  const Ext x = TimecentsToSec(t);
  // 1200 timecents double the time: -1200 gives 0.5 s, or 22050 frames at 44100 Hz. At -12000 the
  // time is about 0.98 ms, so there is no delay.
  return x < 0.001L ? 0 : static_cast<uint32_t>(RoundE(x * Sr(T)));
}

// Attack length in frames (not rounded) for timecents t.
Ext AttackFrames(const TSynthTables& T, int t) {
  // The length never drops below 1 ms (44.1 frames at 44100 Hz), which keeps the division by A in
  // SetAttackSteps finite.
  if (t < -11999) return Sr(T) * 0.001L;
  if (t == 0) return Sr(T);
  return Sr(T) * std::max(TimecentsToSec(t), 0.001L);
}

// The sign of AttackStep tells the renderer the shape: -1 adds AttackStepS to the level frame by
// frame, for attacks up to 50 ms; zero or more walks the attack table.
template <class Env>
void SetAttackSteps(const TSynthTables& T, Env& e, Ext A) {
  if (A <= Sr(T) * 0.05L) {
    e.AttackStep = -1;
    e.AttackStepS = static_cast<float>(1 / A);
  } else {
    // The 500 table entries share the attack: one second at 44100 Hz gives a count of 88 between
    // entries.
    e.AttackStep = static_cast<int32_t>(TruncE(A / 500));
    e.AttackStepS = 0;
    e.CountStep = e.AttackStep;
  }
  e.Attack = e.Delay + static_cast<uint32_t>(RoundE(A));
}

// Hold is the last frame at the peak; decay starts on the frame after it. Times under 1 ms leave
// it equal to Attack.
template <class Env>
void SetHold(const TSynthTables& T, Env& e, int t) {
  if (t < -11999) {
    e.Hold = e.Attack;
    return;
  }
  const Ext x = t == 0 ? 1 : TimecentsToSec(t);
  e.Hold = x < 0.001L ? e.Attack : e.Attack + static_cast<uint32_t>(RoundE(x * Sr(T)));
}

Ext DecaySeconds(int t) { return t < -11999 ? 0.001L : std::max(TimecentsToSec(t), 0.001L); }

// A fast decay or release leaves its negative step in the frame count,
// where a slow one (counting down to 0) would never finish it: a step
// changed while the envelope runs starts counting afresh.
void RestartNegativeCount(TEnvelope& e) {
  if (e.CountStep < 0) e.CountStep = 0;
}

// The lowest setting gives 0.1 s, not the shortest time. The result stays above 0, so callers may
// divide by it.
Ext ReleaseSeconds(int t) {
  const Ext x = t <= -12000 ? 0.1L : t == 0 ? 1 : TimecentsToSec(t);
  return std::min(x, 10.0L);
}

}  // namespace

// Cutoff 1500 maps to index 0 and 13508 to 12008, the last entry of a row. A voice without rows
// keeps its old coefficients.
void LoadFilterCoefficients(WNoteWaveRec& v, int fc) {
  const int j = std::clamp(fc, 1500, 13508) - 1500;
  if (!v.WFilter_c || !v.WFilter_r) return;
  v.WlpFilter.c = v.WFilter_c[j];
  v.WlpFilter.r = v.WFilter_r[j];
}

// WFilterFc holds the cutoff before LFO and envelope are added; WFilterFcNew is what the filter is
// tuned to, which lets RetuneFilter skip equal values. The sum is widened to 64 bits, here and
// below, so it cannot overflow before the clamp.
int SetFilterFc(const TSynthTables&, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gInitialFilterFc, int64_t(offset) + base);
  v.WFilterFc = static_cast<uint16_t>(t);
  v.WlpFilter.defined = t < 13508;
  LoadFilterCoefficients(v, t);
  v.WFilterFcNew = static_cast<uint16_t>(t);
  return t;
}

// Rows lie 10 centibels apart: 125 picks row 12. New rows make the loaded coefficients stale,
// hence the reload at the end; it also lets cutoff and resonance be set in either order.
int SetFilterQ(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gInitialFilterQ, int64_t(offset) + base);
  v.WlpFilterQ = static_cast<uint16_t>(t);
  v.WFilter_c = T.FilterCRow(t / 10);
  v.WFilter_r = T.FilterRRow(t / 10);
  v.WlpFilter.defined = v.WFilterFc < 13508;
  // The gain falls as resonance grows: 100 gives about 0.63, 500 gives 0.1.
  v.WlpFilter.Gain = static_cast<float>(std::pow(10.0L, -Ext(t) / 500));
  LoadFilterCoefficients(v, v.WFilterFc);
  return t;
}

int SetdelayVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gDelayVolEnv, int64_t(offset) + base);
  v.WVolEnv.Delay = DelayFrames(T, t);
  return t;
}

int SetdelayModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gDelayModEnv, int64_t(offset) + base);
  v.WModEnv.Delay = DelayFrames(T, t);
  return t;
}

int SetAttackVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gAttackVolEnv, int64_t(offset) + base);
  SetAttackSteps(T, v.WVolEnv, AttackFrames(T, t));
  // Hold still counts from the old peak at this point, so it is rebuilt from the voice's own
  // iHold.
  SetHoldVolEnv(T, v, 0, v.WVolEnv.iHold);
  return t;
}

int SetAttackModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gAttackModEnv, int64_t(offset) + base);
  SetAttackSteps(T, v.WModEnv, AttackFrames(T, t));
  SetHoldModEnv(T, v, 0, v.WModEnv.iHold);
  return t;
}

int SetHoldVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gHoldVolEnv, int64_t(offset) + base);
  SetHold(T, v.WVolEnv, t);
  return t;
}

int SetHoldModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gHoldModEnv, int64_t(offset) + base);
  SetHold(T, v.WModEnv, t);
  return t;
}

int SetDecayVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gDecayVolEnv, int64_t(offset) + base);
  // Here d is frames per table entry. One second at 44100 Hz gives 29.4, stored as 29; 10 ms gives
  // 0.294, stored as -3, meaning three entries per frame. The step is never 0.
  const Ext d = Sr(T) * std::min(DecaySeconds(t), 40.0L) / 1500;
  v.WVolEnv.DecayStep = static_cast<int32_t>(d < 1 ? -RoundE(1 / d) : RoundE(d));
  RestartNegativeCount(v.WVolEnv);
  return t;
}

int SetDecayModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gDecayModEnv, int64_t(offset) + base);
  // This envelope falls in a straight line, so one second at 44100 Hz loses 1/44100 of full scale
  // per frame.
  v.WModEnv.DecayDec = static_cast<float>(1 / (Sr(T) * DecaySeconds(t)));
  return t;
}

int SetSustainVolEnv(const TSynthTables&, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gSustainVolEnv, int64_t(offset) + base);
  Ext s;
  if (t == 0)
    s = 1;
  else if (t < 1000)
    s = std::max(CentibelsToGain(t), 0.001L);
  else
    s = 0.001L;
  // The renderer sets Sustain to 1 once decay is done, so writing a value below 1 to a held voice
  // makes its decay pending again.
  v.WVolEnv.Sustain = static_cast<float>(s);
  return t;
}

int SetSustainModEnv(const TSynthTables&, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gSustainModEnv, int64_t(offset) + base);
  // Tenths of a percent below the peak: 250 gives 0.75.
  v.WModEnv.Sustain = static_cast<float>(t <= 0 ? 1 : t < 1000 ? 1 - Ext(t) / 1000 : 0);
  return t;
}

int SetReleaseVolEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gReleaseVolEnv, int64_t(offset) + base);
  const Ext x = ReleaseSeconds(t);
  // Release is the frame budget the renderer counts down, ReleaseStep the pace through the decay
  // table; whichever runs out first ends the voice. For 0.1 s at 44100 Hz they are 4410 frames and
  // 2.94 cut to 2.
  v.WVolEnv.Release = static_cast<uint32_t>(RoundE(Sr(T) * x));
  const Ext d = Sr(T) * x / 1500;
  v.WVolEnv.ReleaseStep = static_cast<int32_t>(d < 1 ? -TruncE(1 / d) : TruncE(d));
  RestartNegativeCount(v.WVolEnv);
  return t;
}

int SetReleaseModEnv(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gReleaseModEnv, int64_t(offset) + base);
  const Ext x = ReleaseSeconds(t);
  v.WModEnv.Release = static_cast<uint32_t>(RoundE(Sr(T) * x));
  v.WModEnv.ReleaseDec = static_cast<float>(1 / (Sr(T) * x));
  return t;
}

int SetModLFOfactor(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gFreqModLFO, int64_t(offset) + base);
  // The factor is added to a tick whose bits above the lower 16 index the sine table, so it is a
  // 16.16 table advance per frame.
  v.WModLFOfactor = LfoFactor(t, Sr(T));
  return t;
}

int SetVibLFOfactor(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gFreqVibLFO, int64_t(offset) + base);
  v.WVibLFOfactor = LfoFactor(t, Sr(T));
  return t;
}

int SetdelayModLFO(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gDelayModLFO, int64_t(offset) + base);
  v.WdelayModLFO = DelayFrames(T, t);
  return t;
}

int SetdelayVibLFO(const TSynthTables& T, WNoteWaveRec& v, int offset, int base) {
  const int t = ClampGen(gDelayVibLFO, int64_t(offset) + base);
  v.WdelayVibLFO = DelayFrames(T, t);
  return t;
}

// Cutoff and resonance also yield null, although they have routines above: callers must test the
// result and call SetFilterFc or SetFilterQ by name.
TRecomputeFn RecomputeRoutine(int gen) {
  switch (gen) {
    case gDelayModLFO:
      return SetdelayModLFO;
    case gFreqModLFO:
      return SetModLFOfactor;
    case gDelayVibLFO:
      return SetdelayVibLFO;
    case gFreqVibLFO:
      return SetVibLFOfactor;
    case gDelayModEnv:
      return SetdelayModEnv;
    case gAttackModEnv:
      return SetAttackModEnv;
    case gHoldModEnv:
      return SetHoldModEnv;
    case gDecayModEnv:
      return SetDecayModEnv;
    case gSustainModEnv:
      return SetSustainModEnv;
    case gReleaseModEnv:
      return SetReleaseModEnv;
    case gDelayVolEnv:
      return SetdelayVolEnv;
    case gAttackVolEnv:
      return SetAttackVolEnv;
    case gHoldVolEnv:
      return SetHoldVolEnv;
    case gDecayVolEnv:
      return SetDecayVolEnv;
    case gSustainVolEnv:
      return SetSustainVolEnv;
    case gReleaseVolEnv:
      return SetReleaseVolEnv;
    default:
      return nullptr;
  }
}

}  // namespace zanit
