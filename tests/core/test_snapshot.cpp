// Snapshot files: the layout byte by byte, reading back, the companion file,
// 24-bit data and malformed input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "DocCompare.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

TFixSample Sample(const std::string& name, uint16_t type = 1, uint16_t link = 0, size_t n = 300) {
  TFixSample s;
  s.Name = name;
  s.Data = SineWave(n, 10 + name.size());
  s.LoopStart = 20;
  s.LoopEnd = 250;
  s.Type = type;
  s.Link = link;
  s.Key = 57;
  s.Correction = -3;
  return s;
}

TFixBank Bank() {
  TFixBank b;
  b.Samples = {Sample("Mono"), Sample("Pad L", 4, 2), Sample("Pad R", 2, 1)};
  const sfModList mod{0x0502, 48, 960, 0, 0};
  b.Insts.push_back({"Lead", {TFixZone{{Gen(17, 100)}, {mod}}, TFixZone{{Range(43, 0, 60), Gen(53, 0)}, {}}}});
  b.Insts.push_back({"Pad", {TFixZone{{Gen(17, -500), Gen(53, 1)}, {}}, TFixZone{{Gen(17, 500), Gen(53, 2)}, {}}}});
  b.Presets.push_back({"Lead", 0, 0, {TFixZone{{Range(43, 12, 96), Range(44, 1, 100), Gen(41, 0)}, {mod}}}});
  b.Presets.push_back({"Pad", 8, 1, {TFixZone{{Gen(41, 1)}, {}}}});
  return b;
}

// Reads a snapshot the way the format is described, independently of the
// program's reader, and notes where the counts are.
struct TLayoutReader {
  const std::vector<uint8_t>& b;
  size_t pos = 0;
  std::map<std::string, size_t> at;  // offsets of counts
  uint8_t U8() { return b.at(pos++); }
  uint16_t U16() {
    uint16_t v = static_cast<uint16_t>(b.at(pos) | (b.at(pos + 1) << 8));
    pos += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  uint64_t U64() {
    uint64_t lo = U32();
    return lo | (static_cast<uint64_t>(U32()) << 32);
  }
  std::string Text(const char* mark = nullptr) {
    if (mark) at[mark] = pos;
    const uint16_t n = U16();
    if (n < 2) return {};
    std::string s(reinterpret_cast<const char*>(&b.at(pos)), n - 1u);
    EXPECT_EQ(b.at(pos + n - 1), 0) << "text ends in a zero byte";
    pos += n;
    return s;
  }
  std::u16string Wide() {
    const uint16_t n = U16();
    std::u16string s;
    if (n < 2) return s;
    for (int i = 0; i + 1 < n; ++i) s.push_back(static_cast<char16_t>(U16()));
    EXPECT_EQ(U16(), 0) << "wide text ends in a zero unit";
    return s;
  }
};

struct TSnapFixture {
  TTempDir dir;
  fs::path sf2 = dir / "bank.sf2";
  fs::path snap = dir / "bank.snap";
  std::unique_ptr<TSf2Riff> doc;
  explicit TSnapFixture(const TFixBank& bank = Bank()) {
    WriteBytes(sf2, BuildSf2(bank));
    doc = std::make_unique<TSf2Riff>(sf2.string(), false);
  }
  std::unique_ptr<TSf2Riff> ReadBack() const { return std::make_unique<TSf2Riff>(snap.string(), false); }
};

TEST(Snapshot, LayoutFieldByField) {
  TSnapFixture f;
  TSf2Riff& d = *f.doc;
  d.ICMT.clear();
  d.IKEY = "keys";
  d.FChanged = true;
  // One sample with unsaved data: it goes to the companion file.
  RSampleData* pr = d.AllSamples[2].get();
  d.SetWave(pr, std::make_shared<const TWaveData>(TWaveData(300, -5)), nullptr);
  pr->wChanged = true;
  ASSERT_TRUE(WriteSnapshot(d, f.snap.string()));
  const auto bytes = ReadBytes(f.snap);
  TLayoutReader r{bytes};

  const std::u16string name = r.Wide();
  EXPECT_EQ(std::string(name.begin(), name.end()), f.sf2.string());
  EXPECT_EQ(r.Text(), d.ISNG);
  EXPECT_EQ(r.Text(), "Test Bank");  // INAM
  for (int i = 0; i < 5; ++i) r.Text();   // IPRD ISFT ICOP IROM ICRD
  const size_t icmt = r.pos;
  EXPECT_EQ(r.Text(), "");
  EXPECT_EQ(r.pos, icmt + 2);  // an empty text is the count 1 alone
  EXPECT_EQ(bytes[icmt], 1);
  EXPECT_EQ(r.Text(), "");      // IENG
  EXPECT_EQ(r.Text(), "keys");  // IKEY
  EXPECT_EQ(r.U16(), 2);        // ifil
  EXPECT_EQ(r.U16(), 1);
  r.U32();                      // iver
  EXPECT_EQ(r.U8(), 1);         // FChanged
  r.at["samples"] = r.pos;
  ASSERT_EQ(r.U32(), 3u);
  for (uint16_t i = 0; i < 3; ++i) {
    const RSampleData& s = *d.AllSamples[i];
    EXPECT_EQ(r.U32(), s.NumSamples);
    EXPECT_EQ(r.U32(), s.Startloop);
    EXPECT_EQ(r.U32(), s.Endloop);
    EXPECT_EQ(r.U32(), s.SampleRate);
    EXPECT_EQ(r.U32(), s.FileOfs);
    EXPECT_EQ(r.Text(i == 0 ? "name0" : nullptr), s.SName);
    EXPECT_EQ(r.U16(), i);                      // Indx
    EXPECT_EQ(static_cast<int8_t>(r.U8()), -3);  // correction, then one spare byte
    r.U8();
    EXPECT_EQ(r.U16(), i == 1 ? 2 : i == 2 ? 1 : 0);  // partner
    EXPECT_EQ(r.U16(), s.SampleType);
    EXPECT_EQ(r.U8(), 57);
    EXPECT_EQ(r.U8(), s.Changed ? 1 : 0);
    EXPECT_EQ(r.U8(), i == 2 ? 1 : 0);  // wChanged
    const uint8_t flag = r.U8();
    EXPECT_EQ(flag, i == 2 ? 1 : 0);
    if (flag) {
      EXPECT_EQ(r.U64(), 0u);  // first and only data in the companion
    }
  }
  r.at["insts"] = r.pos;
  ASSERT_EQ(r.U32(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    const RInstData& I = *d.AllInsts[i];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[r.pos])), I.IName);
    r.pos += 20;
    EXPECT_EQ(r.U16(), 0);
    EXPECT_EQ(r.U16(), i);
    EXPECT_EQ(r.Text(), I.IName);
    r.U8();
    if (i == 0) r.at["splits"] = r.pos;
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(I.numSplits()));
    for (const auto& S : I.SplitIGENs) {
      EXPECT_EQ(r.U16(), S.numGens);
      if (i == 0 && &S == &I.SplitIGENs[0]) r.at["mods"] = r.pos;
      const uint16_t nm = r.U16();
      EXPECT_EQ(nm, S.numMods());
      for (int g = 0; g < kNumGens; ++g) {
        EXPECT_EQ(r.U8(), S.Gens[g].Defined ? 1 : 0);
        const uint16_t amount = r.U16();
        if (S.Gens[g].Defined) {
          EXPECT_EQ(amount, S.Gens[g].Amount);
        }
      }
      for (const auto& m : S.Mods) {
        EXPECT_EQ(r.U16(), m.sfModSrcOper);
        EXPECT_EQ(r.U16(), m.sfModDestOper);
        EXPECT_EQ(static_cast<int16_t>(r.U16()), m.modAmount);
        EXPECT_EQ(r.U16(), m.sfModAmtSrcOper);
        EXPECT_EQ(r.U16(), m.sfModTransOper);
      }
    }
    EXPECT_EQ(I.SplitIGENs[1].Gens[gSampleID].Amount, I.SplitIGENs[1].Sample->Indx);
  }
  r.at["presets"] = r.pos;
  ASSERT_EQ(r.U32(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    const RPresetData& P = *d.AllPresets[i];
    EXPECT_EQ(r.Text(), P.PresetName);
    EXPECT_EQ(r.U8(), P.Bank);
    EXPECT_EQ(r.U8(), P.Preset);
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(P.numLayers()));
    for (size_t l = 0; l < P.Layers.size(); ++l) {
      EXPECT_EQ(r.U16(), l == 0 ? 0 : P.Layers[l].Instrument->IIndx);
      EXPECT_EQ(r.U16(), P.Layers[l].numGens);
      const uint16_t nm = r.U16();
      r.pos += kNumGens * 3 + nm * 10u;
    }
  }
  EXPECT_EQ(r.U64(), d.SampleChunkSize);
  EXPECT_EQ(r.U32(), d.SampleFPos);
  r.at["tail"] = r.pos;
  // Our own block follows; readers that stop at the tail never see it.
  ASSERT_GE(bytes.size(), r.pos + 4);
  EXPECT_EQ(std::memcmp(&bytes[r.pos], "Z24X", 4), 0);

  // Companion: the changed sample's points.
  const auto swav = ReadBytes(f.dir / "bank.swav");
  ASSERT_EQ(swav.size(), 600u);
  EXPECT_EQ(static_cast<int16_t>(swav[0] | (swav[1] << 8)), -5);
}

TEST(Snapshot, ReadsBackIntoAnEqualDocument) {
  TSnapFixture f;
  TSf2Riff& d = *f.doc;
  // Some edits first.
  SetPGENValue(d.AllPresets[1].get(), 1, gKeyRange, 40 | (80 << 8));
  RInstData* copy = CreateNewInstrument(&d, "Lead", true);
  PasteSplit(d.AllInsts[0].get(), copy, 0);
  PasteSplit(d.AllInsts[0].get(), copy, 1);
  AddLayer(d.AllPresets[0].get(), copy);
  RSampleData* mono = d.AllSamples[0].get();
  const auto edited = std::make_shared<const TWaveData>(TWaveData(250, 1234));
  d.SetWave(mono, edited, nullptr);
  mono->wChanged = true;
  mono->NumSamples = 250;
  ASSERT_TRUE(WriteSnapshot(d, f.snap.string()));

  TUserIOScope ui;
  auto back = f.ReadBack();
  ASSERT_EQ(back->FileType, 1);
  EXPECT_TRUE(ui.io.Shown.empty());
  EXPECT_EQ(back->FileName, f.sf2.string());
  EXPECT_EQ(DiffDocuments(d, *back), "");
  EXPECT_EQ(back->AllPresets[1]->Layers[1].KeyLo, 40);  // range copies rebuilt
  EXPECT_EQ(back->AllPresets[0]->Layers[1].VelHi, 100);
  EXPECT_TRUE(back->UndoStates.empty());
  for (size_t i = 0; i < d.AllSamples.size(); ++i) {
    ASSERT_TRUE(back->GetRSampleDataWav(back->AllSamples[i].get())) << i;
    ASSERT_TRUE(d.GetRSampleDataWav(d.AllSamples[i].get()));
    EXPECT_EQ(*back->AllSamples[i]->Wave, *d.AllSamples[i]->Wave) << i;
  }
  EXPECT_EQ(GetSnapshotSF2Name(f.snap.string()), f.sf2.string());
}

TEST(Snapshot, CompanionFileComesAndGoes) {
  TSnapFixture f;
  TSf2Riff& d = *f.doc;
  const fs::path swav = f.dir / "bank.swav";
  ASSERT_TRUE(WriteSnapshot(d, f.snap.string()));
  EXPECT_FALSE(fs::exists(swav));  // all data is in the SF2 file

  RSampleData* s = d.AllSamples[1].get();
  d.SetWave(s, std::make_shared<const TWaveData>(TWaveData(300, 11)), nullptr);
  s->wChanged = true;
  ASSERT_TRUE(WriteSnapshot(d, f.snap.string()));
  ASSERT_TRUE(fs::exists(swav));
  d.SetWave(s, std::make_shared<const TWaveData>(TWaveData(300, 22)), nullptr);
  ASSERT_TRUE(WriteSnapshot(d, f.snap.string()));  // both files replaced
  auto back = f.ReadBack();
  ASSERT_TRUE(back->GetRSampleDataWav(back->AllSamples[1].get()));
  EXPECT_EQ((*back->AllSamples[1]->Wave)[0], 22);

  // The read-back document reads from the companion; writing its snapshot
  // over the same files moves the data, and the document follows.
  RSampleData* b0 = back->AllSamples[0].get();
  back->SetWave(b0, std::make_shared<const TWaveData>(TWaveData(300, 33)), nullptr);
  b0->wChanged = true;
  back->ReleaseWave(back->AllSamples[1].get());
  ASSERT_TRUE(WriteSnapshot(*back, f.snap.string()));
  ASSERT_TRUE(back->GetRSampleDataWav(back->AllSamples[1].get()));
  EXPECT_EQ((*back->AllSamples[1]->Wave)[0], 22);
  auto again = f.ReadBack();
  ASSERT_TRUE(again->GetRSampleDataWav(again->AllSamples[1].get()));
  EXPECT_EQ((*again->AllSamples[1]->Wave)[0], 22);

  // Without its companion the snapshot opens; the stored samples have no data.
  fs::remove(swav);
  TUserIOScope ui;
  auto lost = f.ReadBack();
  ASSERT_EQ(lost->FileType, 1);
  EXPECT_FALSE(lost->GetRSampleDataWav(lost->AllSamples[1].get()));
  EXPECT_TRUE(lost->GetRSampleDataWav(lost->AllSamples[2].get()));
  EXPECT_EQ(*lost->AllSamples[2]->Wave, Bank().Samples[2].Data);

  // Without the SF2 file it opens too, with a notice.
  fs::remove(f.sf2);
  auto orphan = f.ReadBack();
  EXPECT_EQ(orphan->FileType, 1);
  EXPECT_TRUE(ui.io.Saw("information", "Could not find the original SoundFont file \"" + f.sf2.string() +
                                           "\"\nSome samples may not be accessible!"));
}

TEST(Snapshot, DeletedSampleKeepsItsDataWhenTheCompanionIsRewritten) {
  // A document read from a snapshot reads its changed samples from the
  // companion. A sample deleted there, then the snapshot written over the
  // same files (the companion no longer holds it and the others move), then
  // the deletion undone: the sample still has its own points.
  TSnapFixture f;
  for (int i = 0; i < 2; ++i) {
    RSampleData* s = f.doc->AllSamples[i].get();
    f.doc->SetWave(s, std::make_shared<const TWaveData>(TWaveData(300, 100 + i)), nullptr);
    s->wChanged = true;
  }
  ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));
  auto back = f.ReadBack();
  RSampleData* mono = back->AllSamples[0].get();
  ASSERT_FALSE(mono->WaveLoaded());
  ASSERT_TRUE(AddUndoState(back.get(), UndoDelSample));
  ASSERT_EQ(DeleteSample(back.get(), mono), 1);
  ASSERT_TRUE(WriteSnapshot(*back, f.snap.string()));
  RestoreUndoState(back.get());
  ASSERT_EQ(back->AllSamples[0].get(), mono);
  ASSERT_TRUE(back->GetRSampleDataWav(mono));
  EXPECT_EQ(*mono->Wave, TWaveData(300, 100));
  ASSERT_TRUE(back->GetRSampleDataWav(back->AllSamples[1].get()));
  EXPECT_EQ(*back->AllSamples[1]->Wave, TWaveData(300, 101));
}

TEST(Snapshot, SampleWithoutDataGetsNoneFromARewrittenCompanion) {
  // Opened without its companion, the snapshot's changed sample has no data;
  // written again with another sample changed, the new companion must not
  // give it that sample's points.
  TSnapFixture f;
  RSampleData* mono = f.doc->AllSamples[0].get();
  f.doc->SetWave(mono, std::make_shared<const TWaveData>(TWaveData(300, 100)), nullptr);
  mono->wChanged = true;
  ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));
  fs::remove(f.dir / "bank.swav");
  TUserIOScope ui;
  auto lost = f.ReadBack();
  RSampleData* noData = lost->AllSamples[0].get();
  ASSERT_FALSE(lost->GetRSampleDataWav(noData));
  RSampleData* pr = lost->AllSamples[2].get();
  lost->SetWave(pr, std::make_shared<const TWaveData>(TWaveData(300, 102)), nullptr);
  pr->wChanged = true;
  ASSERT_TRUE(WriteSnapshot(*lost, f.snap.string()));
  EXPECT_FALSE(lost->GetRSampleDataWav(noData));
  EXPECT_EQ(noData->Wave, nullptr);
  auto again = f.ReadBack();
  EXPECT_FALSE(again->GetRSampleDataWav(again->AllSamples[0].get()));
  ASSERT_TRUE(again->GetRSampleDataWav(again->AllSamples[2].get()));
  EXPECT_EQ(*again->AllSamples[2]->Wave, TWaveData(300, 102));
}

TEST(Snapshot, KeepsTwentyFourBitData) {
  TFixBank b = Bank();
  b.ifil = {2, 4};
  b.WriteSm24 = true;
  for (auto& s : b.Samples) {
    s.Data24.resize(s.Data.size());
    for (size_t i = 0; i < s.Data24.size(); ++i) s.Data24[i] = static_cast<uint8_t>(3 * i + s.Name.size());
  }
  TSnapFixture f(b);
  // A new document with a copied sample holds its data in memory only.
  TSf2Riff fresh((f.dir / "new.sf2").string(), false, false, true);
  RSampleData* copy = nullptr;
  ASSERT_TRUE(CopySampleToDocument(&fresh, f.doc.get(), f.doc->AllSamples[0].get(), false, copy));
  const fs::path newSnap = f.dir / "new.snap";
  ASSERT_TRUE(WriteSnapshot(fresh, newSnap.string()));
  ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));

  auto back = f.ReadBack();
  for (size_t i = 0; i < 3; ++i) {
    RSampleData* s = back->AllSamples[i].get();
    ASSERT_TRUE(back->GetRSampleDataWav(s));
    ASSERT_TRUE(s->WaveX) << i;
    EXPECT_EQ(*s->WaveX, b.Samples[i].Data24) << i;
  }
  TSf2Riff fromNew(newSnap.string(), false);
  ASSERT_EQ(fromNew.FileType, 1);
  RSampleData* s = fromNew.AllSamples[0].get();
  ASSERT_TRUE(fromNew.GetRSampleDataWav(s));
  EXPECT_EQ(*s->Wave, b.Samples[0].Data);
  ASSERT_TRUE(s->WaveX);
  EXPECT_EQ(*s->WaveX, b.Samples[0].Data24);
}

TEST(Snapshot, MalformedSnapshotsAreRefused) {
  TSnapFixture f;
  RSampleData* s = f.doc->AllSamples[2].get();
  f.doc->SetWave(s, std::make_shared<const TWaveData>(TWaveData(300, 9)), nullptr);
  s->wChanged = true;
  ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));
  const auto good = ReadBytes(f.snap);
  // Where the tail ends (the rest is our optional blocks: 24-bit data, then
  // the source's identity).
  const size_t z24End = good.size() - (4 + 8 + 8 + 8);
  const size_t tailEnd = z24End - (4 + 8 + 8 + 2);
  ASSERT_EQ(std::memcmp(&good[tailEnd], "Z24X", 4), 0);
  ASSERT_EQ(std::memcmp(&good[z24End], "ZSRC", 4), 0);

  TUserIOScope ui;
  fs::path bad;
  int serial = 0;
  auto open = [&](const std::vector<uint8_t>& bytes) {
    // A fresh name each time: rewriting one file makes the file system
    // flush on every close.
    bad = f.dir / ("bad" + std::to_string(++serial) + ".snap");
    WriteBytes(bad, bytes);
    ui.io.Shown.clear();
    TSf2Riff doc(bad.string(), false);
    if (doc.FileType == 255) {
      EXPECT_TRUE(ui.io.Saw("error", "Unknown file format: " + bad.string() +
                                         "\nThe file holds no snapshot that can be read."));
      EXPECT_TRUE(doc.AllSamples.empty() && doc.AllInsts.empty() && doc.AllPresets.empty());
    }
    fs::remove(bad);
    return doc.FileType;
  };
  EXPECT_EQ(open(good), 1);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> t(good.begin(), good.begin() + static_cast<long>(cut));
    const int type = open(t);
    const bool blockAbsent = (cut >= tailEnd && cut <= tailEnd + 3) || (cut >= z24End && cut <= z24End + 3);
    if (!blockAbsent) {
      EXPECT_EQ(type, 255) << "cut at " << cut;
    }
  }
  // Counts and lengths overwritten with large values.
  TLayoutReader r{good};
  r.Wide();
  for (int i = 0; i < 10; ++i) r.Text(i == 0 ? "isng" : nullptr);
  r.pos += 9;
  const size_t samples = r.pos;
  struct Patch {
    size_t at;
    int bytes;
    uint32_t value;
  } patches[] = {
      {0, 2, 0xFFFF},              // file name length
      {r.at["isng"], 2, 0xFFFF},   // text length
      {r.at["isng"], 2, 5002},     // one past the text limit
      {samples, 4, 0xFFFF},        // sample count
      {samples, 4, 0x0001FFFF},    // only the low 16 bits count, still too many
  };
  for (const auto& p : patches) {
    auto t = good;
    if (p.bytes == 2)
      PatchU16(t, p.at, static_cast<uint16_t>(p.value));
    else
      PatchU32(t, p.at, p.value);
    EXPECT_EQ(open(t), 255) << "patch at " << p.at;
  }
  // Every 16- and 32-bit field set to its largest value, one at a time:
  // refused or read, never a crash or a huge allocation.
  for (size_t at = 0; at + 4 <= good.size(); ++at) {
    auto t = good;
    PatchU32(t, at, 0xFFFFFFFFu);
    open(t);
    t = good;
    PatchU16(t, at, 0x7FFF);
    open(t);
  }
  // A file that is not a snapshot at all.
  EXPECT_EQ(open(std::vector<uint8_t>(100, 0xEE)), 255);
  WriteBytes(bad, std::vector<uint8_t>(100, 0xEE));
  EXPECT_EQ(GetSnapshotSF2Name(bad.string()), "");
}

// Offsets in a snapshot written by the fixture: the first sample's
// NumSamples, the tail's SampleChunkSize, and where the source block starts.
struct TSnapOffsets {
  size_t numSamples0, chunkSize, source;
  explicit TSnapOffsets(const std::vector<uint8_t>& b) {
    TLayoutReader r{b};
    r.Wide();
    for (int i = 0; i < 10; ++i) r.Text();
    r.pos += 9;
    numSamples0 = r.pos + 4;
    const std::string bytes(b.begin(), b.end());
    chunkSize = bytes.rfind("Z24X") - 12;
    source = bytes.rfind("ZSRC");
  }
};

TEST(Snapshot, SampleSizesAreCheckedAgainstTheBank) {
  // A snapshot of the older kind (no source block) claiming a sample chunk
  // of 1 TiB and a sample of 2^31 - 1 points that lies in the bank: the
  // load is refused before anything of that size is allocated.
  TSnapFixture f;
  ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));
  auto bytes = ReadBytes(f.snap);
  const TSnapOffsets at(bytes);
  bytes.resize(at.source);
  PatchU32(bytes, at.numSamples0, 0x7FFFFFFFu);
  PatchU32(bytes, at.chunkSize, 0);
  PatchU32(bytes, at.chunkSize + 4, 0x100);
  WriteBytes(f.snap, bytes);
  TUserIOScope ui;
  auto back = f.ReadBack();
  ASSERT_EQ(back->FileType, 1);
  EXPECT_TRUE(ui.io.Of("ask").empty());
  EXPECT_LE(back->SampleFPos + back->SampleChunkSize, fs::file_size(f.sf2));
  EXPECT_FALSE(back->GetRSampleDataWav(back->AllSamples[0].get()));
  EXPECT_TRUE(ui.io.Saw("error", "Bad samples size: " + f.sf2.string()));
  EXPECT_TRUE(back->GetRSampleDataWav(back->AllSamples[1].get()));
  EXPECT_EQ(back->UnreadableSamples(), std::vector<std::string>{"Mono"});
}

TEST(Snapshot, ChangedSourceIsNoticed) {
  // What happens to the SF2 file after the snapshot, and whether opening
  // the snapshot asks before reading samples from it.
  const TFixBank other = [] {
    TFixBank b = Bank();
    for (auto& s : b.Samples) s.Data = SineWave(s.Data.size(), 3);
    return b;
  }();
  const TFixBank longer = [] {
    TFixBank b = Bank();
    b.Samples[0].Data = SineWave(900, 7);
    return b;
  }();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
    bool asks;
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, false},
      {"only touched",
       [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(1)); }, false},
      {"replaced, same size", [&](const fs::path& p) { WriteBytes(p, BuildSf2(other)); }, true},
      {"replaced, same size and time",
       [&](const fs::path& p) {
         const auto t = fs::last_write_time(p);
         WriteBytes(p, BuildSf2(other));
         fs::last_write_time(p, t);
       },
       true},
      {"replaced by a larger bank", [&](const fs::path& p) { WriteBytes(p, BuildSf2(longer)); }, true},
      {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, true},
  };
  for (const Case& c : cases) {
    for (TAnswer answer : {TAnswer::No, TAnswer::Yes}) {
      TSnapFixture f;
      ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));
      f.doc.reset();
      c.change(f.sf2);
      TUserIOScope ui;
      ui.io.DefaultAnswer = answer;
      auto back = f.ReadBack();
      const auto asked = ui.io.Of("ask");
      ASSERT_EQ(asked.size(), c.asks ? 1u : 0u) << c.what;
      if (!c.asks) {
        EXPECT_EQ(back->FileType, 1) << c.what;
        EXPECT_TRUE(back->UnreadableSamples().empty()) << c.what;
        break;
      }
      EXPECT_NE(asked[0].find("The SoundFont file \"" + f.sf2.string() + "\" is not the one this snapshot was made from"),
                std::string::npos)
          << asked[0];
      if (answer == TAnswer::No) {
        EXPECT_EQ(back->FileType, 255) << c.what;
        EXPECT_TRUE(ui.io.Saw("error", "The snapshot " + f.snap.string() + " was not opened.")) << c.what;
        EXPECT_TRUE(back->AllSamples.empty());
      } else {
        EXPECT_EQ(back->FileType, 1) << c.what;
        for (auto& s : back->AllSamples) back->GetWaveShared(s.get());  // within the file, whatever it holds
      }
    }
  }

  // Deleted: the snapshot opens with a notice, and its samples are named
  // as unreadable.
  TSnapFixture f;
  ASSERT_TRUE(WriteSnapshot(*f.doc, f.snap.string()));
  f.doc.reset();
  fs::remove(f.sf2);
  TUserIOScope ui;
  auto back = f.ReadBack();
  ASSERT_EQ(back->FileType, 1);
  EXPECT_EQ(back->UnreadableSamples(), (std::vector<std::string>{"Mono", "Pad L", "Pad R"}));
}

TEST(Snapshot, SnapshotNameOfABareFileName) {
  TTempDir dir;
  std::vector<uint8_t> b = {4, 0, 'a', 0, '.', 0, 'b', 0, 0, 0};
  WriteBytes(dir / "x.snap", b);
  EXPECT_EQ(GetSnapshotSF2Name((dir / "x.snap").string()), (dir / "a.b").string());
  EXPECT_EQ(GetSnapshotSF2Name((dir / "missing.snap").string()), "");
}

}  // namespace
}  // namespace zanit
