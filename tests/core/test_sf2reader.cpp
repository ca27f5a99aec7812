// Reading SF2 files built by the tests: the normalisations of the second
// pass, stereo pairs, versions and the messages of refused files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Writes a bank to a temporary directory and opens it. Member order matters: ui must exist before
// doc so that messages raised while reading are captured, and destruction runs in reverse, so the
// document goes before the directory that holds its file.
struct Opened {
  TTempDir dir;
  TUserIOScope ui;
  std::unique_ptr<TSf2Riff> doc;
  explicit Opened(const TFixBank& bank, const std::string& name = "bank.sf2", bool romAlarm = true) {
    WriteBytes(dir / name, BuildSf2(bank));
    doc = std::make_unique<TSf2Riff>((dir / name).string(), romAlarm);
  }
  std::string Path(const std::string& name = "bank.sf2") const { return (dir / name).string(); }
};

// The bank has one zone per preset and instrument, neither of them global. The reader puts an
// empty global zone in front, so the zone from the file moves to index 1. Code that indexes Layers
// or SplitIGENs can rely on index 0 being global.
TEST(Sf2Reader, GlobalZonesAddedWhenMissing) {
  Opened o(SimpleBank());
  ASSERT_EQ(o.doc->FileType, 1);
  ASSERT_EQ(o.doc->AllPresets.size(), 1u);
  const RPresetData& p = *o.doc->AllPresets[0];
  ASSERT_EQ(p.numLayers(), 2);
  EXPECT_EQ(p.Layers[0].numGens, 0);
  EXPECT_EQ(p.Layers[0].Instrument, nullptr);
  // The added zone defines no generators, yet its key and velocity limits must read as the full
  // range.
  EXPECT_EQ(p.Layers[0].KeyLo, 0);
  EXPECT_EQ(p.Layers[0].KeyHi, 127);
  EXPECT_EQ(p.Layers[0].VelHi, 127);
  EXPECT_EQ(p.Layers[1].Instrument, o.doc->AllInsts[0].get());
  const RInstData& i = *o.doc->AllInsts[0];
  ASSERT_EQ(i.numSplits(), 2);
  EXPECT_EQ(i.SplitIGENs[0].numGens, 0);
  EXPECT_EQ(i.SplitIGENs[1].Sample, o.doc->AllSamples[0].get());
  EXPECT_EQ(i.SplitIGENs[1].numGens, 3);
  EXPECT_TRUE(o.ui.io.Shown.empty());
}

// A first zone that names no instrument or sample is already global, so no second one is added and
// the count stays 2. An instrument without zones still receives its global split, which gives 1.
TEST(Sf2Reader, GlobalZonesKeptAndInstrumentWithoutBags) {
  TFixBank b = SimpleBank();
  b.Insts[0].Zones.insert(b.Insts[0].Zones.begin(), TFixZone{{Gen(gPan, 100)}, {}});
  b.Presets[0].Zones.insert(b.Presets[0].Zones.begin(), TFixZone{{Gen(gInitialAttenuation, 60)}, {}});
  b.Insts.push_back({"Empty", {}});
  Opened o(b);
  ASSERT_EQ(o.doc->FileType, 1);
  const RPresetData& p = *o.doc->AllPresets[0];
  ASSERT_EQ(p.numLayers(), 2);
  EXPECT_TRUE(p.Layers[0].Gens[gInitialAttenuation].Defined);
  EXPECT_EQ(p.Layers[0].Gens[gInitialAttenuation].sAmount(), 60);
  const RInstData& i = *o.doc->AllInsts[0];
  ASSERT_EQ(i.numSplits(), 2);
  EXPECT_EQ(i.SplitIGENs[0].Gens[gPan].sAmount(), 100);
  ASSERT_EQ(o.doc->AllInsts.size(), 2u);
  EXPECT_EQ(o.doc->AllInsts[1]->numSplits(), 1);
}

// A zone with no generators at all still counts as global when it has modulators. Treating it as
// empty would lose the modulator or put a blank layer in its place.
TEST(Sf2Reader, GlobalLayerWithOnlyModulatorsKeepsThem) {
  TFixBank b = SimpleBank();
  sfModList m{0x0502, gInitialAttenuation, 960, 0, 0};
  b.Presets[0].Zones.insert(b.Presets[0].Zones.begin(), TFixZone{{}, {m}});
  Opened o(b);
  const RPresetData& p = *o.doc->AllPresets[0];
  ASSERT_EQ(p.numLayers(), 2);
  ASSERT_EQ(p.Layers[0].Mods.size(), 1u);
  EXPECT_EQ(p.Layers[0].Mods[0], m);
}

TEST(Sf2Reader, SplitGeneratorNormalisation) {
  TFixBank b = SimpleBank();
  // Twelve generators go in and nine remain: 60 and 99 are dropped and the second gPan overwrites
  // the first. Velocity 10 to 200 is cut to 10 to 127, and amounts outside their limits move to
  // the nearest limit, such as 13600 to 13508.
  b.Insts[0].Zones[0].Gens = {Range(gKeyRange, 0, 127), Range(gVelRange, 10, 200), Gen(gInitialFilterFc, 13600),
                              Gen(gDecayVolEnv, -12000), Gen(gAttackVolEnv, 1), Gen(gHoldVolEnv, 100),
                              Gen(gReleaseVolEnv, -20000), Gen(60, 5), Gen(99, 1),
                              Gen(gPan, 10), Gen(gPan, 20), Gen(gSampleID, 0)};
  // A velocity range of 0 to 127 restricts nothing and is removed, leaving only the sample ID. The
  // full key range in the zone above is kept and counted, so the two ranges are not treated alike.
  TFixZone full{{Range(gVelRange, 0, 127), Gen(gSampleID, 0)}, {}};
  b.Insts[0].Zones.push_back(full);
  // Preset zones keep values as they are.
  b.Presets[0].Zones[0].Gens.insert(b.Presets[0].Zones[0].Gens.begin() + 1, Gen(gAttackVolEnv, 1));
  Opened o(b);
  ASSERT_EQ(o.doc->FileType, 1);
  const RInstGenList& z = o.doc->AllInsts[0]->SplitIGENs[1];
  EXPECT_EQ(z.Gens[gVelRange].Lo(), 10);
  EXPECT_EQ(z.Gens[gVelRange].Hi(), 127);
  struct Case { int gen, amount; } expected[] = {
      {gInitialFilterFc, 13508}, {gDecayVolEnv, -12000}, {gAttackVolEnv, 2},
      {gHoldVolEnv, 99},         {gReleaseVolEnv, -12000}, {gPan, 20}};
  for (auto c : expected) {
    EXPECT_TRUE(z.Gens[c.gen].Defined) << c.gen;
    EXPECT_EQ(z.Gens[c.gen].sAmount(), c.amount) << "generator " << c.gen;
  }
  // keyRange, velRange, 8, 36, 34, 35, 38, pan (twice -> once), sampleID
  EXPECT_EQ(z.numGens, 9);
  // numGens is a stored count, so it has to agree with the Defined flags after drops and
  // duplicates.
  EXPECT_EQ(z.numGens, CountDefined(z.Gens));
  const RInstGenList& z2 = o.doc->AllInsts[0]->SplitIGENs[2];
  EXPECT_FALSE(z2.Gens[gVelRange].Defined);
  EXPECT_EQ(z2.numGens, 1);
  EXPECT_EQ(o.doc->AllPresets[0]->Layers[1].Gens[gAttackVolEnv].sAmount(), 1);
}

// Loop points are counted from the start of their own sample. A loop that fails the checks becomes
// 0, 0 and the sample itself is kept. This bank has samples only, with no instruments or presets.
TEST(Sf2Reader, LoopsVoidedOutsideTheSample) {
  TFixBank b;
  struct Case { uint32_t ls, le, expS, expE; } cases[] = {
      {100, 900, 100, 900},  // ordinary loop
      {995, 999, 0, 0},      // start within the last 10 points
      {100, 1000, 100, 1000},  // end at the sample end is allowed
      {100, 1001, 0, 0},     // end past the sample
      {500, 400, 0, 0},      // start after end
      {0, 0, 0, 0},          // end at the sample start
  };
  for (auto& c : cases) {
    TFixSample s;
    s.Name = "s";
    s.Data = SineWave(1000, 50);
    s.LoopStart = c.ls;
    s.LoopEnd = c.le;
    b.Samples.push_back(s);
  }
  Opened o(b);
  // The count must match before the loop below indexes AllSamples by case number.
  ASSERT_EQ(o.doc->AllSamples.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(o.doc->AllSamples[i]->Startloop, cases[i].expS) << "case " << i;
    EXPECT_EQ(o.doc->AllSamples[i]->Endloop, cases[i].expE) << "case " << i;
  }
}

// Two ROM samples must produce one warning for the whole file. The "!ROM: " prefix is added to
// "Bass" but not repeated on a name that already has it, so names stay stable when a saved bank is
// read again.
TEST(Sf2Reader, RomSamplesWarnOnce) {
  TFixBank b = SimpleBank();
  for (int k = 0; k < 2; ++k) {
    TFixSample s;
    s.Name = k ? "!ROM: Kept" : "Bass";
    s.Data = SineWave(200, 20);
    // 32769 is 0x8001, the ROM flag 0x8000 plus mono.
    s.Type = 32769;
    s.Key = 50;
    b.Samples.push_back(s);
  }
  Opened o(b);
  ASSERT_EQ(o.doc->FileType, 1);
  EXPECT_EQ(o.ui.io.Of("warning").size(), 1u);
  EXPECT_TRUE(o.ui.io.Saw("warning", "The SoundFont " + o.Path() + " contains ROM samples and will not perform as expected"));
  EXPECT_EQ(o.doc->AllSamples[1]->SName, "!ROM: Bass");
  EXPECT_EQ(o.doc->AllSamples[2]->SName, "!ROM: Kept");
  // The file says key 50, but a ROM sample comes back with key 0, while its length of 200 points
  // is kept.
  EXPECT_EQ(o.doc->AllSamples[1]->OriginalKey, 0);
  EXPECT_EQ(o.doc->AllSamples[1]->NumSamples, 200u);

  Opened quiet(b, "bank.sf2", /*romAlarm=*/false);
  EXPECT_TRUE(quiet.ui.io.Of("warning").empty());
}

// The sm24 chunk holds the low byte of each 24-bit point and is optional in a 2.04 file. Without
// it SampleFPos24 stays 0 and loading still succeeds with only the 16-bit wave; with it WaveX is
// filled as well.
TEST(Sf2Reader, FormsAndVersions) {
  TFixBank pk = SimpleBank();
  pk.Form = "sfpk";
  Opened a(pk);
  EXPECT_EQ(a.doc->FileType, 1);

  TFixBank v204 = SimpleBank();
  v204.ifil = {2, 4};
  Opened b(v204);
  ASSERT_EQ(b.doc->FileType, 1);
  EXPECT_EQ(b.doc->SampleFPos24, 0u);
  EXPECT_TRUE(b.doc->GetRSampleDataWav(b.doc->AllSamples[0].get()));
  EXPECT_EQ(b.doc->AllSamples[0]->WaveX, nullptr);

  v204.WriteSm24 = true;
  // One low byte for each of the 1000 points. Checking index 999 later shows that the read reaches
  // the end of the sample.
  v204.Samples[0].Data24.assign(1000, 0x5A);
  Opened c(v204);
  ASSERT_EQ(c.doc->FileType, 1);
  EXPECT_GT(c.doc->SampleFPos24, 0u);
  RSampleData* sd = c.doc->AllSamples[0].get();
  ASSERT_TRUE(c.doc->GetRSampleDataWav(sd));
  ASSERT_NE(sd->WaveX, nullptr);
  EXPECT_EQ(sd->WaveX->size(), 1000u);
  EXPECT_EQ((*sd->WaveX)[999], 0x5A);
  EXPECT_TRUE(c.ui.io.Shown.empty());

  // sm24 in a 2.01 file is not where the preset data should be.
  TFixBank v201 = v204;
  v201.ifil = {2, 1};
  Opened d(v201);
  EXPECT_EQ(d.doc->FileType, 255);
  // A refused file gives two messages in a fixed order: the general one first, then the one
  // describing the content. The size is asserted because the next lines index both.
  ASSERT_EQ(d.ui.io.Of("error").size(), 2u);
  EXPECT_EQ(d.ui.io.Of("error")[0], "Error in file " + d.Path());
  EXPECT_EQ(d.ui.io.Of("error")[1], "Unknown file format: " + d.Path() + "\nThe file holds a damaged SoundFont.");
}

// A wrong sm24 size costs only the extra precision. The reader gives an information message, opens
// the file and loads the 16-bit data, leaving WaveX null.
TEST(Sf2Reader, Sm24SizeMismatchIsReportedAndShortDataIgnored) {
  TFixBank b = SimpleBank();
  b.ifil = {2, 4};
  b.WriteSm24 = true;
  auto bytes = BuildSf2(b);
  const long at = FindChunk(bytes, "sm24");
  ASSERT_GT(at, 0);
  PatchU32(bytes, at + 4, 10);  // claims 10 bytes; the next chunk follows after them
  // Move the rest so the file stays walkable: cut the sm24 data down to 10 bytes.
  const size_t oldSize = 1046;
  // The chunk starts with a 4-byte tag and a 4-byte size, so its data begin at +8. The old size is
  // 1000 points plus 46 that follow the sample; keeping 10 bytes removes 1036. The enclosing RIFF
  // and LIST sizes keep their old values.
  bytes.erase(bytes.begin() + at + 8 + 10, bytes.begin() + at + 8 + oldSize);
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", bytes);
  TSf2Riff doc((dir / "b.sf2").string(), true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_TRUE(ui.io.Saw("information", "SF2: Aargghhh!!!"));
  RSampleData* sd = doc.AllSamples[0].get();
  ASSERT_TRUE(doc.GetRSampleDataWav(sd));
  EXPECT_EQ(sd->WaveX, nullptr);  // sm24 too short for this sample
}

// An odd number of points gives an sm24 chunk of odd size. RIFF writers
// follow it with a pad byte; others leave the pad out. Both must read.
TEST(Sf2Reader, OddSizedSm24WithOrWithoutItsPadByte) {
  TFixBank b = SimpleBank();
  b.ifil = {2, 4};
  b.WriteSm24 = true;
  b.Samples[0].Data.resize(1001);  // 1001 + 46 points: odd
  // The pattern steps by 5 and wraps at 256, so neighbouring bytes differ and a read that is off
  // by one byte fails the comparison.
  for (size_t i = 0; i < b.Samples[0].Data.size(); ++i) b.Samples[0].Data24.push_back(static_cast<uint8_t>(i * 5 + 1));
  const auto padded = BuildSf2(b);
  const long at = FindChunk(padded, "sm24");
  ASSERT_GT(at, 0);
  ASSERT_EQ(GetU32(&padded[at + 4]), 1047u);
  auto unpadded = padded;
  unpadded.erase(unpadded.begin() + at + 8 + 1047);  // the pad byte
  // Removing the pad byte shortens both enclosing chunks, so the RIFF size and the sdta LIST size
  // each drop by one.
  PatchU32(unpadded, 4, GetU32(&unpadded[4]) - 1);
  // FindChunk lands on the list type "sdta", which follows the LIST tag and its size. Going back 8
  // bytes gives the start of the LIST header.
  const long sdta = FindChunk(unpadded, "sdta") - 8;
  PatchU32(unpadded, sdta + 4, GetU32(&unpadded[sdta + 4]) - 1);
  // The cast gives both entries the same const pointer type; otherwise the braced list has no
  // common type to deduce.
  for (const std::vector<uint8_t>* bytes : {&padded, static_cast<const std::vector<uint8_t>*>(&unpadded)}) {
    TTempDir dir;
    TUserIOScope ui;
    WriteBytes(dir / "b.sf2", *bytes);
    TSf2Riff doc((dir / "b.sf2").string(), true);
    ASSERT_EQ(doc.FileType, 1) << (bytes == &padded ? "padded" : "unpadded");
    // The presets come after sm24 in the file, so finding one shows that the reader stepped over
    // the odd chunk correctly.
    ASSERT_EQ(doc.AllPresets.size(), 1u);
    RSampleData* sd = doc.AllSamples[0].get();
    ASSERT_TRUE(doc.GetRSampleDataWav(sd));
    EXPECT_EQ(*sd->Wave, b.Samples[0].Data);
    ASSERT_NE(sd->WaveX, nullptr);
    EXPECT_EQ(*sd->WaveX, b.Samples[0].Data24);
  }
}

// Both samples claim to be right and link to each other, so the ending of the name decides: "Piano
// L" becomes the left one. In the instrument the left split carries the partner in StereoSample,
// and the right split is only marked Paired, so the pair is not counted twice.
TEST(Sf2Reader, StereoPairByName) {
  TFixBank b;
  for (const char* n : {"Piano L", "Piano R"}) {
    TFixSample s;
    s.Name = n;
    s.Data = SineWave(500, 25);
    s.Type = stRight;  // both claim to be right
    b.Samples.push_back(s);
  }
  b.Samples[0].Link = 1;
  b.Samples[1].Link = 0;
  b.Insts.push_back({"Piano", {TFixZone{{Gen(gSampleID, 0)}, {}}, TFixZone{{Gen(gSampleID, 1)}, {}}}});
  Opened o(b);
  ASSERT_EQ(o.doc->FileType, 1);
  RSampleData* l = o.doc->AllSamples[0].get();
  RSampleData* r = o.doc->AllSamples[1].get();
  EXPECT_EQ(l->SampleType, stLeft);
  EXPECT_EQ(r->SampleType, stRight);
  EXPECT_EQ(l->SampleLink, r);
  EXPECT_EQ(r->SampleLink, l);
  // Index 0 is the added global split, so the two zones of the file are at 1 and 2.
  const auto& splits = o.doc->AllInsts[0]->SplitIGENs;
  EXPECT_EQ(splits[1].StereoSample, r);
  EXPECT_FALSE(splits[1].Paired);
  EXPECT_TRUE(splits[2].Paired);
  EXPECT_EQ(splits[2].StereoSample, nullptr);
}

// A link survives only when it joins a left and a right sample that point at each other. Keeping
// one-sided links would pair B(L) with a sample that does not point back, and link 0 would tie
// A(L) and A(R) to the mono sample.
TEST(Sf2Reader, OnlyMutualLeftRightLinksCount) {
  // Link indexes as real banks write them: 0 for "no partner" (FluidR3_GM),
  // one-sided links, a link to itself, and one good pair.
  TFixBank b;
  struct S { const char* name; uint16_t type, link; } ss[] = {
      {"Mono", stMono, 0}, {"A(L)", stLeft, 0}, {"A(R)", stRight, 0},  // both point at the mono sample
      {"B(L)", stLeft, 4},  {"B(R)", stRight, 0},                        // one-sided
      {"C(L)", stLeft, 5},  {"D(L)", stLeft, 7}, {"D(R)", stRight, 6},   // self link; a good pair
  };
  for (auto& x : ss) {
    TFixSample s;
    s.Name = x.name;
    s.Data = SineWave(100, 10);
    s.Type = x.type;
    s.Link = x.link;
    b.Samples.push_back(s);
  }
  Opened o(b);
  ASSERT_EQ(o.doc->FileType, 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.doc->AllSamples[i]->SampleLink, nullptr) << ss[i].name;
  EXPECT_EQ(o.doc->AllSamples[6]->SampleLink, o.doc->AllSamples[7].get());
  EXPECT_EQ(o.doc->AllSamples[7]->SampleLink, o.doc->AllSamples[6].get());
}

// 16384 is 128 x 128, so the bank is read as 128. Preset number 200 is above 127 and becomes 0,
// with its bank 3 untouched. The presets stay in file order, bank 128 before bank 3.
TEST(Sf2Reader, BankNumbersAndPresetNumbers) {
  TFixBank b = SimpleBank();
  b.Presets[0].Bank = 16384;  // written as a MIDI bank-select word
  b.Presets.push_back({"Big", 200, 3, {TFixZone{{Gen(gInstrument, 0)}, {}}}});
  Opened o(b);
  ASSERT_EQ(o.doc->AllPresets.size(), 2u);
  EXPECT_EQ(o.doc->AllPresets[0]->Bank, 128);
  EXPECT_EQ(o.doc->AllPresets[1]->Preset, 0);
  EXPECT_EQ(o.doc->AllPresets[1]->Bank, 3);
}

// Opening reads only the headers; GetRSampleDataWav fetches the points later. Loading is not an
// edit, so wChanged must stay false.
TEST(Sf2Reader, SampleDataLoadsOnDemand) {
  TFixBank b = SimpleBank();
  Opened o(b);
  RSampleData* sd = o.doc->AllSamples[0].get();
  EXPECT_FALSE(sd->WaveLoaded());
  ASSERT_TRUE(o.doc->GetRSampleDataWav(sd));
  ASSERT_TRUE(sd->WaveLoaded());
  EXPECT_EQ(*sd->Wave, b.Samples[0].Data);
  EXPECT_FALSE(sd->wChanged);
  // A sample that is not in this document is not loaded.
  RSampleData stranger;
  stranger.NumSamples = 10;
  EXPECT_FALSE(o.doc->GetRSampleDataWav(&stranger));
}

TEST(Sf2Reader, SampleHeadersPastTheDataAreCut) {
  TFixBank b = SimpleBank();
  auto bytes = BuildSf2(b);
  const long shdr = FindChunk(bytes, "shdr");
  ASSERT_GT(shdr, 0);
  // The sample header has a 20-byte name and a 4-byte start before dwEnd, hence offset 24 in the
  // first record.
  PatchU32(bytes, shdr + 8 + 24, 5000000);  // dwEnd far past smpl
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", bytes);
  TSf2Riff doc((dir / "b.sf2").string(), true);
  ASSERT_EQ(doc.FileType, 1);
  RSampleData* sd = doc.AllSamples[0].get();
  EXPECT_EQ(sd->NumSamples, 1000u + 46u);  // what smpl holds from its start
  EXPECT_TRUE(doc.GetRSampleDataWav(sd));
}

// A refused file leaves a document with FileType 255 and explains itself through the user
// interface; the constructor does not throw. Whole message lists are compared, so an extra message
// fails too.
TEST(Sf2Reader, RefusedFiles) {
  TTempDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> errors;  // "%" stands for the path
  };
  std::vector<uint8_t> riffOnly = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
  // Ten bytes, of which the message quotes only the first eight.
  std::vector<uint8_t> binary = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3, 4, 5};
  const std::string unknown = "Unknown file format: %\nThe file holds ";
  // The message names what the file holds instead.
  Case cases[] = {
      {"wave.sf2", riffOnly, {unknown + "a WAV sound (use Add Samples for it)."}},
      {"empty.sf2", {}, {unknown + "nothing (it is empty)."}},
      {"text.sf2", std::vector<uint8_t>(100, 'x'), {unknown + "text."}},
      {"song.sf2", midi, {unknown + "a MIDI file."}},
      {"blob.sf2", binary, {unknown + "data starting with the bytes DE AD BE EF 00 01 02 03."}},
  };
  for (auto& c : cases) {
    const std::string path = (dir / c.name).string();
    WriteBytes(path, c.bytes);
    TUserIOScope ui;
    TSf2Riff doc(path, true);
    EXPECT_EQ(doc.FileType, 255) << c.name;
    std::vector<std::string> want;
    // The string is copied so that the path can replace "%" without changing the table.
    for (auto e : c.errors) {
      auto at = e.find('%');
      want.push_back(e.replace(at, 1, path));
    }
    EXPECT_EQ(ui.io.Of("error"), want) << c.name;
  }
  // The content decides, not the name: a SoundFont named otherwise opens.
  {
    TUserIOScope quiet;
    WriteBytes(dir / "notes.txt", BuildSf2(SimpleBank()));
    TSf2Riff doc((dir / "notes.txt").string(), true);
    EXPECT_EQ(doc.FileType, 1);
    EXPECT_TRUE(quiet.io.Shown.empty());
  }
  TUserIOScope ui;
  const std::string missing = (dir / "missing.sf2").string();
  TSf2Riff doc(missing, true);
  EXPECT_EQ(doc.FileType, 255);
  // One message, with the system's reason on the next line.
  EXPECT_EQ(ui.io.Of("error"), (std::vector<std::string>{"Could not open file " + missing + "\nNo such file or directory"}));

  // A name without extension is read as given when it exists; ".sf2" is
  // only tried for a name that does not exist.
  test::WriteBytes(dir / "bank", test::BuildSf2(test::SimpleBank()));
  test::TFixBank other = test::SimpleBank();
  // The different INAM tells which of the two files was opened.
  other.Info["INAM"] = "The .sf2 one";
  test::WriteBytes(dir / "bank.sf2", test::BuildSf2(other));
  TSf2Riff asGiven((dir / "bank").string(), true);
  EXPECT_EQ(asGiven.INAM, "Test Bank");
  EXPECT_EQ(asGiven.FileName, (dir / "bank").string());
  // With the exact name gone, the same request must now fall back to "bank.sf2".
  std::filesystem::remove(dir / "bank");
  TSf2Riff defaulted((dir / "bank").string(), true);
  EXPECT_EQ(defaulted.INAM, "The .sf2 one");

  // What is not a regular file is refused without being read (a FIFO would
  // block the reader forever).
  ui.io.Shown.clear();
  ASSERT_EQ(::mkfifo((dir / "fifo.sf2").c_str(), 0600), 0);
  TSf2Riff fifo((dir / "fifo.sf2").string(), true);
  EXPECT_EQ(fifo.FileType, 255);
  TSf2Riff folder(dir.Path().string(), true);
  EXPECT_EQ(folder.FileType, 255);
  EXPECT_EQ(ui.io.Of("error"),
            (std::vector<std::string>{"Could not open file " + (dir / "fifo.sf2").string() + "\nnot a regular file",
                                      "Could not open file " + dir.Path().string() + "\nIs a directory"}));
}

// An instrument takes its bags from its own start index up to that of the next record, so the
// terminal record sets the end of the last one. Only "Second" is affected: it is reported once and
// keeps the zone that could be read.
TEST(Sf2Reader, BadInstrumentIsReportedAndReadingGoesOn) {
  TFixBank b = SimpleBank();
  b.Insts.push_back({"Second", {TFixZone{{Gen(gSampleID, 0)}, {}}}});
  auto bytes = BuildSf2(b);
  const long inst = FindChunk(bytes, "inst");
  ASSERT_GT(inst, 0);
  // The terminal record claims bags far past the table: the last
  // instrument runs out of bags after its one real zone.
  PatchU16(bytes, inst + 8 + 2 * 22 + 20, 500);
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", bytes);
  TSf2Riff doc((dir / "b.sf2").string(), true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_TRUE(ui.io.Saw("error", "Error in SoundFont file. Bad instrument: Second"));
  ASSERT_EQ(doc.AllInsts.size(), 2u);
  EXPECT_EQ(doc.AllInsts[0]->numSplits(), 2);
  EXPECT_EQ(doc.AllInsts[1]->numSplits(), 2);
  EXPECT_EQ(ui.io.Of("error").size(), 1u);
}

// Each thread opens its own file 50 times so that the reads overlap. State shared between readers
// could mix the two banks or crash. Each thread writes only its own pointer, and both are read
// after the joins.
TEST(Sf2Reader, TwoDocumentsOpenAtOnceOnThreads) {
  TFixBank a = SimpleBank();
  TFixBank b = SimpleBank();
  b.Presets[0].Name = "Other";
  TTempDir dir;
  WriteBytes(dir / "a.sf2", BuildSf2(a));
  WriteBytes(dir / "b.sf2", BuildSf2(b));
  std::unique_ptr<TSf2Riff> da, db;
  std::thread ta([&] { for (int i = 0; i < 50; ++i) da = std::make_unique<TSf2Riff>((dir / "a.sf2").string(), true); });
  std::thread tb([&] { for (int i = 0; i < 50; ++i) db = std::make_unique<TSf2Riff>((dir / "b.sf2").string(), true); });
  ta.join();
  tb.join();
  EXPECT_EQ(da->AllPresets[0]->PresetName, "Sine Preset");
  EXPECT_EQ(db->AllPresets[0]->PresetName, "Other");
}

// ConvertFrames turns raw frames into 16-bit points. smplSize is the size of a whole frame, both
// channels included, so 24-bit stereo is 6. Format 1 is integer and 3 is float, as in WAV files.
// Stereo input yields the left channel only.
TEST(SampleConvert, FramesOfEveryLayout) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    unsigned smplSize;
    bool stereo;
    unsigned format;
    std::vector<int16_t> expected;
  };
  // Stores the floats as raw bytes in the byte order of the machine.
  auto f32 = [](std::initializer_list<float> xs) {
    std::vector<uint8_t> out;
    for (float x : xs) {
      uint8_t b[4];
      std::memcpy(b, &x, 4);
      out.insert(out.end(), b, b + 4);
    }
    return out;
  };
  // The 8-bit results equal v * 257 - 32768, so 0, 128 and 255 give -32768, 128 and 32767. Wider
  // integers are little-endian and keep their top two bytes: 00 34 12 gives 0x1234. Floats are
  // scaled by 32767, rounded and limited, so 0.5 gives 16384 and -2.0 gives -32767.
  Case cases[] = {
      {"8-bit mono", {0, 128, 255}, 1, false, 1, {-32768, 128, 32767}},
      {"8-bit stereo", {0, 9, 255, 9}, 2, true, 1, {-32768, 32767}},
      {"16-bit mono", {0x34, 0x12, 0xFF, 0xFF}, 2, false, 1, {0x1234, -1}},
      {"16-bit stereo", {0x01, 0x80, 0, 0, 0xFF, 0x7F, 0, 0}, 4, true, 1, {-32767, 32767}},
      {"24-bit mono", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, 3, false, 1, {-1, -32768, 32767}},
      {"24-bit stereo", {0x00, 0x34, 0x12, 1, 2, 3}, 6, true, 1, {0x1234}},
      {"32-bit int mono", {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0xFF, 0xFF}, 4, false, 1, {-32768, 32767, -1}},
      {"float mono", f32({0.5f, -2.0f, 1.0f}), 4, false, 3, {16384, -32767, 32767}},
      {"float stereo", f32({-0.5f, 0.9f}), 8, true, 3, {-16384}},
      {"32-bit int stereo", {0, 0, 0, 0x40, 0, 0, 0, 0}, 8, true, 1, {16384}},
  };
  for (auto& c : cases) {
    // The filler 99 is no expected result, so a frame that was never written shows up.
    std::vector<int16_t> out(c.expected.size(), 99);
    ConvertFrames(c.bytes.data(), out.size(), c.smplSize, c.stereo, c.format, out.data());
    EXPECT_EQ(out, c.expected) << c.what;
  }
  // A frame of 5 bytes matches no layout. The call returns false and still clears the output, so
  // the caller does not keep old values.
  std::vector<int16_t> out(2, 99);
  uint8_t junk[10] = {};
  EXPECT_FALSE(ConvertFrames(junk, 2, 5, false, 1, out.data()));
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0}));
}

// A sample can take its points from another file through sampleFile. The same load call then reads
// that file, and reports a short or missing file as an error and returns false.
TEST(Sf2Reader, SampleInAnotherFile) {
  TFixBank b = SimpleBank();
  Opened o(b);
  // 24-bit stereo frames in a raw file, left channel used.
  std::vector<uint8_t> raw = {9, 9, 9, 9, 0x00, 0x10, 0x00, 1, 1, 1, 0x00, 0xF0, 0xFF, 2, 2, 2};
  WriteBytes(o.dir / "raw.bin", raw);
  RSampleData* sd = o.doc->AllSamples[0].get();
  sd->NumSamples = 2;
  // Data start at byte 4, in integer format, with 6-byte stereo frames. The left values 00 10 00
  // and 00 F0 FF lose their low byte and become 0x0010 and 0xFFF0, which is -16.
  sd->sampleFile = TsampleFile{4, 1, 6, (o.dir / "raw.bin").string(), true};
  ASSERT_TRUE(o.doc->GetRSampleDataWav(sd));
  EXPECT_EQ(*sd->Wave, (std::vector<int16_t>{0x0010, -16}));

  RSampleData* again = sd;
  // The loaded wave is dropped so that the next call has to go to the file again. Three frames
  // need 4 + 18 = 22 bytes and the file has 16.
  again->Wave.reset();
  again->NumSamples = 3;  // one frame more than the file holds
  EXPECT_FALSE(o.doc->GetRSampleDataWav(again));
  EXPECT_TRUE(o.ui.io.Saw("error", "Bad samples size: " + (o.dir / "raw.bin").string()));
  again->sampleFile->sFilename = (o.dir / "gone.bin").string();
  EXPECT_FALSE(o.doc->GetRSampleDataWav(again));
  EXPECT_TRUE(o.ui.io.Saw("error", "File not found: " + (o.dir / "gone.bin").string()));
}

}  // namespace
}  // namespace zanit
