// Opening DLS banks: presets and banks, zones and their generators, loops,
// root keys and tuning, the sample points of every wave format, saving as
// SF2, and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DlsBuilder.h"
#include "SampleConvert.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

constexpr int32_t kUnit = 65536;  // lScale units per cent, timecent, centibel, 0.1 %

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b;
  for (int16_t x : v) {
    b.push_back(static_cast<uint8_t>(x & 0xFF));
    b.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
  }
  return b;
}

std::vector<int16_t> Sine(size_t n, double period) { return SineWave(n, period); }

// Three waves (16-bit mono, 8-bit mono, 16-bit stereo), a melodic
// instrument with two regions and articulation, and a drum kit.
TDlsBank FixtureBank() {
  TDlsBank b;
  TDlsWave w0;
  w0.Name = "Sine16";
  w0.Data = Pcm16Bytes(Sine(1000, 50));
  w0.Wsmp = TDlsWsmp{64, -10, -20 * kUnit, true, 100, 800};
  TDlsWave w1;
  w1.Name = "Ramp8";
  w1.Bits = 8;
  for (int i = 0; i < 500; ++i) w1.Data.push_back(static_cast<uint8_t>(i & 0xFF));
  TDlsWave w2;
  w2.Name = "Stereo";
  w2.Channels = 2;
  const auto left = Sine(300, 30), right = Sine(300, 7);
  for (size_t i = 0; i < 300; ++i) {
    auto l = Pcm16Bytes({left[i]}), r = Pcm16Bytes({static_cast<int16_t>(-right[i])});
    w2.Data.insert(w2.Data.end(), l.begin(), l.end());
    w2.Data.insert(w2.Data.end(), r.begin(), r.end());
  }
  w2.SmplUnity = 70;
  w2.SmplFraction = 0x80000000u;  // 50 cents sharp
  w2.SmplLoops = {{10, 199}};
  b.Waves = {w0, w1, w2};

  TDlsInstrument piano;
  piano.Name = "Piano";
  piano.Program = 5;
  TDlsRegion lo;
  lo.KeyHi = 59;
  lo.Wave = 0;  // takes the wave's wsmp
  TDlsRegion hi;
  hi.KeyLo = 60;
  hi.VelLo = 0;
  hi.VelHi = 0;
  hi.Wave = 1;
  hi.Wsmp = TDlsWsmp{72, 0, -60 * kUnit, true, 10, 400};
  hi.Level2 = true;
  piano.Regions = {lo, hi};
  piano.Art = {
      {0, 0, 0x0206, 0, -1200 * kUnit},   // EG1 attack: 0.5 s
      {0, 0, 0x020A, 0, 500 * kUnit},     // EG1 sustain: 50 %
      {0, 0, 0x030E, 0, 250 * kUnit},     // EG2 sustain: 25 %
      {0, 0, 0x0001, 0, -30 * kUnit},     // gain -3 dB
      {3, 0, 0x0003, 0, 6400 * kUnit},    // key to pitch: 50 cents per key
      {1, 0x81, 0x0003, 0, 50 * kUnit},   // LFO to pitch under a controller: skipped
      {1, 0, 0x0003, 0, 40 * kUnit},      // LFO to pitch
  };
  TDlsInstrument kit;
  kit.Name = "Kit";
  kit.Bank = 0x80000000u;
  TDlsRegion bd;
  bd.KeyLo = bd.KeyHi = 36;
  bd.Wave = 2;
  bd.Art = {{0, 0, 0x0209, 0, -2400 * kUnit}};
  TDlsRegion sn;
  sn.KeyLo = sn.KeyHi = 38;
  sn.Wave = 0;
  sn.Wsmp = TDlsWsmp{200, 0, 0, false, 0, 0};  // a unity note above 127 plays as 60
  kit.Regions = {bd, sn};
  kit.Comment = "kit comment";
  b.Instruments = {piano, kit};
  return b;
}

struct Opened {
  TTempDir dir;
  TUserIOScope ui;
  std::unique_ptr<TSf2Riff> doc;
  std::string path;
  explicit Opened(const std::vector<uint8_t>& bytes, const std::string& name = "fixture.dls") {
    path = (dir / name).string();
    WriteBytes(path, bytes);
    doc = std::make_unique<TSf2Riff>(path, false);
  }
};

const RGenValue& G(const RInstGenList& z, int gen) { return z.Gens[gen]; }

TEST(DlsImport, PresetsZonesAndGenerators) {
  Opened o(BuildDls(FixtureBank()));
  TSf2Riff& d = *o.doc;
  ASSERT_EQ(d.FileType, 3) << (o.ui.io.Shown.empty() ? "" : o.ui.io.Shown[0].Text);
  EXPECT_TRUE(o.ui.io.Shown.empty());
  EXPECT_EQ(d.INAM, "fixture");  // the file name, not the bank's own INAM
  EXPECT_EQ(d.ICMT, "kit comment");
  ASSERT_EQ(d.AllPresets.size(), 2u);
  EXPECT_EQ(d.AllPresets[0]->PresetName, "Piano");
  EXPECT_EQ(d.AllPresets[0]->Bank, 0);
  EXPECT_EQ(d.AllPresets[0]->Preset, 5);
  EXPECT_EQ(d.AllPresets[1]->Bank, 128);
  ASSERT_EQ(d.AllPresets[1]->Layers.size(), 2u);
  EXPECT_EQ(d.AllPresets[1]->Layers[1].Instrument, d.AllInsts[1].get());

  // Melodic: a global split with the articulation, then one split per region.
  const RInstData& piano = *d.AllInsts[0];
  ASSERT_EQ(piano.SplitIGENs.size(), 3u);
  const RInstGenList& g = piano.SplitIGENs[0];
  EXPECT_EQ(G(g, gAttackVolEnv).sAmount(), -1200);
  EXPECT_EQ(G(g, gSustainVolEnv).sAmount(), 500);
  EXPECT_EQ(G(g, gSustainModEnv).sAmount(), 750);
  EXPECT_EQ(G(g, gInitialAttenuation).sAmount(), 30);
  EXPECT_EQ(G(g, gScaleTuning).sAmount(), 50);
  EXPECT_EQ(G(g, gModLfoToPitch).sAmount(), 40);
  EXPECT_FALSE(G(g, gSampleID).Defined);

  const RInstGenList& lo = piano.SplitIGENs[1];
  EXPECT_EQ(lo.Sample, d.AllSamples[0].get());
  EXPECT_EQ(G(lo, gKeyRange).Lo(), 0);
  EXPECT_EQ(G(lo, gKeyRange).Hi(), 59);
  EXPECT_FALSE(G(lo, gVelRange).Defined);
  EXPECT_FALSE(G(lo, gOverridingRootKey).Defined);  // the wave's own unity note
  EXPECT_EQ(G(lo, gInitialAttenuation).sAmount(), 30 + 20);  // the articulation's and the wave's
  EXPECT_EQ(G(lo, gSampleModes).Amount, 1);
  EXPECT_EQ(G(lo, gStartloopAddrsOffset).sAmount(), 0);
  EXPECT_FALSE(G(lo, gStartloopAddrsCoarseOffset).Defined);

  const RInstGenList& hi = piano.SplitIGENs[2];
  EXPECT_EQ(hi.Sample, d.AllSamples[1].get());
  EXPECT_EQ(G(hi, gKeyRange).Lo(), 60);
  EXPECT_EQ(G(hi, gKeyRange).Hi(), 127);
  ASSERT_TRUE(G(hi, gVelRange).Defined);
  EXPECT_EQ(G(hi, gVelRange).Hi(), 0);
  EXPECT_EQ(G(hi, gOverridingRootKey).Amount, 72);
  EXPECT_EQ(G(hi, gInitialAttenuation).sAmount(), 30 + 60);
  // The 8-bit wave has no loop of its own: the offsets are the region's loop.
  EXPECT_EQ(G(hi, gStartloopAddrsOffset).sAmount(), 10);
  EXPECT_EQ(G(hi, gEndloopAddrsOffset).sAmount(), 410);
  EXPECT_FALSE(G(hi, gEndloopAddrsCoarseOffset).Defined);

  // Drum kit: no global articulation; each split carries its region's.
  const RInstData& kit = *d.AllInsts[1];
  ASSERT_EQ(kit.SplitIGENs.size(), 3u);
  EXPECT_EQ(CountDefined(kit.SplitIGENs[0].Gens), 0);
  EXPECT_EQ(G(kit.SplitIGENs[1], gReleaseVolEnv).sAmount(), -2400);
  EXPECT_EQ(G(kit.SplitIGENs[1], gKeyRange).Amount, 36 | (36 << 8));
  EXPECT_EQ(G(kit.SplitIGENs[1], gSampleModes).Amount, 0);
  EXPECT_EQ(G(kit.SplitIGENs[2], gOverridingRootKey).Amount, 60);
  EXPECT_FALSE(G(kit.SplitIGENs[2], gReleaseVolEnv).Defined);
}

TEST(DlsImport, SampleHeadersAndPoints) {
  const TDlsBank b = FixtureBank();
  Opened o(BuildDls(b));
  TSf2Riff& d = *o.doc;
  ASSERT_EQ(d.FileType, 3);
  ASSERT_EQ(d.AllSamples.size(), 3u);
  for (auto& s : d.AllSamples) EXPECT_EQ(s->SampleType, stMono);

  RSampleData& s16 = *d.AllSamples[0];
  EXPECT_EQ(s16.SName, "Sine16");
  EXPECT_EQ(s16.NumSamples, 1000u);
  EXPECT_EQ(s16.OriginalKey, 64);
  EXPECT_EQ(s16.Correction, -10);
  EXPECT_EQ(s16.Startloop, 100u);
  EXPECT_EQ(s16.Endloop, 900u);
  EXPECT_EQ(s16.SampleRate, 22050u);
  EXPECT_FALSE(s16.sampleFile);

  RSampleData& s8 = *d.AllSamples[1];
  EXPECT_EQ(s8.NumSamples, 500u);
  EXPECT_EQ(s8.OriginalKey, 60);
  ASSERT_TRUE(s8.sampleFile);
  EXPECT_EQ(s8.sampleFile->SmplSize, 1);

  RSampleData& st = *d.AllSamples[2];
  EXPECT_EQ(st.NumSamples, 300u);
  EXPECT_EQ(st.OriginalKey, 70);
  EXPECT_EQ(st.Correction, -50);
  EXPECT_EQ(st.Startloop, 10u);
  EXPECT_EQ(st.Endloop, 200u);  // the smpl loop's last point is 199
  ASSERT_TRUE(st.sampleFile);
  EXPECT_TRUE(st.sampleFile->IsStereo);
  EXPECT_EQ(st.sampleFile->SmplSize, 4);

  const auto expect16 = Sine(1000, 50);
  auto w = d.GetWaveShared(&s16);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, expect16);
  w = d.GetWaveShared(&s8);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->size(), 500u);
  // 8-bit DLS data are unsigned, as in WAV files.
  for (size_t i = 0; i < 500; ++i) ASSERT_EQ((*w)[i], From8Bit(static_cast<uint8_t>(i & 0xFF))) << i;
  EXPECT_EQ((*w)[0], -32768);
  EXPECT_EQ((*w)[255], 32767);
  w = d.GetWaveShared(&st);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, Sine(300, 30));  // the left channel
}

TEST(DlsImport, SavedAsSf2AndReopened) {
  Opened o(BuildDls(FixtureBank()));
  ASSERT_EQ(o.doc->FileType, 3);
  std::string name = (o.dir / "converted.sf2").string();
  bool snap = false;
  ASSERT_EQ(SaveSf2File(*o.doc, name, true, true, false, false, snap), 0);
  TSf2Riff back(name, false);
  ASSERT_EQ(back.FileType, 1);
  ASSERT_EQ(back.AllPresets.size(), 2u);
  EXPECT_EQ(back.AllPresets[1]->Bank, 128);
  ASSERT_EQ(back.AllSamples.size(), 3u);
  EXPECT_EQ(*back.GetWaveShared(back.AllSamples[2].get()), Sine(300, 30));
  EXPECT_EQ(back.AllSamples[2]->Correction, -50);
  EXPECT_EQ(back.AllSamples[0]->Endloop, 900u);
  EXPECT_EQ(back.AllInsts[0]->SplitIGENs[2].Gens[gEndloopAddrsOffset].sAmount(), 410);
  EXPECT_EQ(back.AllInsts[0]->SplitIGENs[0].Gens[gScaleTuning].sAmount(), 50);
}

TEST(DlsImport, LoopOffsetsAgainstTheWaveLoop) {
  // Offsets are split into fine and coarse (32768-point) parts, both
  // truncated toward zero.
  struct { uint32_t start; int fine, coarse; } cases[] = {{45000 + 40000, 7232, 1}, {5000, -7232, -1}, {45100, 100, 0}};
  TDlsBank b;
  TDlsWave w;
  w.Bits = 8;
  w.Data.assign(90000, 128);
  w.Wsmp = TDlsWsmp{60, 0, 0, true, 45000, 1000};
  b.Waves = {w};
  TDlsInstrument ins;
  ins.Name = "Loops";
  for (auto& c : cases) {
    TDlsRegion r;
    r.Wsmp = TDlsWsmp{60, 0, 0, true, c.start, 1000};
    ins.Regions.push_back(r);
  }
  b.Instruments = {ins};
  Opened o(BuildDls(b));
  ASSERT_EQ(o.doc->FileType, 3);
  const auto& splits = o.doc->AllInsts[0]->SplitIGENs;
  ASSERT_EQ(splits.size(), 4u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const RInstGenList& z = splits[i + 1];
    EXPECT_EQ(z.Gens[gStartloopAddrsOffset].sAmount(), cases[i].fine) << i;
    EXPECT_EQ(z.Gens[gEndloopAddrsOffset].sAmount(), cases[i].fine) << i;
    EXPECT_EQ(z.Gens[gStartloopAddrsCoarseOffset].Defined, cases[i].coarse != 0) << i;
    EXPECT_EQ(z.Gens[gStartloopAddrsCoarseOffset].sAmount(), cases[i].coarse) << i;
    EXPECT_EQ(z.Gens[gSampleModes].Amount, 1);
  }
}

TEST(DlsImport, BankNumbersOfVariations) {
  // Melodic variations of one program count up from the nearest earlier
  // instrument of that program; the DLS bank numbers are not used.
  struct { uint32_t bank; uint32_t program; int expect; } cases[] = {
      {0, 0, 0}, {0x0001, 0, 1}, {0x0100, 0, 2}, {0x80000000u, 0, 128}, {0x0002, 0, 129}, {0x0005, 3, 0}};
  TDlsBank b;
  TDlsWave w;
  w.Data = Pcm16Bytes(Sine(100, 10));
  b.Waves = {w};
  for (auto& c : cases) {
    TDlsInstrument ins;
    ins.Name = "I" + std::to_string(b.Instruments.size());
    ins.Bank = c.bank;
    ins.Program = c.program;
    ins.Regions = {TDlsRegion{}};
    b.Instruments.push_back(ins);
  }
  Opened o(BuildDls(b));
  ASSERT_EQ(o.doc->FileType, 3);
  ASSERT_EQ(o.doc->AllPresets.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(o.doc->AllPresets[i]->Bank, cases[i].expect) << "instrument " << i;
}

TEST(DlsImport, ArticulationChoiceAndConversions) {
  // Instrument-level articulation goes to the global split (the largest
  // list wins); a region's own stays in its split.
  TDlsBank b;
  TDlsWave w;
  w.Data = Pcm16Bytes(Sine(100, 10));
  b.Waves = {w};
  TDlsInstrument ins;
  ins.Name = "A";
  TDlsRegion r1, r2, r3;
  r1.Art = {{0, 0, 0x0004, 0, 100 * kUnit}};
  r2.Art = {{0, 0, 0x0004, 0, -200 * kUnit}, {0, 0, 0x0501, 0, 30 * kUnit}};
  ins.Regions = {r1, r2, r3};
  ins.Art = {{0, 0, 0x0004, 0, 300 * kUnit}, {0, 0, 0x0501, 0, 60 * kUnit}};
  b.Instruments = {ins};
  Opened o(BuildDls(b));
  ASSERT_EQ(o.doc->FileType, 3);
  const auto& z = o.doc->AllInsts[0]->SplitIGENs;
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(z[0].Gens[gPan].sAmount(), 300);
  EXPECT_EQ(z[0].Gens[gInitialFilterQ].sAmount(), 60);
  EXPECT_EQ(z[1].Gens[gPan].sAmount(), 100);
  EXPECT_FALSE(z[1].Gens[gInitialFilterQ].Defined);
  EXPECT_EQ(z[2].Gens[gPan].sAmount(), -200);
  EXPECT_EQ(z[2].Gens[gInitialFilterQ].sAmount(), 30);
  EXPECT_FALSE(z[3].Gens[gPan].Defined);

  EXPECT_EQ(DlsSustainToVolEnv(0), 1440);
  EXPECT_EQ(DlsSustainToVolEnv(1000), 0);
  EXPECT_EQ(DlsSustainToVolEnv(250), 750);
  EXPECT_EQ(DlsSustainToModEnv(1200), 0);
  EXPECT_EQ(DlsSustainToModEnv(-5), 1000);
  EXPECT_EQ(DlsPitchFractionToCorrection(0), 0);
  EXPECT_EQ(DlsPitchFractionToCorrection(0x40000000u), -25);
  EXPECT_EQ(DlsPitchFractionToCorrection(0xFFFFFFFFu), -100);
}

TEST(DlsImport, GainsAddUpAndKeyScalingKeepsKey60) {
  // A zone's wave gain comes on top of the articulation's gain (an SF2 zone
  // would replace the instrument's). Key-number scaling counts from key 0 in
  // DLS and from key 60 in SF2: the base time takes what key 60 adds.
  TDlsBank b;
  TDlsWave w;
  w.Data = Pcm16Bytes(Sine(100, 10));
  b.Waves = {w};
  TDlsInstrument mel;
  mel.Name = "Mel";
  TDlsRegion quiet, plain;
  quiet.Wsmp = TDlsWsmp{60, 0, -60 * kUnit, false, 0, 0};
  mel.Regions = {quiet, plain};
  mel.Art = {{0, 0, 0x0001, 0, -100 * kUnit},
             {0, 0, 0x0207, 0, 1200 * kUnit},    // EG1 decay 2 s ...
             {3, 0, 0x0207, 0, -1280 * kUnit},   // ... 10 timecents shorter per key
             {0, 0, 0x0310, 0, -2000 * kUnit},   // EG2 hold
             {3, 0, 0x0310, 0, 2560 * kUnit}};   // ... 20 timecents longer per key
  TDlsInstrument kit;
  kit.Name = "Kit";
  kit.Bank = 0x80000000u;
  TDlsRegion drum;
  drum.Wsmp = TDlsWsmp{60, 0, -60 * kUnit, false, 0, 0};
  drum.Art = {{0, 0, 0x0001, 0, -100 * kUnit}};
  kit.Regions = {drum};
  b.Instruments = {mel, kit};
  Opened o(BuildDls(b));
  ASSERT_EQ(o.doc->FileType, 3) << (o.ui.io.Shown.empty() ? "" : o.ui.io.Shown[0].Text);
  const auto& m = o.doc->AllInsts[0]->SplitIGENs;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(G(m[0], gInitialAttenuation).sAmount(), 100);
  EXPECT_EQ(G(m[1], gInitialAttenuation).sAmount(), 160);
  EXPECT_FALSE(G(m[2], gInitialAttenuation).Defined);  // the global 100 applies
  EXPECT_EQ(G(m[0], gKeynumToVolEnvDecay).sAmount(), 10);
  EXPECT_EQ(G(m[0], gDecayVolEnv).sAmount(), 1200 - 600);
  EXPECT_EQ(G(m[0], gKeynumToModEnvHold).sAmount(), -20);
  EXPECT_EQ(G(m[0], gHoldModEnv).sAmount(), -2000 + 1200);
  const auto& k = o.doc->AllInsts[1]->SplitIGENs;
  ASSERT_EQ(k.size(), 2u);
  EXPECT_EQ(G(k[1], gInitialAttenuation).sAmount(), 160);
}

TEST(DlsImport, ReleaseLoopsPlayOnAfterTheKeyIsReleased) {
  // A loop of type 1 ("loop and release") plays the rest of the wave after
  // the release: sampleModes 3. Type 0 loops on.
  TDlsBank b;
  TDlsWave w;
  w.Data = Pcm16Bytes(Sine(1000, 10));
  w.Wsmp = TDlsWsmp{60, 0, 0, true, 100, 500};
  b.Waves = {w};
  TDlsInstrument ins;
  ins.Name = "Rel";
  TDlsRegion fromWave, own, forward;
  own.Wsmp = TDlsWsmp{60, 0, 0, true, 200, 300};
  forward.Wsmp = TDlsWsmp{60, 0, 0, true, 200, 300};
  ins.Regions = {fromWave, own, forward};
  b.Instruments = {ins};
  auto bytes = BuildDls(b);
  // Loop type 1 in the second region's wsmp (the first chunk) and the
  // wave's (the last); the third region's stays 0.
  const uint8_t tag[] = {'w', 's', 'm', 'p'};
  std::vector<size_t> at;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), std::begin(tag), std::end(tag))) != bytes.end(); ++it)
    at.push_back(static_cast<size_t>(it - bytes.begin()));
  ASSERT_EQ(at.size(), 3u);
  PatchU32(bytes, at[0] + 8 + 24, 1);
  PatchU32(bytes, at[2] + 8 + 24, 1);
  Opened o(bytes);
  ASSERT_EQ(o.doc->FileType, 3) << (o.ui.io.Shown.empty() ? "" : o.ui.io.Shown[0].Text);
  const auto& z = o.doc->AllInsts[0]->SplitIGENs;
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(G(z[1], gSampleModes).Amount, 3);
  EXPECT_EQ(G(z[2], gSampleModes).Amount, 3);
  EXPECT_EQ(G(z[3], gSampleModes).Amount, 1);
}

TEST(DlsImport, SmplWithSeveralLoopsUsesTheFirst) {
  TDlsBank b = FixtureBank();
  b.Waves[2].SmplLoops = {{20, 99}, {5, 250}};
  Opened o(BuildDls(b));
  ASSERT_EQ(o.doc->FileType, 3);
  EXPECT_EQ(o.doc->AllSamples[2]->Startloop, 20u);
  EXPECT_EQ(o.doc->AllSamples[2]->Endloop, 100u);
}

TEST(DlsImport, WaveLinksFollowThePoolTable) {
  // The waves stored in reverse order; the pool table puts them back, so
  // every region plays the same wave as in the plain fixture.
  TDlsBank b = FixtureBank();
  std::reverse(b.Waves.begin(), b.Waves.end());
  b.PoolOrder = {2, 1, 0};
  Opened o(BuildDls(b));
  TSf2Riff& d = *o.doc;
  ASSERT_EQ(d.FileType, 3) << (o.ui.io.Shown.empty() ? "" : o.ui.io.Shown[0].Text);
  ASSERT_EQ(d.AllSamples.size(), 3u);
  EXPECT_EQ(d.AllSamples[0]->SName, "Stereo");  // file order
  auto sampleOf = [&](size_t inst, size_t zone) { return d.AllInsts[inst]->SplitIGENs[zone].Sample->SName; };
  EXPECT_EQ(sampleOf(0, 1), "Sine16");
  EXPECT_EQ(sampleOf(0, 2), "Ramp8");
  EXPECT_EQ(sampleOf(1, 1), "Stereo");
  EXPECT_EQ(sampleOf(1, 2), "Sine16");
  // The region without a wsmp of its own still takes its wave's loop.
  EXPECT_EQ(G(d.AllInsts[0]->SplitIGENs[1], gSampleModes).Amount, 1);

  // Without a pool table, or with one that names a place twice (zero-filled
  // by its writer), the links are the waves in file order.
  auto zeroed = BuildDls(b);
  {
    const uint8_t tag[] = {'p', 't', 'b', 'l'};
    const size_t at = static_cast<size_t>(std::search(zeroed.begin(), zeroed.end(), std::begin(tag), std::end(tag)) -
                                          zeroed.begin());
    for (size_t e = 0; e < 3; ++e) PatchU32(zeroed, at + 16 + 4 * e, 0);
  }
  b.WritePtbl = false;
  for (const auto& bytes : {BuildDls(b), zeroed}) {
    Opened plain(bytes);
    ASSERT_EQ(plain.doc->FileType, 3);
    EXPECT_EQ(plain.doc->AllInsts[0]->SplitIGENs[1].Sample->SName, "Stereo");
    EXPECT_EQ(plain.doc->AllInsts[0]->SplitIGENs[2].Sample->SName, "Ramp8");
  }
}

// --- malformed files ---

// Opens `bytes`; a refused file must have told the user why, an accepted
// one must load every sample without reading outside the file.
void OpenSafely(const std::vector<uint8_t>& bytes, const std::string& what) {
  Opened o(bytes);
  if (o.doc->FileType == 255) {
    EXPECT_FALSE(o.ui.io.Of("error").empty()) << what;
    return;
  }
  ASSERT_EQ(o.doc->FileType, 3) << what;
  for (auto& s : o.doc->AllSamples) o.doc->GetWaveShared(s.get());
}

TEST(DlsImportMalformed, TruncatedAtEveryOffset) {
  const auto full = BuildDls(FixtureBank());
  for (size_t n = 0; n < full.size(); n += (n < 400 ? 1 : 7))
    OpenSafely(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n)), "cut at " + std::to_string(n));
}

TEST(DlsImportMalformed, SizeFieldsOverwritten) {
  const auto full = BuildDls(FixtureBank());
  for (size_t at : ChunkSizeOffsets(full)) {
    uint32_t orig;
    std::memcpy(&orig, &full[at], 4);
    for (uint32_t v : {0u, 1u, 3u, 13u, orig - 2, orig + 2, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      auto bytes = full;
      PatchU32(bytes, at, v);
      OpenSafely(bytes, "size at " + std::to_string(at) + " = " + std::to_string(v));
    }
  }
}

TEST(DlsImportMalformed, RandomBytesOverwritten) {
  // Counts, indexes, key ranges and loop points hit at random (fixed seed).
  const auto full = BuildDls(FixtureBank());
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 600; ++round) {
    auto bytes = full;
    for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 24);
    OpenSafely(bytes, "round " + std::to_string(round));
  }
}

TEST(DlsImportMalformed, RefusedWithReason) {
  struct Case { const char* what; std::vector<uint8_t> bytes; const char* reason; };
  auto form = [](std::vector<std::vector<uint8_t>> items) {
    std::vector<uint8_t> body{'D', 'L', 'S', ' '};
    for (auto& i : items) body.insert(body.end(), i.begin(), i.end());
    return RiffChunk("RIFF", body);
  };
  std::vector<uint8_t> deep = RiffChunk("colh", {0, 0, 0, 0});
  for (int i = 0; i < 12; ++i) deep = RiffList("abcd", {deep});
  // A list claiming more than its parent holds: walking it would run on forever.
  std::vector<uint8_t> endless = RiffList("lins", {RiffList("ins ", {})});
  PatchU32(endless, 16, 0x100);
  std::vector<uint8_t> colh(4);
  PatchU32(colh, 0, 0xFFFFFFFFu);

  TDlsBank badLink = FixtureBank();
  badLink.Instruments[0].Regions[0].Wave = 3;
  TDlsBank hugeLink = FixtureBank();
  hugeLink.Instruments[0].Regions[0].Wave = 70000;
  TDlsBank tooMany = FixtureBank();
  tooMany.ColhCount = 1;
  TDlsBank noColh = FixtureBank();
  noColh.WriteColh = false;
  TDlsBank odd = FixtureBank();
  odd.Waves[1].Bits = 12;
  odd.Waves[1].Channels = 3;
  TDlsBank shortTable = FixtureBank();
  shortTable.PoolOrder = {0, 1};
  // Chunks of an instrument or region in a RIFF form of that type: no
  // instrument or region is open when they are met.
  auto otherForm = [](const char type[4], const char id[4], size_t n) {
    std::vector<uint8_t> body(type, type + 4);
    const auto c = RiffChunk(id, std::vector<uint8_t>(n));
    body.insert(body.end(), c.begin(), c.end());
    return RiffChunk("RIFF", body);
  };
  std::vector<uint8_t> strayOffset = BuildDls(FixtureBank());
  {
    // The pool table's second offset now points into the first wave.
    const uint8_t tag[] = {'p', 't', 'b', 'l'};
    auto at = std::search(strayOffset.begin(), strayOffset.end(), std::begin(tag), std::end(tag)) - strayOffset.begin();
    PatchU32(strayOffset, static_cast<size_t>(at) + 8 + 8 + 4, 12);
  }

  const Case cases[] = {
      {"deep nesting", form({deep}), "nested too deeply"},
      {"list past its parent", form({endless, RiffChunk("junk", std::vector<uint8_t>(0x200))}), "larger than the list"},
      {"huge colh", form({RiffChunk("colh", colh)}), "announces 4294967295 instruments"},
      {"wave index past the pool", BuildDls(badLink), "refers to wave 3 of 3"},
      {"wave index past any pool", BuildDls(hugeLink), "refers to wave 70000"},
      {"more instruments than announced", BuildDls(tooMany), "more instruments"},
      {"no collection header", BuildDls(noColh), "more instruments"},
      {"unsupported wave", BuildDls(odd), "unsupported format"},
      {"not RIFF", std::vector<uint8_t>(64, 'x'), "not a RIFF file"},
      {"instrument form", otherForm("ins ", "insh", 12), "not a DLS file"},
      {"region form, rgnh", otherForm("rgn ", "rgnh", 12), "not a DLS file"},
      {"region form, wlnk", otherForm("rgn2", "wlnk", 12), "not a DLS file"},
      {"region form, wsmp", otherForm("rgn ", "wsmp", 20), "not a DLS file"},
      {"WAVE form", otherForm("WAVE", "fmt ", 16), "not a DLS file"},
      {"link past the pool table", BuildDls(shortTable), "refers to wave 2 of 2"},
      {"pool entry into a wave", strayOffset, "points at no wave"},
  };
  for (const auto& c : cases) {
    Opened o(c.bytes);
    EXPECT_EQ(o.doc->FileType, 255) << c.what;
    const auto errors = o.ui.io.Of("error");
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find(o.path), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << c.what << ": " << errors[0];
  }
}

TEST(DlsImportMalformed, MissingFileIsNamed) {
  TTempDir dir;
  TUserIOScope ui;
  const std::string path = (dir / "absent.dls").string();
  TSf2Riff doc(path, false);
  EXPECT_EQ(doc.FileType, 255);
  ASSERT_EQ(ui.io.Of("error").size(), 1u);
  EXPECT_NE(ui.io.Of("error")[0].find(path), std::string::npos);
}

}  // namespace
}  // namespace zanit
