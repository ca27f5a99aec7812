/*
 * Turns SoundFont modulator records into per-voice lists and applies those lists to a voice.
 * GetSplitMods and GetLayerMods filter zone records by destination and source kind and append them
 * as TCCModulator entries. UseDefModulators then evaluates the velocity and key entries while a
 * voice is built, writing its results into the voice's base fields. ApplyCCModulators and
 * ApplyDefModulators run later, before a block, and start from those base fields, so repeated
 * passes do not pile up. The per-block functions consume the Changed flags, so whoever stores a
 * new Value must set Changed as well.
 */
#include "Modulators.h"

#include <algorithm>
#include <cmath>

#include "VoiceRecompute.h"

namespace zanit {

// The type sits in bits 10 to 15, polarity in bit 9 and direction in bit 8. Operator 0x0502 has
// type 1, polarity 0 and direction 1, which gives 4 + 0 + 1 = curve 5 on source index 2.
uint8_t CurveOfOper(uint16_t oper) {
  const int type = oper >> 10;
  if (type > 3) return 0;
  return static_cast<uint8_t>(4 * type + 2 * ((oper >> 9) & 1) + ((oper >> 8) & 1));
}

// Bit 0 of the number marks a falling curve, bit 1 a bipolar one (-1..1) and the bits above them
// the shape, as CurveOfOper packs them.
Ext CurveOutput(int curve, Ext x) {
  static const Ext invSinh = static_cast<float>(1 / std::sinh(2.5L));
  static const Ext invTanh = static_cast<float>(1 / std::tanh(2.5L));
  switch (curve) {
    case 0:
      return x;
    case 1:
      return 1 - x;
    case 2:
      return 2 * x - 1;
    case 3:
      return 1 - 2 * x;
    case 4:
      // The logarithm runs to infinity at one end of the range, so both ends are returned as exact
      // values. In between, x = 0.5 gives 0.18 · 0.693, about 0.125.
      return x == 1 ? 1 : x == 0 ? 0 : -0.18L * std::log(1 - x);
    case 5:
      return x == 1 ? 0 : x == 0 ? 1 : -0.18L * std::log(x);
    // 5x - 2.5 spreads 0..1 over -2.5..2.5, and the division by sinh(2.5) brings the result back
    // to about -1..1, with 0 at x = 0.5.
    case 6:
      return std::sinh(5 * x - 2.5L) * invSinh;
    case 7:
      return std::sinh(2.5L - 5 * x) * invSinh;
    case 8:
      return std::tanh(2.5L * x) * invTanh;
    case 9:
      return 1 - std::sinh(2.5L * x) * invSinh;
    case 10:
      return std::tanh(5 * x - 2.5L) * invTanh;
    case 11:
      return std::tanh(2.5L - 5 * x) * invTanh;
    case 12:
      // The middle itself counts as low: x = 64/128 gives 0, 65/128 gives 1.
      return x > 0.5L ? 1 : 0;
    case 13:
      return x > 0.5L ? 0 : 1;
    case 14:
      return x > 0.5L ? 1 : -1;
    case 15:
      return x > 0.5L ? -1 : 1;
    default:
      return x;
  }
}

// Halves round to even. Amount 960 on curve 5 at x = 0.5 gives 960 · 0.1248 = 119.8, so 120. The
// limits are tested before the cast because converting an out-of-range value to int32_t is
// undefined.
int32_t GetModulatorValue(int curve, int32_t amount, Ext x) {
  const Ext p = std::nearbyint(amount * CurveOutput(curve, x));
  if (!(p > INT32_MIN)) return INT32_MIN;  // also NaN
  if (p > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(p);
}

bool IsReservedController(int cc) {
  return cc == 0 || (cc >= 5 && cc <= 8) || cc == 10 || cc == 11 || (cc >= 32 && cc <= 63) || cc == 65 || cc == 84 ||
         (cc >= 98 && cc <= 101) || cc >= 120;
}

// FromRecord narrows the destination to 8 bits and relies on this test having passed first; the
// highest number accepted is 52.
bool IsVoiceModDestination(int gen) {
  switch (gen) {
    case 0:
    case 1:
    case 4:
    case 12:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 15:
    case 16:
    case 17:
    case 48:
    case 52:
      return true;
    default:
      return (gen >= 21 && gen <= 30) || (gen >= 33 && gen <= 40);
  }
}

// The second source scales the amount before the first is applied. For the cutoff entry, velocity
// 64 gives x = 0.5, curve 13 passes the full -2400 and curve 1 halves it to -1200; at velocity 65
// curve 13 gives 0 and the cutoff stays put.
const TDefaultMod DefaultModulators[5] = {
    {mkController, 6, 1, 0, 50, 0, 0},   // mod wheel to vibrato depth
    {mkOther, 48, 2, 5, 960, 0, 0},      // velocity to attenuation, concave decreasing
    {mkOther, 8, 2, 1, -2400, 2, 13},    // velocity to cutoff, soft notes only
    {mkOther, 6, 13, 0, 50, 0, 0},       // channel pressure to vibrato depth
    {mkOther, 52, 14, 2, 12700, 16, 0},  // pitch wheel to fine tune
};

namespace {

bool Qualifies(const sfModList& m, TModKind kind, bool splitLevel) {
  if (!IsVoiceModDestination(m.sfModDestOper)) return false;
  const int ccFlag = (m.sfModSrcOper >> 7) & 1;
  // Bit 7 of the source operator marks a MIDI controller. It is compared with the enum directly,
  // so mkOther must stay 0 and mkController 1.
  if (ccFlag != kind) return false;
  // Layer records skip this test, as GetLayerMods passes false for `splitLevel`.
  if (splitLevel && ccFlag && IsReservedController(m.sfModSrcOper & 0x7F)) return false;
  return true;
}

TCCModulator FromRecord(const sfModList& m, int chnl) {
  TCCModulator c;
  c.Chnl = static_cast<int16_t>(chnl);
  c.GenOp = static_cast<uint8_t>(m.sfModDestOper);
  c.Amount = m.modAmount;
  c.Source1 = m.sfModSrcOper & 0x7F;
  c.Curve1 = CurveOfOper(m.sfModSrcOper);
  c.Source2 = m.sfModAmtSrcOper & 0x7F;
  c.Curve2 = CurveOfOper(m.sfModAmtSrcOper);
  return c;
}

int AppendQualifying(const std::vector<sfModList>& mods, TModulatorList& list, int chnl, TModKind kind,
                     bool splitLevel) {
  int n = 0;
  for (const auto& m : mods) {
    if (!Qualifies(m, kind, splitLevel)) continue;
    list.push_back(FromRecord(m, chnl));
    ++n;
  }
  return n;
}

}  // namespace

int GetLayerMods(const RPresetLayersData& layer, TModulatorList& list, const RPresetLayersData* global, int chnl,
                 TModKind kind) {
  int n = AppendQualifying(layer.Mods, list, chnl, kind, false);
  if (global) n += AppendQualifying(global->Mods, list, chnl, kind, false);
  return n;
}

int GetSplitMods(const RInstGenList& split, TModulatorList& list, const RInstGenList* global, int chnl, TModKind kind) {
  AppendQualifying(split.Mods, list, chnl, kind, true);
  if (global) AppendQualifying(global->Mods, list, chnl, kind, true);
  // A default counts as present when destination, both sources and both curves match. The amount
  // is left out, so a zone can replace a default with its own strength, or silence it with amount
  // 0. Entries already in `list` before the call take part in this check and in the returned
  // length.
  for (const auto& d : DefaultModulators) {
    if (d.Kind != kind) continue;
    const bool present = std::any_of(list.begin(), list.end(), [&](const TCCModulator& m) {
      return m.GenOp == d.GenOp && m.Source1 == d.Source1 && m.Curve1 == d.Curve1 && m.Source2 == d.Source2 &&
             m.Curve2 == d.Curve2;
    });
    if (present) continue;
    TCCModulator c;
    c.Chnl = static_cast<int16_t>(chnl);
    c.GenOp = d.GenOp;
    c.Source1 = d.Source1;
    c.Curve1 = d.Curve1;
    c.Amount = d.Amount;
    c.Source2 = d.Source2;
    c.Curve2 = d.Curve2;
    list.push_back(c);
  }
  return static_cast<int>(list.size());
}

namespace {

// Working values of one modulator pass: depth accumulators for 5, 6, 7,
// 10, 11, 13 and offsets for 8, 9, 21..30, 33..38.
struct TModPass {
  int64_t Acc[kNumGens] = {};
  bool Touched[kNumGens] = {};

  // The six depths start from the voice's base values and the other targets from 0, so Acc ends up
  // holding a full depth for the former and a mere offset for the latter.
  void Init(const WNoteWaveRec& v) {
    Acc[gModLfoToPitch] = v.WiModLFOToPitch;
    Acc[gVibLfoToPitch] = v.WiVibLFOToPitch;
    Acc[gModEnvToPitch] = v.WiModEnvToPitch;
    Acc[gModLfoToFilterFc] = v.WiModLFOToFilterFc;
    Acc[gModEnvToFilterFc] = v.WiModEnvToFilterFc;
    Acc[gModLfoToVolume] = v.WiModLFOToVolume;
  }
  static bool IsAccumulated(int g) {
    return g == 5 || g == 6 || g == 7 || g == 10 || g == 11 || g == 13 || g == 8 || g == 9 || (g >= 21 && g <= 30) ||
           (g >= 33 && g <= 38);
  }
  // Limiting after each addition keeps the sum within 32 bits, which makes the cast in Offset
  // lossless. Touched tells a sum that came to 0 from a target with no modulator.
  void Add(int g, int64_t j) {
    Acc[g] = std::clamp<int64_t>(Acc[g] + j, INT32_MIN, INT32_MAX);
    Touched[g] = true;
  }
  int Offset(int g) const { return static_cast<int>(Acc[g]); }
};

// Stores a depth accumulator that differs from the current field, clamped.
void StoreDepth(const TModPass& p, int gen, int16_t& current, int16_t* base) {
  if (p.Acc[gen] == current) return;
  current = static_cast<int16_t>(ClampGen(gen, p.Acc[gen]));
  // While the voice is built, the result becomes the base of later passes. Controller passes hand
  // in null and leave the base alone.
  if (base) *base = current;
}

// Callers dereference the result unchecked, so they must leave out 31 and 32, which have no field
// here.
int16_t* EnvField(WNoteWaveRec& v, int gen) {
  TModEnvelope& m = v.WModEnv;
  TEnvelope& e = v.WVolEnv;
  switch (gen) {
    case 25:
      return &m.iDelay;
    case 26:
      return &m.iAttack;
    case 27:
      return &m.iHold;
    case 28:
      return &m.iDecay;
    case 29:
      return &m.iSustain;
    case 30:
      return &m.iRelease;
    case 33:
      return &e.iDelay;
    case 34:
      return &e.iAttack;
    case 35:
      return &e.iHold;
    case 36:
      return &e.iDecay;
    case 37:
      return &e.iSustain;
    case 38:
      return &e.iRelease;
    default:
      return nullptr;
  }
}

int16_t* LfoBaseField(WNoteWaveRec& v, int gen) {
  switch (gen) {
    case 21:
      return &v.WidelayModLFO;
    case 22:
      return &v.WiModLFOfactor;
    case 23:
      return &v.WidelayVibLFO;
    case 24:
      return &v.WiVibLFOfactor;
    default:
      return nullptr;
  }
}

}  // namespace

void UseDefModulators(const TSynthTables& T, WNoteWaveRec& v, int velocity, int key, int64_t& startOffset, Ext& velGain,
                      bool& velToAtten) {
  TModPass p;
  p.Init(v);
  // Dividing by 128 keeps x below 1: velocity 127 gives 0.992.
  const Ext xv = Ext(velocity) / 128, xk = Ext(key) / 128;
  for (const TCCModulator& m : v.DefModulatorList) {
    int32_t amount = m.Amount;
    if (m.Source2 == 2)
      amount = GetModulatorValue(m.Curve2, m.Amount, xv);
    else if (m.Source2 == 3)
      amount = GetModulatorValue(m.Curve2, m.Amount, xk);
    int32_t J = 0;
    if (m.Source1 == 2) {
      J = GetModulatorValue(m.Curve1, amount, xv);
      // Set ahead of the J == 0 exit, so it reports that such a modulator exists even when its
      // effect is nil.
      if (m.GenOp == gInitialAttenuation) velToAtten = true;
    } else if (m.Source1 == 3) {
      J = GetModulatorValue(m.Curve1, amount, xk);
    }
    if (J == 0) continue;
    if (m.GenOp == gStartAddrsOffset)
      startOffset = std::clamp<int64_t>(startOffset + J, INT32_MIN, INT32_MAX);
    else if (m.GenOp == gInitialAttenuation)
      velGain *= CentibelsToGain(J);
    else if (TModPass::IsAccumulated(m.GenOp))
      p.Add(m.GenOp, J);
  }

  if (p.Offset(gInitialFilterFc) != 0) SetFilterFc(T, v, p.Offset(gInitialFilterFc), v.WFilterFc);
  if (p.Offset(gInitialFilterQ) != 0) SetFilterQ(T, v, p.Offset(gInitialFilterQ), v.WlpFilterQ);
  StoreDepth(p, gModLfoToPitch, v.WModLFOToPitch, &v.WiModLFOToPitch);
  StoreDepth(p, gModLfoToFilterFc, v.WModLFOToFilterFc, &v.WiModLFOToFilterFc);
  StoreDepth(p, gModLfoToVolume, v.WModLFOToVolume, &v.WiModLFOToVolume);
  // The recomputed value is written back to the base field, so controller passes later add to the
  // velocity- and key-adjusted time or rate.
  for (int g = 21; g <= 24; ++g) {
    if (p.Offset(g) == 0) continue;
    int16_t* base = LfoBaseField(v, g);
    *base = static_cast<int16_t>(RecomputeRoutine(g)(T, v, p.Offset(g), *base));
  }
  StoreDepth(p, gVibLfoToPitch, v.WVibLFOToPitch, &v.WiVibLFOToPitch);
  StoreDepth(p, gModEnvToFilterFc, v.WModEnvToFilterFc, &v.WiModEnvToFilterFc);
  StoreDepth(p, gModEnvToPitch, v.WModEnvToPitch, &v.WiModEnvToPitch);
  for (int g = 25; g <= 38; ++g) {
    if (g == 31 || g == 32 || p.Offset(g) == 0) continue;
    int16_t* base = EnvField(v, g);
    *base = static_cast<int16_t>(RecomputeRoutine(g)(T, v, p.Offset(g), *base));
  }
}

void ApplyCCModulators(const TSynthTables& T, WNoteWaveRec& v) {
  // A pass combines every modulator of each target, changed or not: only
  // then does a second modulator on the same target keep its share and a
  // controller moved back to 0 give back its effect.
  bool any = false;
  for (TCCModulator& m : v.CCModulatorList) {
    if (m.Changed && m.Amount != 0) any = true;
  }
  if (!any) return;

  TModPass p;
  p.Init(v);
  // Built up again from the unmodulated attenuation and the velocity gain, not from WAttenuation,
  // which already holds the previous pass's controllers.
  Ext gain = Ext(v.WAttenuation0) * v.WVelGain;
  Ext pitch = 1;
  bool pitchTouched = false;
  for (TCCModulator& m : v.CCModulatorList) {
    if (m.Amount == 0) continue;
    // An entry that just went to 0 still has to mark its target as touched, or the old effect
    // would stay; one that was already 0 adds nothing.
    const bool active = m.Changed || m.Value != 0;
    m.Changed = false;
    if (!active) continue;
    if (m.GenOp == gInitialAttenuation) {
      gain *= CentibelsToGain(m.Value);
    } else if (m.GenOp == gFineTune) {
      // One unit is 2/127 cent: a value of 6350 is 100 cents, a ratio of 2^(1/12).
      pitch *= std::exp2(Ext(m.Value) * 0.015748031L / 1200);
      pitchTouched = true;
    } else if (TModPass::IsAccumulated(m.GenOp)) {
      p.Add(m.GenOp, m.Value);
    }
  }

  // Tests Touched and not the offset, unlike UseDefModulators: a sum of 0 must still bring the
  // filter back to its base.
  if (p.Touched[gInitialFilterFc]) SetFilterFc(T, v, p.Offset(gInitialFilterFc), v.WFilterFc0);
  if (p.Touched[gInitialFilterQ]) SetFilterQ(T, v, p.Offset(gInitialFilterQ), v.WlpFilterQ0);
  if (pitchTouched) {
    v.WPitchCCFactor = static_cast<float>(pitch);
    // Wheel and controller factors are stored apart, so this function and ApplyDefModulators can
    // each renew their own and form the same product.
    v.WShiftFactorPW = v.WShiftFactor0 * v.WPitchCCFactor * v.WPitchWheelFactor;
  }
  // Taken before the StoreDepth calls overwrite these fields, for the comparisons that follow
  // them.
  const int16_t lfoToFc = v.WModLFOToFilterFc, envToFc = v.WModEnvToFilterFc, lfoToVol = v.WModLFOToVolume;
  StoreDepth(p, gModLfoToPitch, v.WModLFOToPitch, nullptr);
  StoreDepth(p, gVibLfoToPitch, v.WVibLFOToPitch, nullptr);
  StoreDepth(p, gModEnvToPitch, v.WModEnvToPitch, nullptr);
  StoreDepth(p, gModLfoToFilterFc, v.WModLFOToFilterFc, nullptr);
  StoreDepth(p, gModEnvToFilterFc, v.WModEnvToFilterFc, nullptr);
  StoreDepth(p, gModLfoToVolume, v.WModLFOToVolume, nullptr);
  // The renderer refreshes the LFO's gain and the modulated cutoff only
  // when their sources move, and not at all once every depth is 0: a new
  // depth takes effect here, so that one set back to 0 leaves nothing.
  if (v.WModLFOToVolume != lfoToVol)
    v.WVolumeModLFOValue = TremoloGain(v, v.WModLFO);
  if (v.WModLFOToFilterFc != lfoToFc || v.WModEnvToFilterFc != envToFc)
    RetuneFilter(v, ModulatedCutoff(v, v.WModLFO, v.WModEnv.Envelope));
  for (int g = 21; g <= 24; ++g)
    if (p.Touched[g]) RecomputeRoutine(g)(T, v, p.Offset(g), *LfoBaseField(v, g));
  for (int g = 25; g <= 38; ++g)
    if (p.Touched[g] && g != 31 && g != 32) RecomputeRoutine(g)(T, v, p.Offset(g), *EnvField(v, g));

  v.WAttenuation = static_cast<float>(gain);
  v.WVolumeL = v.WAttenuation * v.WLpan;
  v.WVolumeR = v.WAttenuation * v.WRpan;
  v.WVolumeL1 = v.WAttenuation * v.WLpan1;
  v.WVolumeR1 = v.WAttenuation * v.WRpan1;
}

// The wheel factor is replaced, not multiplied in, so Value must carry the wheel's whole effect:
// 12700 means 200 cents up, 0 a factor of 1.
void ApplyDefModulators(const TSynthTables&, WNoteWaveRec& v) {
  for (TCCModulator& m : v.DefModulatorList) {
    if (!m.Changed || m.Amount == 0) continue;
    m.Changed = false;
    if (m.Source1 == 14 && m.GenOp == gFineTune) {
      v.WPitchWheelFactor = PitchWheelFactor(m.Value);
      v.WShiftFactorPW = v.WShiftFactor0 * v.WPitchCCFactor * v.WPitchWheelFactor;
    }
  }
}

}  // namespace zanit
