// Building voices: zone choice, unit conversions, envelopes, modulators.
#include <gtest/gtest.h>

#include <cmath>

#include "SynthFixture.h"

using namespace zanit;
using namespace zanit::test;

namespace {

const TSynthTables& Tables() {
  static const TSynthTables t(44100);
  return t;
}

// One voice of a one-split instrument with these split generators.
struct TOneVoice {
  TSynthDoc d;
  TTestPool pool;
  EventRec note;
  WNoteWaveRec* v = nullptr;

  TOneVoice(TGenSlots gens, int key = 60, int vel = 127, uint32_t rate = 44100, int8_t correction = 0) {
    RSampleData* s = d.Sample(Sine(4000, 100), rate, 60, 1000, 3000);
    s->Correction = correction;
    RInstData* inst = d.Instrument({{s, gens}});
    auto vs = Voices(Tables(), pool, note, inst, key, vel);
    if (vs.size() == 1) v = vs[0];
  }
};

TGenSlots With(std::initializer_list<std::pair<int, int>> gens) {
  TGenSlots g{};
  for (auto [gen, amount] : gens) SetGen(g, gen, amount);
  return g;
}

}  // namespace

TEST(CreateWave, ZoneChoiceByKeyAndVelocity) {
  TSynthDoc d;
  RSampleData* s = d.Sample(Sine(1000, 50));
  TGenSlots low{}, high{};
  SetRange(low, gKeyRange, 0, 59);
  SetRange(high, gKeyRange, 60, 127);
  SetRange(high, gVelRange, 0, 100);
  RInstData* inst = d.Instrument({{s, low}, {s, high}});
  TTestPool pool;
  EventRec note;
  EXPECT_EQ(Voices(Tables(), pool, note, inst, 40, 127).size(), 1u);
  EXPECT_EQ(Voices(Tables(), pool, note, inst, 70, 90).size(), 1u);
  EXPECT_EQ(Voices(Tables(), pool, note, inst, 70, 120).size(), 0u);  // outside every split

  // A layer's own key range limits the preset.
  TGenSlots layer{};
  SetRange(layer, gKeyRange, 0, 50);
  RPresetData* pd = d.Preset(inst, layer);
  EXPECT_EQ(Voices(Tables(), pool, note, inst, 40, 127, pd).size(), 1u);
  EXPECT_EQ(Voices(Tables(), pool, note, inst, 55, 127, pd).size(), 0u);
}

TEST(CreateWave, SplitVelocityGeneratorChangesLaterZones) {
  TSynthDoc d;
  RSampleData* s = d.Sample(Sine(1000, 50));
  TGenSlots first = With({{gVelocity, 30}});
  TGenSlots second{};
  SetRange(second, gVelRange, 0, 40);  // only reached through the changed velocity
  RInstData* inst = d.Instrument({{s, first}, {s, second}});
  TTestPool pool;
  EventRec note;
  auto vs = Voices(Tables(), pool, note, inst, 60, 127);
  ASSERT_EQ(vs.size(), 2u);
  EXPECT_EQ(vs[0]->WVel, 30);
  EXPECT_EQ(vs[1]->WVel, 30);
}

TEST(CreateWave, GainsFromAttenuationAndVelocity) {
  // initialAttenuation 200 is 10^(-0.4), not 0.1; the default velocity
  // modulator gives 1 cB at velocity 127 (x never reaches 1) and 120 cB at 64.
  const double cb1 = std::pow(10.0, -1.0 / 200);
  struct Case {
    int atten, vel;
    double gain;
  } cases[] = {
      {0, 127, cb1}, {200, 127, 0.398106 * cb1}, {0, 64, std::pow(10.0, -0.6)}, {200, 64, 0.398106 * 0.251189}};
  for (const auto& c : cases) {
    TOneVoice o(With({{gInitialAttenuation, c.atten}}), 60, c.vel);
    ASSERT_TRUE(o.v);
    EXPECT_NEAR(o.v->WAttenuation, c.gain, 1e-5) << c.atten << "/" << c.vel;
    EXPECT_NEAR(o.v->WVolumeL, 0.5 * c.gain, 1e-5);
  }
}

TEST(CreateWave, VelocityTableWithoutVelocityModulator) {
  // Without a velocity-to-attenuation modulator the gain is (v/127)^2.
  TOneVoice o(TGenSlots{}, 60, 64);
  ASSERT_TRUE(o.v);
  o.v->DefModulatorList.clear();
  int64_t start = 0;
  Ext g = 1;
  bool velToAtten = false;
  UseDefModulators(Tables(), *o.v, 64, 60, start, g, velToAtten);
  EXPECT_FALSE(velToAtten);
  EXPECT_NEAR(1 - Tables().VelocityTable[64], (64.0 / 127) * (64.0 / 127), 1e-6);
  EXPECT_EQ(1 - Tables().VelocityTable[127], 1.0f);
}

TEST(CreateWave, PhaseIncrements) {
  struct Case {
    int key;
    uint32_t rate;
    std::initializer_list<std::pair<int, int>> gens;
    int8_t correction;
    double inc;
  } cases[] = {
      {60, 44100, {}, 0, 1.0},
      {72, 44100, {}, 0, 2.0},
      {48, 22050, {}, 0, 0.25},
      {60, 44100, {{gCoarseTune, 7}}, 0, std::exp2(7.0 / 12)},
      {60, 44100, {{gFineTune, -50}}, 0, std::exp2(-50.0 / 1200)},
      {60, 44100, {}, 25, std::exp2(25.0 / 1200)},
      {72, 44100, {{gScaleTuning, 50}}, 0, std::exp2(0.5)},  // half a semitone per key
      {72, 44100, {{gOverridingRootKey, 72}}, 0, 1.0},
      {72, 44100, {{gOverridingRootKey, -1}}, 0, 2.0},  // -1: the sample's own root key
  };
  for (const auto& c : cases) {
    TOneVoice o(With(c.gens), c.key, 127, c.rate, c.correction);
    ASSERT_TRUE(o.v);
    EXPECT_NEAR(o.v->WShiftFactor0, c.inc, 1e-6) << c.key;
    EXPECT_EQ(o.v->WcShiftFactor, static_cast<uint32_t>(std::nearbyint(double(o.v->WShiftFactor0) * 32768)));
  }
}

TEST(CreateWave, AttackLinearUpToFiftyMilliseconds) {
  TOneVoice lin(With({{gAttackVolEnv, -5187}}));
  TOneVoice tab(With({{gAttackVolEnv, -5186}}));
  ASSERT_TRUE(lin.v && tab.v);
  EXPECT_EQ(lin.v->WVolEnv.AttackStep, -1);
  EXPECT_NEAR(lin.v->WVolEnv.AttackStepS, 1 / 2204.13, 1e-7);
  EXPECT_EQ(lin.v->WVolEnv.Attack, 2204u);
  EXPECT_EQ(tab.v->WVolEnv.AttackStep, 4);  // Trunc(2205.4 / 500)
  EXPECT_EQ(tab.v->WVolEnv.AttackStepS, 0.0f);
  EXPECT_EQ(tab.v->WVolEnv.Attack, 2205u);
  // Defaults: 1 ms linear attack, no delay, hold ends with the attack.
  TOneVoice def(TGenSlots{});
  EXPECT_EQ(def.v->WVolEnv.Delay, 0u);
  EXPECT_EQ(def.v->WVolEnv.Attack, 44u);
  EXPECT_EQ(def.v->WVolEnv.Hold, 44u);
  // An attack of exactly one second starts its count from the delay.
  TOneVoice one(With({{gAttackVolEnv, 0}, {gDelayVolEnv, 0}}));
  EXPECT_EQ(one.v->WVolEnv.Delay, 44100u);
  EXPECT_EQ(one.v->WVolEnv.Attack, 88200u);
}

TEST(CreateWave, DecayRoundsAndReleaseTruncates) {
  // -7572 tc: 1/d = 2.699 entries per frame; -5000 tc: d = 1.637 frames per entry.
  struct Case {
    int t;
    int32_t decay, release;
  } cases[] = {{-7572, -3, -2}, {-5000, 2, 1}, {-12000, -34, -34}};
  for (const auto& c : cases) {
    TOneVoice o(With({{gDecayVolEnv, c.t}, {gReleaseVolEnv, c.t}}));
    ASSERT_TRUE(o.v);
    EXPECT_EQ(o.v->WVolEnv.DecayStep, c.decay) << c.t;
    EXPECT_EQ(o.v->WVolEnv.ReleaseStep, c.release) << c.t;
  }
  // The release of -12000 lasts 1 ms (44 frames) at note start.
  TOneVoice o(TGenSlots{});
  EXPECT_EQ(o.v->WVolEnv.Release, 44u);
  // Recomputed on a sounding voice, -12000 means 100 ms.
  SetReleaseVolEnv(Tables(), *o.v, 0, -12000);
  EXPECT_EQ(o.v->WVolEnv.Release, 4410u);
}

TEST(CreateWave, SustainAndKeyScaledDecay) {
  struct Case {
    int cb;
    float level;
  } cases[] = {{0, 1.0f}, {200, 0.1f}, {999, 1.011579454f}, {1000, 0.001f}, {1440, 0.001f}};
  for (const auto& c : cases) {
    TOneVoice o(With({{gSustainVolEnv, c.cb}}));
    const float expect = c.cb == 999 ? static_cast<float>(std::pow(1.011579454L, -999.0L)) : c.level;
    EXPECT_NEAR(o.v->WVolEnv.Sustain, std::max(expect, 0.001f), 1e-4 * std::max(expect, 0.001f)) << c.cb;
  }
  // keynumToVolEnvDecay 100: key 72 halves the decay, key 48 doubles it.
  TOneVoice mid(With({{gDecayVolEnv, 0}, {gKeynumToVolEnvDecay, 100}}), 60);
  TOneVoice up(With({{gDecayVolEnv, 0}, {gKeynumToVolEnvDecay, 100}}), 72);
  TOneVoice down(With({{gDecayVolEnv, 0}, {gKeynumToVolEnvDecay, 100}}), 48);
  EXPECT_EQ(mid.v->WVolEnv.DecayStep, 29);  // 44100 / 1500 frames per entry
  EXPECT_EQ(up.v->WVolEnv.DecayStep, 15);
  EXPECT_EQ(down.v->WVolEnv.DecayStep, 59);
  EXPECT_EQ(up.v->WVolEnv.iDecay, -1200);
}

TEST(CreateWave, PanGains) {
  struct Case {
    int pan;
    float l, r;
  } cases[] = {{-500, 1, 0}, {0, 0.5f, 0.5f}, {500, 0, 1}, {250, 0.25f, 0.75f}};
  for (const auto& c : cases) {
    TOneVoice o(With({{gPan, c.pan}}));
    EXPECT_FLOAT_EQ(o.v->WLpan, c.l) << c.pan;
    EXPECT_FLOAT_EQ(o.v->WRpan, c.r) << c.pan;
  }
}

TEST(CreateWave, DefaultVelocityToFilterOnlyForSoftNotes) {
  struct Case {
    int vel;
    int fc;
    bool filter;
  } cases[] = {{64, 13508 - 1200, true}, {32, 13508 - 1800, true}, {65, 13508, false}, {127, 13508, false}};
  for (const auto& c : cases) {
    TOneVoice o(TGenSlots{}, 60, c.vel);
    EXPECT_EQ(o.v->WFilterFc, c.fc) << c.vel;
    EXPECT_EQ(o.v->WlpFilter.defined, c.filter) << c.vel;
    if (c.filter) {
      EXPECT_EQ(o.v->WlpFilter.c, Tables().FilterCRow(0)[c.fc - 1500]);
    }
  }
}

TEST(CreateWave, DefaultModulatorsAreAddedOnce) {
  TOneVoice o(TGenSlots{});
  EXPECT_EQ(o.v->CCModulatorList.size(), 1u);   // mod wheel to vibrato
  EXPECT_EQ(o.v->DefModulatorList.size(), 4u);  // velocity x2, pressure, wheel
  // A zone modulator identical to a default replaces it.
  TSynthDoc d;
  RSampleData* s = d.Sample(Sine(1000, 50));
  RInstData* inst = d.Instrument({{s, TGenSlots{}}});
  inst->SplitIGENs[1].Mods.push_back({0x0502, gInitialAttenuation, 480, 0, 0});
  inst->SplitIGENs[1].Mods.push_back({0x0087, gInitialAttenuation, 100, 0, 0});  // CC7: reserved, dropped
  TTestPool pool;
  EventRec note;
  auto vs = Voices(Tables(), pool, note, inst, 60, 64);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_EQ(vs[0]->DefModulatorList.size(), 4u);
  EXPECT_EQ(vs[0]->CCModulatorList.size(), 1u);
  EXPECT_NEAR(vs[0]->WAttenuation, std::pow(10.0, -0.3), 1e-5);  // 60 cB from amount 480
}

TEST(CreateWave, LoopPointsAndOffsetsStayInsideTheSample) {
  struct Case {
    std::initializer_list<std::pair<int, int>> gens;
    bool loop;
    int32_t sloop, eloop;
    int64_t wf;
    uint32_t size;
  } cases[] = {
      {{{gSampleModes, 1}}, true, 1000, 2999, 0, 4000},
      {{{gSampleModes, 1}, {gStartloopAddrsOffset, 10}, {gEndloopAddrsOffset, -10}}, true, 1010, 2989, 0, 4000},
      // loop start before the sample begins: clamped to 0
      {{{gSampleModes, 1}, {gStartloopAddrsOffset, -2000}}, true, 0, 2999, 0, 4000},
      // loop end past the sample: the sample's end
      {{{gSampleModes, 1}, {gEndloopAddrsOffset, 5000}}, true, 1000, 3999, 0, 4000},
      // a loop shorter than 2 points falls back to the sample's loop
      {{{gSampleModes, 1}, {gEndloopAddrsOffset, -1999}}, true, 1000, 2999, 0, 4000},
      // negative start: plays from 0; start in the last 100 points: from 0
      {{{gStartAddrsOffset, -500}}, false, 0, 0, 0, 4000},
      {{{gStartAddrsOffset, 3950}}, false, 0, 0, 0, 4000},
      {{{gStartAddrsOffset, 300}}, false, 0, 0, 300 * 32768, 4000},
      // end offsets: shorter, and never past the stored points
      {{{gEndAddrsOffset, -1000}}, false, 0, 0, 0, 3000},
      {{{gEndAddrsOffset, 1000}}, false, 0, 0, 0, 4000},
  };
  for (const auto& c : cases) {
    TOneVoice o(With(c.gens));
    ASSERT_TRUE(o.v);
    EXPECT_EQ(o.v->WDoLoop, c.loop);
    if (c.loop) {
      EXPECT_EQ(o.v->WSLoop, c.sloop);
      EXPECT_EQ(o.v->WELoop, c.eloop);
      EXPECT_EQ(o.v->WSLoop_WELoop_1, c.sloop - c.eloop - 1);
    }
    EXPECT_EQ(o.v->Wf, c.wf);
    EXPECT_EQ(o.v->WSize, c.size);
  }
}

TEST(CreateWave, ABadZoneSkipsOnlyItsVoice) {
  TSynthDoc d;
  RSampleData* s = d.Sample(Sine(1000, 50));
  RSampleData* rom = d.Sample(Sine(1000, 50));
  rom->SampleType = 32769;
  TGenSlots bad = With({{gEndAddrsCoarseOffset, -1}});  // playable length below 0
  RInstData* inst = d.Instrument({{s, bad}, {rom, TGenSlots{}}, {s, TGenSlots{}}});
  TTestPool pool;
  EventRec note;
  note.Note = 60;
  note.Vel = 100;
  TPlaySource src;
  src.Instrument = inst;
  TCreateWaveReport rep;
  EXPECT_EQ(CreateWave(Tables(), pool, note, src, &rep), 1);
  EXPECT_EQ(rep.FailedVoices, 1);
  EXPECT_TRUE(rep.RomSamples);
  EXPECT_EQ(pool.freed, 1);
}

TEST(CreateWave, LayerAndGlobalZonesResolve) {
  TSynthDoc d;
  RSampleData* s = d.Sample(Sine(1000, 50));
  TGenSlots globalSplit = With({{gInitialAttenuation, 100}, {gPan, -200}});
  TGenSlots split = With({{gPan, 100}});
  RInstData* inst = d.Instrument({{s, split}}, globalSplit);
  TGenSlots layer = With({{gInitialAttenuation, 50}, {gCoarseTune, 12}});
  RPresetData* pd = d.Preset(inst, layer);
  TTestPool pool;
  EventRec note;
  auto vs = Voices(Tables(), pool, note, inst, 60, 127, pd);
  ASSERT_EQ(vs.size(), 1u);
  EXPECT_NEAR(vs[0]->WAttenuation0, std::pow(1.0046158, -150.0), 1e-6);  // global split + layer
  EXPECT_FLOAT_EQ(vs[0]->WLpan, 0.4f);                                   // split overrides global
  EXPECT_NEAR(vs[0]->WShiftFactor0, 2.0, 1e-6);
  EXPECT_EQ(GetTempWithinLimits(gInitialAttenuation, With({{gInitialAttenuation, 1400}}), &layer),
            1440);  // clamped to the limit
  // A pending preset volume change plays as attenuation.
  pd->PresetVolume = 3;
  vs = Voices(Tables(), pool, note, inst, 60, 127, pd);
  EXPECT_NEAR(vs[0]->WAttenuation0, std::pow(1.0046158, -120.0), 1e-6);
}
