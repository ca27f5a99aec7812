#pragma once
// Conversions between SF2 units and the physical values voices use. They
// run when a voice is built or a modulator changes, never per frame, so
// they work in extended precision.
#include <cmath>
#include <cstdint>

#include "Sf2Generators.h"

namespace zanit {

using Ext = long double;

// Round half to even.
inline int64_t RoundE(Ext x) { return static_cast<int64_t>(std::nearbyint(x)); }
inline int64_t TruncE(Ext x) { return static_cast<int64_t>(std::trunc(x)); }

// Timecents to seconds.
inline Ext TimecentsToSec(int t) { return std::pow(1.000577789L, Ext(t)); }
// Centibels to gain (volume sustain, attenuation modulators, LFO volume).
inline Ext CentibelsToGain(Ext a) { return std::pow(1.011579454L, -a); }
// The initialAttenuation generator to gain.
inline Ext AttenuationToGain(int a) { return std::pow(1.0046158L, Ext(-a)); }
// Absolute cents to Hz; 0 gives exactly 8.176.
inline Ext AbsCentsToHz(int c) { return c == 0 ? 8.176L : 8.176L * std::exp2(Ext(c) / 1200); }
// A frequency in Hz to an LFO phase increment: 16.16 fixed point over a
// 2000-entry period.
inline uint32_t LfoFactor(int c, Ext sr) { return static_cast<uint32_t>(RoundE(AbsCentsToHz(c) * 65536 * 2000 / sr)); }

inline int ClampInt(int64_t v, int lo, int hi) { return static_cast<int>(v < lo ? lo : v > hi ? hi : v); }
inline int ClampGen(int gen, int64_t v) { return ClampInt(v, GenTable[gen].Min, GenTable[gen].Max); }
inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace zanit
