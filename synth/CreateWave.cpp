/*
 * Turns one note into voices: a preset's layers and their instruments' splits, or one instrument's
 * splits alone, are matched against key and velocity, and a match takes a voice from the pool.
 * Generators are merged first, the global zone filling gaps and the preset layer added as an
 * offset, then converted from timecents, cents and centibels into sample counts, rates and gains.
 * Modulators are applied to the converted values, so filter, gain and start point are settled only
 * after them. A voice that cannot be built goes back to the pool and the walk goes on with the
 * next split.
 */
#include "CreateWave.h"

#include <algorithm>
#include <cmath>

#include "Modulators.h"
#include "SynthConvert.h"
#include "Trace.h"
#include "VoiceRecompute.h"

namespace zanit {

// The split gives the absolute value, or the generator's default stands in; the layer's value is
// an offset on top. The sum is 64-bit and clamped once at the end, so a split of 100 with a layer
// of -30 gives 70.
int GetTempWithinLimits(int gen, const TGenSlots& splitGens, const TGenSlots* layerGens) {
  int64_t v = splitGens[gen].Defined ? splitGens[gen].sAmount() : GenTable[gen].Default;
  if (layerGens && (*layerGens)[gen].Defined) v += (*layerGens)[gen].sAmount();
  return ClampGen(gen, v);
}

namespace {

// A zone without a range matches every value; both ends of a range are inclusive.
bool InRange(const RGenValue& g, int value) {
  if (!g.Defined) return true;
  return value >= g.Lo() && value <= g.Hi();
}

// What one voice is built from. It holds references and pointers into the walk's data, so it must
// not outlive the loop pass that made it.
struct TBuild {
  const TSynthTables& T;
  Ext sr;
  EventRec& note;
  TSf2Riff* doc;
  const TGenSlots& sg;        // split working slots
  const TGenSlots* lg;        // layer working slots, or none
  const RInstGenList& split;  // for the sample and its partner
  const TModulatorList* layerCC;
  const TModulatorList* layerOther;
  const RInstGenList* globalSplit;

  int R(int gen) const { return GetTempWithinLimits(gen, sg, lg); }
  bool Def(int gen) const { return sg[gen].Defined; }
  // The split's value alone, 0 when undefined, without layer, default or clamping. Sample offsets,
  // loop mode and exclusive class are read this way, so a preset layer cannot shift them.
  int S(int gen) const { return sg[gen].Defined ? sg[gen].sAmount() : 0; }
  // Resolved timecents with key scaling by `keyGen` when it is defined.
  int KeyScaled(int gen, int keyGen) const {
    int t = R(gen);
    // Key 60 is the neutral point. With 100 timecents per key, note 72 adds (60 - 72) * 100 =
    // -1200, which halves the time. The result is clamped again because the scaling can leave the
    // generator's range.
    if (sg[keyGen].Defined || (lg && (*lg)[keyGen].Defined))
      t = ClampGen(gen, int64_t(t) + int64_t(60 - note.Note) * R(keyGen));
    return t;
  }
};

// The volume and modulation envelopes, LFOs and filter of a voice.
void BuildEnvelopes(const TBuild& b, WNoteWaveRec& v) {
  const Ext sr = b.sr;
  const uint32_t rate = b.T.SampleRate;
  TEnvelope& e = v.WVolEnv;

  int t = b.R(gDelayVolEnv);
  e.iDelay = static_cast<int16_t>(t);
  // 0 timecents is exactly one second, hence the plain sample rate. Delays under a millisecond
  // become none at all.
  if (t == 0) {
    e.Delay = rate;
  } else {
    const Ext x = TimecentsToSec(t);
    e.Delay = x < 0.001L ? 0 : static_cast<uint32_t>(RoundE(sr * x));
  }

  t = b.R(gAttackVolEnv);
  e.iAttack = -12000;
  Ext A;
  if (t < -11999) {
    A = sr * 0.001L;
    // Attack, like Hold below, is a position counted from the note's start, not a length, so each
    // stage adds to the end of the one before and the order of these blocks matters.
    e.Attack = e.Delay + static_cast<uint32_t>(RoundE(A));
  } else {
    e.iAttack = static_cast<int16_t>(t);
    const Ext x = t == 0 ? 1 : std::max(TimecentsToSec(t), 0.001L);
    A = sr * x;
    if (x == 1) {
      e.Attack = e.Delay + rate;
      A = sr;
    } else {
      e.Attack = e.Delay + static_cast<uint32_t>(RoundE(A));
    }
  }
  // Attacks over 50 ms move in 500 steps: one second at 44100 Hz gives a step of 88 samples.
  // Shorter ones set AttackStep to -1 and carry a per-sample increment instead, since their steps
  // would last only a few samples.
  if (A > sr * 0.05L) {
    e.AttackStep = static_cast<int32_t>(TruncE(A / 500));
    e.AttackStepS = 0;
    e.CountStep = e.AttackStep;
  } else {
    e.AttackStep = -1;
    e.AttackStepS = static_cast<float>(1 / A);
  }

  SetSustainVolEnv(b.T, v, 0, b.R(gSustainVolEnv));
  e.iSustain = static_cast<int16_t>(b.R(gSustainVolEnv));

  t = b.KeyScaled(gHoldVolEnv, gKeynumToVolEnvHold);
  e.iHold = static_cast<int16_t>(t);
  if (t < -11999) {
    e.Hold = e.Attack;
  } else {
    Ext x = t == 0 ? 1 : TimecentsToSec(t);
    if (x < 0.001L) x = 0;
    e.Hold = x == 0 ? e.Attack : e.Attack + static_cast<uint32_t>(RoundE(sr * x));
  }

  t = b.KeyScaled(gDecayVolEnv, gKeynumToVolEnvDecay);
  Ext x;
  if (t < -11999) {
    x = 0.001L;
    t = -12000;
  } else {
    x = std::max(TimecentsToSec(t), 0.001L);
  }
  x = std::min(x, 40.0L);
  e.iDecay = static_cast<int16_t>(t);
  // The decay is divided into 1500 steps. A positive DecayStep is samples per step; below one
  // sample the sign flips and it holds steps per sample. At 44100 Hz one second gives 29, while 1
  // ms gives d = 0.0294 and so -34.
  Ext d = sr * x / 1500;
  e.DecayStep = static_cast<int32_t>(d < 1 ? -RoundE(1 / d) : RoundE(d));

  t = b.R(gReleaseVolEnv);
  x = t == -12000 ? 0.001L : t == 0 ? 1 : TimecentsToSec(t);
  // Release is kept between 1 ms and 10 s, which also keeps the division below away from zero.
  x = std::clamp(x, 0.001L, 10.0L);
  e.iRelease = static_cast<int16_t>(t);
  e.Release = static_cast<uint32_t>(RoundE(sr * x));
  d = sr * x / 1500;
  // Same sign convention as DecayStep, but truncated instead of rounded.
  e.ReleaseStep = static_cast<int32_t>(d < 1 ? -TruncE(1 / d) : TruncE(d));

  // LFOs and modulation depths.
  v.WVibLFOToPitch = v.WiVibLFOToPitch = static_cast<int16_t>(b.R(gVibLfoToPitch));
  t = b.R(gDelayVibLFO);
  v.WidelayVibLFO = static_cast<int16_t>(t);
  v.WdelayVibLFO = t == -12000 ? 0 : static_cast<uint32_t>(RoundE(TimecentsToSec(t) * sr));
  t = b.R(gFreqVibLFO);
  v.WVibLFOfactor = LfoFactor(t, sr);
  v.WiVibLFOfactor = static_cast<int16_t>(t);
  t = b.R(gFreqModLFO);
  v.WModLFOfactor = LfoFactor(t, sr);
  v.WiModLFOfactor = static_cast<int16_t>(t);
  v.WModLFOToFilterFc = v.WiModLFOToFilterFc = static_cast<int16_t>(b.R(gModLfoToFilterFc));
  v.WModLFOToPitch = v.WiModLFOToPitch = static_cast<int16_t>(b.R(gModLfoToPitch));
  v.WModLFOToVolume = v.WiModLFOToVolume = static_cast<int16_t>(b.R(gModLfoToVolume));
  t = b.R(gDelayModLFO);
  v.WidelayModLFO = static_cast<int16_t>(t);
  v.WdelayModLFO = t >= -11999 ? static_cast<uint32_t>(RoundE(TimecentsToSec(t) * sr)) : 0;

  // Modulation envelope.
  TModEnvelope& m = v.WModEnv;
  t = b.R(gDelayModEnv);
  m.iDelay = static_cast<int16_t>(t);
  // Has to precede the attack, which counts from m.Delay.
  SetdelayModEnv(b.T, v, 0, t);

  t = b.R(gAttackModEnv);
  x = t < -11999 ? 0.001L : t == 0 ? 1 : std::max(TimecentsToSec(t), 0.001L);
  m.iAttack = static_cast<int16_t>(t);
  A = sr * x;
  m.Attack = m.Delay + static_cast<uint32_t>(RoundE(A));
  if (A > sr * 0.05L) {
    m.AttackStep = static_cast<int32_t>(TruncE(A / 500));
    m.AttackStepS = 0;
    m.CountStep = m.AttackStep;
  } else {
    m.AttackStep = -1;
    m.AttackStepS = static_cast<float>(1 / A);
  }

  t = b.KeyScaled(gHoldModEnv, gKeynumToModEnvHold);
  m.iHold = static_cast<int16_t>(t);
  m.Hold = m.Attack;
  if (t >= -11999) m.Hold = m.Attack + static_cast<uint32_t>(RoundE(sr * (t == 0 ? 1 : TimecentsToSec(t))));

  t = b.R(gSustainModEnv);
  m.iSustain = static_cast<int16_t>(t);
  // Sustain is a drop from full level in tenths of a percent: 250 leaves 0.75, and 1000 or more
  // leaves 0.
  m.Sustain = static_cast<float>(t < 1 ? 1 : t < 1000 ? 1 - Ext(t) / 1000 : 0);

  t = b.KeyScaled(gDecayModEnv, gKeynumToModEnvDecay);
  x = t < -11999 ? 0.001L : std::max(TimecentsToSec(t), 0.001L);
  m.iDecay = static_cast<int16_t>(t);
  // The amount per sample that covers the full range from 1 to 0 in the decay time, so a higher
  // sustain level is reached sooner.
  m.DecayDec = static_cast<float>(1 / (sr * x));

  t = b.R(gReleaseModEnv);
  m.iRelease = static_cast<int16_t>(t);
  x = t == -12000 ? 0.001L : t == 0 ? 1 : TimecentsToSec(t);
  m.ReleaseDec = static_cast<float>(1 / (sr * x));

  v.WiModEnvToFilterFc = v.WModEnvToFilterFc = static_cast<int16_t>(b.R(gModEnvToFilterFc));
  v.WiModEnvToPitch = v.WModEnvToPitch = static_cast<int16_t>(b.R(gModEnvToPitch));

  // Filter.
  int q = b.R(gInitialFilterQ);
  Ext gain = 1;
  if (q < 1) {
    v.WlpFilterQ = 0;
    q = 0;
  } else {
    q = std::min(q, 960);
    v.WlpFilterQ = v.WlpFilterQ0 = static_cast<uint16_t>(q);
    // Resonance is offset by a lower overall gain: a q of 100 gives 10^-0.2, about 0.63.
    gain = std::pow(10.0L, -Ext(q) / 500);
  }
  v.WFilterFc = static_cast<uint16_t>(b.R(gInitialFilterFc));
  v.WlpFilter.defined = v.WFilterFc < 13508;
  v.WlpFilter.Gain = static_cast<float>(gain);
  v.WlpFilter.history_0 = v.WlpFilter.history_1 = v.WlpFilter.history_01 = v.WlpFilter.history_11 = 0;
  // The coefficient tables have one row per 10 units of q, so the limit of 960 above keeps the row
  // at 96 or less.
  v.WFilter_c = b.T.FilterCRow(q / 10);
  v.WFilter_r = b.T.FilterRRow(q / 10);
  v.WVolumeModLFOValue = 1.0f;
}

// Builds one voice into `v` (zeroed). False when the zone cannot play.
bool BuildVoice(const TBuild& b, WNoteWaveRec& v) {
  RSampleData* sd = b.split.Sample;
  v.WNote = b.note.Note;
  b.note.WKeyState = TKeyStates::KEY_DOWN;

  // A forced velocity is written to the note, so the range tests of zones matched later use it
  // too.
  if (b.Def(gVelocity)) b.note.Vel = static_cast<uint8_t>(std::clamp<int>(b.S(gVelocity), 0, 127));
  v.WVel = b.note.Vel;

  v.Wave.L = b.doc ? b.doc->GetWaveShared(sd) : nullptr;
  if (!v.Wave.L) return false;
  // The header may claim more points than were loaded; the smaller count bounds size, loop and
  // start below.
  v.WDataLen = static_cast<uint32_t>(std::min<uint64_t>(sd->NumSamples, v.Wave.L->size()));
  v.WStereoLink = b.split.StereoSample != nullptr;
  if (v.WStereoLink) v.Wave.R = b.doc->GetWaveShared(b.split.StereoSample);

  v.WLpan = v.WRpan = 0.5f;
  // Pan runs from -500 to 500: -500 gives left 1 and right 0, 250 gives 0.25 and 0.75. The two
  // gains add up to 1.
  if (const int p = b.R(gPan); p != 0) {
    v.WLpan = static_cast<float>(std::clamp<Ext>(0.5L - Ext(p) / 1000, 0, 1));
    v.WRpan = std::clamp(1 - v.WLpan, 0.0f, 1.0f);
  }

  if (b.Def(gExclusiveClass)) b.note.WExclusiveClass = static_cast<uint8_t>(b.S(gExclusiveClass));

  // Coarse offsets count in units of 32768 points. The start is not limited yet, because the
  // modulators are handed it first.
  int64_t start = int64_t(b.S(gStartAddrsOffset)) + 32768LL * b.S(gStartAddrsCoarseOffset);
  const int64_t size = int64_t(sd->NumSamples) + b.S(gEndAddrsOffset) + 32768LL * b.S(gEndAddrsCoarseOffset);
  if (size < 0) return false;
  // Points past the stored data are never read.
  v.WSize = static_cast<uint32_t>(std::min<int64_t>(size, v.WDataLen));

  // Pitch.
  const Ext scale = b.Def(gScaleTuning) ? Ext(b.S(gScaleTuning)) / 100 : 1;
  // An overriding root key of -1 (the generator's default, stored by some
  // files) means the sample's own.
  const bool overridden = b.Def(gOverridingRootKey) && b.S(gOverridingRootKey) >= 0;
  const int root = std::clamp(overridden ? b.S(gOverridingRootKey) : int(sd->OriginalKey), 0, 127);
  // Note 72 on root 60 is 12 semitones, so the ratio is 0.5. A 22050 Hz sample at 44100 Hz output
  // then gives 44100 * 0.5 / 22050 = 1, a step of one sample point per output frame.
  const Ext semitones = Ext(int(b.note.Note) - root) * scale + b.R(gCoarseTune);
  const int cents = sd->Correction + b.R(gFineTune);
  Ext ratio = semitones == 0 ? 1 : std::exp2(-semitones / 12);
  if (cents != 0) ratio *= std::exp2(-Ext(cents) / 1200);
  if (sd->SampleRate == 0) return false;
  ratio = b.sr * ratio / sd->SampleRate;
  v.WShiftFactor0 = static_cast<float>(1 / ratio);
  // Rejects steps that would not fit the 32-bit fixed-point value made from this factor further
  // down.
  if (!std::isfinite(v.WShiftFactor0) || v.WShiftFactor0 <= 0 || v.WShiftFactor0 * 32768.0f >= 4294967295.0f)
    return false;

  // Loop. Points are kept inside the stored data.
  if (b.Def(gSampleModes)) {
    v.WLoopType = static_cast<uint8_t>(b.S(gSampleModes));
    v.WDoLoop = (v.WLoopType & 1) != 0;
  }
  if (v.WDoLoop) {
    const int64_t n = v.WDataLen;
    int64_t ls = std::max<int64_t>(
        0, int64_t(sd->Startloop) + b.S(gStartloopAddrsOffset) + 32768LL * b.S(gStartloopAddrsCoarseOffset));
    int64_t le = std::min<int64_t>(
        n, int64_t(sd->Endloop) + b.S(gEndloopAddrsOffset) + 32768LL * b.S(gEndloopAddrsCoarseOffset));
    // A loop needs two points. If the offsets leave fewer, the sample's own loop is tried, and
    // failing that the voice plays without a loop.
    if (le < ls + 2) {
      ls = sd->Startloop;
      le = std::min<int64_t>(n, sd->Endloop);
    }
    if (le < ls + 2) {
      v.WDoLoop = false;
    } else {
      v.WSLoop = static_cast<int32_t>(ls);
      // The end was exclusive and becomes the last point inside the loop. Points 100 to 200 give
      // 100 and 199, and the next field the negated length, -100.
      v.WELoop = static_cast<int32_t>(le - 1);
      v.WSLoop_WELoop_1 = v.WSLoop - v.WELoop - 1;
    }
  }

  const int atten = b.R(gInitialAttenuation);
  v.WAttenuation0 = atten == 0 ? 1.0f : static_cast<float>(AttenuationToGain(atten));

  // Must run before the modulators: it assigns the filter and envelope fields outright and would
  // overwrite their changes.
  BuildEnvelopes(b, v);

  // Modulators: the layer's first, then the split's and the defaults.
  if (b.layerCC) v.CCModulatorList.assign(b.layerCC->begin(), b.layerCC->end());
  if (b.layerOther) v.DefModulatorList.assign(b.layerOther->begin(), b.layerOther->end());
  GetSplitMods(b.split, v.CCModulatorList, b.globalSplit, b.note.Chnl, mkController);
  GetSplitMods(b.split, v.DefModulatorList, b.globalSplit, b.note.Chnl, mkOther);

  Ext g = 1;
  bool velToAtten = false;
  if (!v.DefModulatorList.empty()) UseDefModulators(b.T, v, v.WVel, b.note.Note, start, g, velToAtten);
  // Without a modulator that takes velocity to attenuation, the velocity table sets the gain.
  if (!velToAtten) g = 1 - Ext(b.T.VelocityTable[v.WVel & 127]);
  g = std::clamp<Ext>(g, 0, 1);
  v.WVelGain = static_cast<float>(g);

  // The cutoff is limited only after the modulators; at the upper limit of 13508 the filter is
  // switched off below.
  v.WFilterFc = static_cast<uint16_t>(std::clamp<int>(v.WFilterFc, 1500, 13508));
  v.WFilterFc0 = v.WFilterFc;
  v.WlpFilterQ0 = v.WlpFilterQ;

  v.WAttenuation = static_cast<float>(g * v.WAttenuation0);
  v.WVolumeL = v.WLpan * v.WAttenuation;
  v.WVolumeR = v.WRpan * v.WAttenuation;
  v.WVolumeL1 = v.WLpan1 * v.WAttenuation;
  v.WVolumeR1 = v.WRpan1 * v.WAttenuation;

  v.WModEnvIx = v.WVolEnvIx = 0;
  v.WShiftFactorPW = v.WShiftFactor0;
  v.WShiftFactorOld = 1000000;
  // Fixed point with 15 fraction bits, so a factor of 1 is 32768. The play position Wf uses the
  // same scale.
  v.WcShiftFactor = static_cast<uint32_t>(RoundE(Ext(v.WShiftFactor0) * 32768));

  // A start within the last 100 points plays from the beginning; a
  // negative one from the first point.
  if (start >= int64_t(sd->NumSamples) - 100 || start < 0) start = 0;
  // The stored data can be shorter than the header's count, so the start is limited once more.
  start = std::min<int64_t>(start, v.WDataLen > 0 ? v.WDataLen - 1 : 0);
  v.Wf = start * 32768;

  v.WlpFilter.defined = v.WFilterFc < 13508;
  LoadFilterCoefficients(v, v.WFilterFc);
  return true;
}

struct TZoneWalk {
  const TSynthTables& T;
  IVoicePool& pool;
  EventRec& note;
  TSf2Riff* doc;
  TCreateWaveReport& rep;

  // Entry 0 is the global zone, so playable splits start at 1 and useGlobal requires a non-empty
  // list. An onlySplit below 1 plays all that match.
  void PlaySplits(const RInstData& inst, int onlySplit, bool useGlobal, const TGenSlots* lg,
                  const TModulatorList* layerCC, const TModulatorList* layerOther) {
    const RInstGenList* global = useGlobal ? &inst.SplitIGENs[0] : nullptr;
    const int n = inst.numSplits();
    for (int si = 1; si < n; ++si) {
      if (onlySplit >= 1 && si != onlySplit) continue;
      const RInstGenList& split = inst.SplitIGENs[si];
      TGenSlots sg = split.Gens;
      if (global)
        for (int g = 0; g < kNumGens; ++g)
          if (!sg[g].Defined && global->Gens[g].Defined) sg[g] = global->Gens[g];
      // The split's own ranges are tested, not the merged ones, so a range in the global zone
      // excludes nothing.
      if (!InRange(split.Gens[gKeyRange], note.Note) || !InRange(split.Gens[gVelRange], note.Vel)) continue;
      if (!split.Sample) continue;
      if (IsRomType(split.Sample->SampleType)) {
        rep.RomSamples = true;
        continue;
      }
      WNoteWaveRec* v = pool.NewVoice();
      // An empty pool ends the walk, but voices already added to the note stay.
      if (!v) {
        rep.PoolExhausted = true;
        return;
      }
      TBuild b{T, Ext(T.SampleRate), note, doc, sg, lg, split, layerCC, layerOther, global};
      bool ok = false;
      // An exception while building costs this zone only. Either way the voice ends up in exactly
      // one place, the note's list or the pool.
      try {
        ok = BuildVoice(b, *v);
      } catch (const std::exception& e) {
        Info("CreateWave: %s", e.what());
      }
      if (ok) {
        note.WTRz.push_back(v);
      } else {
        ++rep.FailedVoices;
        Info("CreateWave: zone %d of \"%s\" skipped", si, inst.IName.c_str());
        pool.FreeVoice(v);
      }
    }
  }
};

}  // namespace

// Returns the number of voices now in the note; a preset takes precedence over an instrument. The
// report is added to, not reset, so pass a fresh one: a PoolExhausted left set would end the layer
// loop early.
int CreateWave(const TSynthTables& T, IVoicePool& pool, EventRec& note, const TPlaySource& src,
               TCreateWaveReport* report) {
  TCreateWaveReport localRep;
  TCreateWaveReport& rep = report ? *report : localRep;
  // Only the list is emptied; voices it held are not given back to the pool here.
  note.WTRz.clear();
  TModulatorList layerCC, layerOther;

  if (RPresetData* pd = src.Preset) {
    TZoneWalk walk{T, pool, note, pd->Sf2 ? pd->Sf2 : src.ActiveDoc, rep};
    const int n = pd->numLayers();
    const int k = src.SelectedZone;
    // The global layer can be left out only when a single zone is selected.
    const bool useGlobal = k < 1 || src.UseGlobalZone;
    const RPresetLayersData* global = useGlobal && n > 0 ? &pd->Layers[0] : nullptr;
    for (int li = 1; li < n; ++li) {
      if (k >= 1 && !src.PlayAllZones && li != k) continue;
      const RPresetLayersData& layer = pd->Layers[li];
      if (!InRange(layer.Gens[gKeyRange], note.Note) || !InRange(layer.Gens[gVelRange], note.Vel)) continue;
      TGenSlots lg{};
      if (global)
        for (int g = 0; g < kNumGens; ++g)
          if (global->Gens[g].Defined) lg[g] = global->Gens[g];
      for (int g = 0; g < kNumGens; ++g)
        if (layer.Gens[g].Defined) lg[g] = layer.Gens[g];
      if (pd->PresetVolume != 0) {
        // One unit of preset volume takes 10 off the attenuation: 100 with a volume of 3 becomes
        // 70. Negative results are kept as 16-bit patterns and read back signed.
        const int a = lg[gInitialAttenuation].Defined ? lg[gInitialAttenuation].sAmount() : 0;
        lg[gInitialAttenuation] = {true, static_cast<uint16_t>(ClampInt(a - 10 * pd->PresetVolume, -960, 1440))};
      }
      layerCC.clear();
      layerOther.clear();
      GetLayerMods(layer, layerCC, global, note.Chnl, mkController);
      GetLayerMods(layer, layerOther, global, note.Chnl, mkOther);
      const RInstData* inst = layer.Instrument;
      if (!inst || inst->numSplits() < 2) continue;
      // With a preset, SelectedZone picks a layer, so the instrument plays all its splits with its
      // global zone.
      walk.PlaySplits(*inst, 0, true, &lg, layerCC.empty() ? nullptr : &layerCC,
                      layerOther.empty() ? nullptr : &layerOther);
      if (rep.PoolExhausted) break;
    }
  } else if (RInstData* inst = src.Instrument) {
    TZoneWalk walk{T, pool, note, inst->Sf2 ? inst->Sf2 : src.ActiveDoc, rep};
    const int k = src.SelectedZone;
    // PlaySplits takes the address of entry 0, so an empty instrument must not get there.
    if (inst->numSplits() >= 1) {
      if (k >= 1 && !src.PlayAllZones)
        walk.PlaySplits(*inst, k, src.UseGlobalZone, nullptr, nullptr, nullptr);
      else
        walk.PlaySplits(*inst, 0, true, nullptr, nullptr, nullptr);
    }
  }
  if (rep.RomSamples) Info_2("ROM samples!");
  return static_cast<int>(note.WTRz.size());
}

}  // namespace zanit
