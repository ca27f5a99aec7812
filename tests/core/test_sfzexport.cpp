// SFZ export, read back by a small SFZ reader of the test's own: the
// regions hold the key and velocity ranges, root keys and loops the bank
// plays, the WAV files their loops; what SFZ cannot say is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <tuple>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "SfzExport.h"
#include "TextCodec.h"
#include "WavImport.h"

namespace zanit {
namespace {

using namespace test;
namespace fs = std::filesystem;
using TOps = std::map<std::string, std::string>;

// The regions of an SFZ file with the <global> and <group> opcodes they
// inherit. A value runs to the next "name=" or header (sample names hold
// spaces).
std::vector<TOps> ReadSfz(const fs::path& path) {
  std::ifstream f(path);
  std::vector<TOps> regions;
  TOps global, group, *cur = nullptr;
  std::string line;
  auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (std::getline(f, line)) {
    if (const auto c = line.find("//"); c != std::string::npos) line.erase(c);
    size_t i = 0;
    while (i < line.size()) {
      if (std::isspace(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      if (line[i] == '<') {
        const size_t e = line.find('>', i);
        const std::string h = line.substr(i + 1, e - i - 1);
        if (h == "global") cur = &global;
        if (h == "group") {
          group.clear();
          cur = &group;
        }
        if (h == "region") {
          regions.push_back(global);
          for (auto& [k, v] : group) regions.back()[k] = v;
          cur = &regions.back();
        }
        i = e + 1;
        continue;
      }
      const size_t eq = line.find('=', i);
      const std::string key = line.substr(i, eq - i);
      // The value ends where the next "name=" or header starts.
      size_t end = eq + 1;
      while (end < line.size()) {
        if (line[end] == '<') break;
        if (std::isspace(static_cast<unsigned char>(line[end]))) {
          size_t k = end + 1;
          while (k < line.size() && isName(line[k])) ++k;
          if (k > end + 1 && k < line.size() && line[k] == '=') break;
        }
        ++end;
      }
      std::string value = line.substr(eq + 1, end - eq - 1);
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
      if (cur) (*cur)[key] = value;
      i = end;
    }
  }
  return regions;
}

// lokey hikey lovel hivel root loop_start loop_end, as the bank plays them.
using TRegion = std::tuple<int, int, int, int, int, long, long, std::string>;

std::vector<TRegion> Expected(const RPresetData& p) {
  std::vector<TRegion> out;
  auto range = [](const TGenSlots& a, const TGenSlots& b, int g) {
    const RGenValue& v = a[g].Defined ? a[g] : b[g];
    return v.Defined ? std::pair<int, int>{v.Lo(), v.Hi()} : std::pair<int, int>{0, 127};
  };
  for (size_t l = 1; l < p.Layers.size(); ++l) {
    const RPresetLayersData& L = p.Layers[l];
    if (!L.Instrument) continue;
    const auto& splits = L.Instrument->SplitIGENs;
    for (size_t s = 1; s < splits.size(); ++s) {
      const RInstGenList& S = splits[s];
      if (!S.Sample) continue;
      const auto k1 = range(S.Gens, splits[0].Gens, gKeyRange), k2 = range(L.Gens, p.Layers[0].Gens, gKeyRange);
      const auto v1 = range(S.Gens, splits[0].Gens, gVelRange), v2 = range(L.Gens, p.Layers[0].Gens, gVelRange);
      const int klo = std::max(k1.first, k2.first), khi = std::min(k1.second, k2.second);
      const int vlo = std::max(v1.first, v2.first), vhi = std::min(v1.second, v2.second);
      if (klo > khi || vlo > vhi) continue;
      auto inst = [&](int g) {
        return S.Gens[g].Defined ? S.Gens[g].sAmount() : splits[0].Gens[g].Defined ? splits[0].Gens[g].sAmount() : -1;
      };
      const int root = inst(gOverridingRootKey) >= 0 ? inst(gOverridingRootKey) : S.Sample->OriginalKey;
      const int mode = std::max(0, inst(gSampleModes)) & 3;
      const bool loops = (mode == 1 || mode == 3) && S.Sample->Endloop > S.Sample->Startloop;
      long ls = -1, le = -1;
      if (loops) {
        auto add = [&](int g) { return S.Gens[g].Defined || splits[0].Gens[g].Defined ? inst(g) : 0; };
        ls = S.Sample->Startloop + add(gStartloopAddrsOffset) + 32768L * add(gStartloopAddrsCoarseOffset);
        le = S.Sample->Endloop + add(gEndloopAddrsOffset) + 32768L * add(gEndloopAddrsCoarseOffset) - 1;
      }
      out.emplace_back(klo, khi, vlo, vhi, root, ls, le, Cp1252ToUtf8(S.Sample->SName));
    }
  }
  return out;
}

TRegion Parsed(const TOps& r) {
  auto num = [&](const char* k, long def) { return r.count(k) ? std::stol(r.at(k)) : def; };
  const bool loops = r.count("loop_mode") && r.at("loop_mode") != "no_loop";
  std::string sample = r.at("sample");
  sample = fs::path(sample).stem().string();
  return {int(num("lokey", 0)), int(num("hikey", 127)), int(num("lovel", 0)),
          int(num("hivel", 127)), int(num("pitch_keycenter", 60)), loops ? num("loop_start", 0) : -1,
          loops ? num("loop_end", 0) : -1, sample};
}

// The loop of a WAV file's smpl chunk (start, end) and its point count.
std::tuple<long, long, size_t> WavLoop(const fs::path& path) {
  const auto b = ReadBytes(path);
  auto u32 = [&](long at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  const long data = FindChunk(b, "data"), smpl = FindChunk(b, "smpl");
  const size_t points = data < 0 ? 0 : u32(data + 4) / 2;
  if (smpl < 0 || u32(smpl + 8 + 28) == 0) return {-1, -1, points};
  return {u32(smpl + 8 + 36 + 8), u32(smpl + 8 + 36 + 12), points};
}

TEST(SfzExport, RealBankReadsBackWithItsRangesRootsAndLoops) {
  const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::exists(kTim)) GTEST_SKIP() << kTim << " missing";
  TTempDir dir;
  TUserIOScope ui;
  TSf2Riff doc(kTim, true);
  ASSERT_EQ(doc.FileType, 1);
  TSfzExport r;
  ASSERT_TRUE(ExportSfz(doc, dir.Path().string(), {}, r)) << r.Error;
  ASSERT_EQ(r.SfzFiles.size(), doc.AllPresets.size());
  // Samples are written once, whatever number of presets play them.
  std::set<std::string> distinct(r.SampleFiles.begin(), r.SampleFiles.end());
  EXPECT_EQ(distinct.size(), r.SampleFiles.size());
  EXPECT_LE(r.SampleFiles.size(), doc.AllSamples.size());

  std::map<std::string, const RSampleData*> byName;
  for (auto& s : doc.AllSamples) byName[Cp1252ToUtf8(s->SName)] = s.get();
  size_t regions = 0;
  for (auto& p : doc.AllPresets) {
    const fs::path file = dir / SfzFileName(*p);
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(fs::exists(file));
    const auto read = ReadSfz(file);
    std::vector<TRegion> got;
    for (const auto& reg : read) {
      got.push_back(Parsed(reg));
      // The sample file is there, and its smpl loop is the sample's.
      const fs::path wav = dir / reg.at("sample");
      ASSERT_TRUE(fs::exists(wav)) << wav;
      const RSampleData* sd = byName[fs::path(reg.at("sample")).stem().string()];
      ASSERT_NE(sd, nullptr);
      const auto [ls, le, points] = WavLoop(wav);
      EXPECT_EQ(points, sd->NumSamples);
      if (sd->Endloop > sd->Startloop) {
        EXPECT_EQ(ls, long(sd->Startloop));
        EXPECT_EQ(le, long(sd->Endloop) - 1);
      }
    }
    EXPECT_EQ(got, Expected(*p));
    regions += got.size();
  }
  EXPECT_GT(regions, 1000u);
  // Modulators have no SFZ form: each zone that has some is named.
  EXPECT_TRUE(std::any_of(r.Report.begin(), r.Report.end(),
                          [](const std::string& s) { return s.find("modulator(s) not exported") != std::string::npos; }));
}

TEST(SfzExport, ChosenPresetsShareSamplesAndReportWhatDoesNotMap) {
  TTempDir dir;
  TFixBank b = SimpleBank();
  // A second preset on the same instrument, with a key-scaled decay and a
  // modulator in the split, neither of which SFZ can express.
  b.Insts[0].Zones[0].Gens.insert(b.Insts[0].Zones[0].Gens.begin() + 1, Gen(gKeynumToVolEnvDecay, 50));
  b.Insts[0].Zones[0].Mods.push_back(sfModList{2, 48, 100, 0, 0});
  b.Presets.push_back({"Copy/Of: Sine", 5, 1, {TFixZone{{Range(43, 60, 72), Gen(41, 0)}, {}}}});
  WriteBytes(dir / "in.sf2", BuildSf2(b));
  TUserIOScope ui;
  TSf2Riff doc((dir / "in.sf2").string(), true);
  TSfzExport r;
  ASSERT_TRUE(ExportSfz(doc, (dir / "out").string(), {{1, 5}, {0, 0}}, r)) << r.Error;
  ASSERT_EQ(r.SfzFiles.size(), 2u);
  EXPECT_EQ(fs::path(r.SfzFiles[0]).filename(), "001-005 Copy_Of_ Sine.sfz");
  ASSERT_EQ(r.SampleFiles.size(), 1u);
  EXPECT_EQ(fs::path(r.SampleFiles[0]).filename(), "Sine.wav");
  const auto regs = ReadSfz(r.SfzFiles[0]);
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].at("lokey"), "60");
  EXPECT_EQ(regs[0].at("hikey"), "72");
  EXPECT_EQ(regs[0].at("loop_mode"), "loop_continuous");
  EXPECT_EQ(regs[0].at("loop_start"), "100");
  EXPECT_EQ(regs[0].at("loop_end"), "899");
  const std::vector<std::string> want = {
      "Preset 1:5 \"Copy/Of: Sine\", layer 1 (\"Sine Inst\"), split 1: 1 modulator(s) not exported",
      "Preset 1:5 \"Copy/Of: Sine\", layer 1 (\"Sine Inst\"), split 1: key number to volume envelope decay (50) not exported",
      "Preset 0:0 \"Sine Preset\", layer 1 (\"Sine Inst\"), split 1: 1 modulator(s) not exported",
      "Preset 0:0 \"Sine Preset\", layer 1 (\"Sine Inst\"), split 1: key number to volume envelope decay (50) not exported"};
  EXPECT_EQ(r.Report, want);

  // A preset that is not there: nothing is written.
  TSfzExport none;
  EXPECT_FALSE(ExportSfz(doc, (dir / "none").string(), {{9, 9}}, none));
  EXPECT_EQ(none.Error, "No preset 9:9 in " + (dir / "in.sf2").string());
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// Writes `b` (one sample) as a bank, exports every preset and gives the
// path of the one sample file written.
void ExportTheOneSample(const TTempDir& dir, const TFixBank& b, std::string& wav) {
  WriteBytes(dir / "in.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "in.sf2").string(), true);
  TSfzExport r;
  ASSERT_TRUE(ExportSfz(doc, (dir / "out").string(), {}, r)) << r.Error;
  ASSERT_EQ(r.SampleFiles.size(), 1u);
  wav = r.SampleFiles[0];
}

// The WAV files say the pitch the sample was recorded at: read back, root
// key and correction give that pitch again, whichever way it is off.
TEST(SfzExport, SampleFilesKeepThePitchOfRootAndCorrection) {
  struct { uint8_t key; int8_t correction; } cases[] = {{60, 0}, {60, -50}, {64, 30}, {72, -1}, {50, 99}, {0, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.correction));
    TTempDir dir;
    TFixBank b = SimpleBank();
    b.Samples[0].Key = c.key;
    b.Samples[0].Correction = c.correction;
    TUserIOScope ui;
    std::string wav;
    ASSERT_NO_FATAL_FAILURE(ExportTheOneSample(dir, b, wav));
    TSf2Riff back("new.sf2", false, false, true);
    int ix = -1;
    ResetWaveImportAnswers();
    ASSERT_EQ(ImportWaveFile(back, wav, ix), 1);
    const RSampleData& s = *back.AllSamples[0];
    // A key below 0 cannot be written: key 0 sharp of its pitch stays key 0.
    const int want = std::max(0, 100 * c.key - c.correction);
    EXPECT_EQ(100 * s.OriginalKey - s.Correction, want);
    EXPECT_LE(s.Correction, 0);
    EXPECT_GT(s.Correction, -100);
  }
}

// A 24-bit sample keeps its low bytes in its WAV file.
TEST(SfzExport, TwentyFourBitSamplesKeepTheirLowBytes) {
  TTempDir dir;
  TFixBank b = SimpleBank();
  b.ifil = {2, 4};
  b.WriteSm24 = true;
  for (size_t i = 0; i < b.Samples[0].Data.size(); ++i) b.Samples[0].Data24.push_back(static_cast<uint8_t>(i * 7));
  TUserIOScope ui;
  std::string wav;
  ASSERT_NO_FATAL_FAILURE(ExportTheOneSample(dir, b, wav));
  const auto w = ReadBytes(wav);
  const long fmt = FindChunk(w, "fmt "), data = FindChunk(w, "data");
  ASSERT_GE(fmt, 0);
  ASSERT_GE(data, 0);
  auto u16 = [&](long at) { return static_cast<unsigned>(w[at] | (w[at + 1] << 8)); };
  EXPECT_EQ(u16(fmt + 8 + 12), 3u);   // block align
  EXPECT_EQ(u16(fmt + 8 + 14), 24u);  // bits
  const auto& s = b.Samples[0];
  ASSERT_EQ(u16(data + 4) | (u16(data + 6) << 16), 3 * s.Data.size());
  for (size_t i = 0; i < s.Data.size(); ++i) {
    const long at = data + 8 + 3 * static_cast<long>(i);
    ASSERT_EQ(w[at], s.Data24[i]) << i;
    ASSERT_EQ(static_cast<int16_t>(u16(at + 1)), s.Data[i]) << i;
  }
  // ... and reads back as the same 16-bit points, loop and all.
  TSf2Riff back("new.sf2", false, false, true);
  int ix = -1;
  ResetWaveImportAnswers();
  ASSERT_EQ(ImportWaveFile(back, wav, ix), 1);
  RSampleData& sd = *back.AllSamples[0];
  EXPECT_EQ(sd.Startloop, 100u);
  EXPECT_EQ(sd.Endloop, 900u);
  ASSERT_TRUE(back.GetRSampleDataWav(&sd));
  EXPECT_EQ(*sd.Wave, s.Data);
}

}  // namespace
}  // namespace zanit
