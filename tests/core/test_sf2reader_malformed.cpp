// Truncated and corrupted banks must be refused or opened cleanly: no crash,
// no read outside a table, no huge allocation. Meant to run under the
// address and undefined-behaviour sanitizers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Opens the file and, when it opened, touches everything a user could:
// every zone and the data of every `sampleStride`-th sample.
void OpenAndWalk(const std::string& path, size_t sampleStride = 1) {
  TUserIOScope ui;
  TSf2Riff doc(path, true);
  if (doc.FileType == 255) {
    EXPECT_FALSE(ui.io.Of("error").empty()) << "refused without a message: " << path;
    return;
  }
  for (auto& p : doc.AllPresets) {
    ASSERT_GE(p->numLayers(), 1);
    for (auto& L : p->Layers) {
      if (L.Instrument) {
        EXPECT_GE(doc.IndexOfInst(L.Instrument), 0);
      }
    }
  }
  for (auto& i : doc.AllInsts) {
    ASSERT_GE(i->numSplits(), 1);
    for (auto& z : i->SplitIGENs) {
      if (z.Sample) {
        EXPECT_GE(doc.IndexOfSample(z.Sample), 0);
      }
      EXPECT_EQ(z.numGens, CountDefined(z.Gens));
    }
  }
  for (size_t i = 0; i < doc.AllSamples.size(); ++i) {
    RSampleData* s = doc.AllSamples[i].get();
    if (s->SampleLink) {
      EXPECT_EQ(s->SampleLink->SampleLink, s);
    }
    if (i % sampleStride == 0 && doc.GetRSampleDataWav(s)) {
      EXPECT_EQ(s->Wave->size(), s->NumSamples);
    }
  }
}

TEST(Sf2ReaderMalformed, FixtureTruncatedAtEveryOffset) {
  TFixBank b = SimpleBank();
  b.ifil = {2, 4};
  b.WriteSm24 = true;
  b.Samples[0].Data = SineWave(64, 16);
  b.Samples[0].LoopStart = 8;
  b.Samples[0].LoopEnd = 48;
  b.Insts[0].Zones.insert(b.Insts[0].Zones.begin(), TFixZone{{Gen(gPan, 5)}, {sfModList{2, 48, 100, 0, 0}}});
  const auto bytes = BuildSf2(b);
  TTempDir dir;
  const auto path = (dir / "cut.sf2").string();
  for (size_t n = 0; n < bytes.size(); ++n) {
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    OpenAndWalk(path);
  }
}

TEST(Sf2ReaderMalformed, FixtureWithEveryWordOverwritten) {
  // Each 16-bit word of the file in turn becomes 0xFFFF, then 0x8000: sizes,
  // counts, bag, generator and sample indexes all go out of range somewhere.
  TFixBank b = SimpleBank();
  b.Samples.push_back(b.Samples[0]);
  b.Samples[0].Type = stLeft;
  b.Samples[0].Link = 1;
  b.Samples[1].Type = stRight;
  b.Samples[1].Link = 0;
  b.Samples[0].Data = b.Samples[1].Data = SineWave(64, 16);
  b.Samples[0].LoopEnd = b.Samples[1].LoopEnd = 60;
  b.Insts[0].Zones.push_back(TFixZone{{Gen(gSampleID, 1)}, {}});
  const auto bytes = BuildSf2(b);
  TTempDir dir;
  const auto path = (dir / "bad.sf2").string();
  for (uint16_t v : {0xFFFF, 0x8000, 0x0003}) {
    for (size_t at = 0; at + 2 <= bytes.size(); at += 2) {
      auto copy = bytes;
      PatchU16(copy, at, v);
      WriteBytes(path, copy);
      OpenAndWalk(path);
    }
  }
}

// The INFO list is read once and walked in memory: a list that claims more
// than the file holds is refused at once, one that claims the rest of the
// file is refused without a read per sub-chunk, and a valid list of many
// empty sub-chunks still opens with its texts.
TEST(Sf2ReaderMalformed, InfoListSizes) {
  TTempDir dir;
  const auto good = BuildSf2(SimpleBank());
  const long info = FindChunk(good, "INFO");
  ASSERT_GT(info, 8);
  const size_t listSize = static_cast<size_t>(info) - 4;
  const uint32_t claims[] = {0xFFFFFFF0u, static_cast<uint32_t>(good.size() - listSize - 4),
                             static_cast<uint32_t>(good.size() - listSize), 5, 4, 3};
  for (uint32_t claim : claims) {
    auto bytes = good;
    PatchU32(bytes, listSize, claim);
    const auto path = (dir / "claims.sf2").string();
    WriteBytes(path, bytes);
    OpenAndWalk(path);
  }

  // 4 MB of empty sub-chunks (ID 0, size 0) before ifil.
  constexpr size_t kPad = 4u << 20;
  auto padded = good;
  padded.insert(padded.begin() + info + 4, kPad, 0);
  PatchU32(padded, listSize, GetU32(&padded[listSize]) + static_cast<uint32_t>(kPad));
  PatchU32(padded, 4, GetU32(&padded[4]) + static_cast<uint32_t>(kPad));
  const auto path = (dir / "padded.sf2").string();
  WriteBytes(path, padded);
  TUserIOScope ui;
  TSf2Riff doc(path, true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_EQ(doc.INAM, "Test Bank");
  EXPECT_EQ(doc.ISNG, "EMU8000");
  ASSERT_EQ(doc.AllSamples.size(), 1u);
  EXPECT_TRUE(doc.GetRSampleDataWav(doc.AllSamples[0].get()));
  EXPECT_TRUE(ui.io.Of("error").empty());
}

TEST(Sf2ReaderMalformed, RealBankTruncatedAndCorrupted) {
  const std::string src = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(src)) GTEST_SKIP();
  TTempDir dir;
  const auto path = (dir / "tim.sf2").string();
  std::filesystem::copy_file(src, path);
  const auto original = ReadBytes(path);
  const long pdta = FindChunk(original, "pdta");
  ASSERT_GT(pdta, 0);

  // Corrupt words of the preset data (the copy is patched in place and
  // restored each time).
  std::mt19937 rng(20261213);
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::uniform_int_distribution<size_t> where(static_cast<size_t>(pdta), original.size() - 2);
  for (int k = 0; k < 400; ++k) {
    const size_t at = where(rng);
    const uint16_t values[] = {0xFFFF, 0x7FFF, 0, static_cast<uint16_t>(rng())};
    const uint16_t v = values[k % 4];
    uint8_t patch[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    ASSERT_EQ(::pwrite(fd, patch, 2, static_cast<off_t>(at)), 2);
    OpenAndWalk(path, 50);
    ASSERT_EQ(::pwrite(fd, &original[at], 2, static_cast<off_t>(at)), 2);
  }
  // Cut the file shorter and shorter: through the preset data, then the
  // sample data, then the header.
  std::vector<size_t> cuts;
  for (size_t n = original.size(); n > static_cast<size_t>(pdta); n -= 397) cuts.push_back(n - 1);
  for (size_t n = static_cast<size_t>(pdta); n > 4096; n /= 2) cuts.push_back(n);
  for (size_t n = 4096; n > 0; n = n * 7 / 8) cuts.push_back(n);
  for (size_t n : cuts) {
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(n)), 0);
    OpenAndWalk(path, 50);
  }
  ::close(fd);
}

}  // namespace
}  // namespace zanit
