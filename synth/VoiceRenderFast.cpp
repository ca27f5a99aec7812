// The block loop of the renderer in its fast form. It performs the same
// per-frame steps with the same arithmetic as RenderVoiceReference (tests
// compare the two bit for bit), but keeps the voice state in locals, is
// specialised on the interpolation and on whether any modulation runs, and
// renders runs of frames in which the level and the pitch stay put (the
// envelope only counts down, no LFO reaches pitch, level or cutoff; the
// modulation envelope may still move the cutoff) with a tight loop of its
// own: no envelope or LFO work per frame, no loop or end tests while every
// interpolation tap lies inside the data, the filter, ramp and mix choices
// fixed per loop, and the band-limited sum as one vectorised dot product.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Modulators.h"
#include "VoiceRecompute.h"
#include "VoiceRender.h"

namespace zanit {

namespace {

inline int32_t Coef(const int16_t* imp, const int16_t* impD, int j, int a) { return imp[j] + impD[j] * a / 128; }

// Unscaled band-limited form with every tap inside the data (points p - 7
// to p + 8): one row of tap coefficients for the phase, one dot product the
// compiler turns into vector code.
inline int32_t SincUpUnchecked(const TSincTables& S, const int16_t* d, int64_t Wf, int64_t p) {
  const int16_t* __restrict c = S.TapsByPhase[Wf & 32767].c;
  const int16_t* __restrict x = d + p - 7;
  int32_t v = 0;  // at most 12 terms below 65536 each
  // Kept rolled so that the vectoriser, not the unroller, gets it.
#pragma GCC unroll 1
  for (int t = 0; t < 16; ++t) v += int32_t(x[t]) * int32_t(c[t]) / 16384;
  return v;
}

// Scaled form (inc > 1) with every tap inside the data.
inline int64_t SincDnUnchecked(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, int32_t h) {
  const int16_t* imp = S.SincImp.data();
  const int16_t* impD = S.SincImpD.data();
  const int32_t ph = static_cast<int32_t>(Wf & 32767);
  int64_t v = 0;
  const int16_t* x = d + p;
  for (int32_t H = static_cast<int32_t>(int64_t(ph) * h / 32768); (H >> 7) < kSincLen; H += h, --x)
    v += *x * Coef(imp, impD, H >> 7, H & 127) / 16384;
  const int32_t ph2 = (32768 - ph) & 32767;
  x = d + q;
  for (int32_t H = ph2 == 0 ? h : static_cast<int32_t>(int64_t(ph2) * h / 32768); (H >> 7) < kSincLen; H += h, ++x)
    v += *x * Coef(imp, impD, H >> 7, H & 127) / 16384;
  return v;
}

#if defined(__SSE2__)
// Adds x * c / 16384 (each product divided on its own, truncating) of eight
// 16-bit pairs to the four 32-bit lanes of acc.
inline __m128i AddTerms(__m128i acc, __m128i x, __m128i c) {
  const __m128i lo = _mm_mullo_epi16(x, c), hi = _mm_mulhi_epi16(x, c);
  __m128i a = _mm_unpacklo_epi16(lo, hi), b = _mm_unpackhi_epi16(lo, hi);
  // Towards zero: negative products get 16383 added before the shift.
  a = _mm_srai_epi32(_mm_add_epi32(a, _mm_srli_epi32(_mm_srai_epi32(a, 31), 18)), 14);
  b = _mm_srai_epi32(_mm_add_epi32(b, _mm_srli_epi32(_mm_srai_epi32(b, 31), 18)), 14);
  return _mm_add_epi32(acc, _mm_add_epi32(a, b));
}

// Eight wing coefficients from position H on in steps of h, the first in
// lane kFirst, the others towards lane 7 - kFirst; past the wing's end 0.
template <int kFirst>
__attribute__((always_inline)) inline __m128i WingCoefs(const int16_t* tab, int32_t H, int32_t h) {
  constexpr int kDir = kFirst == 0 ? 1 : -1;
  const auto at = [tab](int32_t pos) { return tab[TSincTables::CoefIndex(std::min(pos, TSincTables::kWingEnd))]; };
  __m128i c = _mm_setzero_si128();
  c = _mm_insert_epi16(c, at(H), kFirst);
  c = _mm_insert_epi16(c, at(H + h), kFirst + kDir);
  c = _mm_insert_epi16(c, at(H + 2 * h), kFirst + 2 * kDir);
  c = _mm_insert_epi16(c, at(H + 3 * h), kFirst + 3 * kDir);
  c = _mm_insert_epi16(c, at(H + 4 * h), kFirst + 4 * kDir);
  c = _mm_insert_epi16(c, at(H + 5 * h), kFirst + 5 * kDir);
  c = _mm_insert_epi16(c, at(H + 6 * h), kFirst + 6 * kDir);
  c = _mm_insert_epi16(c, at(H + 7 * h), kFirst + 7 * kDir);
  return c;
}
#endif

// The points a band-limited sum may read beyond its taps: the vector form
// reads whole groups of eight.
constexpr int32_t kTapSlack = 8;

// The scaled form (inc > 1) with every tap and kTapSlack more points on
// each side inside the data. The sum of the truncated terms is an integer
// sum, so eight taps at a time give the same value as the one-by-one form.
inline int64_t SincDnFast(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t h) {
#if defined(__SSE2__)
  // Small steps mean many taps: the 32-bit lanes hold 2^15 terms at least.
  if (h >= 64) {
    const int16_t* tab = S.CoefByPos.data();
    constexpr int32_t kEnd = TSincTables::kWingEnd;
    const int32_t ph = static_cast<int32_t>(Wf & 32767);
    __m128i acc = _mm_setzero_si128();
    // Left wing: points p, p - 1, ... from H = ph * h / 32768; lane 7 holds
    // the first point of each group.
    const int16_t* x = d + p - 7;
    for (int32_t H = static_cast<int32_t>(int64_t(ph) * h / 32768); H < kEnd; H += 8 * h, x -= 8)
      acc = AddTerms(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), WingCoefs<7>(tab, H, h));
    // Right wing: points p + 1, p + 2, ... from H = (32768 - ph) * h / 32768.
    x = d + p + 1;
    for (int32_t H = static_cast<int32_t>(int64_t(32768 - ph) * h / 32768); H < kEnd; H += 8 * h, x += 8)
      acc = AddTerms(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), WingCoefs<0>(tab, H, h));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(acc);
  }
#endif
  return SincDnUnchecked(S, d, Wf, p, p + 1, h);
}

}  // namespace

int64_t SincFilterDnInside(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t h) {
  return SincDnFast(S, d, Wf, p, h);
}

namespace {

struct TBlockFlagsF {
  bool LinearAttack, FastRelease, DecayPending, FastDecay, ModDecayPending, ModLinearAttack;
  bool EnvToPitch, EnvToFilter, ModEnvActive, VibToPitch, LfoToVolume, LfoToPitch, LfoToFilter, ModLfoActive;
};

// Round half to even for |x| < 2^22, as std::nearbyint does in the default
// rounding mode, without the library call.
inline int32_t RoundSmall(float x) {
  constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
  return static_cast<int32_t>((x + kMagic) - kMagic);
}

// How the modulation envelope moves the cutoff during a run of frames.
enum TRamp : int { kRampNone = 0, kRampHeld = 1, kRampRelease = 2 };

// The state a run of frames works on. A run has a fixed level, a fixed
// increment, and at most the modulation envelope changing the cutoff.
struct TRun {
  const int16_t* d;
  float* mixL;
  float* mixR;
  int64_t Wf;
  uint32_t cShift;
  uint32_t n;
  float amp;
  float volL, volR;
  bool doL, doR;
  // Filter.
  float h0, h1, c, r, gain;
  bool defined;
  uint32_t fcNew;
  // Modulation envelope ramp.
  float menv;
  bool modDecayPending, modEnvActive;
  uint32_t mHold;
  float mSustain, mDecayDec, mReleaseDec;
  int32_t fcBase;
  float lfoPart;  // modLfoToFilterFc * modLfo, fixed during a run
  float envToFc;
  const float* rowC;
  const float* rowR;
  // Positions [pMin, pMax] have every interpolation tap inside the data.
  int32_t pMin, pMax;
  // Band-limited interpolation.
  const TSincTables* S;
  int32_t sincH, sincG;
};

// Frames from Wf on whose integer position stays within [pMin, pMax].
inline uint32_t SafeFrames(const TRun& s, uint32_t limit) {
  const int64_t p = s.Wf >> 15;
  if (p < s.pMin || p > s.pMax) return 0;
  if (s.cShift == 0) return limit;
  const int64_t room = (int64_t(s.pMax) + 1) * 32768 - s.Wf;  // > 0
  const int64_t k = (room + s.cShift - 1) / s.cShift;
  return static_cast<uint32_t>(std::min<int64_t>(k, limit));
}

// The frames of a run, every tap inside the data. Returns the frames done:
// fewer than asked when the position leaves the safe range or, without a
// filter, when the envelope would switch the filter on (the caller then
// runs a full frame).
template <int kInterp, bool kFilter, int kRamp, int kMix>
__attribute__((always_inline)) inline uint32_t RunFrames(TRun& s, uint32_t i0, uint32_t frames) {
  const uint32_t count = SafeFrames(s, frames);
  const int16_t* __restrict d = s.d;
  // kMix: the number of buffers the voice reaches. A voice panned to one
  // side (most of a stereo pair) mixes into one only: `out` with gain `vol`.
  float* __restrict mixL = s.mixL + i0;
  float* __restrict mixR = s.mixR + i0;
  float* __restrict out = s.doL ? mixL : mixR;
  const float vol = s.doL ? s.volL : s.volR;
  int64_t Wf = s.Wf;
  const uint32_t cShift = s.cShift;
  const float amp = s.amp, volL = s.volL, volR = s.volR;
  float h0 = s.h0, h1 = s.h1, c = s.c, r = s.r;
  const float gain = s.gain;
  uint32_t fcNew = s.fcNew;
  float menv = s.menv;
  bool decPending = s.modDecayPending, envActive = s.modEnvActive;
  uint32_t n = s.n;
  const TSincTables& S = *s.S;
  uint32_t k = 0;
  for (; k < count; ++k) {
    if constexpr (kRamp != kRampNone) {
      bool upd = false;
      float me = menv;
      bool pend = decPending, act = envActive;
      if constexpr (kRamp == kRampHeld) {
        if (pend && n > s.mHold) {
          if (me > s.mSustain && me > s.mDecayDec)
            me -= s.mDecayDec;
          else
            pend = false;
        }
        upd = true;
      } else {
        if (act) {
          if (me < 0) {
            me = 0;
            act = false;
          }
          if (me > s.mReleaseDec)
            me -= s.mReleaseDec;
          else
            act = false;
          upd = true;
        }
      }
      if (upd) {
        const int32_t fc = std::clamp<int32_t>(s.fcBase + RoundSmall(s.lfoPart + s.envToFc * me), 1500, 13508);
        if (static_cast<uint32_t>(fc) != fcNew) {
          if constexpr (!kFilter) {
            if (fc < 13508) break;  // the filter comes on: a full frame does it
          }
          fcNew = static_cast<uint32_t>(fc);
          if constexpr (kFilter) {
            c = s.rowC[fc - 1500];
            r = s.rowR[fc - 1500];
          }
        }
      }
      menv = me;
      decPending = pend;
      envActive = act;
    }

    const int64_t p = Wf >> 15;
    const int32_t frac = static_cast<int32_t>(Wf & 32767);
    int32_t val;
    if constexpr (kInterp == 0) {
      // InterpolateThreePoint with p >= 1; f2 <= frac, so u is -(frac - f2) / 2.
      const int16_t* x = d + p;
      const int32_t f2 = (frac * frac) >> 15;
      const int32_t u = -((frac - f2) >> 1);
      const int32_t w = (f2 + frac) >> 1;
      val = (x[-1] * u - x[0] * (f2 - 32768) + x[1] * w + 16384) / 32768;
    } else {
      int64_t b;
      if (s.sincH == 32768) {
        // The row a few frames on, so that it is near when they come.
        __builtin_prefetch(S.TapsByPhase[(Wf + 8 * int64_t(cShift)) & 32767].c);
        b = SincUpUnchecked(S, d, Wf, p);
      } else {
        b = SincDnFast(S, d, Wf, static_cast<int32_t>(p), s.sincH);
      }
      val = static_cast<int32_t>((b * s.sincG / 4 + 4096) / 8192);
    }
    float x = static_cast<float>(val) * amp;
    if constexpr (kFilter) {
      h0 = (x - h1) * c + h0;
      h1 = h1 + h0;
      h0 = h0 * r;
      x = gain * h1;
    }
    // Adding a zero leaves the mix as it is, so no test for x = 0.
    if constexpr (kMix == 2) {
      mixL[k] += volL * x;
      mixR[k] += volR * x;
    } else if constexpr (kMix == 1) {
      out[k] += vol * x;
    }
    ++n;
    Wf += cShift;
  }
  s.Wf = Wf;
  s.n = n;
  s.h0 = h0;
  s.h1 = h1;
  s.c = c;
  s.r = r;
  s.fcNew = fcNew;
  s.menv = menv;
  s.modDecayPending = decPending;
  s.modEnvActive = envActive;
  return k;
}

template <int kInterp, int kMix>
uint32_t RunFramesMix(TRun& s, int ramp, uint32_t i0, uint32_t frames) {
  if (s.defined) {
    switch (ramp) {
      case kRampHeld: return RunFrames<kInterp, true, kRampHeld, kMix>(s, i0, frames);
      case kRampRelease: return RunFrames<kInterp, true, kRampRelease, kMix>(s, i0, frames);
      default: return RunFrames<kInterp, true, kRampNone, kMix>(s, i0, frames);
    }
  }
  switch (ramp) {
    case kRampHeld: return RunFrames<kInterp, false, kRampHeld, kMix>(s, i0, frames);
    case kRampRelease: return RunFrames<kInterp, false, kRampRelease, kMix>(s, i0, frames);
    default: return RunFrames<kInterp, false, kRampNone, kMix>(s, i0, frames);
  }
}

template <int kInterp>
uint32_t RunFramesAny(TRun& s, int ramp, uint32_t i0, uint32_t frames) {
  if (s.doL && s.doR) return RunFramesMix<kInterp, 2>(s, ramp, i0, frames);
  if (s.doL || s.doR) return RunFramesMix<kInterp, 1>(s, ramp, i0, frames);
  return RunFramesMix<kInterp, 0>(s, ramp, i0, frames);
}

// Advances an LFO phase over `frames` frames without reading the table for
// each: per frame, a phase whose index reached the table end restarts at 0,
// any other advances by the factor. Returns the index of the last frame.
inline uint32_t AdvanceLfo(uint32_t& tick, uint32_t factor, uint32_t frames) {
  constexpr uint32_t kEnd = uint32_t(kSineLen) << 16;
  uint32_t k = 0;
  while (frames > 0) {
    if (tick >= kEnd) {
      tick = 0;
      k = 0;
      --frames;
      continue;
    }
    // Frames that advance before the index reaches the end.
    const uint64_t steps = factor == 0 ? frames : (uint64_t(kEnd - tick) + factor - 1) / factor;
    const auto m = static_cast<uint32_t>(std::min<uint64_t>(steps, frames));
    k = static_cast<uint32_t>((uint64_t(tick) + uint64_t(m - 1) * factor) >> 16);
    tick += m * factor;
    frames -= m;
  }
  return k;
}

template <int kInterp, bool kMod>
bool RenderLoop(const TBlockContext& ctx, WNoteWaveRec& v, TKeyStates key, TBlockFlagsF f) {
  const TSynthTables& T = *ctx.T;
  const TSincTables& S = *ctx.S;
  TEnvelope& e = v.WVolEnv;
  TModEnvelope& m = v.WModEnv;
  const bool held = key == TKeyStates::KEY_DOWN || key == TKeyStates::KEY_HOLD;
  const int16_t* d = v.Wave.L->data();
  float* const mixL = ctx.MixL;
  float* const mixR = ctx.MixR;
  const float* decayTab = T.DecayTable.data();
  const float* attackTab = T.AttackTable.data();
  const float* sine = T.SineTable.data();

  // Voice state in locals.
  uint32_t n = v.WCount;
  int64_t Wf = v.Wf;
  uint32_t cShift = v.WcShiftFactor;
  float shiftOld = v.WShiftFactorOld;
  const float shiftPW = v.WShiftFactorPW;
  float env = e.Envelope, sustain = e.Sustain;
  int32_t count = e.CountStep;
  uint32_t release = e.Release;
  uint32_t envIx = v.WVolEnvIx;
  float menv = m.Envelope;
  int32_t mcount = m.CountStep;
  uint32_t menvIx = v.WModEnvIx;
  uint32_t vibTick = v.WVibLFOTick, modTick = v.WModLFOTick;
  float vibLfo = v.WVibLFO, modLfo = v.WModLFO, volLfo = v.WVolumeModLFOValue;
  LP_FILTER lp = v.WlpFilter;
  uint32_t fcNew = v.WFilterFcNew;
  const float volL = v.WVolumeL, volR = v.WVolumeR;
  const bool loop = v.WDoLoop;
  const int32_t sLoop = v.WSLoop, eLoop = v.WELoop, loopBack = v.WSLoop_WELoop_1;
  const uint32_t size = v.WSize;
  const uint32_t delay = e.Delay, attack = e.Attack, hold = e.Hold;
  const uint32_t vibDelay = v.WdelayVibLFO, modDelay = v.WdelayModLFO;
  const uint32_t vibFactor = v.WVibLFOfactor, modFactor = v.WModLFOfactor;
  const float attackStepS = e.AttackStepS;
  const int32_t attackStep = e.AttackStep, decayStep = e.DecayStep, releaseStep = e.ReleaseStep;
  // Band-limited taps reach 6 points (more when scaled) to each side.
  float sincInc = shiftOld;
  int32_t sincH = 32768, sincG = 13128, sincReach = 8;
  auto sincParams = [&](float inc) {
    sincInc = inc;
    if (inc > 1) {
      sincH = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(32768.0f / inc)));
      sincG = static_cast<int32_t>(std::nearbyint(13128.0f / inc));
      sincReach = kSincLen * 128 / sincH + 2;
    } else {
      sincH = 32768;
      sincG = 13128;
      sincReach = 8;
    }
  };
  if (kInterp == 1) sincParams(shiftOld);

  // Steps 7 to 12 of a frame: position and loop, interpolation, filter,
  // mix, advance. False when the voice ends.
  auto SampleFrame = [&](uint32_t idx, float amp, float inc) __attribute__((always_inline))->bool {
    int32_t p, q;
    if (Wf == 0) {
      p = 0;
      q = 1;
      if (!loop && size < 2) {
        return false;
      }
    } else {
      p = static_cast<int32_t>(Wf >> 15);
      q = p + 1;
      if (loop) {
        if (p == eLoop) {
          q = sLoop;
        } else if (p > eLoop) {
          p += loopBack;
          if (p > eLoop) p = std::max(sLoop - 1, 0);
          q = p == eLoop ? sLoop : p + 1;
          Wf = int64_t(p) * 32768 + (Wf & 32767);
        }
      } else if (static_cast<uint32_t>(p) >= size || static_cast<uint32_t>(q) >= size) {
        return false;
      }
    }

    int32_t val;
    if (kInterp == 0) {
      val = InterpolateThreePoint(d, p, q, static_cast<int32_t>(Wf & 32767));
    } else {
      if (inc != sincInc) sincParams(inc);
      // The taps stay inside the data when both wings fit before the loop
      // end (looping) or the playable size (not looping) and after point 0.
      const int32_t limit = loop ? eLoop : static_cast<int32_t>(size) - 1;
      int64_t b;
      if (p >= sincReach + kTapSlack && q == p + 1 && q + sincReach + kTapSlack <= limit) {
        if (sincH == 32768) {
          __builtin_prefetch(S.TapsByPhase[(Wf + 8 * int64_t(cShift)) & 32767].c);
          b = SincUpUnchecked(S, d, Wf, p);
        } else {
          b = SincDnFast(S, d, Wf, p, sincH);
        }
      } else {
        const TLoopView lv{loop, sLoop, eLoop, size};
        b = inc > 1 ? SincFilterDn(S, d, Wf, p, q, lv, sincH) : SincFilterUp(S, d, Wf, p, q, lv);
      }
      val = static_cast<int32_t>((b * sincG / 4 + 4096) / 8192);
    }
    float x = static_cast<float>(val) * amp;

    if (lp.defined) {
      lp.history_0 = (x - lp.history_1) * lp.c + lp.history_0;
      lp.history_1 = lp.history_1 + lp.history_0;
      lp.history_0 = lp.history_0 * lp.r;
      x = lp.Gain * lp.history_1;
    }

    if (x != 0) {
      if (volL > 0) mixL[idx] += volL * x;
      if (volR > 0) mixR[idx] += volR * x;
    }

    ++n;
    Wf += cShift;
    return true;
  };

  // Frames in which the envelope only counts down: no level change, no
  // phase change. The same steps as a full frame, without the envelope.
  auto SteadyRun = [&]() -> uint32_t {
    if (held) {
      if (n < delay) return delay - n;
      if (n < attack) return (!f.LinearAttack && count > 0) ? std::min<uint32_t>(count, attack - n) : 0;
      if (n == attack) return 0;
      if (!f.DecayPending) return UINT32_MAX;
      if (n <= hold) return hold - n + 1;
      if (!f.FastDecay && env >= EnvFloor && env > sustain && count > 0) return static_cast<uint32_t>(count);
      return 0;
    }
    if (!f.FastRelease && count > 0 && env >= EnvFloor && release > 1)
      return std::min<uint32_t>(static_cast<uint32_t>(count), release - 1);
    return 0;
  };
  // With modulation, frames still form a run when only the modulation
  // envelope drives the cutoff: while it stands still a frame would compute
  // the cutoff already loaded (nothing to do), while it ramps the run
  // recomputes the cutoff per frame. Sets the block flags a settled frame
  // would clear; 0 when a full frame must run.
  const bool modMaySettle = kMod && !f.VibToPitch && !f.ModLfoActive && !f.EnvToPitch;
  const bool mayRamp = v.WFilter_c && v.WFilter_r;
  auto PlanModulation = [&](uint32_t limit, int& ramp) -> uint32_t {
    ramp = kRampNone;
    if (!modMaySettle || shiftOld != shiftPW) return 0;
    if (!f.ModEnvActive) return limit;
    bool moving = false;
    if (held) {
      if (n < m.Delay) return std::min(limit, m.Delay - n);
      if (n <= m.Attack) return 0;
      if (f.ModDecayPending) {
        if (n <= m.Hold)
          limit = std::min(limit, m.Hold - n + 1);
        else
          moving = menv > m.Sustain && menv > m.DecayDec;
      }
    } else {
      moving = menv < 0 || menv > m.ReleaseDec;
    }
    if (!moving) {
      const int fc = std::clamp<int>(
          v.WFilterFc + static_cast<int>(std::nearbyint(v.WModLFOToFilterFc * modLfo + v.WModEnvToFilterFc * menv)),
          1500, 13508);
      moving = static_cast<uint32_t>(fc) != fcNew;
    }
    if (moving) {
      if (!mayRamp) return 0;
      ramp = held ? kRampHeld : kRampRelease;
      return limit;
    }
    if (held) {
      if (f.ModDecayPending && n > m.Hold) f.ModDecayPending = false;
    } else {
      f.ModEnvActive = false;
    }
    return limit;
  };
  if (!kMod && shiftPW != shiftOld) {
    cShift = static_cast<uint32_t>(std::nearbyint(shiftPW * 32768.0f));
    shiftOld = shiftPW;
  }

  TRun run{};
  run.d = d;
  run.mixL = mixL;
  run.mixR = mixR;
  run.volL = volL;
  run.volR = volR;
  run.doL = volL > 0;
  run.doR = volR > 0;
  run.gain = lp.Gain;
  run.mHold = m.Hold;
  run.mSustain = m.Sustain;
  run.mDecayDec = m.DecayDec;
  run.mReleaseDec = m.ReleaseDec;
  run.fcBase = v.WFilterFc;
  run.envToFc = static_cast<float>(v.WModEnvToFilterFc);
  run.rowC = v.WFilter_c;
  run.rowR = v.WFilter_r;
  run.S = &S;
  const int32_t posLimit = loop ? eLoop : static_cast<int32_t>(size) - 1;

  float lastCents = 0, lastFactor = 1;
  bool alive = true;
  uint32_t i = 0;
  while (i < ctx.Frames) {
    if (!kMod || modMaySettle) {
      uint32_t frames = SteadyRun();
      int ramp = kRampNone;
      if (kMod && frames > 0) frames = PlanModulation(frames, ramp);
      if (frames > 0) {
        frames = std::min(frames, ctx.Frames - i);
        // Which counters the skipped envelope steps would have decremented.
        const bool counting = held ? (n >= delay && n < attack) || (n > attack && f.DecayPending && n > hold) : true;
        if (kInterp == 1 && shiftPW != sincInc) sincParams(shiftPW);
        run.Wf = Wf;
        run.cShift = cShift;
        run.n = n;
        run.amp = env * volLfo;
        run.h0 = lp.history_0;
        run.h1 = lp.history_1;
        run.c = lp.c;
        run.r = lp.r;
        run.defined = lp.defined;
        run.fcNew = fcNew;
        run.menv = menv;
        run.modDecayPending = f.ModDecayPending;
        run.modEnvActive = f.ModEnvActive;
        run.lfoPart = static_cast<float>(v.WModLFOToFilterFc) * modLfo;
        run.sincH = sincH;
        run.sincG = sincG;
        run.pMin = kInterp == 0 ? 1 : sincReach + kTapSlack;
        run.pMax = kInterp == 0 ? posLimit - 1 : posLimit - 1 - sincReach - kTapSlack;
        uint32_t done = 0;
        while (done < frames) {
          const uint32_t got = RunFramesAny<kInterp>(run, ramp, i + done, frames - done);
          if (got == 0) break;
          done += got;
        }
        if (done > 0) {
          const uint32_t n0 = n;
          Wf = run.Wf;
          n = run.n;
          lp.history_0 = run.h0;
          lp.history_1 = run.h1;
          lp.c = run.c;
          lp.r = run.r;
          fcNew = run.fcNew;
          menv = run.menv;
          f.ModDecayPending = run.modDecayPending;
          f.ModEnvActive = run.modEnvActive;
          const uint32_t before = vibDelay > n0 ? std::min(done, vibDelay - n0) : 0;
          if (done > before) vibLfo = sine[AdvanceLfo(vibTick, vibFactor, done - before)];
          if (counting) count -= static_cast<int32_t>(done);
          if (!held) release -= done;
          i += done;
          continue;
        }
        // The position needs the checks of a full frame.
      }
    }
    bool pitchEnv = false, pitchVib = false, pitchLfo = false, cutoffUpd = false;
    if (held) {
      if (n < delay) {
      } else if (n < attack) {
        if (f.LinearAttack) {
          env += attackStepS;
        } else if (count == 0) {
          env = attackTab[std::min<uint32_t>(envIx, kAttackLen - 1)];
          if (envIx < 499) ++envIx;
          count = attackStep;
        } else {
          --count;
        }
      } else if (n == attack) {
        env = 1;
        envIx = 0;
        count = decayStep;
      } else if (f.DecayPending && n > hold) {
        if (env < EnvFloor) {
          alive = false;
          break;
        }
        if (env > sustain) {
          if (f.FastDecay) {
            env = decayTab[envIx];
            envIx = std::min<uint32_t>(envIx + static_cast<uint32_t>(-decayStep), kDecayLen - 1);
          } else if (count == 0) {
            if (++envIx > kDecayLen - 1) {
              alive = false;
              break;
            }
            env = decayTab[envIx];
            count = decayStep;
          } else {
            --count;
          }
        }
        if (env <= sustain) {
          f.DecayPending = false;
          sustain = 1;
        }
      }
      if (kMod && f.ModEnvActive && n >= m.Delay) {
        if (n < m.Attack) {
          if (f.ModLinearAttack) {
            menv += m.AttackStepS;
          } else if (mcount == 0) {
            if (menvIx < 499) {
              ++menvIx;
              menv = attackTab[menvIx];
            }
            mcount = m.AttackStep;
          } else {
            --mcount;
          }
        } else if (n == m.Attack) {
          menv = 1;
          menvIx = 0;
        } else if (f.ModDecayPending && n > m.Hold) {
          if (menv > m.Sustain && menv > m.DecayDec)
            menv -= m.DecayDec;
          else
            f.ModDecayPending = false;
        }
        pitchEnv = f.EnvToPitch;
        cutoffUpd = f.EnvToFilter;
      }
    } else {
      if (release <= 1) {
        release = 0;
        alive = false;
        break;
      }
      --release;
      if (env < EnvFloor) {
        alive = false;
        break;
      }
      if (f.FastRelease) {
        if (env <= EnvFloor) {
          alive = false;
          break;
        }
        env = decayTab[envIx];
        envIx = std::min<uint32_t>(envIx + static_cast<uint32_t>(-releaseStep), kDecayLen - 1);
      } else if (count == 0) {
        if (++envIx > kDecayLen - 1) {
          alive = false;
          break;
        }
        env = decayTab[envIx];
        count = releaseStep;
      } else {
        --count;
      }
      if (env < EnvFloor) {
        alive = false;
        break;
      }
      if (kMod && f.ModEnvActive) {
        if (menv < 0) {
          menv = 0;
          f.ModEnvActive = false;
        }
        if (menv > m.ReleaseDec)
          menv -= m.ReleaseDec;
        else
          f.ModEnvActive = false;
        pitchEnv = f.EnvToPitch;
        cutoffUpd = f.EnvToFilter;
      }
    }

    if (n >= vibDelay) {
      uint32_t k = vibTick >> 16;
      if (k >= kSineLen) {
        vibTick = 0;
        k = 0;
      } else {
        vibTick += vibFactor;
      }
      vibLfo = sine[k];
      pitchVib = f.VibToPitch;
    }

    if (kMod && f.ModLfoActive && n >= modDelay) {
      uint32_t k = modTick >> 16;
      if (k >= kSineLen) {
        modTick = 0;
        k = 0;
      } else {
        modTick += modFactor;
      }
      const float prev = modLfo;
      modLfo = sine[k];
      pitchLfo = f.LfoToPitch;
      if (modLfo != prev) {
        if (f.LfoToFilter) cutoffUpd = true;
        if (f.LfoToVolume) volLfo = std::pow(10.0f, static_cast<float>(v.WModLFOToVolume) * modLfo / 200.0f);
      }
    }

    float inc = shiftPW;
    if (kMod) {
      float cents = 0;
      if (pitchEnv) cents += v.WModEnvToPitch * menv;
      if (pitchVib) cents += v.WVibLFOToPitch * vibLfo;
      if (pitchLfo) cents += v.WModLFOToPitch * modLfo;
      if (cents != 0) {
        // The LFOs hold each table value for several frames: reuse the power.
        if (cents != lastCents) {
          lastCents = cents;
          lastFactor = std::exp2(cents / 1200.0f);
        }
        inc *= lastFactor;
      }
    }
    if (inc != shiftOld) {
      cShift = static_cast<uint32_t>(std::nearbyint(inc * 32768.0f));
      shiftOld = inc;
    }

    if (kMod && cutoffUpd) {
      const int fc = std::clamp<int>(
          v.WFilterFc + static_cast<int>(std::nearbyint(v.WModLFOToFilterFc * modLfo + v.WModEnvToFilterFc * menv)),
          1500, 13508);
      if (static_cast<uint32_t>(fc) != fcNew) {
        fcNew = static_cast<uint32_t>(fc);
        if (!lp.defined && fc < 13508) lp.defined = true;
        if (lp.defined) {
          lp.c = v.WFilter_c[fc - 1500];
          lp.r = v.WFilter_r[fc - 1500];
        }
      }
    }

    if (!SampleFrame(i, env * volLfo, inc)) {
      alive = false;
      break;
    }
    ++i;
  }

  v.WCount = n;
  v.Wf = Wf;
  v.WcShiftFactor = cShift;
  v.WShiftFactorOld = shiftOld;
  e.Envelope = env;
  e.Sustain = sustain;
  e.CountStep = count;
  e.Release = release;
  v.WVolEnvIx = static_cast<uint16_t>(envIx);
  m.Envelope = menv;
  m.CountStep = mcount;
  v.WModEnvIx = static_cast<uint16_t>(menvIx);
  v.WVibLFOTick = vibTick;
  v.WModLFOTick = modTick;
  v.WVibLFO = vibLfo;
  v.WModLFO = modLfo;
  v.WVolumeModLFOValue = volLfo;
  v.WlpFilter = lp;
  v.WFilterFcNew = static_cast<uint16_t>(fcNew);
  return alive;
}

}  // namespace

bool RenderVoice(const TBlockContext& ctx, WNoteWaveRec& v, TKeyStates key) {
  const TSynthTables& T = *ctx.T;
  if (!v.CCModulatorList.empty()) ApplyCCModulators(T, v);
  if (!v.DefModulatorList.empty()) ApplyDefModulators(T, v);
  TBlockFlagsF f;
  f.LinearAttack = v.WVolEnv.AttackStep < 0;
  f.FastRelease = v.WVolEnv.ReleaseStep < 0;
  f.DecayPending = v.WVolEnv.Sustain < 1;
  f.FastDecay = f.DecayPending && v.WVolEnv.DecayStep < 0;
  f.ModDecayPending = v.WModEnv.Sustain < 1;
  f.ModLinearAttack = v.WModEnv.AttackStep < 0;
  f.EnvToPitch = v.WModEnvToPitch != 0;
  f.EnvToFilter = v.WModEnvToFilterFc != 0;
  f.ModEnvActive = f.EnvToPitch || f.EnvToFilter;
  f.VibToPitch = v.WVibLFOToPitch != 0;
  f.LfoToVolume = v.WModLFOToVolume != 0;
  f.LfoToPitch = v.WModLFOToPitch != 0;
  f.LfoToFilter = v.WModLFOToFilterFc != 0;
  f.ModLfoActive = f.LfoToVolume || f.LfoToPitch || f.LfoToFilter;
  const bool mod = f.ModEnvActive || f.ModLfoActive || f.VibToPitch;
  if (ctx.Interp == TInterpolation::Normal)
    return mod ? RenderLoop<0, true>(ctx, v, key, f) : RenderLoop<0, false>(ctx, v, key, f);
  return mod ? RenderLoop<1, true>(ctx, v, key, f) : RenderLoop<1, false>(ctx, v, key, f);
}

}  // namespace zanit
