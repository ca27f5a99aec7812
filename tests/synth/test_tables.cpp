// Engine-wide tables, transfer curves and the band-limited filter.
#include <gtest/gtest.h>

#include <cmath>

#include "SynthRender.h"

using namespace zanit;

namespace {
const TSynthTables& Tables() {
  static const TSynthTables t(44100);
  return t;
}
}  // namespace

TEST(SynthTables, VelocityTableIsOneMinusSquare) {
  const auto& v = Tables().VelocityTable;
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(1 - v[64], static_cast<float>(64.0 * 64 / 16129));
  EXPECT_FLOAT_EQ(v[126], static_cast<float>(1 - 126.0 * 126 / 16129));
  EXPECT_EQ(v[127], 0.0f);  // velocity 127 gives gain 1
}

TEST(SynthTables, DecayTableTurnsLinearBelowOneThousandth) {
  const auto& d = Tables().DecayTable;
  EXPECT_EQ(d[0], 1.0f);
  EXPECT_FLOAT_EQ(d[863], static_cast<float>(std::exp(-0.008 * 863)));
  EXPECT_GE(d[863], 0.001f);
  // From entry 864 on a straight line from entry 863 that hits 0 near the middle.
  const double step = 2 * std::exp(-0.008 * 864) / (1499 - 864);
  EXPECT_NEAR(d[864], d[863] - step, 1e-9);
  EXPECT_NEAR(d[900], d[863] - 37 * step, 1e-8);
  EXPECT_GT(d[1183], 0.0f);
  EXPECT_EQ(d[1184], 0.0f);
  EXPECT_EQ(d[1499], 0.0f);
  for (int i = 1; i < kDecayLen; ++i) EXPECT_LE(d[i], d[i - 1]) << i;
}

TEST(SynthTables, AttackTableRisesFromZeroToOne) {
  const auto& a = Tables().AttackTable;
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_EQ(a[499], 1.0f);
  EXPECT_NEAR(a[249], 0.5, 0.005);
  EXPECT_NEAR(a[1], (std::tanh(2 * (2.0 / 499 - 1)) / std::tanh(2.0) + 1) / 2, 1e-7);
  for (int i = 1; i < kAttackLen; ++i) EXPECT_GT(a[i], a[i - 1]) << i;
}

TEST(SynthTables, SineAndFilterTables) {
  const auto& T = Tables();
  EXPECT_EQ(T.SineTable[0], 0.0f);
  EXPECT_NEAR(T.SineTable[500], std::sin(2 * M_PI * 500 / 1999), 1e-7);
  EXPECT_NEAR(T.SineTable[1999], 0.0, 1e-6);
  const float w = static_cast<float>(2 * M_PI / 44100);
  EXPECT_NEAR(T.FilterOmega[0], 8.176 * std::exp2(1500.0 / 1200) * w, 1e-7);
  EXPECT_NEAR(T.FilterOmega[12008], 8.176 * std::exp2(13508.0 / 1200) * w, 1e-5);
  // Row 0 (no resonance), cutoff 1500 cents: d and the two coefficients.
  const double c = T.FilterOmega[0], b = 2;
  const float d = static_cast<float>(1 - c / (c + b + 1 / (1 + c) - 2));
  EXPECT_NEAR(T.FilterRRow(0)[0], double(d) * d, 1e-7);
  EXPECT_NEAR(T.FilterCRow(0)[0], double(d) * d + 1 - 2 * double(d) * std::cos(c), 1e-7);
  // Rows differ by resonance.
  EXPECT_NE(T.FilterRRow(96)[6000], T.FilterRRow(0)[6000]);
}

TEST(SincTable, MatchesThePublishedSmallFilter) {
  const auto& s = SincTables();
  const int first[] = {32767, 32766, 32764, 32760, 32755, 32749, 32741, 32731, 32721, 32708};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(s.SincImp[i], first[i], 4) << i;
  // Sign changes between these entries (values there may round to 0).
  for (int at : {284, 568, 853}) EXPECT_LT(double(s.SincImp[at]) * s.SincImp[at + 1], 0) << at;
  EXPECT_LT(s.SincImp[1136], 0);
  EXPECT_GT(s.SincImp[1140], 0);
  EXPECT_GT(s.SincImp[1410], 0);
  EXPECT_LT(s.SincImp[1430], 0);
  EXPECT_NEAR(s.SincImp[kSincLen - 1], -1, 4);
  for (int i = 0; i + 1 < kSincLen; ++i) ASSERT_EQ(s.SincImpD[i], s.SincImp[i + 1] - s.SincImp[i]) << i;
  EXPECT_EQ(s.SincImpD[kSincLen - 1], 0);
  // The coefficients by table position: the same values, none cut to 16 bits.
  for (int32_t H = 0; H < TSincTables::kWingEnd; ++H) {
    const int j = H >> 7, a = H & 127;
    ASSERT_EQ(s.CoefByPos[TSincTables::CoefIndex(H)], s.SincImp[j] + s.SincImpD[j] * a / 128) << H;
  }
  EXPECT_EQ(s.CoefByPos[TSincTables::CoefIndex(TSincTables::kWingEnd)], 0);
}

struct TCurveCase {
  int curve;
  int amount;
  double x;
  int32_t expect;
};

class CurveCases : public ::testing::TestWithParam<TCurveCase> {};

TEST_P(CurveCases, GetModulatorValue) {
  const auto& c = GetParam();
  EXPECT_EQ(GetModulatorValue(c.curve, c.amount, c.x), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveCases,
                         ::testing::Values(TCurveCase{0, 1000, 0.25, 250}, TCurveCase{1, 1000, 0.25, 750},
                                           TCurveCase{2, 1000, 0.25, -500}, TCurveCase{3, 1000, 0.25, 500},
                                           // concave: the default velocity modulator at velocity 64 gives 120 cB
                                           TCurveCase{5, 960, 0.5, 120}, TCurveCase{5, 960, 0, 960},
                                           TCurveCase{4, 960, 0, 0}, TCurveCase{4, 1000, 0.5, 125},
                                           // convex and the bipolar forms
                                           TCurveCase{6, 1000, 0.5, 0}, TCurveCase{6, 1000, 0, -1000},
                                           TCurveCase{10, 1000, 0, -1000}, TCurveCase{8, 1000, 0, 0},
                                           TCurveCase{9, 1000, 0, 1000},
                                           // switches decide on x > 0.5; MIDI 64/128 is exactly 0.5
                                           TCurveCase{12, 100, 0.5, 0}, TCurveCase{12, 100, 65.0 / 128, 100},
                                           TCurveCase{13, -2400, 0.5, -2400}, TCurveCase{14, 100, 0.5, -100},
                                           TCurveCase{15, 100, 0.75, -100},
                                           // unknown curves pass x through; rounding is half to even
                                           TCurveCase{16, 100, 0.5, 50}, TCurveCase{0, 5, 0.5, 2},
                                           TCurveCase{0, 7, 0.5, 4}));

TEST(Curves, CurveNumbersFromSourceOperators) {
  EXPECT_EQ(CurveOfOper(0x0502), 5);   // velocity, concave, decreasing
  EXPECT_EQ(CurveOfOper(0x0102), 1);   // linear decreasing
  EXPECT_EQ(CurveOfOper(0x020E), 2);   // pitch wheel, bipolar
  EXPECT_EQ(CurveOfOper(0x0F01), 15);  // switch, bipolar, decreasing
  EXPECT_EQ(CurveOfOper(0x1000), 0);   // unknown type
}
