/*
 * Renders a voice one frame at a time: envelopes and LFOs advance first, they set pitch, cutoff
 * and level, and then a point is interpolated, filtered and added to the mix. Progress lives in
 * the voice record, so the next block carries on where this one stopped. WCount, the frames
 * rendered so far, selects the envelope stage while the key is held; Wf is the read position with
 * 15 fraction bits. The sinc kernels serve the band-limited interpolation mode.
 */
#include "VoiceRender.h"

#include <algorithm>
#include <cmath>

#include "Modulators.h"
#include "VoiceRecompute.h"

namespace zanit {

namespace {

// Interpolates between table entries: a is a fraction in 128ths, so 64 adds half of the difference
// entry.
inline int32_t Coefficient(const TSincTables& S, int j, int a) {
  int32_t k = S.SincImp[j];
  if (a > 0) k += S.SincImpD[j] * a / 128;
  return k;
}

}  // namespace

// Sums two wings of the kernel, from p backwards and from q forwards, with 256 table entries per
// sample point. A fraction of 8192 (a quarter) starts the left wing at entry 64 and the right one
// at 192. Both p and q must be readable, as each wing reads before it tests its bounds. The
// division truncates tap by tap, so dividing the finished sum instead would change the output.
int64_t SincFilterUp(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, const TLoopView& lv) {
  int64_t v = 0;
  int32_t ph = static_cast<int32_t>(Wf & 32767);
  int j = ph >> 7, a = ph & 127;
  int32_t X = p;
  while (j < kSincLen) {
    v += d[X] * Coefficient(S, j, a) / 16384;
    if (X == 0) break;
    --X;
    j += 256;
  }
  ph = (32768 - ph) & 32767;
  j = ph >> 7;
  a = ph & 127;
  // On an exact point p already took the kernel's centre, so q lies one full point away.
  if (ph == 0) j += 256;
  X = q;
  while (j < kSincLen) {
    v += d[X] * Coefficient(S, j, a) / 16384;
    ++X;
    if (lv.Loop) {
      // Only the right wing follows the loop; the left one reads straight back through the data,
      // even before the loop start.
      if (X > lv.WELoop) X = lv.WSLoop;
    } else if (static_cast<uint32_t>(X) >= lv.WSize) {
      break;
    }
    j += 256;
  }
  return v;
}

// Like SincFilterUp, but h replaces the full step of 32768, stretching the kernel over more points
// to lower its cutoff. H carries 7 fraction bits: with h = 16384 neighbouring taps are 128 entries
// apart instead of 256.
int64_t SincFilterDn(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, const TLoopView& lv,
                     int32_t h) {
  int64_t v = 0;
  int32_t ph = static_cast<int32_t>(Wf & 32767);
  int32_t H = static_cast<int32_t>(int64_t(ph) * h / 32768);
  int32_t X = p;
  while ((H >> 7) < kSincLen) {
    v += d[X] * Coefficient(S, H >> 7, H & 127) / 16384;
    if (X == 0) break;
    --X;
    H += h;
  }
  ph = (32768 - ph) & 32767;
  H = ph == 0 ? h : static_cast<int32_t>(int64_t(ph) * h / 32768);
  X = q;
  while ((H >> 7) < kSincLen) {
    v += d[X] * Coefficient(S, H >> 7, H & 127) / 16384;
    ++X;
    if (lv.Loop) {
      if (X > lv.WELoop) X = lv.WSLoop;
    } else if (static_cast<uint32_t>(X) >= lv.WSize) {
      break;
    }
    H += h;
  }
  return v;
}

int32_t InterpolateSinc(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, const TLoopView& lv,
                        float inc) {
  int64_t b;
  int64_t g;
  if (inc > 1) {
    // A step of 0 would never move along the kernel, and a looped right wing would not end.
    const int32_t h = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(32768.0f / inc)));
    // A stretched kernel sums more taps, so the scale shrinks to match: 6564 at an increment of 2.
    g = static_cast<int64_t>(std::nearbyint(13128.0f / inc));
    b = SincFilterDn(S, d, Wf, p, q, lv, h);
  } else {
    g = 13128;
    b = SincFilterUp(S, d, Wf, p, q, lv);
  }
  return static_cast<int32_t>((b * g / 4 + 4096) / 8192);
}

namespace {

// Block flags, taken from the voice when its block starts.
struct TBlockFlags {
  bool LinearAttack, FastRelease, DecayPending, FastDecay, ModDecayPending, ModLinearAttack;
  bool EnvToPitch, EnvToFilter, ModEnvActive, VibToPitch, LfoToVolume, LfoToPitch, LfoToFilter, ModLfoActive;

  // Build this after the modulators have run, since they may change steps and depths. Negative
  // steps mark the linear or fast forms chosen by the recompute routines.
  explicit TBlockFlags(const WNoteWaveRec& v) {
    LinearAttack = v.WVolEnv.AttackStep < 0;
    FastRelease = v.WVolEnv.ReleaseStep < 0;
    DecayPending = v.WVolEnv.Sustain < 1;
    FastDecay = DecayPending && v.WVolEnv.DecayStep < 0;
    ModDecayPending = v.WModEnv.Sustain < 1;
    ModLinearAttack = v.WModEnv.AttackStep < 0;
    EnvToPitch = v.WModEnvToPitch != 0;
    EnvToFilter = v.WModEnvToFilterFc != 0;
    ModEnvActive = EnvToPitch || EnvToFilter;
    VibToPitch = v.WVibLFOToPitch != 0;
    LfoToVolume = v.WModLFOToVolume != 0;
    LfoToPitch = v.WModLFOToPitch != 0;
    LfoToFilter = v.WModLFOToFilterFc != 0;
    ModLfoActive = LfoToVolume || LfoToPitch || LfoToFilter;
  }
};

// Needs a negative step: -3 moves index 10 to 13.
inline uint16_t NextDecayIndex(uint32_t ix, int32_t step) {
  // A fast step may jump past the last entry; the table ends in 0 there.
  return static_cast<uint16_t>(std::min<uint32_t>(ix + static_cast<uint32_t>(-step), kDecayLen - 1));
}

}  // namespace

bool RenderVoiceReference(const TBlockContext& ctx, WNoteWaveRec& v, TKeyStates key) {
  const TSynthTables& T = *ctx.T;
  if (!v.CCModulatorList.empty()) ApplyCCModulators(T, v);
  if (!v.DefModulatorList.empty()) ApplyDefModulators(T, v);
  TBlockFlags f(v);
  TEnvelope& e = v.WVolEnv;
  TModEnvelope& m = v.WModEnv;
  const bool held = key == TKeyStates::KEY_DOWN || key == TKeyStates::KEY_HOLD;
  const int16_t* d = v.Wave.L->data();
  float inc = v.WShiftFactorOld;

  for (uint32_t i = 0; i < ctx.Frames; ++i) {
    const uint32_t n = v.WCount;
    bool pitchEnv = false, pitchVib = false, pitchLfo = false, cutoffUpd = false;

    if (held) {
      // The level stays as it is during the delay, but the LFOs and the read position below still
      // advance.
      if (n < e.Delay) {
      } else if (n < e.Attack) {
        if (f.LinearAttack) {
          e.Envelope += e.AttackStepS;
        } else if (e.CountStep == 0) {
          e.Envelope = T.AttackTable[std::min<int>(v.WVolEnvIx, kAttackLen - 1)];
          if (v.WVolEnvIx < 499) ++v.WVolEnvIx;
          e.CountStep = e.AttackStep;
        } else {
          --e.CountStep;
        }
      } else if (n == e.Attack) {
        e.Envelope = 1;
        v.WVolEnvIx = 0;
        e.CountStep = e.DecayStep;
      } else if (f.DecayPending && n > e.Hold) {
        if (e.Envelope < EnvFloor) return false;
        if (e.Envelope > e.Sustain) {
          if (f.FastDecay) {
            e.Envelope = T.DecayTable[v.WVolEnvIx];
            v.WVolEnvIx = NextDecayIndex(v.WVolEnvIx, e.DecayStep);
          } else if (e.CountStep == 0) {
            if (++v.WVolEnvIx > kDecayLen - 1) return false;
            e.Envelope = T.DecayTable[v.WVolEnvIx];
            e.CountStep = e.DecayStep;
          } else {
            --e.CountStep;
          }
        }
        if (e.Envelope <= e.Sustain) {
          f.DecayPending = false;
          // DecayPending is rebuilt from Sustain at the next block, so 1 is what keeps a finished
          // decay from starting again.
          e.Sustain = 1;
        }
      }
      if (f.ModEnvActive && n >= m.Delay) {
        if (n < m.Attack) {
          if (f.ModLinearAttack) {
            m.Envelope += m.AttackStepS;
          } else if (m.CountStep == 0) {
            if (v.WModEnvIx < 499) {
              ++v.WModEnvIx;
              m.Envelope = T.AttackTable[v.WModEnvIx];
            }
            m.CountStep = m.AttackStep;
          } else {
            --m.CountStep;
          }
        } else if (n == m.Attack) {
          m.Envelope = 1;
          v.WModEnvIx = 0;
        } else if (f.ModDecayPending && n > m.Hold) {
          // Stops at sustain, or when another decrement would reach zero or pass it.
          if (m.Envelope > m.Sustain && m.Envelope > m.DecayDec)
            m.Envelope -= m.DecayDec;
          else
            f.ModDecayPending = false;
        }
        pitchEnv = f.EnvToPitch;
        cutoffUpd = f.EnvToFilter;
      }
    } else {
      // Release goes on through the decay table from the index the held stage left, so a voice let
      // go in sustain falls from there.
      if (e.Release <= 1) return false;
      --e.Release;
      if (e.Envelope < EnvFloor) return false;
      if (f.FastRelease) {
        if (e.Envelope <= EnvFloor) return false;
        e.Envelope = T.DecayTable[v.WVolEnvIx];
        v.WVolEnvIx = NextDecayIndex(v.WVolEnvIx, e.ReleaseStep);
      } else if (e.CountStep == 0) {
        if (++v.WVolEnvIx > kDecayLen - 1) return false;
        e.Envelope = T.DecayTable[v.WVolEnvIx];
        e.CountStep = e.ReleaseStep;
      } else {
        --e.CountStep;
      }
      if (e.Envelope < EnvFloor) return false;
      if (f.ModEnvActive) {
        if (m.Envelope < 0) {
          m.Envelope = 0;
          f.ModEnvActive = false;
        }
        if (m.Envelope > m.ReleaseDec)
          m.Envelope -= m.ReleaseDec;
        else
          f.ModEnvActive = false;
        pitchEnv = f.EnvToPitch;
        cutoffUpd = f.EnvToFilter;
      }
    }

    // This LFO runs even with no pitch depth, so a depth added later joins a running cycle. The
    // modulation LFO below advances only while something uses it.
    if (n >= v.WdelayVibLFO) {
      uint32_t k = v.WVibLFOTick >> 16;
      if (k >= kSineLen) {
        v.WVibLFOTick = 0;
        k = 0;
      } else {
        v.WVibLFOTick += v.WVibLFOfactor;
      }
      v.WVibLFO = T.SineTable[k];
      pitchVib = f.VibToPitch;
    }

    if (f.ModLfoActive && n >= v.WdelayModLFO) {
      uint32_t k = v.WModLFOTick >> 16;
      if (k >= kSineLen) {
        v.WModLFOTick = 0;
        k = 0;
      } else {
        v.WModLFOTick += v.WModLFOfactor;
      }
      const float prev = v.WModLFO;
      v.WModLFO = T.SineTable[k];
      pitchLfo = f.LfoToPitch;
      // The power function and the retuning are needed only when the table value has moved.
      if (v.WModLFO != prev) {
        if (f.LfoToFilter) cutoffUpd = true;
        if (f.LfoToVolume)
          v.WVolumeModLFOValue = TremoloGain(v, v.WModLFO);
      }
    }

    // Offsets add up in cents and then become one factor: 1200 doubles the increment. The base
    // already contains the controller and pitch wheel factors.
    float cents = 0;
    if (pitchEnv) cents += v.WModEnvToPitch * m.Envelope;
    if (pitchVib) cents += v.WVibLFOToPitch * v.WVibLFO;
    if (pitchLfo) cents += v.WModLFOToPitch * v.WModLFO;
    inc = v.WShiftFactorPW;
    if (cents != 0) inc *= std::exp2(cents / 1200.0f);
    if (inc != v.WShiftFactorOld) {
      v.WcShiftFactor = FixedIncrement(inc);
      v.WShiftFactorOld = inc;
    }

    // Both sources go in whichever one asked for the update, so neither wipes out the other's
    // share.
    if (cutoffUpd) RetuneFilter(v, ModulatedCutoff(v, v.WModLFO, m.Envelope));

    int32_t p, q;
    if (v.Wf == 0) {
      p = 0;
      q = 1;
      if (!v.WDoLoop && v.WSize < 2) return false;
    } else {
      p = static_cast<int32_t>(v.Wf >> 15);
      q = p + 1;
      if (v.WDoLoop) {
        // WELoop is the last point inside the loop, so its neighbour is the loop start.
        if (p == v.WELoop) {
          q = v.WSLoop;
        } else if (p > v.WELoop) {
          // With a loop of 100 to 199 and a shift of -100, p = 200 becomes 100. If one shift is
          // not enough, p goes to the point before the loop start. Writing Wf back keeps the
          // fraction and stops the position from growing.
          p += v.WSLoop_WELoop_1;
          if (p > v.WELoop) p = std::max(v.WSLoop - 1, 0);
          q = p == v.WELoop ? v.WSLoop : p + 1;
          v.Wf = int64_t(p) * 32768 + (v.Wf & 32767);
        }
      } else if (static_cast<uint32_t>(p) >= v.WSize || static_cast<uint32_t>(q) >= v.WSize) {
        return false;
      }
    }

    // WVolumeModLFOValue is 0 in a fresh record, so it must be set even for voices without
    // tremolo, or they stay silent.
    const float amp = e.Envelope * v.WVolumeModLFOValue;
    int32_t val;
    if (ctx.Interp == TInterpolation::Normal) {
      val = InterpolateThreePoint(d, p, q, static_cast<int32_t>(v.Wf & 32767));
    } else {
      const TLoopView lv{v.WDoLoop, v.WSLoop, v.WELoop, v.WSize};
      val = InterpolateSinc(*ctx.S, d, v.Wf, p, q, lv, inc);
    }
    float x = static_cast<float>(val) * amp;

    if (v.WlpFilter.defined) {
      LP_FILTER& lp = v.WlpFilter;
      // The order matters: history_1 takes the new history_0 before r damps it. From rest, an
      // input of 1 gives c in both and an output of Gain * c, then leaves c * r in history_0.
      lp.history_0 = (x - lp.history_1) * lp.c + lp.history_0;
      lp.history_1 = lp.history_1 + lp.history_0;
      lp.history_0 = lp.history_0 * lp.r;
      x = lp.Gain * lp.history_1;
    }

    if (x != 0) {
      // Voices add to the mix, so the buffers must hold valid values beforehand.
      if (v.WVolumeL > 0) ctx.MixL[i] += v.WVolumeL * x;
      if (v.WVolumeR > 0) ctx.MixR[i] += v.WVolumeR * x;
    }

    ++v.WCount;
    v.Wf += v.WcShiftFactor;
  }
  return true;
}

}  // namespace zanit
