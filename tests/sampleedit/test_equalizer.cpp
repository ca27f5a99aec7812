// The equalizer: band gains heard where they should be, at the sample's own
// rate, normalization, a clean state for every pass, and stored presets.
#include <gtest/gtest.h>

#include <cmath>

#include "Equalizer.h"

namespace zanit {
namespace {

std::vector<int16_t> Tone(double hz, uint32_t rate, size_t n = 44100, double amp = 8000) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * i / rate)));
  return v;
}

double RmsDb(const std::vector<int16_t>& v) {
  double s = 0;
  for (size_t i = v.size() / 2; i < v.size(); ++i) s += double(v[i]) * v[i];
  return 10 * std::log10(s / (v.size() / 2));
}

TEST(Equalizer, BandsActAtTheirFrequenciesForEveryRate) {
  std::array<int, kEQBands> g{};
  g[0] = 12;  // +12 dB at 80 Hz
  for (uint32_t rate : {44100u, 22050u}) {
    const auto low = Tone(80, rate, rate), mid = Tone(2500, rate, rate);
    EXPECT_NEAR(RmsDb(*ApplyEQ(low, rate, g, TNormalize::None)) - RmsDb(low), 12, 0.5) << rate;
    EXPECT_NEAR(RmsDb(*ApplyEQ(mid, rate, g, TNormalize::None)) - RmsDb(mid), 0, 0.5) << rate;
  }
  // Flat leaves the sample as it is.
  const auto t = Tone(440, 44100);
  EXPECT_EQ(*ApplyEQ(t, 44100, {}, TNormalize::None), t);
}

TEST(Equalizer, NormalizationAndCleanPasses) {
  const auto t = Tone(440, 44100, 44100, 5000);
  const auto peak = *ApplyEQ(t, 44100, {}, TNormalize::Maximum);
  int m = 0;
  for (int16_t v : peak) m = std::max(m, std::abs(int(v)));
  EXPECT_EQ(m, 32767);
  std::array<int, kEQBands> g{};
  g[3] = -15;
  const auto mean = *ApplyEQ(t, 44100, g, TNormalize::Mean);
  EXPECT_NEAR(RmsDb(mean), RmsDb(t), 0.5);
  const std::vector<int16_t> silent(1000, 0);
  EXPECT_FALSE(ApplyEQ(silent, 44100, g, TNormalize::Maximum));
  EXPECT_FALSE(ApplyEQ(silent, 44100, g, TNormalize::Mean));
  // Two passes over the same data give the same result.
  EXPECT_EQ(*ApplyEQ(t, 44100, g, TNormalize::None), *ApplyEQ(t, 44100, g, TNormalize::None));
}

TEST(Equalizer, Presets) {
  std::array<int, kEQBands> g{};
  g[0] = 3;
  g[2] = -2;
  EXPECT_EQ(FormatEQPreset(g), "3,0,-2,0,0,0,0,0");
  std::array<int, kEQBands> r{};
  EXPECT_EQ(ParseEQPreset("3,0,-2,0,0,0,0,0", r), 8);
  EXPECT_EQ(r, g);
  r = {};
  EXPECT_EQ(ParseEQPreset("1,2,3,4,5,6,7", r), 0);  // seven items: nothing
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(ParseEQPreset("1,2,3,x,5,6,7,8", r), 3);  // bands 0 to 2 only
  EXPECT_EQ(r[2], 3);
  EXPECT_EQ(r[3], 0);
}

}  // namespace
}  // namespace zanit
