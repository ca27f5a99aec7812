// Writing SF2 files: layout, tables, INFO, names, the result codes, the
// questions, and the safety of the file being replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "Sf2WriterTables.h"

namespace zanit {
namespace {

using test::TTempDir;
using test::TUserIOScope;
namespace fs = std::filesystem;

// The chunks of a written file: sub-chunk ID -> (data offset, size), and the
// INFO IDs in file order.
struct TChunks {
  // The offset points at a chunk's first data byte, eight past its ID, and the size is the stored
  // one without a pad byte. A repeated ID overwrites the earlier entry, so the map alone can't
  // show duplicates; for INFO the vector below keeps them.
  std::map<std::string, std::pair<size_t, uint32_t>> At;
  std::vector<std::string> InfoOrder;
  std::vector<std::string> Lists;
};

// Parses the bytes independently of the reader under test, so a mistake shared by writer and
// reader still shows. The checks are EXPECTs: a wrong size is reported and the walk goes on, and
// the loop bounds leave room only for the chunk headers themselves. The buffer must hold at least
// the RIFF header.
TChunks Walk(const std::vector<uint8_t>& b) {
  TChunks c;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size counts everything after its own ID and size field, hence the file length less 8.
  EXPECT_EQ(GetU32(&b[4]), b.size() - 8);
  // Skips the RIFF ID, the size and the four-byte form type, which is not compared here.
  size_t p = 12;
  while (p + 12 <= b.size()) {
    EXPECT_EQ(std::string(&b[p], &b[p] + 4), "LIST");
    const uint32_t size = GetU32(&b[p + 4]);
    const std::string type(&b[p + 8], &b[p + 8] + 4);
    c.Lists.push_back(type);
    size_t q = p + 12;
    // A list's size includes its four-byte type. That is why the end is counted from p + 8 while
    // the first sub-chunk starts at p + 12.
    const size_t end = p + 8 + size;
    while (q + 8 <= end) {
      const std::string id(&b[q], &b[q] + 4);
      const uint32_t sz = GetU32(&b[q + 4]);
      c.At[id] = {q + 8, sz};
      if (type == "INFO") c.InfoOrder.push_back(id);
      // RIFF aligns chunks to even offsets, and the pad byte is not part of the stored size: a
      // chunk of 5 bytes takes 8 + 5 + 1 = 14.
      q += 8 + sz + (sz & 1);
    }
    // The sub-chunks must fill the list exactly. A size that is off by one, or a forgotten pad
    // byte, makes q stop before or beyond the end.
    EXPECT_EQ(q, end) << type;
    p = end;
  }
  EXPECT_EQ(p, b.size());
  return c;
}

// Records of one table of a written file.
template <class T>
std::vector<T> Table(const std::vector<uint8_t>& b, const TChunks& c, const std::string& id, size_t recSize,
                     T (*decode)(const uint8_t*)) {
  // A missing chunk makes at() throw, which GoogleTest reports as a failure of the running test.
  // The terminal record is decoded like the others, so a table of two samples comes back with
  // three entries.
  auto [pos, size] = c.At.at(id);
  EXPECT_EQ(size % recSize, 0u) << id;
  std::vector<T> r;
  for (size_t i = 0; i < size / recSize; ++i) r.push_back(decode(&b[pos + i * recSize]));
  return r;
}

std::string Name(const std::array<char, 20>& f) { return NameFromField(f); }

// Builds documents in memory.
struct TDocMaker {
  std::unique_ptr<TSf2Riff> doc;
  explicit TDocMaker(const fs::path& name) : doc(std::make_unique<TSf2Riff>(name.string(), false, false, true)) {
    doc->newFile = false;
  }
  // The document owns the sample through a unique_ptr, so the returned pointer stays good while
  // more samples are added. The point count is taken before pts is moved away. x carries the extra
  // byte of each point for 24-bit data; when it is empty, a null pointer is passed on instead of
  // an empty vector.
  RSampleData* Sample(const std::string& name, std::vector<int16_t> pts, std::vector<uint8_t> x = {}) {
    auto sd = std::make_unique<RSampleData>();
    sd->SName = name;
    sd->NumSamples = static_cast<uint32_t>(pts.size());
    sd->wChanged = true;
    RSampleData* p = sd.get();
    doc->AllSamples.push_back(std::move(sd));
    doc->SetWave(p, std::make_shared<const TWaveData>(std::move(pts)),
                 x.empty() ? nullptr : std::make_shared<const TWaveXData>(std::move(x)));
    return p;
  }
  // Entry 0 of the zones is the global split and starts out empty. Split() appends behind it, so
  // the first split with a sample has index 1.
  RInstData* Inst(const std::string& name) {
    auto id = std::make_unique<RInstData>();
    id->Sf2 = doc.get();
    id->IName = name;
    id->SplitIGENs.resize(1);
    doc->AllInsts.push_back(std::move(id));
    return doc->AllInsts.back().get();
  }
  // The reference points into a vector: another Split() on the same instrument may reallocate it
  // and leave the reference dangling. The sample generator is defined with amount 0 as a
  // placeholder, since the writer derives the real number from the Sample pointer.
  RInstGenList& Split(RInstData* id, RSampleData* sd) {
    id->SplitIGENs.emplace_back();
    auto& z = id->SplitIGENs.back();
    z.Sample = sd;
    z.Gens[gSampleID] = {true, 0};
    return z;
  }
  // Like Inst(), this creates entry 0 as the empty global layer. Bank and preset number are
  // narrowed to one byte each, so values above 255 would wrap.
  RPresetData* Preset(const std::string& name, int bank, int preset) {
    auto pd = std::make_unique<RPresetData>();
    pd->Sf2 = doc.get();
    pd->PresetName = name;
    pd->Bank = static_cast<uint8_t>(bank);
    pd->Preset = static_cast<uint8_t>(preset);
    pd->Layers.resize(1);
    doc->AllPresets.push_back(std::move(pd));
    return doc->AllPresets.back().get();
  }
  // The same lifetime rule as for Split() applies: use the reference before the next Layer() on
  // this preset. The amount 0 is again only a placeholder for the instrument's number in the file.
  RPresetLayersData& Layer(RPresetData* pd, RInstData* id) {
    pd->Layers.emplace_back();
    auto& L = pd->Layers.back();
    L.Instrument = id;
    L.Gens[gInstrument] = {true, 0};
    return L;
  }
};

// Goes through int16_t so that a negative amount is stored as its two's complement: -1200 becomes
// 64336, which sAmount() reads back as -1200.
void SetGen(TGenSlots& g, int gen, int amount) { g[gen] = {true, static_cast<uint16_t>(static_cast<int16_t>(amount))}; }
// Packs both limits into one amount with the low limit in the low byte: 40 to 60 gives 40 + 60 *
// 256 = 15400. Both values must lie in 0..255.
void SetRange(TGenSlots& g, int gen, int lo, int hi) { g[gen] = {true, static_cast<uint16_t>(lo | (hi << 8))}; }

// The name is copied because SaveSf2File takes it by reference and may change it, for example to a
// numbered name. The copy is dropped here, so tests that need the final name call SaveSf2File
// directly. Mind that progress and askBackup come in a different order in the two parameter lists.
int Save(TSf2Riff& doc, const fs::path& name, bool saveAs = false, bool askBackup = false,
         const TSaveHooks* hooks = nullptr, bool progress = false) {
  std::string n = name.string();
  bool snap = false;
  return SaveSf2File(doc, n, saveAs, true, progress, askBackup, snap, {}, hooks);
}

// Returns the document even when the type check fails, so a refused file is reported here first
// and the caller then works on whatever was opened.
std::unique_ptr<TSf2Riff> Open(const fs::path& p) {
  auto d = std::make_unique<TSf2Riff>(p.string(), false);
  EXPECT_EQ(d->FileType, 1) << p;
  return d;
}

// Sorted because directory_iterator gives no fixed order. Folders and temporary files are listed
// too, which lets a test prove that a failed save left nothing behind.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> r;
  for (auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// Consecutive values make a shifted or swapped copy visible: Ramp(100, 1) holds 1 to 100, so point
// 99 must be 100. The values have to fit 16 bits to stay consecutive.
std::vector<int16_t> Ramp(size_t n, int from) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(from + static_cast<int>(i));
  return v;
}

// ---------------------------------------------------------------------------

TEST(Sf2Writer, SampleLayoutNamesAndHeaders) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "a.sf2");
  auto* s1 = m.Sample("Sample with a long name 25", Ramp(100, 1));
  auto* s2 = m.Sample("Short", Ramp(50, 1000));
  s1->Startloop = 10;
  s1->Endloop = 90;
  s1->SampleRate = 22050;
  s1->OriginalKey = 57;
  s1->Correction = -7;
  s1->SampleLink = s2;
  s2->SampleLink = s1;
  s1->SampleType = stLeft;
  s2->SampleType = stRight;
  auto* id = m.Inst("Instrument with a 25 ch");
  m.Split(id, s1);
  m.Split(id, s2);
  auto* pd = m.Preset("Preset with a name of 25", 0, 0);
  m.Layer(pd, id);
  ASSERT_EQ(Save(*m.doc, dir / "a.sf2"), 0);

  const auto b = test::ReadBytes(dir / "a.sf2");
  const TChunks c = Walk(b);
  EXPECT_EQ(c.Lists, (std::vector<std::string>{"INFO", "sdta", "pdta"}));
  // 214 points are 100 + 32 for the first sample and 50 + 32 for the second, at two bytes each.
  // The same sum puts the second sample's start at 132 and its end at 182, since the header's end
  // excludes the padding.
  EXPECT_EQ(c.At.at("smpl").second, 2u * 214);
  EXPECT_EQ(c.At.count("sm24"), 0u);
  auto shdr = Table(b, c, "shdr", kShdrSize, DecodeShdr);
  ASSERT_EQ(shdr.size(), 3u);
  EXPECT_EQ(shdr[0].dwStart, 0u);
  EXPECT_EQ(shdr[0].dwEnd, 100u);
  EXPECT_EQ(shdr[0].dwStartloop, 10u);
  EXPECT_EQ(shdr[0].dwEndloop, 90u);
  EXPECT_EQ(shdr[0].dwSampleRate, 22050u);
  EXPECT_EQ(shdr[0].byOriginalKey, 57);
  EXPECT_EQ(shdr[0].shCorrection, -7);
  // Links are pointers in memory and positions in the file: the first sample refers to record 1
  // and the second back to record 0.
  EXPECT_EQ(shdr[0].wSampleLink, 1);
  EXPECT_EQ(shdr[0].sfSampleType, stLeft);
  EXPECT_EQ(shdr[1].dwStart, 132u);
  EXPECT_EQ(shdr[1].dwEnd, 182u);
  EXPECT_EQ(shdr[1].wSampleLink, 0);
  EXPECT_EQ(Name(shdr[2].achSampleName), "EOS");
  EXPECT_EQ(shdr[2].dwStart, 0u);
  // 25 characters become 19 and a zero.
  EXPECT_EQ(Name(shdr[0].achSampleName), "Sample with a long ");
  EXPECT_EQ(shdr[0].achSampleName[19], 0);
  EXPECT_EQ(Name(Table(b, c, "inst", kInstSize, DecodeInst)[0].achInstName), "Instrument with a 2");
  EXPECT_EQ(Name(Table(b, c, "phdr", kPhdrSize, DecodePhdr)[0].achPresetName), "Preset with a name ");
  EXPECT_EQ(pd->PresetName, "Preset with a name of 25");  // memory keeps all of it

  // The points, each sample followed by 32 zero points.
  const size_t smpl = c.At.at("smpl").first;
  // Reads point i as a little-endian 16-bit value, counted in points from the start of the smpl
  // data, the same unit as the header's dwStart.
  auto point = [&](size_t i) { return static_cast<int16_t>(GetU16(&b[smpl + 2 * i])); };
  EXPECT_EQ(point(0), 1);
  EXPECT_EQ(point(99), 100);
  for (size_t i = 100; i < 132; ++i) EXPECT_EQ(point(i), 0) << i;
  EXPECT_EQ(point(132), 1000);
  EXPECT_EQ(point(181), 1049);
  for (size_t i = 182; i < 214; ++i) EXPECT_EQ(point(i), 0) << i;
  // Cutting the long names was done without a message to the user.
  EXPECT_TRUE(ui.io.Shown.empty());
}

TEST(Sf2Writer, GeneratorOrderBagsAndRenumbering) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "g.sf2");
  auto* s0 = m.Sample("zero", Ramp(20, 0));
  auto* s1 = m.Sample("one", Ramp(20, 100));
  auto* other = m.Inst("Other");
  auto* id = m.Inst("Main");
  SetGen(id->SplitIGENs[0].Gens, gReleaseVolEnv, -1200);  // a global split with content
  // z is still used after the Split() call below. That works because that call appends to the
  // other instrument and leaves this vector alone.
  auto& z = m.Split(id, s1);
  SetGen(z.Gens, gSampleModes, 1);
  SetRange(z.Gens, gVelRange, 10, 100);
  SetRange(z.Gens, gKeyRange, 40, 60);
  SetGen(z.Gens, gPan, -100);
  m.Split(other, s0);
  auto* pd = m.Preset("P", 0, 5);
  auto& L = m.Layer(pd, id);
  // Set in another order than they are written.
  SetGen(L.Gens, gPan, 250);
  SetRange(L.Gens, gVelRange, 1, 126);
  SetRange(L.Gens, gKeyRange, 30, 90);
  L.Mods.push_back({0x0502, gPan, 100, 0, 0});
  // Stale numbers and counts must not reach the file.
  id->IIndx = 7;
  other->IIndx = 9;
  s1->Indx = 5;
  L.numGens = 1;
  z.numGens = 40;
  ASSERT_EQ(Save(*m.doc, dir / "g.sf2"), 0);

  const auto b = test::ReadBytes(dir / "g.sf2");
  const TChunks c = Walk(b);
  auto opers = [](const std::vector<sfGenList>& g) {
    std::vector<int> r;
    for (auto& x : g) r.push_back(x.sfGenOper);
    return r;
  };
  const auto pgen = Table(b, c, "pgen", kGenSize, DecodeGen);
  // The SoundFont format wants the key range first, the velocity range next and the instrument
  // last in a zone. Here Pan was set first and the ranges in reverse, so the expected order can't
  // come from the order of setting. The closing 0 is the terminal record.
  EXPECT_EQ(opers(pgen), (std::vector<int>{gKeyRange, gVelRange, gPan, gInstrument, 0}));
  EXPECT_EQ(pgen[3].genAmount, 1);  // "Main" is the second instrument
  const auto igen = Table(b, c, "igen", kGenSize, DecodeGen);
  // Read as zones: the sample of "Other", the release of Main's global split, the five generators
  // of Main's own split, then the terminal. Sample modes was set before Pan yet comes after it,
  // and the sample number closes the zone.
  EXPECT_EQ(opers(igen), (std::vector<int>{gSampleID, gReleaseVolEnv, gKeyRange, gVelRange, gPan, gSampleModes,
                                           gSampleID, 0}));
  EXPECT_EQ(igen[0].genAmount, 0);
  EXPECT_EQ(igen[6].genAmount, 1);
  // The empty global layer has no bag; the preset's bags: its layer and the terminal.
  const auto pbag = Table(b, c, "pbag", kBagSize, DecodeBag);
  ASSERT_EQ(pbag.size(), 2u);
  EXPECT_EQ(pbag[0].wGenNdx, 0);
  // A bag holds the index of its first generator and modulator, so the terminal bag holds the
  // totals: four generators and one modulator. A reader finds a zone's length by subtracting
  // neighbouring bags.
  EXPECT_EQ(pbag[1].wGenNdx, 4);
  EXPECT_EQ(pbag[1].wModNdx, 1);
  const auto phdr = Table(b, c, "phdr", kPhdrSize, DecodePhdr);
  ASSERT_EQ(phdr.size(), 2u);
  EXPECT_EQ(Name(phdr[1].achPresetName), "EOP");
  EXPECT_EQ(phdr[1].wPreset, 255);
  EXPECT_EQ(phdr[1].wBank, 255);
  EXPECT_EQ(phdr[1].wPresetBagNdx, 1);
  // Other: its empty global split has no bag.
  const auto inst = Table(b, c, "inst", kInstSize, DecodeInst);
  const auto ibag = Table(b, c, "ibag", kBagSize, DecodeBag);
  ASSERT_EQ(inst.size(), 3u);
  EXPECT_EQ(inst[0].wInstBagNdx, 0);
  // "Other" owns bag 0, "Main" owns bags 1 and 2 because its global split has content, and the
  // terminal instrument points at bag 3, the terminal bag.
  EXPECT_EQ(inst[1].wInstBagNdx, 1);
  EXPECT_EQ(Name(inst[2].achInstName), "EOI");
  EXPECT_EQ(inst[2].wInstBagNdx, 3);
  ASSERT_EQ(ibag.size(), 4u);
  // The differences between neighbours are the zone sizes: 1 - 0 = 1 for the split of "Other", 2 -
  // 1 = 1 for Main's global split and 7 - 2 = 5 for its own split.
  EXPECT_EQ((std::vector<int>{ibag[0].wGenNdx, ibag[1].wGenNdx, ibag[2].wGenNdx, ibag[3].wGenNdx}),
            (std::vector<int>{0, 1, 2, 7}));
  // One modulator plus the terminal record for the preset, and the terminal alone for the
  // instruments.
  EXPECT_EQ(Table(b, c, "pmod", kModSize, DecodeMod).size(), 2u);
  EXPECT_EQ(Table(b, c, "imod", kModSize, DecodeMod).size(), 1u);
  // Saving also corrects the document in memory: the stale counts 1 and 40 become the true ones,
  // and the placeholder in the sample generator becomes the sample's position.
  EXPECT_EQ(L.numGens, 4);
  EXPECT_EQ(z.numGens, 5);
  EXPECT_EQ(z.Gens[gSampleID].Amount, 1);

  // Read back: the same zones.
  auto d = Open(dir / "g.sf2");
  // The layer has index 1 although its global layer was not written: the reader puts an empty
  // global layer in front, so indexes agree before and after a save.
  const auto& L2 = d->AllPresets[0]->Layers[1];
  EXPECT_EQ(L2.Instrument, d->AllInsts[1].get());
  EXPECT_EQ(L2.Gens, L.Gens);
  EXPECT_EQ(L2.Mods, L.Mods);
  EXPECT_EQ(d->AllInsts[1]->SplitIGENs[0].Gens, id->SplitIGENs[0].Gens);
  EXPECT_EQ(d->AllInsts[1]->SplitIGENs[1].Gens, z.Gens);
  EXPECT_EQ(d->AllInsts[1]->SplitIGENs[1].Sample->SName, "one");
}

TEST(Sf2Writer, InfoChunk) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "i.sf2");
  m.Sample("s", Ramp(10, 0));
  auto& d = *m.doc;
  d.INAM = "Odd";       // 3 + zero: even, no pad
  d.ISNG = "EMU8000";   // 7 + zero = 8
  d.IPRD = "Four";      // 4 + zero + pad = 6
  // An empty text gives no chunk at all, which is why this ID is absent from the expected order
  // below.
  d.ISFT.clear();
  d.ICOP = "c";
  d.IROM = "NONE";
  d.ICRD = "2024";
  d.IENG = "me";
  d.ICMT = "comment";
  d.IKEY = "not written";
  d.ifil = {2, 1};
  ASSERT_EQ(Save(d, dir / "i.sf2"), 0);
  // The text "NONE" is cleared in the document itself and not just skipped on writing, and the
  // expected list has no chunk for it.
  EXPECT_EQ(d.IROM, "");
  const auto b = test::ReadBytes(dir / "i.sf2");
  const TChunks c = Walk(b);
  EXPECT_EQ(c.InfoOrder, (std::vector<std::string>{"ifil", "INAM", "isng", "IPRD", "ICOP", "ICRD", "IENG", "ICMT"}));
  EXPECT_EQ(c.At.at("ifil").second, 4u);
  EXPECT_EQ(GetU16(&b[c.At.at("ifil").first]), 2);
  EXPECT_EQ(GetU16(&b[c.At.at("ifil").first + 2]), 1);
  EXPECT_EQ(c.At.at("INAM").second, 4u);
  EXPECT_EQ(c.At.at("isng").second, 8u);
  // The size counts the closing zero and the byte that makes the total even: "Four" is 4 + 1 + 1 =
  // 6, while "Odd" is 3 + 1 = 4 and needs no extra byte. Chunks written this way have even sizes,
  // so no RIFF pad byte follows.
  EXPECT_EQ(c.At.at("IPRD").second, 6u);
  EXPECT_EQ(c.At.at("ICOP").second, 2u);
  const size_t p = c.At.at("IPRD").first;
  EXPECT_EQ(std::string(&b[p], &b[p] + 6), std::string("Four\0\0", 6));
  auto r = Open(dir / "i.sf2");
  EXPECT_EQ(r->ICMT, "comment");
  EXPECT_EQ(r->IKEY, "");
}

TEST(Sf2Writer, TwentyFourBitData) {
  TTempDir dir;
  TUserIOScope ui;
  // From memory...
  TDocMaker m(dir / "m.sf2");
  // The sm24 chunk belongs to version 2.04 of the format, so the document has to declare that
  // version for this test.
  m.doc->ifil = {2, 4};
  m.Sample("a", Ramp(15, 5), std::vector<uint8_t>(15, 0xAB));
  m.Sample("b", Ramp(10, 7));
  ASSERT_EQ(Save(*m.doc, dir / "m.sf2"), 0);
  auto b = test::ReadBytes(dir / "m.sf2");
  TChunks c = Walk(b);
  // 15 + 32 + 10 + 32 = 89 points with one extra byte each. That is odd, so the chunk is 90 bytes
  // long, and the rounding is counted in its size.
  const uint64_t points = 15 + 32 + 10 + 32;
  EXPECT_EQ(c.At.at("sm24").second, points + 1);  // rounded up to even
  const size_t x = c.At.at("sm24").first;
  // Only the first 15 bytes are set. The padding, the second sample, which has no extra bytes of
  // its own, and the rounding byte must all be zero, or the chunk would no longer line up with
  // smpl.
  for (size_t i = 0; i < points + 1; ++i) EXPECT_EQ(b[x + i], i < 15 ? 0xAB : 0) << i;

  // ...and copied from a file that has it.
  test::TFixBank fb = test::SimpleBank();
  fb.ifil = {2, 4};
  fb.WriteSm24 = true;
  // Multiplying by 7 and wrapping at 256 gives neighbouring points different bytes, so a copy
  // shifted by one would not compare equal.
  for (size_t i = 0; i < fb.Samples[0].Data.size(); ++i) fb.Samples[0].Data24.push_back(static_cast<uint8_t>(i * 7));
  test::WriteBytes(dir / "src.sf2", test::BuildSf2(fb));
  auto d = Open(dir / "src.sf2");
  ASSERT_EQ(Save(*d, dir / "copy.sf2"), 0);
  EXPECT_FALSE(d->AllSamples[0]->WaveLoaded());  // not kept in memory
  auto r = Open(dir / "copy.sf2");
  EXPECT_EQ(*r->GetWaveShared(r->AllSamples[0].get()), fb.Samples[0].Data);
  ASSERT_NE(r->GetWaveXShared(r->AllSamples[0].get()), nullptr);
  EXPECT_EQ(*r->GetWaveXShared(r->AllSamples[0].get()), fb.Samples[0].Data24);
}

TEST(Sf2Writer, StateAfterSaveReadsTheNewFile) {
  TTempDir dir;
  TUserIOScope ui;
  test::TFixBank fb = test::SimpleBank();
  fb.Samples.push_back(fb.Samples[0]);
  fb.Samples[1].Name = "Second";
  fb.Samples[1].Data = test::SineWave(300, 30);
  test::WriteBytes(dir / "src.sf2", test::BuildSf2(fb));
  auto d = Open(dir / "src.sf2");
  d->FChanged = true;
  d->GetWaveShared(d->AllSamples[0].get());  // one in memory, one not
  ASSERT_EQ(Save(*d, dir / "new.sf2"), 0);
  EXPECT_FALSE(d->FChanged);
  EXPECT_EQ(d->FileName, (dir / "new.sf2").string());
  EXPECT_EQ(d->FileAge0, fs::last_write_time(dir / "new.sf2"));
  EXPECT_EQ(d->AllSamples[0]->FileOfs, 0u);
  // FileOfs counts points from the start of the sample data, not bytes: the first sample has 1000
  // points and 32 of padding, so the second starts at 1032.
  EXPECT_EQ(d->AllSamples[1]->FileOfs, 1000u + 32);
  EXPECT_TRUE(d->AllSamples[0]->WaveLoaded());
  EXPECT_FALSE(d->AllSamples[1]->WaveLoaded());
  ASSERT_NE(d->FS, nullptr);
  EXPECT_EQ(d->FS->Path(), (dir / "new.sf2").string());
  // With the old file gone, data still comes from the new one.
  fs::remove(dir / "src.sf2");
  // Releasing the waves forces the next access to read from disk. Without it the first sample
  // would be served from memory and prove nothing about the new offsets.
  for (auto& sd : d->AllSamples) d->ReleaseWave(sd.get());
  for (size_t i = 0; i < 2; ++i) {
    auto w = d->GetWaveShared(d->AllSamples[i].get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(*w, fb.Samples[i].Data);
  }
  // This field is in bytes, unlike FileOfs: 2 * 1364 = 2728. The 24-bit position is 0 because the
  // new file has no such data.
  EXPECT_EQ(d->SampleChunkSize, 2u * (1000 + 32 + 300 + 32));
  EXPECT_EQ(d->SampleFPos24, 0u);
}

TEST(Sf2Writer, BackupQuestion) {
  TTempDir dir;
  TUserIOScope ui;
  // An answer "to All" outlives a single save and is not kept in the document. It is reset here
  // and again at the end, so that this test neither depends on others nor affects them.
  ResetBackupQuestion();
  const auto original = test::BuildSf2(test::SimpleBank());
  const fs::path f = dir / "bank.sf2", bak = dir / "bank.bak.sf2";
  test::WriteBytes(f, original);
  auto d = Open(f);
  d->AllSamples[0]->Startloop = 200;  // a change, so the new file differs

  ui.io.Answers = {TAnswer::Cancel};
  EXPECT_EQ(Save(*d, f, false, true), 1);
  // Cancel ends the save before the file on disk is touched.
  EXPECT_EQ(test::ReadBytes(f), original);
  EXPECT_EQ(ui.io.Of("ask"), (std::vector<std::string>{"Create backup of original file?"}));

  ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(Save(*d, f, false, true), 0);
  EXPECT_EQ(test::ReadBytes(bak), original);
  EXPECT_NE(test::ReadBytes(f), original);
  EXPECT_EQ(Open(f)->AllSamples[0]->Startloop, 200u);
  // Kept to compare with the two saves below: the document does not change in between, so writing
  // it again has to give identical bytes.
  const auto second = test::ReadBytes(f);

  // No to All: no backup, and no more questions in this run.
  fs::remove(bak);
  ui.io.Shown.clear();
  ui.io.Answers = {TAnswer::NoToAll};
  ASSERT_EQ(Save(*d, f, false, true), 0);
  ASSERT_EQ(Save(*d, f, false, true), 0);
  // Two saves with one question between them: the second save used the remembered answer.
  EXPECT_EQ(ui.io.Of("ask").size(), 1u);
  EXPECT_FALSE(fs::exists(bak));
  EXPECT_EQ(test::ReadBytes(f), second);
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"bank.sf2"}));
  ResetBackupQuestion();
}

TEST(Sf2Writer, SymbolicLinkStaysALink) {
  TTempDir dir;
  TUserIOScope ui;
  ResetBackupQuestion();
  const auto original = test::BuildSf2(test::SimpleBank());
  fs::create_directory(dir / "real");
  test::WriteBytes(dir / "real" / "bank.sf2", original);
  // The document is opened and saved through the link. The new contents have to land in the real
  // file; replacing the link's own path would turn it into a regular file and leave the real bank
  // outdated.
  fs::create_symlink(dir / "real" / "bank.sf2", dir / "link.sf2");
  auto d = Open(dir / "link.sf2");
  d->AllPresets[0]->PresetName = "Through the link";
  ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(Save(*d, dir / "link.sf2", false, true), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.sf2"));
  EXPECT_EQ(Open(dir / "real" / "bank.sf2")->AllPresets[0]->PresetName, "Through the link");
  // The backup is named after the link and lies beside it as a regular file with the old contents,
  // while the real folder gains neither a backup nor a temporary file.
  EXPECT_EQ(test::ReadBytes(dir / "link.bak.sf2"), original);
  EXPECT_FALSE(fs::is_symlink(dir / "link.bak.sf2"));
  EXPECT_EQ(Listing(dir / "real"), (std::vector<std::string>{"bank.sf2"}));
  ResetBackupQuestion();
}

// A save that fails after any number of bytes leaves the original file as
// it was, no temporary file, and a document that still reads its data.
TEST(Sf2Writer, InterruptedSaveKeepsTheOriginal) {
  TTempDir dir;
  TUserIOScope ui;
  test::TFixBank fb = test::SimpleBank();
  fb.Samples.push_back(fb.Samples[0]);
  fb.Samples[1].Name = "Two";
  const auto original = test::BuildSf2(fb);
  const fs::path f = dir / "bank.sf2";
  test::WriteBytes(f, original);
  auto d = Open(f);
  d->GetWaveShared(d->AllSamples[1].get());  // one sample in memory, one copied from the file
  d->AllPresets[0]->PresetName = "Renamed";
  // The size of the complete file.
  ASSERT_EQ(Save(*d, dir / "probe.sf2"), 0);
  const size_t full = test::ReadBytes(dir / "probe.sf2").size();
  fs::remove(dir / "probe.sf2");
  d = Open(f);
  d->GetWaveShared(d->AllSamples[1].get());
  d->AllPresets[0]->PresetName = "Renamed";

  int tried = 0;
  // Tries every limit through the first 64 bytes, where the headers are, then every 23rd to keep
  // the run short. The loop stops below the full size, at which the save would succeed.
  for (size_t limit = 0; limit < full; limit += (limit < 64 ? 1 : 23), ++tried) {
    ui.io.Shown.clear();
    TSaveHooks hooks;
    // Lets a write through only when it fits below the limit as a whole: with limit 10 and 8 bytes
    // written, a write of 2 passes and one of 3 fails.
    hooks.WriteHook = [limit](uint64_t written, size_t n) { return written + n <= limit; };
    ASSERT_EQ(Save(*d, f, false, false, &hooks), srException) << limit;
    ASSERT_EQ(test::ReadBytes(f), original) << limit;
    ASSERT_EQ(Listing(dir.Path()), (std::vector<std::string>{"bank.sf2"})) << limit;
    ASSERT_TRUE(ui.io.Saw("error", "File was not written. Error code=16\n" + f.string() + ": Input/output error"));
    ASSERT_EQ(d->FileName, f.string());
  }
  // Guards against a loop that hardly ran. The two samples alone take 2 * 2 * 1032 = 4128 bytes,
  // which already gives 64 + 177 limits.
  EXPECT_GT(tried, 150);
  // Both samples are read from disk again, which shows that the document still uses the original
  // file and offsets after all the failed saves.
  for (auto& sd : d->AllSamples) d->ReleaseWave(sd.get());
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(*d->GetWaveShared(d->AllSamples[i].get()), fb.Samples[i].Data);
  // And with no failure the same document saves.
  ASSERT_EQ(Save(*d, f), 0);
  EXPECT_EQ(Open(f)->AllPresets[0]->PresetName, "Renamed");
}

TEST(Sf2Writer, ProgressAndAbort) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "p.sf2");
  // 101 samples are just enough for the progress window, which needs more than 100.
  for (int i = 0; i < 101; ++i) m.Sample("s" + std::to_string(i), Ramp(5, i));
  ASSERT_EQ(Save(*m.doc, dir / "p.sf2", false, false, nullptr, true), 0);
  const auto original = test::ReadBytes(dir / "p.sf2");
  // One step before the samples, one per ten samples, one after the data,
  // one after each of the nine tables.
  std::vector<int> expected(1 + 11, srSamplesAborted);
  for (int r : {4, 6, 7, 8, 9, 11, 12, 13, 14, 15}) expected.push_back(r);
  for (size_t k = 0; k < expected.size(); ++k) {
    ui.io.AbortAtStep = static_cast<int>(k);
    // The step counter runs on across saves, so it is set back each time to make k count from the
    // start of this save.
    ui.io.Steps = 0;
    // The document now differs from the file, so a save that went through in spite of the abort
    // would change the bytes compared below.
    m.doc->AllSamples[0]->SName = "changed";
    EXPECT_EQ(Save(*m.doc, dir / "p.sf2", false, false, nullptr, true), expected[k]) << k;
    EXPECT_EQ(test::ReadBytes(dir / "p.sf2"), original);
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"p.sf2"}));
  }
  // One past the last step: the abort is never reached and the save completes.
  ui.io.AbortAtStep = static_cast<int>(expected.size());
  ui.io.Steps = 0;
  EXPECT_EQ(Save(*m.doc, dir / "p.sf2", false, false, nullptr, true), 0);
  // Without the progress window (100 samples or fewer, or not asked for) there is nothing to abort.
  ui.io.AbortAtStep = 0;
  ui.io.Steps = 0;
  EXPECT_EQ(Save(*m.doc, dir / "p.sf2", false, false, nullptr, false), 0);
  // Brings the count down to 100, so even with progress asked for there is no window and the
  // pending abort at step 0 has no effect.
  m.doc->AllSamples.pop_back();
  EXPECT_EQ(Save(*m.doc, dir / "p.sf2", false, false, nullptr, true), 0);
}

TEST(Sf2Writer, LockedTargetGoesToANumberedName) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "out.sf2");
  m.Sample("s", Ramp(10, 0));
  // A folder cannot be replaced by a file.
  fs::create_directory(dir / "out.sf2");
  // The file inside keeps the folder from being empty, and the existing "(1)" file forces the
  // search for a free name on to "(2)". Neither may be changed by the save.
  test::WriteBytes(dir / "out.sf2" / "keep", {1});
  test::WriteBytes(dir / "out (1).sf2", {1, 2, 3});
  // Called directly and not through Save(), because the name actually used is handed back in this
  // argument.
  std::string name = (dir / "out.sf2").string();
  bool snap = false;
  ASSERT_EQ(SaveSf2File(*m.doc, name, false, true, false, false, snap), 0);
  const std::string written = (dir / "out (2).sf2").string();
  EXPECT_EQ(name, written);
  EXPECT_EQ(m.doc->FileName, written);
  EXPECT_TRUE(ui.io.Saw("error", "File " + (dir / "out.sf2").string() +
                                     " is locked and could not be overwritten. Created file " + written + " instead!"));
  EXPECT_EQ(test::ReadBytes(dir / "out (1).sf2"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Open(written)->AllSamples.size(), 1u);
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"out (1).sf2", "out (2).sf2", "out.sf2"}));
}

TEST(Sf2Writer, DlsDerivedDocumentNeedsSaveAs) {
  TTempDir dir;
  TUserIOScope ui;
  const auto fb = test::SimpleBank();
  test::WriteBytes(dir / "bank.sf2", test::BuildSf2(fb));
  auto d = Open(dir / "bank.sf2");
  // What the DLS importer leaves: byte positions into the source file.
  for (auto& sd : d->AllSamples) sd->FileOfs = d->SampleFPos + 2 * sd->FileOfs;
  d->SampleFPos = 0;
  d->FileType = 3;
  d->FileName = (dir / "bank.dls").string();
  EXPECT_EQ(Save(*d, ""), 1);
  EXPECT_TRUE(ui.io.Saw("information", "Saving of this file type (3) not yet supported"));
  std::string name = (dir / "bank.dls").string();
  bool snap = false;
  // The extension .dls is replaced by .sf2, which makes the target the very file the samples are
  // being read from. The data must therefore be copied before the old file is replaced.
  ASSERT_EQ(SaveSf2File(*d, name, true, true, false, false, snap), 0);
  EXPECT_EQ(name, (dir / "bank.sf2").string());
  EXPECT_EQ(d->FileType, 1);
  EXPECT_EQ(d->INAM, "bank.sf2");
  auto r = Open(dir / "bank.sf2");
  EXPECT_EQ(*r->GetWaveShared(r->AllSamples[0].get()), fb.Samples[0].Data);
  // After the save the offsets refer to the new SF2 file. Reading the sample again fails if the
  // converted byte positions were kept.
  d->ReleaseWave(d->AllSamples[0].get());
  EXPECT_EQ(*d->GetWaveShared(d->AllSamples[0].get()), fb.Samples[0].Data);
}

TEST(Sf2Writer, NamesExtensionsAndTheSaveAsDialog) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker empty(dir / "e.sf2");
  EXPECT_EQ(Save(*empty.doc, dir / "e.sf2"), 1);
  EXPECT_TRUE(ui.io.Saw("error", "Nothing to save! Add some samples, at least."));

  TDocMaker m(dir / "doc.sf2");
  m.Sample("s", Ramp(10, 0));
  TSaveHooks hooks;
  std::string proposed;
  std::string answer;
  // Takes the place of the file dialog: it records the suggested name and returns false for a
  // cancel. Since answer is captured by reference, the test can change the reply between saves
  // without a new hook.
  hooks.ChooseTarget = [&](std::string& name) {
    proposed = name;
    if (answer.empty()) return false;
    name = answer;
    return true;
  };
  EXPECT_EQ(Save(*m.doc, dir / "x", true, false, &hooks), srCancelled);
  EXPECT_EQ(proposed, (dir / "x.sf2").string());  // no extension: .sf2 added
  answer = (dir / "x.txt").string();
  EXPECT_EQ(Save(*m.doc, dir / "x", true, false, &hooks), 1);
  EXPECT_TRUE(ui.io.Saw("error", "File extension not supported! File NOT saved"));
  // A ".snap" name writes a snapshot (with its sample-data companion).
  answer = (dir / "snap.snap").string();
  EXPECT_EQ(Save(*m.doc, dir / "x", true, false, &hooks), srOk);
  EXPECT_EQ(Open(dir / "snap.snap")->AllSamples.size(), m.doc->AllSamples.size());
  // A chosen name without an extension gets .sf2 as well, not only the suggested one, and the
  // bank's INAM follows the final file name.
  answer = (dir / "chosen").string();
  ASSERT_EQ(Save(*m.doc, dir / "x", true, false, &hooks), 0);
  EXPECT_EQ(m.doc->FileName, (dir / "chosen.sf2").string());
  EXPECT_EQ(m.doc->INAM, "chosen.sf2");
  EXPECT_EQ(Open(dir / "chosen.sf2")->INAM, "chosen.sf2");
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"chosen.sf2", "snap.snap", "snap.swav"}));
}

TEST(Sf2Writer, PresetVolume) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "v.sf2");
  auto* sd = m.Sample("s", Ramp(10, 0));
  auto* id = m.Inst("i");
  m.Split(id, sd);
  // +3 dB on a preset whose only attenuation is 60 cB in the global layer.
  auto* a = m.Preset("a", 0, 0);
  SetGen(a->Layers[0].Gens, gInitialAttenuation, 60);
  m.Layer(a, id);
  // PresetVolume is in decibels and attenuation in centibels with the opposite sign: +3 dB lowers
  // the attenuation by 30, from 60 to 30. The layer without a value of its own stays undefined and
  // follows the global one.
  a->PresetVolume = 3;
  // No global attenuation, one layer with and one without.
  auto* b = m.Preset("b", 0, 1);
  m.Layer(b, id);
  SetGen(m.Layer(b, id).Gens, gInitialAttenuation, 100);
  // 2 dB quieter adds 20 cB. With no global value the change goes into the layers, 0 + 20 = 20 and
  // 100 + 20 = 120, and the global layer stays undefined.
  b->PresetVolume = -2;
  // Nothing defined anywhere: the global layer gets it.
  auto* c = m.Preset("c", 0, 2);
  m.Layer(c, id);
  c->PresetVolume = 1;

  const std::string q =
      "There are 3 Presets for which you have defined an Attenuation value but not yet applied."
      "Do it now? If not then the values will be lost!";
  ui.io.Answers = {TAnswer::Cancel};
  EXPECT_EQ(Save(*m.doc, dir / "v.sf2"), srCancelled);
  EXPECT_TRUE(ui.io.Saw("ask", q));
  EXPECT_FALSE(fs::exists(dir / "v.sf2"));
  // Cancelling leaves the pending volume in place, so the question can be answered again at the
  // next save.
  EXPECT_EQ(a->PresetVolume, 3);

  ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(Save(*m.doc, dir / "v.sf2"), 0);
  // The value -9999 stands for an undefined slot, which has to be told apart from a defined
  // attenuation of 0.
  auto att = [](const RPresetLayersData& L) {
    return L.Gens[gInitialAttenuation].Defined ? L.Gens[gInitialAttenuation].sAmount() : -9999;
  };
  EXPECT_EQ(att(a->Layers[0]), 30);
  EXPECT_EQ(att(a->Layers[1]), -9999);
  EXPECT_EQ(att(b->Layers[0]), -9999);
  EXPECT_EQ(att(b->Layers[1]), 20);   // not defined before: gets d
  EXPECT_EQ(att(b->Layers[2]), 120);
  EXPECT_EQ(att(c->Layers[0]), -10);
  // Back to 0 once applied; otherwise the next save would add the same change a second time.
  for (auto* p : {a, b, c}) EXPECT_EQ(p->PresetVolume, 0);
  auto r = Open(dir / "v.sf2");
  EXPECT_EQ(att(r->AllPresets[0]->Layers[0]), 30);
  EXPECT_EQ(att(r->AllPresets[1]->Layers[2]), 120);

  // Without All: that preset only, no question.
  ui.io.Shown.clear();
  a->PresetVolume = -3;
  b->PresetVolume = 1;
  // Only preset a is chosen: -3 dB adds 30 to its 30 and gives 60, while the pending volume of b
  // stays at 1.
  EXPECT_TRUE(ApplyPresetVolume(*m.doc, false, 0, 0));
  EXPECT_EQ(att(a->Layers[0]), 60);
  EXPECT_EQ(b->PresetVolume, 1);
  EXPECT_TRUE(ui.io.Shown.empty());
}

// A layer's own attenuation replaces the global layer's: one that reaches 0
// beside a global value stays defined, or it would take the global value.
TEST(Sf2Writer, PresetVolumeKeepsALayerThatReachesZero) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "z.sf2");
  auto* id = m.Inst("i");
  m.Split(id, m.Sample("s", Ramp(10, 0)));
  auto* p = m.Preset("p", 0, 0);
  SetGen(p->Layers[0].Gens, gInitialAttenuation, 100);
  SetGen(m.Layer(p, id).Gens, gInitialAttenuation, -10);
  SetGen(m.Layer(p, id).Gens, gInitialAttenuation, 100);  // restates the global value
  m.Layer(p, id);
  p->PresetVolume = -1;  // 1 dB quieter: +10 cB everywhere
  ASSERT_TRUE(ApplyPresetVolume(*m.doc, false, 0, 0));
  auto att = [](const RPresetLayersData& L) {
    return L.Gens[gInitialAttenuation].Defined ? L.Gens[gInitialAttenuation].sAmount() : -9999;
  };
  EXPECT_EQ(att(p->Layers[0]), 110);
  // -10 + 10 = 0. Had the slot been dropped for being zero, this layer would take the global 110
  // instead.
  EXPECT_EQ(att(p->Layers[1]), 0);
  EXPECT_EQ(att(p->Layers[2]), -9999);  // equal to the global layer: it inherits 110
  EXPECT_EQ(att(p->Layers[3]), -9999);
  // Adding and removing slots must keep the stored count equal to the number of defined
  // generators.
  for (auto& L : p->Layers) EXPECT_EQ(L.numGens, CountDefined(L.Gens));
}

// An erased slot keeps its old amount in store; it counts as no attenuation.
TEST(Sf2Writer, PresetVolumeIgnoresAnErasedGlobalAttenuation) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "e.sf2");
  auto* id = m.Inst("i");
  m.Split(id, m.Sample("s", Ramp(10, 0)));
  auto* p = m.Preset("p", 0, 0);
  m.Layer(p, id);
  SetGen(p->Layers[0].Gens, gInitialAttenuation, 200);
  // Clears the defined flag of the slot. If the old 200 still counted, the result below would be
  // 190 instead of 0 - 10 = -10.
  ASSERT_TRUE(DelPGEN(p->Layers[0], gInitialAttenuation));
  p->PresetVolume = 1;
  ASSERT_TRUE(ApplyPresetVolume(*m.doc, false, 0, 0));
  EXPECT_TRUE(p->Layers[0].Gens[gInitialAttenuation].Defined);
  EXPECT_EQ(p->Layers[0].Gens[gInitialAttenuation].sAmount(), -10);
}

// Untouched samples are read into the write buffer, or copied by the
// kernel: both ways give the same file, also with 24-bit data written at
// its own position and an edited sample between the copied ones.
TEST(Sf2Writer, KernelCopyAndBufferedCopyWriteTheSameFile) {
  TTempDir dir;
  TUserIOScope ui;
  test::TFixBank fb = test::SimpleBank();
  fb.ifil = {2, 4};
  fb.WriteSm24 = true;
  for (int i = 1; i <= 2; ++i) {
    fb.Samples.push_back(fb.Samples[0]);
    fb.Samples.back().Name = "copy " + std::to_string(i);
    // The lengths 1001 and 2001 are odd, so the 24-bit data, at one byte per point, also starts at
    // odd positions, and the different ramps expose a mix-up of samples.
    fb.Samples.back().Data = Ramp(1000 * i + 1, -1500 * i);
  }
  // The extra bytes are filled in after all samples are added. Adding the sample's length to the
  // pattern makes the bytes differ between samples too.
  for (auto& s : fb.Samples)
    for (size_t i = 0; i < s.Data.size(); ++i) s.Data24.push_back(static_cast<uint8_t>(i * 7 + s.Data.size()));
  test::WriteBytes(dir / "src.sf2", test::BuildSf2(fb));
  std::vector<std::vector<uint8_t>> files;
  for (bool kernel : {true, false}) {
    // This switch is static and applies to later saves as well, so it is set for each pass and
    // turned off at the end.
    TSafeFile::SetKernelCopy(kernel);
    auto d = Open(dir / "src.sf2");
    ASSERT_GE(d->AllSamples.size(), 3u);
    RSampleData* edited = d->AllSamples[1].get();
    // Replaces the wave in the middle and drops its extra bytes, so the writer has to switch from
    // copying to memory and back to copying within one file.
    d->SetWave(edited, std::make_shared<const TWaveData>(Ramp(edited->NumSamples, 9)), nullptr);
    edited->wChanged = true;
    const fs::path out = dir / (kernel ? "k.sf2" : "b.sf2");
    ASSERT_EQ(Save(*d, out), 0);
    files.push_back(test::ReadBytes(out));
    auto r = Open(out);
    for (size_t i : {size_t{0}, size_t{2}}) {
      EXPECT_EQ(*r->GetWaveShared(r->AllSamples[i].get()), fb.Samples[i].Data) << i;
      EXPECT_EQ(*r->GetWaveXShared(r->AllSamples[i].get()), fb.Samples[i].Data24) << i;
    }
    EXPECT_EQ(*r->GetWaveShared(r->AllSamples[1].get()), Ramp(edited->NumSamples, 9));
  }
  TSafeFile::SetKernelCopy(false);
  EXPECT_EQ(files[0], files[1]);
}

TEST(Sf2Writer, UnreadableSampleBecomesSilenceOnlyWhenAccepted) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "u.sf2");
  m.Sample("before", Ramp(20, 1));
  auto* lost = m.Sample("lost", {});
  // The sample claims 40 points but has no data in memory, is not marked as changed, and names a
  // source file that does not exist. The save thus has to discover that the data can't be read.
  lost->NumSamples = 40;
  lost->Wave.reset();
  lost->wChanged = false;
  lost->sampleFile = TsampleFile{0, 1, 2, (dir / "gone.wav").string(), false};
  m.Sample("after", Ramp(30, 500));
  // Asked to, the save refuses instead and leaves the old file as it was.
  TSaveHooks refuse;
  refuse.RefuseUnreadable = true;
  test::WriteBytes(dir / "u.sf2", {1, 2, 3});
  EXPECT_EQ(Save(*m.doc, dir / "u.sf2", false, false, &refuse), srNotWritten);
  EXPECT_TRUE(ui.io.Saw("error", "The data of 1 sample(s) could not be read. File was not written:\nlost"));
  EXPECT_EQ(test::ReadBytes(dir / "u.sf2"), (std::vector<uint8_t>{1, 2, 3}));
  // Otherwise the user is asked first; a No leaves the old file too.
  ui.io.Answers = {TAnswer::No};
  EXPECT_EQ(Save(*m.doc, dir / "u.sf2"), srNotWritten);
  EXPECT_TRUE(ui.io.Saw("ask", UnreadableQuestion({"lost"})));
  // No "not written" error for the user's own choice.
  for (const auto& e : ui.io.Of("error")) EXPECT_EQ(e.find("Error code"), std::string::npos) << e;
  EXPECT_EQ(std::count_if(ui.io.Shown.begin(), ui.io.Shown.end(),
                          [](const test::TShown& s) { return s.Text.rfind("The data of", 0) == 0; }),
            2);  // the refusal and the question
  EXPECT_EQ(test::ReadBytes(dir / "u.sf2"), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(Save(*m.doc, dir / "u.sf2"), 0);
  EXPECT_TRUE(ui.io.Saw("warning", "The data of 1 sample(s) could not be read and was written as silence:\nlost"));
  auto r = Open(dir / "u.sf2");
  EXPECT_EQ(*r->GetWaveShared(r->AllSamples[0].get()), Ramp(20, 1));
  EXPECT_EQ(*r->GetWaveShared(r->AllSamples[1].get()), std::vector<int16_t>(40, 0));
  // The silence keeps the claimed length, so the next sample still starts where its header says:
  // 20 + 32 + 40 + 32 = 124.
  EXPECT_EQ(r->AllSamples[2]->FileOfs, 20u + 32 + 40 + 32);
  EXPECT_EQ(*r->GetWaveShared(r->AllSamples[2].get()), Ramp(30, 500));
}

// Every 16-bit index is checked before anything is written.
TEST(Sf2Writer, TablesTooBigAreRefused) {
  TTempDir dir;
  TUserIOScope ui;
  struct TCase {
    const char* what;
    int result;
    std::function<void(TDocMaker&)> fill;
  };
  // Each case enlarges a document that already holds one sample, and passes the 16-bit limit in a
  // different table. The result code tells which stage refused it.
  const TCase cases[] = {
      {"Preset Generators", srPresetTables,
       [](TDocMaker& m) {
         auto* id = m.Inst("i");
         auto* pd = m.Preset("p", 0, 0);
         // Each layer has 54 generators set here and the instrument from Layer(), 55 in all: 1200
         // * 55 = 66,000 records, more than 65,535.
         for (int l = 0; l < 1200; ++l) {
           auto& L = m.Layer(pd, id);
           for (int g = 0; g < 55; ++g)
             if (g != gInstrument) SetGen(L.Gens, g, 0);
         }
       }},
      {"Instrument Modulators", srInstTables,
       [](TDocMaker& m) {
         auto* id = m.Inst("i");
         // The terminal record counts too: 65,535 modulators and one terminal make 65,536.
         m.Split(id, m.doc->AllSamples[0].get()).Mods.resize(65535);
       }},
      {"Preset Zones", srPresetTables,
       [](TDocMaker& m) {
         auto* id = m.Inst("i");
         auto* pd = m.Preset("p", 0, 0);
         pd->Layers.resize(65536);
         // Entry 0 is the empty global layer and gets no bag, which leaves 65,535 zones and the
         // terminal. The instrument is needed, since a layer without one would be left out and not
         // count.
         for (size_t l = 1; l < pd->Layers.size(); ++l) pd->Layers[l].Instrument = id;
       }},
      {"Samples", srNoLayout,
       [](TDocMaker& m) {
         // With the sample already there this makes 65,536, one too many even before the terminal
         // record.
         for (int i = 0; i < 65535; ++i) m.doc->AllSamples.push_back(std::make_unique<RSampleData>());
       }},
  };
  for (const auto& c : cases) {
    TDocMaker m(dir / "big.sf2");
    m.Sample("s", Ramp(10, 0));
    c.fill(m);
    ui.io.Shown.clear();
    EXPECT_EQ(Save(*m.doc, dir / "big.sf2"), c.result) << c.what;
    const auto errors = ui.io.Of("error");
    ASSERT_FALSE(errors.empty()) << c.what;
    // An rfind that may match only at position 0 tests for a prefix. The number itself is left
    // open, and the text after it is checked separately.
    EXPECT_EQ(errors[0].rfind(std::string("The number of ") + c.what + ", ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("is too big (limit is 65535).\nThe file cannot be saved."), std::string::npos);
    // An empty folder shows that neither the target nor a temporary file was created.
    EXPECT_TRUE(Listing(dir.Path()).empty()) << c.what;
  }
}

}  // namespace
}  // namespace zanit

namespace zanit {
namespace {

// A write-protected target is replaced only after a yes (the window asks;
// zanit-cli decides beforehand and says so through the hooks).
TEST(Sf2Writer, ReadOnlyTargetIsReplacedOnlyAfterAYes) {
  TTempDir dir;
  TUserIOScope ui;
  ResetBackupQuestion();
  const auto original = test::BuildSf2(test::SimpleBank());
  const fs::path f = dir / "bank.sf2";
  test::WriteBytes(f, original);
  fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto d = Open(f);
  d->AllPresets[0]->PresetName = "Changed";

  ui.io.Answers = {TAnswer::No};
  EXPECT_EQ(Save(*d, f), srNotWritten);
  EXPECT_EQ(ui.io.Of("ask"), std::vector<std::string>{ReadOnlyQuestion(f.string())});
  EXPECT_EQ(test::ReadBytes(f), original);
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"bank.sf2"});

  ui.io.Shown.clear();
  TSaveHooks decided;
  // The decision is already made through the hook, so the save replaces the file without asking.
  decided.ReplaceReadOnly = true;
  ASSERT_EQ(Save(*d, f, false, false, &decided), srOk);
  EXPECT_TRUE(ui.io.Of("ask").empty());
  EXPECT_EQ(Open(f)->AllPresets[0]->PresetName, "Changed");
  // The replacement takes over the old file's permissions. It is therefore write-protected again,
  // and the next save has to ask once more.
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  d->AllPresets[0]->PresetName = "Again";
  ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(Save(*d, f), srOk);
  EXPECT_EQ(Open(f)->AllPresets[0]->PresetName, "Again");

  // A save-as to a write-protected snapshot asks too.
  const fs::path snap = dir / "bank.snap";
  ASSERT_EQ(Save(*d, snap, true), srOk);
  // Taken before the name is changed, so that a refused save can be compared byte for byte with
  // the snapshot as it was.
  const auto snapBytes = test::ReadBytes(snap);
  fs::permissions(snap, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  d->AllPresets[0]->PresetName = "Snapped";
  ui.io.Shown.clear();
  ui.io.Answers = {TAnswer::No};
  EXPECT_EQ(Save(*d, snap, true), srNotWritten);
  EXPECT_EQ(ui.io.Of("ask"), std::vector<std::string>{ReadOnlyQuestion(snap.string())});
  EXPECT_EQ(test::ReadBytes(snap), snapBytes);
  ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(Save(*d, snap, true), srOk);
  EXPECT_EQ(Open(snap)->AllPresets[0]->PresetName, "Snapped");
}

// Errors name the file and give the system's reason on the next line.
TEST(Sf2Writer, ErrorsSayWhy) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "doc.sf2");
  m.Sample("s", Ramp(10, 0));
  // The folder "missing" is not created, so opening the output fails before any data is written,
  // and the system's reason is a missing directory.
  const std::string target = (dir / "missing" / "out.sf2").string();
  EXPECT_EQ(Save(*m.doc, target), srNotWritten);
  EXPECT_EQ(ui.io.Of("error"),
            std::vector<std::string>{"Could not write to file! Any idea why not?\n" + target + ": No such file or directory"});
}

// Texts longer than the format allows (256 bytes with the zero, 65,536 for
// the comment) make readers such as FluidSynth refuse the whole file.
TEST(Sf2Writer, InfoTextsAreCutToTheFormatsLimits) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "i.sf2");
  m.Sample("s", Ramp(10, 0));
  auto& d = *m.doc;
  // The lengths lie around the limit of 256 with the zero: 255 just fits, 256 loses one character,
  // and 254 needs the zero and a filler byte. The comment is cut from 70,000 to 65,535 characters.
  const struct {
    const char* id;
    std::string* text;
    size_t length, written;  // chunk size written
  } cases[] = {{"ICOP", &d.ICOP, 300, 256}, {"IENG", &d.IENG, 255, 256}, {"isng", &d.ISNG, 256, 256},
               {"ICRD", &d.ICRD, 254, 256}, {"ICMT", &d.ICMT, 70000, 65536}};
  for (const auto& c : cases) *c.text = std::string(c.length, 'x');
  ASSERT_EQ(Save(d, dir / "i.sf2"), 0);
  const auto b = test::ReadBytes(dir / "i.sf2");
  const TChunks c = Walk(b);
  for (const auto& k : cases) {
    ASSERT_TRUE(c.At.count(k.id)) << k.id;
    const auto [pos, size] = c.At.at(k.id);
    EXPECT_EQ(size, k.written) << k.id;
    EXPECT_EQ(b[pos + size - 1], 0) << k.id;
    // strlen stops at the first zero, so this finds the number of characters kept: 255 of 300, but
    // all 254 of ICRD, which then ends in two zeros.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&b[pos])), std::min<size_t>(k.length, size - 1)) << k.id;
  }
  auto r = Open(dir / "i.sf2");
  EXPECT_EQ(r->ICOP, std::string(255, 'x'));
  EXPECT_EQ(r->IENG, std::string(255, 'x'));
}

// Save-as names the bank after its file: the UTF-8 file name in the
// documents' code page, with '?' for what Windows-1252 cannot hold.
TEST(Sf2Writer, InamFromAFileNameIsWindows1252) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "doc.sf2");
  m.Sample("s", Ramp(10, 0));
  TSaveHooks hooks;
  hooks.ChooseTarget = [&](std::string& name) {
    // The snowman takes three UTF-8 bytes but must become a single '?', and the two bytes of the
    // umlaut become the one byte F6.
    name = (dir / "Fl\xC3\xB6te \xE2\x98\x83.sf2").string();  // "Flöte ☃.sf2"
    return true;
  };
  ASSERT_EQ(Save(*m.doc, dir / "x", true, false, &hooks), srOk);
  EXPECT_EQ(m.doc->INAM, "Fl\xF6te ?.sf2");
}

// A zone above the global one without its instrument (sample) would read
// back as a second global zone: it is left out, and the user is told.
TEST(Sf2Writer, ZonesWithoutInstrumentOrSampleAreLeftOut) {
  TTempDir dir;
  TUserIOScope ui;
  TDocMaker m(dir / "z.sf2");
  auto* s = m.Sample("s", Ramp(100, 0));
  auto* id = m.Inst("Inst");
  // Split() defines the sample generator even for a null sample, so the writer must judge the zone
  // by its pointer, not by that generator. The returned reference is used at once, before the next
  // Split() can move the vector.
  SetGen(m.Split(id, nullptr).Gens, gPan, 100);  // no sample
  SetGen(m.Split(id, s).Gens, gPan, -200);
  auto* pd = m.Preset("Preset", 0, 0);
  SetGen(m.Layer(pd, nullptr).Gens, gPan, 300);  // no instrument
  SetGen(m.Layer(pd, id).Gens, gPan, -400);
  ASSERT_EQ(Save(*m.doc, dir / "z.sf2"), srOk);
  // The numbers in the messages are positions in memory, where 0 is the global zone, so the first
  // added zone is 1.
  EXPECT_EQ(ui.io.Of("warning"),
            (std::vector<std::string>{"1 zone(s) without instrument were not saved:\n\"Preset\" layer 1",
                                      "1 zone(s) without sample were not saved:\n\"Inst\" split 1"}));
  auto d = Open(dir / "z.sf2");
  ASSERT_EQ(d->AllPresets[0]->numLayers(), 2);
  // Pan 300 would appear here if the layer without an instrument had been written, because the
  // first zone lacking one is read as the global zone.
  EXPECT_FALSE(d->AllPresets[0]->Layers[0].Gens[gPan].Defined);  // no layer became global
  EXPECT_EQ(d->AllPresets[0]->Layers[1].Gens[gPan].sAmount(), -400);
  ASSERT_EQ(d->AllInsts[0]->numSplits(), 2);
  EXPECT_FALSE(d->AllInsts[0]->SplitIGENs[0].Gens[gPan].Defined);
  EXPECT_EQ(d->AllInsts[0]->SplitIGENs[1].Gens[gPan].sAmount(), -200);
}

// A ROM sample's data is in the synthesizer's ROM: its header is written as
// it was read, and nothing of the file's sample data is copied for it.
TEST(Sf2Writer, RomSampleKeepsItsHeaderAndHasNoData) {
  TTempDir dir;
  TUserIOScope ui;
  test::TFixBank b = test::SimpleBank();
  test::TFixSample rom;
  rom.Name = "Rom Piano";
  rom.Data = Ramp(64, 7);
  // 32769 is 0x8001: the format's ROM flag 0x8000 together with 1 for a mono sample.
  rom.Type = 32769;
  b.Samples.push_back(rom);
  auto bytes = test::BuildSf2(b);
  const long shdr = test::FindChunk(bytes, "shdr");
  ASSERT_GT(shdr, 0);
  // The 8 skips the chunk's ID and size, and one record size skips the first sample. Within the
  // record the name takes 20 bytes, so the start address lies at offset 20.
  const size_t r1 = static_cast<size_t>(shdr) + 8 + kShdrSize;  // the ROM sample's record
  test::PatchU32(bytes, r1 + 20, 500000);   // dwStart: a ROM address
  test::PatchU32(bytes, r1 + 24, 520000);   // dwEnd
  test::PatchU32(bytes, r1 + 28, 510000);   // dwStartloop
  test::PatchU32(bytes, r1 + 32, 519000);   // dwEndloop
  test::PatchU32(bytes, r1 + 36, 32000);    // dwSampleRate
  bytes[r1 + 40] = 45;                      // byOriginalKey
  bytes[r1 + 41] = static_cast<uint8_t>(-3);  // shCorrection
  test::WriteBytes(dir / "in.sf2", bytes);
  auto d = Open(dir / "in.sf2");
  const uint32_t ramPoints = d->AllSamples[0]->NumSamples;
  ASSERT_EQ(Save(*d, dir / "out.sf2"), srOk);

  const auto out = test::ReadBytes(dir / "out.sf2");
  const TChunks c = Walk(out);
  // Only the ordinary sample and its padding are in smpl. The fixture's 64 points for the ROM
  // sample are not carried over and get no padding either.
  EXPECT_EQ(c.At.at("smpl").second, 2u * (ramPoints + kSamplePadPoints));
  const auto hdr = Table(out, c, "shdr", kShdrSize, DecodeShdr);
  ASSERT_EQ(hdr.size(), 3u);
  EXPECT_EQ(Name(hdr[1].achSampleName), "Rom Piano");
  EXPECT_EQ(hdr[1].dwStart, 500000u);
  EXPECT_EQ(hdr[1].dwEnd, 520000u);
  EXPECT_EQ(hdr[1].dwStartloop, 510000u);
  EXPECT_EQ(hdr[1].dwEndloop, 519000u);
  EXPECT_EQ(hdr[1].dwSampleRate, 32000u);
  EXPECT_EQ(hdr[1].byOriginalKey, 45);
  EXPECT_EQ(hdr[1].shCorrection, -3);
  EXPECT_EQ(hdr[1].sfSampleType, 32769);
  // Saved again from the new file: still the same header.
  auto again = Open(dir / "out.sf2");
  // The ROM addresses lie far beyond this file's own sample data, so a second round shows that
  // reading and writing neither clip nor shift them.
  ASSERT_EQ(Save(*again, dir / "again.sf2"), srOk);
  const auto out2 = test::ReadBytes(dir / "again.sf2");
  const auto hdr2 = Table(out2, Walk(out2), "shdr", kShdrSize, DecodeShdr);
  EXPECT_EQ(hdr2[1].dwStart, 500000u);
  EXPECT_EQ(hdr2[1].dwEndloop, 519000u);
}

}  // namespace
}  // namespace zanit
