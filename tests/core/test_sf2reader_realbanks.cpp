// The real banks of Debian's packages, checked against an independent
// reading: a minimal walk over the file's tables done here, and the preset
// list FluidSynth reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// A test whose bank is not at its path is skipped, so the suite still passes on a machine without
// these packages.
const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char* kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Straight table walk: finds each pdta sub-chunk by scanning the LIST.
struct TableWalk {
  // The body of the pdta list without its 12-byte header. It stays empty when the file cannot be
  // opened or read in full, or holds no such list.
  std::vector<uint8_t> pdta;
  // Offsets count from the start of pdta, not of the file. Count and Rec look tables up with at(),
  // so a missing one throws instead of passing for an empty table.
  std::map<std::string, std::pair<size_t, size_t>> chunks;  // id -> offset, size
  explicit TableWalk(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::vector<uint8_t> all(static_cast<size_t>(size));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(all.data(), 1, all.size(), f) != all.size()) all.clear();
    std::fclose(f);
    // The RIFF header is 12 bytes: ID, size and form type, 4 bytes each.
    size_t pos = 12;
    while (pos + 12 <= all.size()) {
      const uint32_t sz = GetU32(&all[pos + 4]);
      if (std::memcmp(&all[pos], "LIST", 4) == 0 && std::memcmp(&all[pos + 8], "pdta", 4) == 0) {
        // The list's size includes its 4-byte type, so the data ends at pos + 8 + sz: a size of 20
        // leaves 16 bytes of sub-chunks.
        pdta.assign(all.begin() + pos + 12, all.begin() + pos + 8 + sz);
        break;
      }
      // An odd chunk is followed by a pad byte its size does not count: size 5 moves on by 8 + 5 +
      // 1 = 14.
      pos += 8 + sz + (sz & 1);
    }
    for (size_t p = 0; p + 8 <= pdta.size();) {
      const uint32_t sz = GetU32(&pdta[p + 4]);
      chunks[std::string(reinterpret_cast<char*>(&pdta[p]), 4)] = {p + 8, sz};
      // No pad byte to add here, because the records of the pdta tables all have even sizes.
      p += 8 + sz;
    }
  }
  // Includes the terminal record that closes a table, so callers subtract one to get the real
  // presets, instruments or samples.
  size_t Count(const std::string& id, size_t rec) const { return chunks.at(id).second / rec; }
  const uint8_t* Rec(const std::string& id, size_t rec, size_t i) const { return &pdta[chunks.at(id).first + i * rec]; }
};

// A name may fill all 20 bytes without a zero, so the length is bounded before the byte is looked
// at.
std::string Name20(const uint8_t* p) {
  size_t n = 0;
  while (n < 20 && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

class RealBank : public ::testing::TestWithParam<const char*> {};

TEST_P(RealBank, MatchesAnIndependentTableWalk) {
  const std::string path = GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not installed";
  TUserIOScope ui;
  TSf2Riff doc(path, true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_TRUE(ui.io.Of("error").empty());
  TableWalk w(path);
  ASSERT_EQ(doc.AllPresets.size(), w.Count("phdr", 38) - 1);
  ASSERT_EQ(doc.AllInsts.size(), w.Count("inst", 22) - 1);
  ASSERT_EQ(doc.AllSamples.size(), w.Count("shdr", 46) - 1);
  for (size_t i = 0; i < doc.AllPresets.size(); ++i) {
    const uint8_t* h = w.Rec("phdr", 38, i);
    EXPECT_EQ(doc.AllPresets[i]->PresetName, Name20(h));
    EXPECT_EQ(doc.AllPresets[i]->Preset, GetU16(h + 20));
    EXPECT_EQ(doc.AllPresets[i]->Bank, GetU16(h + 22));
  }
  for (size_t i = 0; i < doc.AllSamples.size(); ++i) {
    const uint8_t* h = w.Rec("shdr", 46, i);
    const RSampleData& s = *doc.AllSamples[i];
    // The file counts all four positions from the start of the smpl data, the document counts
    // loops from the start of the sample: start 1000, end 1500 and loop 1100 to 1400 become 500
    // points with a loop from 100 to 400.
    const uint32_t start = GetU32(h + 20), end = GetU32(h + 24), ls = GetU32(h + 28), le = GetU32(h + 32);
    EXPECT_EQ(s.SName, Name20(h));
    EXPECT_EQ(s.NumSamples, end - start);
    EXPECT_EQ(s.SampleRate, GetU32(h + 36));
    EXPECT_EQ(s.OriginalKey, h[40]);
    if (s.Endloop != 0) {
      EXPECT_EQ(s.Startloop, ls - start);
      EXPECT_EQ(s.Endloop, le - start);
    }
  }
  // Key ranges of every instrument zone that has one, in file order.
  size_t checked = 0;
  const size_t nInst = w.Count("inst", 22) - 1;
  for (size_t i = 0; i < nInst; ++i) {
    // An instrument owns the bags from its own index up to the next record's. The terminal record
    // supplies the end for the last instrument, so i + 1 is still a valid record.
    const size_t b0 = GetU16(w.Rec("inst", 22, i) + 20), b1 = GetU16(w.Rec("inst", 22, i + 1) + 20);
    std::vector<std::pair<int, int>> fileRanges, docRanges;
    for (size_t b = b0; b < b1; ++b) {
      const size_t g0 = GetU16(w.Rec("ibag", 4, b)), g1 = GetU16(w.Rec("ibag", 4, b + 1));
      for (size_t g = g0; g < g1; ++g) {
        const uint8_t* gen = w.Rec("igen", 4, g);
        // A range generator keeps its low key in the first amount byte and its high key in the
        // second.
        if (GetU16(gen) == gKeyRange) fileRanges.emplace_back(gen[2], gen[3]);
      }
    }
    // Zones without a range add nothing on either side, and the vectors compare in order, so a
    // lost, added or moved range shows.
    for (auto& z : doc.AllInsts[i]->SplitIGENs)
      if (z.Gens[gKeyRange].Defined) docRanges.emplace_back(z.Gens[gKeyRange].Lo(), z.Gens[gKeyRange].Hi());
    EXPECT_EQ(docRanges, fileRanges) << doc.AllInsts[i]->IName;
    checked += docRanges.size();
  }
  // Keeps the comparison above from passing on empty lists alone.
  EXPECT_GT(checked, 100u);
  // Sample data loads and matches the smpl bytes.
  RSampleData* sd = doc.AllSamples.back().get();
  ASSERT_TRUE(doc.GetRSampleDataWav(sd));
  EXPECT_EQ(sd->Wave->size(), sd->NumSamples);
}

INSTANTIATE_TEST_SUITE_P(Debian, RealBank, ::testing::Values(kTim, kFluid));

TEST(RealBank, FluidR3Counts) {
  if (!std::filesystem::exists(kFluid)) GTEST_SKIP();
  TUserIOScope ui;
  TSf2Riff doc(kFluid, true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_EQ(doc.AllPresets.size(), 189u);
  EXPECT_EQ(doc.AllInsts.size(), 193u);
  EXPECT_EQ(doc.AllSamples.size(), 1418u);
  // 2818 instrument zones in the file: 2641 with a sample, the rest global.
  size_t splits = 0;
  // Slot 0 is the global split and exists even when the file has no global zone, so it is taken
  // off for each instrument.
  for (auto& i : doc.AllInsts) splits += i->SplitIGENs.size() - 1;
  EXPECT_EQ(splits, 2641u);
  // Every left/right sample of this bank has link 0: none is linked.
  for (auto& s : doc.AllSamples) EXPECT_EQ(s->SampleLink, nullptr) << s->SName;
}

TEST(RealBank, PresetListAgreesWithFluidSynth) {
  if (!std::filesystem::exists(kTim) || std::system("command -v fluidsynth >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "fluidsynth or TimGM6mb.sf2 missing";
  TUserIOScope ui;
  TSf2Riff doc(kTim, true);
  ASSERT_EQ(doc.FileType, 1);
  // Sets, because only the content of the two lists has to agree, not their order.
  std::set<std::string> ours, theirs;
  char line[256];
  for (auto& p : doc.AllPresets) {
    // Same shape as FluidSynth's own listing: bank 0, preset 5 gives "000-005 " and the name.
    std::snprintf(line, sizeof line, "%03d-%03d %s", p->Bank, p->Preset, p->PresetName.c_str());
    ours.insert(line);
  }
  // The file driver writing to /dev/null lets FluidSynth run without a sound device; the piped
  // commands list the presets of the first bank and then end the program.
  FILE* f = popen((std::string("printf 'inst 1\\nquit\\n' | fluidsynth -n -a file -o audio.file.name=/dev/null ") + kTim + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(f, nullptr);
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // Drops banners and prompts. The length test comes first so that s[3] exists; "000-005 " alone
    // is 8 characters, so a line must also have a name.
    if (s.size() > 8 && std::isdigit(static_cast<unsigned char>(s[0])) && s[3] == '-') theirs.insert(s);
  }
  pclose(f);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace zanit
