// The voice renderer: positions and loops, interpolation, envelopes, filter,
// and the fast block loop against the step-by-step form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "SynthFixture.h"

using namespace zanit;
using namespace zanit::test;

namespace {

const TSynthTables& Tables() {
  static const TSynthTables t(44100);
  return t;
}

std::vector<int16_t> Ramp(size_t n, int step) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * step);
  return v;
}

struct TBlock {
  std::vector<float> L, R;
  TBlockContext ctx;
  explicit TBlock(uint32_t frames, TInterpolation interp = TInterpolation::Normal) : L(frames), R(frames) {
    ctx.T = &Tables();
    ctx.S = &SincTables();
    ctx.MixL = L.data();
    ctx.MixR = R.data();
    ctx.Frames = frames;
    ctx.Interp = interp;
  }
};

// A voice at full level, past its attack, that plays `gens` of one split.
struct TPlayVoice {
  TSynthDoc d;
  TTestPool pool;
  EventRec note;
  WNoteWaveRec* v = nullptr;
  TPlayVoice(std::vector<int16_t> pts, uint32_t sl, uint32_t el, TGenSlots gens, int key = 60) {
    RSampleData* s = d.Sample(std::move(pts), 44100, 60, sl, el);
    RInstData* inst = d.Instrument({{s, gens}});
    auto vs = Voices(Tables(), pool, note, inst, key, 127);
    if (vs.size() == 1) v = vs[0];
  }
  void Steady() {
    v->WCount = 1000;
    v->WVolEnv.Envelope = 1;
  }
};

}  // namespace

TEST(Interpolation, ThreePointRounding) {
  struct Case {
    std::vector<int16_t> d;
    int32_t p, q, frac, expect;
  } cases[] = {
      {{0, 100, 200}, 1, 2, 0, 100},        // fraction 0: the point itself
      {{0, -100, 200}, 1, 2, 0, -99},       // negative: one more (rounding constant, then truncation)
      {{50, 80, 90}, 0, 1, 16384, 61},      // at p = 0 the previous point is point 0 itself
      {{100, 200, 400}, 1, 2, 16384, 288},  // the parabola through the three points: 287.5
      {{0, 32767, 32767}, 1, 2, 32767, 32767}, {{-32768, -32768, -32768}, 1, 2, 12345, -32767},
  };
  for (const auto& c : cases) EXPECT_EQ(InterpolateThreePoint(c.d.data(), c.p, c.q, c.frac), c.expect) << c.frac;
}

TEST(Interpolation, BandLimitedScaleFollowsTheIncrement) {
  // A constant signal: the unscaled form at any fraction and the scaled form
  // one octave up (step 16384, scale 6564) give about the same level.
  std::vector<int16_t> dc(64, 10000);
  const TLoopView lv{false, 0, 0, 64};
  const int32_t up = InterpolateSinc(SincTables(), dc.data(), int64_t(30) * 32768 + 5000, 30, 31, lv, 1.0f);
  const int32_t oct = InterpolateSinc(SincTables(), dc.data(), int64_t(30) * 32768 + 5000, 30, 31, lv, 2.0f);
  EXPECT_NEAR(up, 8900, 300);
  EXPECT_NEAR(oct, up, 150);
  // At fraction 0 the right wing starts one point away: no doubled centre tap.
  const int32_t at0 = InterpolateSinc(SincTables(), dc.data(), int64_t(30) * 32768, 30, 31, lv, 1.0f);
  EXPECT_NEAR(at0, up, 150);
}

// The scaled band-limited sum in the fast loop's form, against the one-tap-
// at-a-time form: steps from just above one to far above (the last one
// takes the wide-sum fallback), powers of two among them, every kind of
// phase, full-scale noise.
TEST(Interpolation, ScaledSumInsideTheDataMatchesTheStepwiseForm) {
  std::mt19937 rng(11);
  std::vector<int16_t> d(9000);
  for (auto& x : d) x = static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng));
  const TLoopView lv{false, 0, 0, static_cast<uint32_t>(d.size())};
  const auto& S = SincTables();
  for (float inc : {1.00002f, 1.0594631f, 1.5f, 2.0f, 2.9f, 4.0f, 8.0f, 9.51f, 37.3f, 511.0f, 700.0f}) {
    const int32_t h = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(32768.0f / inc)));
    for (int32_t ph : {0, 1, 127, 128, 16384, 32767, 4711, 29999}) {
      const int32_t p = 4500;
      const int64_t Wf = int64_t(p) * 32768 + ph;
      for (bool wide : {false, true}) {
        UseWideRenderer(wide);
        ASSERT_EQ(SincFilterDnInside(S, d.data(), Wf, p, h), SincFilterDn(S, d.data(), Wf, p, p + 1, lv, h))
            << inc << " " << ph << (wide ? " AVX2" : "");
      }
      UseWideRenderer(true);
    }
  }
}

TEST(Renderer, LoopWrapsToItsStart) {
  // Loop 10..20: WSLoop 10, WELoop 19.
  TPlayVoice pv(Ramp(40, 100), 10, 20, [] {
    TGenSlots g{};
    SetGen(g, gSampleModes, 1);
    return g;
  }());
  ASSERT_TRUE(pv.v);
  ASSERT_EQ(pv.v->WSLoop, 10);
  ASSERT_EQ(pv.v->WELoop, 19);
  pv.Steady();
  // At 19.5 the right neighbour is point 10.
  pv.v->Wf = 19 * 32768 + 16384;
  TBlock b(1);
  ASSERT_TRUE(RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN));
  const int16_t pts19[] = {1800, 1900, 1000};
  EXPECT_FLOAT_EQ(b.L[0], pv.v->WVolumeL * InterpolateThreePoint(pts19, 1, 2, 16384));
  // 21.5 continues at 11.5.
  pv.v->Wf = 21 * 32768 + 16384;
  TBlock b2(1);
  ASSERT_TRUE(RenderVoiceReference(b2.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_EQ(pv.v->Wf, 12 * 32768 + 16384);  // 11.5 plus one increment
  EXPECT_FLOAT_EQ(b2.L[0], pv.v->WVolumeL * 1150);
}

TEST(Renderer, LoopFromPointZeroNeverReadsBeforeTheSample) {
  // A loop starting at 0 with the position far past its end.
  TPlayVoice pv(Ramp(100, 10), 0, 10, [] {
    TGenSlots g{};
    SetGen(g, gSampleModes, 1);
    return g;
  }());
  ASSERT_TRUE(pv.v);
  pv.Steady();
  pv.v->Wf = int64_t(80) * 32768;
  TBlock b(4);
  EXPECT_TRUE(RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_LE(pv.v->Wf >> 15, 10);
}

TEST(Renderer, UnloopedVoiceEndsAtTheLastPoint) {
  TPlayVoice pv(Ramp(50, 10), 0, 0, TGenSlots{});
  ASSERT_TRUE(pv.v);
  pv.Steady();
  pv.v->Wf = int64_t(48) * 32768;
  TBlock b(8);
  EXPECT_FALSE(RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_EQ(pv.v->WCount, 1001u);  // point 48 played, point 49 only as neighbour
  EXPECT_NE(b.L[0], 0.0f);
  EXPECT_EQ(b.L[1], 0.0f);
}

TEST(Renderer, DelayLongerThanTheNoteIsSilent) {
  TGenSlots g{};
  SetGen(g, gDelayVolEnv, 0);  // one second
  TPlayVoice pv(Sine(4000, 40), 0, 0, g);
  ASSERT_TRUE(pv.v);
  TBlock b(1000);
  EXPECT_TRUE(RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_EQ(pv.v->WCount, 1000u);
  for (float x : b.L) ASSERT_EQ(x, 0.0f);
  TBlock r(10);
  EXPECT_FALSE(RenderVoiceReference(r.ctx, *pv.v, TKeyStates::KEY_UP));
}

TEST(Renderer, DecayStopsAtTheFirstEntryAtOrBelowSustain) {
  TGenSlots g{};
  SetGen(g, gSustainVolEnv, 60);  // about 0.5
  SetGen(g, gDecayVolEnv, -3000);
  SetGen(g, gSampleModes, 1);
  TPlayVoice pv(Sine(4000, 40), 0, 4000, g);
  ASSERT_TRUE(pv.v);
  const float sustain = pv.v->WVolEnv.Sustain;
  TBlock b(20000);
  ASSERT_TRUE(RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_EQ(pv.v->WVolEnv.Sustain, 1.0f);  // decay done for good
  EXPECT_LE(pv.v->WVolEnv.Envelope, sustain);
  EXPECT_GT(pv.v->WVolEnv.Envelope, sustain * 0.99f);
  const float level = pv.v->WVolEnv.Envelope;
  TBlock more(1000);
  ASSERT_TRUE(RenderVoiceReference(more.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_EQ(pv.v->WVolEnv.Envelope, level);
}

TEST(Renderer, FilterSwitchesOnOnlyWhenModulatedBelowTheTop) {
  TGenSlots g{};
  SetGen(g, gModEnvToFilterFc, -2400);
  SetGen(g, gSampleModes, 1);
  TPlayVoice pv(Sine(4000, 40), 0, 4000, g);
  ASSERT_TRUE(pv.v);
  EXPECT_FALSE(pv.v->WlpFilter.defined);
  TBlock b(200);
  ASSERT_TRUE(RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN));
  EXPECT_TRUE(pv.v->WlpFilter.defined);
  EXPECT_LT(pv.v->WFilterFcNew, 13508);
}

TEST(Renderer, BandLimitedOctaveUpKeepsTheLevel) {
  auto rms = [](TInterpolation mode) {
    TGenSlots g{};
    SetGen(g, gSampleModes, 1);
    TPlayVoice pv(Sine(8000, 200), 0, 8000, g, 72);
    pv.Steady();
    TBlock b(2000, mode);
    RenderVoiceReference(b.ctx, *pv.v, TKeyStates::KEY_DOWN);
    double s = 0;
    for (float x : b.L) s += double(x) * x;
    return std::sqrt(s / b.L.size());
  };
  const double normal = rms(TInterpolation::Normal), perfect = rms(TInterpolation::Perfect);
  EXPECT_GT(normal, 1000);
  EXPECT_NEAR(perfect / normal, 0.89, 0.05);
}

// Random voices through both loops: the fast path must give the same bits.
// Both builds of the fast path: the plain one and, where the processor
// has it, the one for AVX2.
class FastPath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !WideRendererAvailable()) GTEST_SKIP() << "the processor has no AVX2";
    UseWideRenderer(GetParam());
  }
  void TearDown() override { UseWideRenderer(true); }
};
INSTANTIATE_TEST_SUITE_P(Renderer, FastPath, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Avx2" : "Plain"; });

// Generators of a random voice. A third of the voices have no modulation
// at all (the steady-state path), a third only the modulation envelope on
// the cutoff (the cutoff ramps while the rest stays steady).
static TGenSlots RandomGens(const std::function<int(int, int)>& pick, int trial) {
  const bool modulated = trial % 3 == 1, envToCutoffOnly = trial % 3 == 2;
  TGenSlots g{};
  SetGen(g, gSampleModes, pick(0, 3));
  SetGen(g, gAttackVolEnv, pick(-12000, -3000));
  if (pick(0, 2) == 0) SetGen(g, gDelayVolEnv, pick(-9000, -5000));
  if (pick(0, 2) == 0) SetGen(g, gHoldVolEnv, pick(-9000, -4000));
  SetGen(g, gDecayVolEnv, pick(-12000, -1000));
  SetGen(g, gSustainVolEnv, pick(0, 1440));
  SetGen(g, gReleaseVolEnv, pick(-12000, -2000));
  if (modulated && pick(0, 1)) SetGen(g, gVibLfoToPitch, pick(-100, 100));
  if (modulated && pick(0, 1)) SetGen(g, gModLfoToPitch, pick(-100, 100));
  if (modulated && pick(0, 1)) SetGen(g, gModLfoToFilterFc, pick(-2400, 2400));
  if (modulated && pick(0, 1)) SetGen(g, gModLfoToVolume, pick(-100, 100));
  if (modulated && pick(0, 1)) SetGen(g, gModEnvToPitch, pick(-500, 500));
  if ((modulated && pick(0, 1)) || envToCutoffOnly) SetGen(g, gModEnvToFilterFc, pick(-3000, 3000));
  if (pick(0, 1)) SetGen(g, gInitialFilterFc, pick(3000, 13508));
  if (pick(0, 1)) SetGen(g, gInitialFilterQ, pick(0, 300));
  SetGen(g, gFreqVibLFO, pick(-2000, 2000));
  if (pick(0, 2) == 0) SetGen(g, gDelayModEnv, pick(-9000, -5000));
  if (pick(0, 2) == 0) SetGen(g, gHoldModEnv, pick(-9000, -5000));
  SetGen(g, gDecayModEnv, pick(-8000, -1000));
  SetGen(g, gReleaseModEnv, pick(-9000, -2000));
  SetGen(g, gSustainModEnv, pick(0, 1000));
  // Hard left or right (one mix buffer) as often as in between.
  SetGen(g, gPan, pick(0, 1) ? pick(0, 1) * 1000 - 500 : pick(-500, 500));
  return g;
}

TEST_P(FastPath, MatchesTheReference) {
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 90; ++trial) {
    const TGenSlots g = RandomGens(pick, trial);
    const auto len = static_cast<uint32_t>(pick(300, 5000));
    const auto ls = static_cast<uint32_t>(pick(0, static_cast<int>(len) / 2));
    const auto le = static_cast<uint32_t>(pick(static_cast<int>(ls), static_cast<int>(len)));
    for (int mode = 0; mode < 2; ++mode) {
      TPlayVoice a(Sine(len, 3 + trial, 30000), ls, le, g, pick(30, 100));
      TPlayVoice b(Sine(len, 3 + trial, 30000), ls, le, g, a.note.Note);
      ASSERT_TRUE(a.v && b.v);
      const auto interp = static_cast<TInterpolation>(mode);
      bool liveA = true, liveB = true;
      for (int blk = 0; blk < 12 && liveA; ++blk) {
        const uint32_t frames = static_cast<uint32_t>(pick(1, 700));
        const TKeyStates key = blk < 8 ? TKeyStates::KEY_DOWN : TKeyStates::KEY_UP;
        if (blk == 8) {
          PrepareRelease(Tables(), *a.v);
          PrepareRelease(Tables(), *b.v);
        }
        TBlock ba(frames, interp), bb(frames, interp);
        liveA = RenderVoice(ba.ctx, *a.v, key);
        liveB = RenderVoiceReference(bb.ctx, *b.v, key);
        ASSERT_EQ(liveA, liveB) << trial << "/" << blk;
        for (uint32_t i = 0; i < frames; ++i) {
          ASSERT_EQ(ba.L[i], bb.L[i]) << trial << "/" << blk << "/" << i;
          ASSERT_EQ(ba.R[i], bb.R[i]) << trial << "/" << blk << "/" << i;
        }
        // The state the next block starts from, LFO phases included (a run
        // of steady frames advances them without using them).
        const WNoteWaveRec &va = *a.v, &vb = *b.v;
        ASSERT_EQ(va.Wf, vb.Wf);
        ASSERT_EQ(va.WCount, vb.WCount);
        ASSERT_EQ(va.WVolEnv.Envelope, vb.WVolEnv.Envelope);
        ASSERT_EQ(va.WVolEnv.CountStep, vb.WVolEnv.CountStep);
        ASSERT_EQ(va.WModEnv.Envelope, vb.WModEnv.Envelope);
        ASSERT_EQ(va.WVibLFOTick, vb.WVibLFOTick);
        ASSERT_EQ(va.WVibLFO, vb.WVibLFO);
        ASSERT_EQ(va.WModLFOTick, vb.WModLFOTick);
        ASSERT_EQ(va.WFilterFcNew, vb.WFilterFcNew);
        ASSERT_EQ(va.WlpFilter.history_1, vb.WlpFilter.history_1);
      }
    }
  }
}

// A controller may move the delay of a decaying voice past the frame it
// has reached (the attack and hold end points stay): the envelope then
// stands still until the delay is over, counting nothing, and the decay
// goes on from there.
TEST_P(FastPath, MatchesTheReferenceWhenTheDelayMovesPastTheAttack) {
  TGenSlots g{};
  SetGen(g, gSampleModes, 1);
  SetGen(g, gDecayVolEnv, 0);  // one second: 29 frames per table entry
  SetGen(g, gSustainVolEnv, 1000);
  TPlayVoice a(Sine(4000, 40, 30000), 0, 4000, g), b(Sine(4000, 40, 30000), 0, 4000, g);
  ASSERT_TRUE(a.v && b.v);
  for (int blk = 0; blk < 20; ++blk) {
    if (blk == 2) {
      SetdelayVolEnv(Tables(), *a.v, 0, -4000);  // about 4380 frames
      SetdelayVolEnv(Tables(), *b.v, 0, -4000);
      ASSERT_GT(a.v->WVolEnv.Delay, a.v->WCount + 1000);
    }
    TBlock ba(500), bb(500);
    ASSERT_TRUE(RenderVoice(ba.ctx, *a.v, TKeyStates::KEY_DOWN));
    ASSERT_TRUE(RenderVoiceReference(bb.ctx, *b.v, TKeyStates::KEY_DOWN));
    for (uint32_t i = 0; i < 500; ++i) ASSERT_EQ(ba.L[i], bb.L[i]) << blk << "/" << i;
    ASSERT_EQ(a.v->WVolEnv.CountStep, b.v->WVolEnv.CountStep) << blk;
  }
  EXPECT_LT(b.v->WVolEnv.Envelope, 0.8f);  // the decay went on after the delay
}

// Pitch modulation can carry an increment past what 17.15 fixed point
// holds: it stays at the top of the range (the conversion overflowed and
// played some other pitch), in both forms.
TEST_P(FastPath, IncrementBeyondTheFixedPointRangeStaysAtTheTop) {
  TGenSlots g{};
  SetGen(g, gSampleModes, 1);
  for (const bool modulated : {false, true}) {
    if (modulated) SetGen(g, gModEnvToPitch, 1200);
    TPlayVoice a(Sine(4000, 40), 0, 4000, g), b(Sine(4000, 40), 0, 4000, g);
    ASSERT_TRUE(a.v && b.v);
    for (WNoteWaveRec* v : {a.v, b.v}) {
      v->WShiftFactorPW = modulated ? 80000.0f : 140000.0f;
      v->WModEnv.Envelope = 1;
    }
    TBlock ba(2), bb(2);
    ASSERT_TRUE(RenderVoice(ba.ctx, *a.v, TKeyStates::KEY_DOWN));
    ASSERT_TRUE(RenderVoiceReference(bb.ctx, *b.v, TKeyStates::KEY_DOWN));
    EXPECT_EQ(a.v->WcShiftFactor, 4294967040u) << modulated;
    EXPECT_EQ(b.v->WcShiftFactor, 4294967040u) << modulated;
  }
}

// A group of voices, interpolated one by one and filtered side by side, adds
// to the mix exactly what each voice alone adds in turn: voices that end or
// switch their filter on inside a block, one-sided voices, groups of any
// size.
TEST_P(FastPath, GroupMatchesEachVoiceInTurn) {
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 24; ++trial) {
    const auto interp = static_cast<TInterpolation>(trial % 2);
    const int count = pick(1, 9);
    std::vector<std::unique_ptr<TPlayVoice>> a, b;
    for (int j = 0; j < count; ++j) {
      const TGenSlots g = RandomGens(pick, pick(0, 2));
      const auto len = static_cast<uint32_t>(pick(300, 4000));
      const auto ls = static_cast<uint32_t>(pick(0, static_cast<int>(len) / 2));
      const auto le = static_cast<uint32_t>(pick(static_cast<int>(ls), static_cast<int>(len)));
      const int key = pick(30, 100), seed = pick(3, 40);
      a.push_back(std::make_unique<TPlayVoice>(Sine(len, seed, 30000), ls, le, g, key));
      b.push_back(std::make_unique<TPlayVoice>(Sine(len, seed, 30000), ls, le, g, key));
      ASSERT_TRUE(a.back()->v && b.back()->v);
    }
    std::vector<uint8_t> liveA(count, 1), liveB(count, 1);
    TVoiceScratch rows(700);
    for (int blk = 0; blk < 10; ++blk) {
      const uint32_t frames = static_cast<uint32_t>(pick(1, 700));
      const TKeyStates key = blk < 7 ? TKeyStates::KEY_DOWN : TKeyStates::KEY_UP;
      std::vector<WNoteWaveRec*> va;
      std::vector<TPlayVoice*> vb;
      for (int j = 0; j < count; ++j) {
        if (blk == 7) {
          PrepareRelease(Tables(), *a[j]->v);
          PrepareRelease(Tables(), *b[j]->v);
        }
        if (liveA[j]) va.push_back(a[j]->v);
        if (liveB[j]) vb.push_back(b[j].get());
      }
      ASSERT_EQ(va.size(), vb.size());
      if (va.empty()) break;
      TBlock ba(frames, interp), bb(frames, interp);
      const std::vector<TKeyStates> keys(va.size(), key);
      std::vector<uint8_t> alive(va.size());
      RenderVoiceGroup(ba.ctx, va.data(), keys.data(), alive.data(), va.size(), rows);
      for (size_t j = 0, k = 0; j < size_t(count); ++j) {
        if (!liveB[j]) continue;
        liveB[j] = RenderVoiceReference(bb.ctx, *b[j]->v, key) ? 1 : 0;
        liveA[j] = alive[k++];
        ASSERT_EQ(liveA[j], liveB[j]) << trial << "/" << blk << "/" << j;
        ASSERT_EQ(a[j]->v->WlpFilter.history_0, b[j]->v->WlpFilter.history_0) << trial << "/" << blk << "/" << j;
        ASSERT_EQ(a[j]->v->WlpFilter.history_1, b[j]->v->WlpFilter.history_1) << trial << "/" << blk << "/" << j;
      }
      for (uint32_t i = 0; i < frames; ++i) {
        ASSERT_EQ(ba.L[i], bb.L[i]) << trial << "/" << blk << "/" << i;
        ASSERT_EQ(ba.R[i], bb.R[i]) << trial << "/" << blk << "/" << i;
      }
    }
  }
}
