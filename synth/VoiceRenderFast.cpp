// The block loop of the renderer in its fast form. It performs the same
// per-frame steps with the same arithmetic as RenderVoiceReference (tests
// compare the two bit for bit), but keeps the voice state in locals, is
// specialised on the interpolation and on whether any modulation runs, and
// reads the band-limited filter without bounds checks where the taps cannot
// leave the sample.
#include <algorithm>
#include <cmath>

#include "Modulators.h"
#include "VoiceRecompute.h"
#include "VoiceRender.h"

namespace zanit {

namespace {

inline int32_t Coef(const int16_t* imp, const int16_t* impD, int j, int a) { return imp[j] + impD[j] * a / 128; }

// Unscaled band-limited form with every tap inside the data: each wing
// reads its six coefficients, already interpolated, from one table row.
inline int64_t SincUpUnchecked(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q) {
  const int32_t ph = static_cast<int32_t>(Wf & 32767);
  const int32_t ph2 = (32768 - ph) & 32767;
  const int16_t* left = S.WingByPhase[ph].data();
  const int16_t* right = S.WingByPhase[ph2 == 0 ? 32768 : ph2].data();
  const int16_t* xl = d + p;
  const int16_t* xr = d + q;
  int32_t v = 0;  // at most 12 terms below 65536 each
  for (int t = 0; t < 6; ++t) v += xl[-t] * int32_t(left[t]) / 16384;
  for (int t = 0; t < 6; ++t) v += xr[t] * int32_t(right[t]) / 16384;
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

struct TBlockFlagsF {
  bool LinearAttack, FastRelease, DecayPending, FastDecay, ModDecayPending, ModLinearAttack;
  bool EnvToPitch, EnvToFilter, ModEnvActive, VibToPitch, LfoToVolume, LfoToPitch, LfoToFilter, ModLfoActive;
};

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
      if (p >= sincReach && q == p + 1 && q + sincReach <= limit) {
        b = sincH == 32768 ? SincUpUnchecked(S, d, Wf, p, q) : SincDnUnchecked(S, d, Wf, p, q, sincH);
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
  // With modulation, frames are still steady when only the modulation
  // envelope drives the cutoff and it has stopped moving: then a frame would
  // compute the cutoff already loaded and the unmodulated increment. Sets
  // the block flags a frame would clear; 0 when a full frame must run.
  const bool modMaySettle = kMod && !f.VibToPitch && !f.ModLfoActive && !f.EnvToPitch;
  auto ModulationFrozen = [&](uint32_t limit) -> uint32_t {
    if (!modMaySettle || shiftOld != shiftPW || !f.ModEnvActive) return modMaySettle && shiftOld == shiftPW ? limit : 0;
    if (held) {
      if (n < m.Delay || n <= m.Attack) return 0;
      if (f.ModDecayPending) {
        if (n <= m.Hold)
          limit = std::min(limit, m.Hold - n + 1);
        else if (menv > m.Sustain && menv > m.DecayDec)
          return 0;
      }
    } else if (menv < 0 || menv > m.ReleaseDec) {
      return 0;
    }
    const int fc = std::clamp<int>(
        v.WFilterFc + static_cast<int>(std::nearbyint(v.WModLFOToFilterFc * modLfo + v.WModEnvToFilterFc * menv)), 1500,
        13508);
    if (static_cast<uint32_t>(fc) != fcNew) return 0;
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

  float lastCents = 0, lastFactor = 1;
  bool alive = true;
  uint32_t i = 0;
  while (i < ctx.Frames) {
    if (!kMod || modMaySettle) {
      uint32_t run = SteadyRun();
      if (kMod && run > 0) run = ModulationFrozen(run);
      if (run > 0) {
        run = std::min(run, ctx.Frames - i);
        // Which counters the skipped envelope steps would have decremented.
        const bool counting = held ? (n >= delay && n < attack) || (n > attack && f.DecayPending && n > hold) : true;
        const float amp = env * volLfo;
        uint32_t r = 0;
        for (; r < run; ++r) {
          if (n >= vibDelay) {
            uint32_t k = vibTick >> 16;
            if (k >= kSineLen) {
              vibTick = 0;
              k = 0;
            } else {
              vibTick += vibFactor;
            }
            vibLfo = sine[k];
          }
          if (!SampleFrame(i + r, amp, shiftPW)) break;
        }
        if (r < run) {
          alive = false;
          break;
        }
        if (counting) count -= static_cast<int32_t>(r);
        if (!held) release -= r;
        i += r;
        continue;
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
