/*
 * Precomputes the curves and filter coefficients that rendering reads, so that the costly
 * functions run at setup. Each TSynthTables fills its own set, in which only the filter tables
 * depend on the sample rate; their coefficients are derived from FilterOmega, which must be filled
 * first. The interpolation tables depend on no rate, so one set, built by the first SincTables
 * call, is shared by the whole process.
 */
#include "SynthTables.h"

#include <algorithm>
#include <cmath>

namespace zanit {

namespace {
using Ext = long double;
constexpr Ext kPi = 3.141592653589793238462643383279502884L;
}  // namespace

// A rate of 0 becomes 44100, since the filter step below divides by it.
TSynthTables::TSynthTables(uint32_t sampleRate) : SampleRate(sampleRate ? sampleRate : 44100) {
  // Dividing by 1999 puts a full period's end on the last entry, so both ends are zero.
  for (int i = 0; i < kSineLen; ++i) SineTable[i] = static_cast<float>(std::sin(2 * kPi * i / 1999));

  // 16129 is 127 squared, so the curve falls from 1 at entry 0; entry 64 is about 0.746.
  for (int j = 0; j < 127; ++j) VelocityTable[j] = static_cast<float>(1 - Ext(j) * j / 16129);
  VelocityTable[127] = 0;

  // An exponential fall that turns into a straight line once it drops
  // below 0.001, so it reaches true silence well before the last entry.
  DecayTable[0] = 1;
  int n = 1498;
  for (int i = 1; i <= 1498; ++i) {
    const Ext e = std::exp(-0.008L * i);
    DecayTable[i] = static_cast<float>(e);
    if (e < 0.001L) {
      n = i;
      break;
    }
  }
  // The exponential first drops below 0.001 at n = 864. This step is twice what would reach zero
  // at entry 1499, so the line gets there near entry 1184 and max holds it at 0.
  const Ext step = 2 * std::exp(-0.008L * n) / (1499 - n);
  for (int i = n; i <= 1498; ++i) DecayTable[i] = static_cast<float>(std::max<Ext>(0, DecayTable[i - 1] - step));
  DecayTable[1499] = 0;

  AttackTable[0] = 0;
  for (int j = 1; j <= 498; ++j)
    AttackTable[j] = static_cast<float>((std::tanh(2 * (2 * Ext(j) / 499 - 1)) / std::tanh(Ext(2)) + 1) / 2);
  AttackTable[499] = 1;

  const float w = static_cast<float>(2 * kPi / SampleRate);
  FilterOmega.resize(kFilterCents);
  for (int j = 0; j < kFilterCents; ++j)
    FilterOmega[j] = static_cast<float>(8.176L * std::exp2((1500 + Ext(j)) / 1200) * w);

  FilterC.resize(static_cast<size_t>(kFilterRows) * kFilterCents);
  FilterR.resize(FilterC.size());
  for (int i = 0; i < kFilterRows; ++i) {
    const float b = static_cast<float>(2 * std::pow(Ext(10), Ext(i) / 20));
    float* cRow = FilterC.data() + static_cast<size_t>(i) * kFilterCents;
    float* rRow = FilterR.data() + static_cast<size_t>(i) * kFilterCents;
    // Double is ample here for Single results, and the table is large.
    for (int j = 0; j < kFilterCents; ++j) {
      const double c = FilterOmega[j];
      // As b is at least 2 (row 0), the divisor stays above c and d lies between 0 and 1. Higher
      // rows bring d closer to 1.
      const float d = static_cast<float>(1 - c / (c + b + 1 / (1 + c) - 2));
      const double dd = double(d) * d;
      rRow[j] = static_cast<float>(dd);
      cRow[j] = static_cast<float>(dd + 1 - 2 * double(d) * std::cos(c));
    }
  }

  InvSinh25 = static_cast<float>(1 / std::sinh(2.5L));
  InvTanh25 = static_cast<float>(1 / std::tanh(2.5L));
}

namespace {

Ext BesselI0(Ext x) {
  Ext sum = 1, term = 1;
  for (int k = 1; k < 100; ++k) {
    // term is (x/2)^k / k!, and the series adds its square.
    term *= (x / 2) / k;
    const Ext t2 = term * term;
    sum += t2;
    if (t2 < 1e-30L * sum) break;
  }
  return sum;
}

// Kaiser-windowed sinc, window parameter 9, cut-off at 0.9 of Nyquist, 256
// points per input sample, scaled to a peak of 32767.
TSincTables MakeSincTables() {
  constexpr int kPerSample = 256;
  constexpr Ext kHalfCutoff = 0.45L;
  constexpr Ext kBeta = 9;
  Ext c[kSincLen];
  // The limit of the formula below at x = 0, where it would divide zero by zero.
  c[0] = 2 * kHalfCutoff;
  for (int i = 1; i < kSincLen; ++i) {
    const Ext x = kPi * i / kPerSample;
    c[i] = std::sin(2 * x * kHalfCutoff) / x;
  }
  const Ext invI0Beta = 1 / BesselI0(kBeta);
  for (int i = 1; i < kSincLen; ++i) {
    const Ext t = Ext(i) / (kSincLen - 1);
    const Ext u = std::max<Ext>(0, 1 - t * t);
    c[i] *= BesselI0(kBeta * std::sqrt(u)) * invI0Beta;
  }
  TSincTables t;
  for (int i = 0; i < kSincLen; ++i) t.SincImp[i] = static_cast<int16_t>(std::nearbyint(c[i] * 32767 / c[0]));
  for (int i = 0; i + 1 < kSincLen; ++i) t.SincImpD[i] = static_cast<int16_t>(t.SincImp[i + 1] - t.SincImp[i]);
  t.SincImpD[kSincLen - 1] = 0;
  // Point k of the wing for phase ph (ph = 32768: the right wing at phase 0).
  auto wing = [&t](int ph, int k) {
    // At ph = 16384 both wings start at entry 128 with a = 0, so c[7] and c[8] are equal.
    const int first = ph == 32768 ? 256 : ph >> 7, a = ph == 32768 ? 0 : ph & 127;
    const int j = first + 256 * k;
    return static_cast<int16_t>(j < kSincLen ? t.SincImp[j] + t.SincImpD[j] * a / 128 : 0);
  };
  t.TapsByPhase.resize(32768);
  for (int ph = 0; ph < 32768; ++ph) {
    const int ph2 = (32768 - ph) & 32767;
    TSincTables::TTapRow& row = t.TapsByPhase[ph];
    for (int k = 0; k < 6; ++k) {
      row.c[7 - k] = wing(ph, k);
      row.c[8 + k] = wing(ph2 == 0 ? 32768 : ph2, k);
    }
    row.c[0] = row.c[1] = row.c[14] = row.c[15] = 0;
  }
  // Zero filling also sets the spare entries and the end entry, which the loop skips: H = 127 goes
  // to index 127, H = 128 to 129.
  t.CoefByPos.assign(TSincTables::CoefIndex(TSincTables::kWingEnd) + 1, 0);
  for (int32_t H = 0; H < TSincTables::kWingEnd; ++H) {
    const int j = H >> 7, a = H & 127;
    t.CoefByPos[TSincTables::CoefIndex(H)] = static_cast<int16_t>(t.SincImp[j] + t.SincImpD[j] * a / 128);
  }
  return t;
}

}  // namespace

const TSincTables& SincTables() {
  static const TSincTables tables = MakeSincTables();
  return tables;
}

}  // namespace zanit
