// The synthesizer's note and controller entry: hold pedal, exclusive
// classes, controller modulators, pitch wheel, output conversion and the
// lifetime of sample data.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "SynthFixture.h"

using namespace zanit;
using namespace zanit::test;

namespace {

struct TSynthRig {
  TSynthDoc d;
  RSampleData* s;
  RInstData* inst;
  TSynth synth{TSynthConfig{44100, 64, 64, 64}};
  std::vector<TShortStereoSample> out;

  explicit TSynthRig(TGenSlots gens = {}, std::vector<sfModList> mods = {}) {
    s = d.Sample(Sine(4000, 100), 44100, 60, 100, 3900);
    SetGen(gens, gSampleModes, 1);
    inst = d.Instrument({{s, gens}});
    inst->SplitIGENs[1].Mods = std::move(mods);
  }
  int On(int chnl, int key, int vel = 127) {
    TPlaySource src;
    src.Instrument = inst;
    return synth.NoteOn(chnl, key, vel, src);
  }
  void Run(uint32_t frames) {
    out.assign(frames, {0, 0});
    synth.Render(out.data(), frames);
  }
  WNoteWaveRec& Voice(size_t note = 0) { return *synth.Events().at(note)->WTRz.at(0); }
};

// A modulator record: MIDI controller `cc` (linear, unipolar) to `gen`.
sfModList CCMod(int cc, int gen, int amount) {
  return {static_cast<uint16_t>(0x80 | cc), static_cast<uint16_t>(gen), static_cast<int16_t>(amount), 0, 0};
}

double Cb(double cb) { return std::pow(10.0, -cb / 200); }

}  // namespace

TEST(Synth, HoldPedalKeepsNotesOfItsChannelOnly) {
  TSynthRig r;
  ASSERT_EQ(r.On(0, 60), 1);
  ASSERT_EQ(r.On(1, 62), 1);
  r.synth.ApplyController(0, 64, 64);
  r.synth.NoteOff(0, 60);
  r.synth.NoteOff(1, 62);
  EXPECT_EQ(r.synth.Events()[0]->WKeyState, TKeyStates::KEY_HOLD);
  EXPECT_EQ(r.synth.Events()[1]->WKeyState, TKeyStates::KEY_UP);
  r.Run(10000);  // the released note dies, the held one plays on
  ASSERT_EQ(r.synth.Events().size(), 1u);
  EXPECT_EQ(r.synth.Events()[0]->Note, 60);
  r.synth.ApplyController(0, 64, 63);
  EXPECT_EQ(r.synth.Events()[0]->WKeyState, TKeyStates::KEY_UP);
  r.Run(10000);
  EXPECT_TRUE(r.synth.Events().empty());
}

TEST(Synth, HeldNoteInATableAttackKeepsRising) {
  TGenSlots g{};
  SetGen(g, gAttackVolEnv, 0);  // one second, table attack
  TSynthRig r(g);
  ASSERT_EQ(r.On(0, 60), 1);
  r.synth.ApplyController(0, 64, 127);
  r.Run(4410);
  r.synth.NoteOff(0, 60);
  const float before = r.Voice().WVolEnv.Envelope;
  r.Run(30000);
  EXPECT_GT(r.Voice().WVolEnv.Envelope, before);
  EXPECT_LE(r.Voice().WVolEnvIx, 499);
}

TEST(Synth, NoteOnWithVelocityZeroReleases) {
  TSynthRig r;
  r.On(3, 60);
  r.synth.NoteOn(3, 60, 0, TPlaySource{});
  EXPECT_EQ(r.synth.Events()[0]->WKeyState, TKeyStates::KEY_UP);
  EXPECT_FALSE(r.synth.IsNotePlaying(60));
  EXPECT_TRUE(r.synth.IsNotePlaying(-1));
}

TEST(Synth, ExclusiveClassCutsOnEveryChannel) {
  TGenSlots g{};
  SetGen(g, gExclusiveClass, 5);
  SetGen(g, gReleaseVolEnv, 0);  // 1 s: cut short to 15 ms
  TSynthRig r(g);
  r.On(0, 60);
  r.On(9, 61);
  EXPECT_EQ(r.synth.Events()[0]->WKeyState, TKeyStates::KEY_CUT);
  EXPECT_EQ(r.synth.Events()[1]->WKeyState, TKeyStates::KEY_DOWN);
  EXPECT_EQ(r.Voice(0).WVolEnv.Release, r.synth.noteShutOff);
  EXPECT_EQ(r.Voice(0).WVolEnv.ReleaseStep, -2);  // 662 frames over 1500 entries
}

TEST(Synth, ReleaseContinuesTheDecayCurveFromTheCurrentLevel) {
  TGenSlots g{};
  SetGen(g, gSustainVolEnv, 200);
  SetGen(g, gDecayVolEnv, -6000);
  SetGen(g, gReleaseVolEnv, 0);
  TSynthRig r(g);
  r.On(0, 60);
  r.Run(20000);
  const float level = r.Voice().WVolEnv.Envelope;
  r.synth.NoteOff(0, 60);
  const auto& T = r.synth.Tables();
  const int ix = r.Voice().WVolEnvIx;
  EXPECT_LE(T.DecayTable[ix], level);
  EXPECT_GT(T.DecayTable[ix - 1], level);
  EXPECT_EQ(r.Voice().WVolEnv.CountStep, r.Voice().WVolEnv.ReleaseStep);
}

TEST(Synth, ControllerModulatorsCombineAndReturnToBase) {
  // Two controllers on the attenuation, at a velocity that has its own gain.
  TSynthRig r({}, {CCMod(2, gInitialAttenuation, 256), CCMod(4, gInitialAttenuation, 128)});
  r.On(0, 60, 64);
  r.Run(64);
  WNoteWaveRec& v = r.Voice();
  const double base = v.WAttenuation;
  ASSERT_NEAR(base, Cb(120), 1e-5);  // velocity 64 through the default modulator

  r.synth.ApplyController(0, 2, 64);  // 128 cB
  r.Run(64);
  EXPECT_NEAR(v.WAttenuation, base * Cb(128), 1e-5);
  r.synth.ApplyController(0, 4, 127);  // 127 cB more, the first one kept
  r.Run(64);
  EXPECT_NEAR(v.WAttenuation, base * Cb(255), 1e-5);
  r.synth.ApplyController(0, 2, 0);  // back to 0: only the second remains
  r.Run(64);
  EXPECT_NEAR(v.WAttenuation, base * Cb(127), 1e-5);
  r.synth.ApplyController(0, 4, 0);
  r.Run(64);
  EXPECT_NEAR(v.WAttenuation, base, 1e-6);
  EXPECT_NEAR(v.WVolumeL, base * v.WLpan, 1e-6);
}

TEST(Synth, ControllerModulatorOffsetsReturnToBase) {
  TSynthRig r({}, {CCMod(2, gInitialFilterFc, -2400), CCMod(4, gVibLfoToPitch, 100)});
  r.On(0, 60);
  r.Run(64);
  WNoteWaveRec& v = r.Voice();
  r.synth.ApplyController(0, 2, 64);
  r.synth.ApplyController(0, 4, 64);
  r.Run(64);
  EXPECT_EQ(v.WFilterFc, 13508 - 1200);
  EXPECT_TRUE(v.WlpFilter.defined);
  EXPECT_EQ(v.WVibLFOToPitch, 50);
  r.synth.ApplyController(0, 2, 0);
  r.synth.ApplyController(0, 4, 0);
  r.Run(64);
  EXPECT_EQ(v.WFilterFc, 13508);
  EXPECT_EQ(v.WVibLFOToPitch, 0);
}

// The modulation LFO refreshes the gain and the cutoff it drives only when
// its value moves; depths a controller sets back to 0 must still give
// both back (before, the gain stayed at its last tremolo value and the
// filter at its last swept cutoff).
TEST(Synth, ControllerLfoDepthsBackToZeroLeaveNoTrace) {
  TGenSlots g{};
  SetGen(g, gFreqModLFO, 3000);  // about 46 Hz
  TSynthRig r(g, {CCMod(2, gModLfoToVolume, 600), CCMod(4, gModLfoToFilterFc, -3000)});
  r.On(0, 60);
  r.Run(64);
  WNoteWaveRec& v = r.Voice();
  r.synth.ApplyController(0, 2, 127);
  r.synth.ApplyController(0, 4, 127);
  r.Run(64 * 37);
  ASSERT_NE(v.WVolumeModLFOValue, 1.0f);
  ASSERT_LT(v.WFilterFcNew, 13508);
  r.synth.ApplyController(0, 2, 0);
  r.synth.ApplyController(0, 4, 0);
  r.Run(64 * 10);
  EXPECT_EQ(v.WVolumeModLFOValue, 1.0f);
  EXPECT_EQ(v.WFilterFcNew, 13508);
  // The filter, once on, stays on, at the unmodulated cutoff.
  EXPECT_EQ(v.WlpFilter.c, r.synth.Tables().FilterCRow(0)[13508 - 1500]);
  EXPECT_EQ(v.WlpFilter.r, r.synth.Tables().FilterRRow(0)[13508 - 1500]);
}

// A fast decay or release (several table entries per frame) that a
// controller makes slow while it runs goes on falling at the new pace; it
// used to stand still at the level it had reached.
TEST(Synth, ControllerSlowingAFastDecayOrReleaseKeepsItFalling) {
  for (const bool release : {false, true}) {
    const int gen = release ? gReleaseVolEnv : gDecayVolEnv;
    TGenSlots g{};
    SetGen(g, gSustainVolEnv, 1000);
    SetGen(g, gen, -7000);  // 17 ms: two entries per frame
    TSynthRig r(g, {CCMod(2, gen, 7055)});  // at 127: 0 tc, one second
    r.On(0, 60);
    r.Run(release ? 44 : 128);
    if (release) {
      r.synth.NoteOff(0, 60);
      r.Run(64);
    }
    WNoteWaveRec& v = r.Voice();
    ASSERT_LT(v.WVolEnv.Envelope, 0.9f) << release;
    r.synth.ApplyController(0, 2, 127);
    r.Run(64);
    const float level = v.WVolEnv.Envelope;
    const int ix = v.WVolEnvIx;
    r.Run(64 * 110);  // one entry every 30 frames
    ASSERT_EQ(r.synth.Events().size(), 1u) << release;
    EXPECT_GE(v.WVolEnvIx, ix + 200) << release;
    EXPECT_LT(v.WVolEnv.Envelope, level) << release;
  }
}

TEST(Synth, ControllersOfOtherChannelsOnlyEnterTheHistory) {
  TSynthRig r;
  r.On(0, 60);
  r.Run(64);
  EXPECT_FALSE(r.synth.ApplyCCToModulators(1, 1, 100));
  r.synth.ApplyController(1, 1, 100);
  r.Run(64);
  EXPECT_EQ(r.Voice().WVibLFOToPitch, 0);
  r.synth.ApplyController(0, 1, 127);  // the default mod wheel modulator
  r.Run(64);
  EXPECT_EQ(r.Voice().WVibLFOToPitch, 50);
  // A later note on channel 1 starts from that channel's history.
  r.On(1, 64);
  r.Run(64);
  EXPECT_EQ(r.Voice(1).WVibLFOToPitch, 39);  // Round(50 * 100 / 128)
  // Reserved controllers (volume) change nothing and are not remembered.
  r.synth.ApplyController(0, 7, 10);
  EXPECT_EQ(r.synth.CCHistory[0][7], -1);
}

TEST(Synth, NewNotesStartTheirControllerModulatorsFromTheHistoryButPanWaits) {
  TSynthRig r({}, {CCMod(1, gInitialAttenuation, 960), CCMod(2, gPan, 500)});
  r.synth.ApplyController(0, 1, 100);
  r.synth.ApplyController(0, 2, 100);
  auto find = [](WNoteWaveRec& v, int gen) -> TCCModulator& {
    for (TCCModulator& m : v.CCModulatorList)
      if (m.GenOp == gen && (m.Source1 == 1 || m.Source1 == 2)) return m;
    throw std::runtime_error("no modulator");
  };
  r.On(0, 60);
  TCCModulator& att = find(r.Voice(0), gInitialAttenuation);
  EXPECT_EQ(att.Value, GetModulatorValue(att.Curve1, 960, Ext(100) / 128));
  EXPECT_NE(att.Value, 0);
  EXPECT_TRUE(att.Changed);
  const TCCModulator& pan = find(r.Voice(0), gPan);
  EXPECT_EQ(pan.Value, 0);
  EXPECT_FALSE(pan.Changed);
  // Another channel has no history: its modulator starts unchanged.
  r.On(1, 62);
  const TCCModulator& att1 = find(r.Voice(1), gInitialAttenuation);
  EXPECT_EQ(att1.Value, 0);
  EXPECT_FALSE(att1.Changed);
}

// A modulator on the hold pedal's controller must not keep the pedal from
// holding or, worse, from letting the held notes go.
TEST(Synth, HoldPedalWorksWhileAModulatorListensToIt) {
  TSynthRig r({}, {CCMod(64, gInitialAttenuation, 100)});
  r.On(0, 60);
  r.synth.ApplyController(0, 64, 127);
  EXPECT_TRUE(r.synth.HoldPedal(0));
  r.synth.NoteOff(0, 60);
  EXPECT_EQ(r.synth.Events()[0]->WKeyState, TKeyStates::KEY_HOLD);
  r.synth.ApplyController(0, 64, 0);
  EXPECT_FALSE(r.synth.HoldPedal(0));
  EXPECT_EQ(r.synth.Events()[0]->WKeyState, TKeyStates::KEY_UP);
}

TEST(Synth, PitchWheelBendsTwoSemitones) {
  TSynthRig r;
  r.On(0, 60);
  r.Run(64);
  WNoteWaveRec& v = r.Voice();
  r.synth.PitchBend(0, 0);
  r.Run(64);
  EXPECT_NEAR(v.WShiftFactorPW / v.WShiftFactor0, std::exp2(-200.0 / 1200), 1e-5);
  r.synth.PitchBend(0, 8192);
  r.Run(64);
  EXPECT_FLOAT_EQ(v.WShiftFactorPW, v.WShiftFactor0);
}

TEST(Synth, OutputIsRoundedAndClipped) {
  TGenSlots g{};
  SetGen(g, gInitialAttenuation, -960);  // far louder than full scale
  TSynthRig r(g);
  r.On(0, 60);
  r.Run(2000);
  int16_t hi = 0, lo = 0;
  for (auto f : r.out) {
    hi = std::max(hi, f.Le);
    lo = std::min(lo, f.Le);
  }
  EXPECT_EQ(hi, 32767);
  EXPECT_EQ(lo, -32768);
}

TEST(Synth, VoicesKeepReplacedSampleDataAlive) {
  TSynthRig r;
  r.On(0, 60);
  std::weak_ptr<const TWaveData> old = r.s->Wave;
  r.d.Doc->SetWave(r.s, std::make_shared<const TWaveData>(10, int16_t(0)), nullptr);
  EXPECT_FALSE(old.expired());
  r.Run(1000);
  bool sound = false;
  for (auto f : r.out) sound |= f.Le != 0;
  EXPECT_TRUE(sound);  // still the old data
  r.synth.NoteOff(0, 60);
  r.Run(10000);
  ASSERT_TRUE(r.synth.Events().empty());
  r.synth.CollectReleased();
  EXPECT_TRUE(old.expired());
}

TEST(Synth, PoolsRefuseNotesBeyondTheirSize) {
  TSynthRig r;
  int started = 0;
  for (int i = 0; i < 100; ++i) started += r.On(0, 20 + i) > 0;
  EXPECT_EQ(started, 64);
  r.Run(64);
  r.synth.AllLiveKeysOff(true);
  r.Run(4096);
  EXPECT_TRUE(r.synth.Events().empty());
  EXPECT_EQ(r.On(0, 60), 1);
}
