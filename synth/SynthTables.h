#pragma once
// Engine-wide lookup tables the voices and the renderer read. They depend
// on the output sample rate and are rebuilt when an engine starts.
#include <array>
#include <cstdint>
#include <vector>

#include "SynthTypes.h"

namespace zanit {

constexpr float EnvFloor = 0.001f;  // an envelope below this ends the voice
constexpr int kSineLen = 2000;
constexpr int kDecayLen = 1500;
constexpr int kAttackLen = 500;

struct TSynthTables {
  explicit TSynthTables(uint32_t sampleRate = 44100);

  uint32_t SampleRate;
  std::array<float, kSineLen> SineTable{};
  std::array<float, 128> VelocityTable{};
  std::array<float, kDecayLen> DecayTable{};
  std::array<float, kAttackLen> AttackTable{};
  std::vector<float> FilterOmega;  // kFilterCents entries
  std::vector<float> FilterC;      // kFilterRows rows of kFilterCents
  std::vector<float> FilterR;
  float InvSinh25 = 0, InvTanh25 = 0;

  const float* FilterCRow(int row) const { return FilterC.data() + static_cast<size_t>(row) * kFilterCents; }
  const float* FilterRRow(int row) const { return FilterR.data() + static_cast<size_t>(row) * kFilterCents; }
};

// The band-limited interpolation filter: one wing, 6 input points with 256
// phases each, peak 32767, and the differences of neighbouring entries.
constexpr int kSincLen = 1536;
struct TSincTables {
  std::array<int16_t, kSincLen> SincImp{};
  std::array<int16_t, kSincLen> SincImpD{};
  // The taps of both wings for every 15-bit phase ph of a position p, as
  // the coefficients of the 16 points p - 7 .. p + 8 in order, so that one
  // row and 16 consecutive points give the whole sum. A wing coefficient is
  // SincImp[j] + SincImpD[j] * a / 128 with j = phase / 128 + 256 t and
  // a = phase mod 128 for its t-th point (t = 0..5, outwards); the left wing
  // uses ph from p down, the right wing 32768 - ph from p + 1 up (at ph = 0
  // it starts one table step further, as the centre tap is already in the
  // left wing). Unused lanes are 0.
  struct alignas(32) TTapRow {
    int16_t c[16];
  };
  std::vector<TTapRow> TapsByPhase;
  // Every wing coefficient by its 7.7-bit table position H = 128 j + a:
  // SincImp[j] + SincImpD[j] * a / 128 for H = 0 .. kWingEnd - 1 at entry
  // CoefIndex(H), and 0 at CoefIndex(kWingEnd), so that a wing that steps
  // by any width reads its coefficients with one load each (positions past
  // the end are clamped to it). Each run of 128 has a spare entry after it:
  // steps of a power of two then still spread over the cache's sets.
  static constexpr int32_t kWingEnd = kSincLen * 128;
  static constexpr int32_t CoefIndex(int32_t H) { return H + (H >> 7); }
  std::vector<int16_t> CoefByPos;
};
const TSincTables& SincTables();

}  // namespace zanit
