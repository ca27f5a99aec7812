// The comb reverberator: parameters, timing of the first echoes, muting
// and denormal flushing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SynthRender.h"

using namespace zanit;

// Drives TfReeverb directly and compares its public fields and output samples with values worked
// out by hand. The setters turn whole-number settings into mix gains and comb feedback, and
// Process then mixes the echoes into the caller's two buffers in place. Each test builds its own
// object, because comb contents carry over between Process calls.
TEST(Reverb, InitialStateAndParameters) {
  TfReeverb r;
  EXPECT_FLOAT_EQ(r.fGain, 0.05f);
  EXPECT_EQ(r.GetAmount(), 50);
  EXPECT_EQ(r.GetWidth(), 80);
  EXPECT_EQ(r.GetRoom(), 3);
  EXPECT_FLOAT_EQ(r.fComb[7].Right.fFeedback, 0.95f);
  EXPECT_EQ(r.fComb[0].Left.fBufferSize, 1116);
  EXPECT_EQ(r.fComb[7].Right.fBufferSize, 1640);

  // The rows follow wet1 = a(1+w)/2, wet2 = a(1-w)/2, dry = 1-a, gain = 0.03+a/10 and feedback =
  // 0.92+room/100, with a and w as fractions. Amount 100 and width 80 give 0.9 and 0.1.
  struct Case {
    int amount, width, room;
    float wet1, wet2, dry, gain, feedback;
  } cases[] = {
      {100, 80, 0, 0.9f, 0.1f, 0.0f, 0.13f, 0.92f},
      {50, 100, 5, 0.5f, 0.0f, 0.5f, 0.08f, 0.97f},
      {50, 0, 2, 0.25f, 0.25f, 0.5f, 0.08f, 0.94f},
      {0, 80, 3, 0.0f, 0.0f, 1.0f, 0.03f, 0.95f},
  };
  for (const auto& c : cases) {
    r.SetAmount(c.amount);
    r.SetWidth(c.width);
    r.SetRoomSize(c.room);
    EXPECT_NEAR(r.fWet1, c.wet1, 1e-6) << c.amount << "/" << c.width;
    EXPECT_NEAR(r.fWet2, c.wet2, 1e-6);
    EXPECT_NEAR(r.fDry, c.dry, 1e-6);
    EXPECT_NEAR(r.fGain, c.gain, 1e-6);
    EXPECT_NEAR(r.fComb[3].Left.fFeedback, c.feedback, 1e-6);
    EXPECT_EQ(r.GetRoom(), c.room);
    EXPECT_EQ(r.GetAmount(), c.amount);
    EXPECT_EQ(r.GetWidth(), c.width);
  }
}

TEST(Reverb, AmountZeroLeavesTheMixAndTheCombsAlone) {
  TfReeverb r;
  r.SetAmount(0);
  std::vector<float> L{1, 2, 3}, R{4, 5, 6};
  r.Process(L.data(), R.data(), 3);
  EXPECT_EQ(L, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(R, (std::vector<float>{4, 5, 6}));
  // An index still at 0 shows that the combs were not fed at all.
  EXPECT_EQ(r.fComb[0].Left.fBufferIndex, 0);
}

TEST(Reverb, FirstEchoesArriveAfterTheCombLengths) {
  TfReeverb r;
  std::vector<float> L(1200, 0.0f), R(1200, 0.0f);
  // No setter has run, so the initial gain 0.05 applies, not the 0.08 that SetAmount(50) would
  // set.
  L[0] = 1;
  r.Process(L.data(), R.data(), 1200);
  EXPECT_FLOAT_EQ(L[0], 0.5f);  // dry half
  for (int i = 1; i < 1116; ++i) ASSERT_EQ(L[i], 0.0f) << i;
  // Left comb 0 only: input 0.05, through fWet1 on the left, fWet2 on the right.
  EXPECT_FLOAT_EQ(L[1116], 0.05f * r.fWet1);
  EXPECT_FLOAT_EQ(R[1116], 0.05f * r.fWet2);
  for (int i = 1117; i < 1139; ++i) ASSERT_EQ(R[i], 0.0f) << i;
  // Right comb 0 is 23 samples longer than the left one: 1116 + 23 = 1139.
  EXPECT_FLOAT_EQ(R[1139], 0.05f * r.fWet1);
}

TEST(Reverb, MuteClearsTheTailAndDenormalsBecomeZero) {
  TfReeverb r;
  std::vector<float> L(2000, 0.0f), R(2000, 0.0f);
  L[0] = 1000;
  r.Process(L.data(), R.data(), 2000);
  r.Mute();
  // 2000 silent frames outlast the longest comb, 1640, so any leftover sample would surface.
  std::vector<float> L2(2000, 0.0f), R2(2000, 0.0f);
  r.Process(L2.data(), R2.data(), 2000);
  for (size_t i = 0; i < L2.size(); ++i) ASSERT_EQ(L2[i], 0.0f) << i;

  TComb c(4);
  c.fFeedback = 0.5f;
  c.SetDamp(0.05f);
  const float tiny = std::numeric_limits<float>::denorm_min() * 8;
  c.Process(tiny);
  // Three zeros fill the other slots of the 4-sample buffer, so the next call reads the first slot
  // again.
  for (int i = 0; i < 3; ++i) c.Process(0);
  EXPECT_EQ(c.Process(0), 0.0f);  // the stored denormal comes back as 0
  EXPECT_EQ(c.fFilterStore, 0.0f);
}
