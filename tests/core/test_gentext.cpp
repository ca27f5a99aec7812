// Generator value texts, typed values, the step rule and the filter
// conversions the grids and the split editor share.
#include <gtest/gtest.h>

#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

// One stored amount and the two texts made of it: Split from GenToStr, Layer from GenToStrLayer.
// The texts are compared exactly, so their leading blanks count.
struct TTextCase {
  int Gen;
  int Amount;
  const char* Split;
  const char* Layer;
};

TEST(GenText, ValueTexts) {
  // Splits show absolute values and layers show offsets or factors. Filter amount 13500 is 8.176
  // Hz * 2^(13500/1200) = 19912 Hz in a split, but just the factor 2^11.25 = 2435.48 in a layer.
  // Attack times agree in both, as their base is one second: 1200 gives 2^1 = 2.00. A range packs
  // its low end in the low byte and its high end in the high byte.
  const TTextCase cases[] = {
      {gAttackVolEnv, -12000, " 0.001", "  0.00"},
      {gAttackVolEnv, 0, "  1.00", "  1.00"},
      {gAttackVolEnv, 1200, "  2.00", "  2.00"},
      {gAttackVolEnv, 32767, "INF", "INF"},
      {gReleaseVolEnv, 8000, "   102", "101.59"},
      {gDecayVolEnv, 5000, "  18.0", " 17.96"},
      {gInitialFilterFc, 13500, "19912", "2435.48"},
      {gInitialFilterFc, 1500, "  19", "2.38"},
      {gFreqVibLFO, 0, " 8.2", "1.00"},
      {gChorusEffectsSend, 0, "  0", "  0"},
      {gChorusEffectsSend, 500, "  50.0", "  50.0"},
      {gChorusEffectsSend, 1000, "100", "100"},
      {gChorusEffectsSend, -10, "100", "  -1.0"},
      {gInitialAttenuation, 60, "   6.0", "6.00"},
      {gPan, -250, " -25.0", " -25.0"},
      {gKeyRange, 30 + 256 * 60, "30-60", "30-60"},
      {gVelRange, 5 + 256 * 127, " 5-127", " 5-127"},
      {gCoarseTune, -12, " -12", " -12"},
      {gModLfoToPitch, 50, "50", "50"},
      {gSampleModes, 3, "   3", "   3"},
      {gExclusiveClass, 7, "   7", "   7"},
      {gOverridingRootKey, 60, "  60", "  60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gen " << c.Gen << " amount " << c.Amount);
    EXPECT_EQ(GenToStr(c.Gen, static_cast<int16_t>(c.Amount)), c.Split);
    EXPECT_EQ(GenToStrLayer(c.Gen, static_cast<int16_t>(c.Amount)), c.Layer);
  }
}

// Layer rows count from 1 up to kNumLayerRows, which leaves 0 free to mean that a generator has no
// layer row.
TEST(GenText, RowsAndLabels) {
  EXPECT_EQ(kSplitRowGens[0], gKeyRange);
  EXPECT_EQ(kSplitRowGens[kNumSplitRows - 1], gReverbEffectsSend);
  for (int g : {gSampleModes, gExclusiveClass, gVelocity}) EXPECT_EQ(LayerRowOf(g), 0);
  EXPECT_EQ(LayerRowOf(gReverbEffectsSend), kNumLayerRows);
  EXPECT_EQ(SplitRowOf(gInitialFilterFc), 10);
  EXPECT_EQ(LayerLabel(gInitialFilterFc), "Filter Frequency (x)");
  EXPECT_EQ(LayerLabel(gInitialAttenuation), "Attenuation (+/-)");
  EXPECT_EQ(LayerLabel(gFreqModLFO), "Mod LFO Frequency (x)");
  EXPECT_EQ(LayerLabel(gCoarseTune), "Tune, Coarse (x)");
  EXPECT_EQ(LayerLabel(gPan), "Pan (+/-)");
  EXPECT_STREQ(GenStatusText(gInitialAttenuation), "Attenuation - unit dB, initial Attenuation");
  // A generator without a status text must give an empty string, not a null pointer: EXPECT_STREQ
  // tells the two apart.
  EXPECT_STREQ(GenStatusText(gStartAddrsOffset), "");
}

// One typed text read by both parsers. An amount is compared only where the expected result is
// Amount; the zeros beside the other results are fillers.
struct TParseCase {
  int Gen;
  const char* Text;
  TGenTextResult Split;
  int SplitAmount;
  TGenTextResult Layer;
  int LayerAmount;
};

TEST(GenText, TypedValues) {
  using R = TGenTextResult;
  // Typing reverses the display formulas. "0,5" seconds is 1200 * log2(0.5) = -1200. "1000" for
  // the filter is 1200 * log2(1000 / 8.176) = 8321 as a split's Hz, but 1200 * log2(1000) = 11959
  // as a layer's factor. In a range a missing low end becomes 0 and a missing high end 127, so
  // "-5" is 0 to 5 and not a negative key.
  const TParseCase cases[] = {
      {gAttackVolEnv, "0,5", R::Amount, -1200, R::Amount, -1200},
      {gAttackVolEnv, "0.5", R::Amount, -1200, R::Amount, -1200},
      {gAttackVolEnv, " 2 ", R::Amount, 1200, R::Amount, 1200},
      // Logarithmic values at or below zero have no amount.
      {gAttackVolEnv, "0", R::Invalid, 0, R::Invalid, 0},
      {gAttackVolEnv, "-1", R::Invalid, 0, R::Invalid, 0},
      {gInitialFilterFc, "0", R::Invalid, 0, R::Invalid, 0},
      {gInitialFilterFc, "1000", R::Amount, 8321, R::Amount, 11959},
      {gFreqVibLFO, "2", R::Amount, -2438, R::Amount, 1200},
      {gInitialAttenuation, "6", R::Amount, 60, R::Amount, 60},
      {gInitialAttenuation, "-1.5", R::Amount, -15, R::Amount, -15},
      {gPan, "25", R::Amount, 250, R::Amount, 250},
      {gSustainModEnv, "50", R::Amount, 500, R::Amount, 500},
      {gChorusEffectsSend, "12.5", R::Amount, 125, R::Amount, 125},
      {gCoarseTune, "12", R::Amount, 12, R::Amount, 12},
      {gScaleTuning, "50", R::Amount, 50, R::Amount, 50},
      {gSampleModes, "-3", R::Amount, 3, R::Amount, -3},
      {gSampleModes, "65537", R::Amount, 1, R::Invalid, 0},
      {gKeyRange, "30-60", R::Amount, 30 + 256 * 60, R::Amount, 30 + 256 * 60},
      {gKeyRange, "64", R::Amount, 64 + 256 * 64, R::Amount, 64 + 256 * 64},
      {gKeyRange, "-5", R::Amount, 0 + 256 * 5, R::Amount, 0 + 256 * 5},
      {gKeyRange, "40-", R::Amount, 40 + 256 * 127, R::Amount, 40 + 256 * 127},
      // Typed high to low: put in order, or the split would never sound.
      {gKeyRange, "72-60", R::Amount, 60 + 256 * 72, R::Amount, 60 + 256 * 72},
      {gVelRange, "127-1", R::Amount, 1 + 256 * 127, R::Amount, 1 + 256 * 127},
      // Keys above 127 fit 16 bits but are no keys.
      {gKeyRange, "130-127", R::Invalid, 0, R::Invalid, 0},
      {gVelRange, "200", R::Invalid, 0, R::Invalid, 0},
      // Beyond any int as well: refused without converting them.
      {gKeyRange, "1e10", R::Invalid, 0, R::Invalid, 0},
      {gKeyRange, "5-3e9", R::Invalid, 0, R::Invalid, 0},
      {gVelRange, "1e10-5", R::Invalid, 0, R::Invalid, 0},
      // A split's root key, velocity and exclusive class are key-sized
      // numbers too (-1 is the root key's "none"); a layer's are offsets.
      {gOverridingRootKey, "127", R::Amount, 127, R::Amount, 127},
      {gOverridingRootKey, "-1", R::Amount, -1, R::Amount, -1},
      {gOverridingRootKey, "200", R::Invalid, 0, R::Amount, 200},
      {gOverridingRootKey, "-2", R::Invalid, 0, R::Amount, -2},
      {gVelocity, "128", R::Invalid, 0, R::Amount, 128},
      {gVelocity, "-1", R::Invalid, 0, R::Amount, -1},
      {gExclusiveClass, "300", R::Invalid, 0, R::Amount, 300},
      {gExclusiveClass, "0", R::Amount, 0, R::Amount, 0},
      {gKeyRange, "abc", R::Unreadable, 0, R::Unreadable, 0},
      {gPan, "", R::Empty, 0, R::Empty, 0},
      {gPan, "  ", R::Empty, 0, R::Empty, 0},
      {gPan, "1e9", R::Invalid, 0, R::Invalid, 0},
      {gPan, "12x", R::Unreadable, 0, R::Unreadable, 0},
      {gPan, "nan", R::Unreadable, 0, R::Unreadable, 0},
      {gModLfoToPitch, "40000", R::Invalid, 0, R::Invalid, 0},
      {gModLfoToPitch, "-32768", R::Amount, -32768, R::Amount, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gen " << c.Gen << " text '" << c.Text << "'");
    TGenTextValue s = SplitTextToAmount(c.Gen, c.Text);
    EXPECT_EQ(s.Result, c.Split);
    if (c.Split == R::Amount) {
      EXPECT_EQ(s.Amount, c.SplitAmount);
    }
    TGenTextValue l = LayerTextToAmount(c.Gen, c.Text);
    EXPECT_EQ(l.Result, c.Layer);
    if (c.Layer == R::Amount) {
      EXPECT_EQ(l.Amount, c.LayerAmount);
    }
  }
}

// These generators show whole units or tenths, so the text loses nothing and the amounts can be
// compared exactly. A rounded logarithmic text could not pass: decay 5000 shows as 18.0, and 1200
// * log2(18) is about 5004.
TEST(GenText, ShownTextsReadBackToTheirAmounts) {
  // What the grid shows, typed back, lands within the text's precision.
  for (int g : {gInitialAttenuation, gPan, gCoarseTune, gSustainModEnv, gModLfoToPitch}) {
    for (int a : {-300, -12, 0, 7, 250, 960}) {
      int amount = a;
      // Changes amount in place. The later comparison uses this limited amount, because the values
      // in the list are not chosen to fit each generator's range.
      GetAmountWithinLimits(g, amount);
      TGenTextValue v = SplitTextToAmount(g, GenToStr(g, static_cast<int16_t>(amount)));
      ASSERT_EQ(v.Result, TGenTextResult::Amount) << g << " " << amount;
      EXPECT_EQ(v.Amount, amount) << g << " " << amount;
    }
  }
}

TEST(GenText, StepRule) {
  // The step depends on the amount it starts from and on the direction: attack moves by 1000 from
  // -12000, by 50 down from 110, and by 10 up from 100. Sustain has a fine step of 1 near zero, so
  // 10 goes to 11, while 11 already goes to 21. A step past a limit leaves the amount where it is.
  struct {
    int Gen, From, Dir, To;
  } cases[] = {
      {gAttackVolEnv, -12000, +1, -11000},
      {gAttackVolEnv, 110, -1, 60},
      {gAttackVolEnv, 100, +1, 110},
      {gAttackVolEnv, 8000, +1, 8000},  // held at the limit
      {gSustainVolEnv, 0, +1, 1},
      {gSustainVolEnv, 10, +1, 11},
      {gSustainVolEnv, 11, +1, 21},
      {gSustainVolEnv, 0, -1, 0},
      {gModLfoToPitch, 0, +1, 10},  // no fine step for pitch depths
      {gCoarseTune, -10, -1, -11},
      {gDecayVolEnv, 600, +1, 700},
  };
  for (const auto& c : cases) EXPECT_EQ(StepGenAmount(c.Gen, c.From, c.Dir), c.To) << c.Gen << " " << c.From;
  // The velocity-to-attack buttons step without the fine rule.
  EXPECT_EQ(StepGenAmount(gKeynumToVolEnvHold, 0, +1, false), 10);
  // The last argument switches the fine step near zero: from the same amount 0 the first step is 1
  // with it and 10 without it.
  EXPECT_EQ(StepGenAmount(gKeynumToVolEnvHold, 0, +1, true), 1);
}

// Hz and amount are tied by 8.176 * 2^(amount/1200): 20000 Hz gives 1200 * log2(20000 / 8.176),
// rounded to 13508. A frequency out of range is not clamped to the nearer end; 19.9 also becomes
// 13508, the amount of 20000 Hz.
TEST(GenText, FilterConversions) {
  EXPECT_EQ(FilterHzToAmount(1000), 8321);
  EXPECT_EQ(FilterHzToAmount(20000), 13508);
  EXPECT_EQ(FilterHzToAmount(19.9), 13508);
  EXPECT_EQ(FilterHzToAmount(20001), 13508);
  EXPECT_EQ(FilterAmountToHz(13508), 20000);
  EXPECT_EQ(FilterAmountToHz(8321), 1000);
  // The formula would give about 18 Hz here. Amount 1500, at 19 Hz, is still converted.
  EXPECT_EQ(FilterAmountToHz(1400), 20000);  // outside the shown range: the default
  EXPECT_EQ(FilterAmountToHz(1500), 19);
}

}  // namespace
}  // namespace zanit
