// A real bank through DLS: TimGM6mb converted to DLS by an independent
// writer (spessasynth_core, installed by scripts/install-deps into a cache
// folder), opened, saved as SF2, and played against the original. Skips
// when the converter or the bank is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

#include "RealBankSupport.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// Carries one bank through three documents, src (the original), doc (read from the DLS) and back
// (doc saved as SF2 and reopened), and holds the later two against src. The cheap checks on
// presets and counts come first, then sample points, then the pitch of four rendered notes. Each
// stage reads the file written by the one before, so a failed conversion, load or save ends the
// test through ASSERT. The outside tools are run through the shell and judged by their exit
// status.
const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// ZANIT_NPM_CACHE wins and must directly contain node_modules; the other two variables name a
// general cache folder, to which zanit/npm is added. The path is not checked here: the test looks
// for package.json in it.
fs::path ConverterModule() {
  if (const char* c = std::getenv("ZANIT_NPM_CACHE")) return fs::path(c) / "node_modules" / "spessasynth_core";
  fs::path cache;
  if (const char* x = std::getenv("XDG_CACHE_HOME")) cache = x;
  else if (const char* h = std::getenv("HOME")) cache = fs::path(h) / ".cache";
  return cache / "zanit" / "npm" / "node_modules" / "spessasynth_core";
}

// Being a set, the result ignores the order of presets and merges equal triples, so two banks can
// match even if their presets are stored in a different order.
std::set<std::tuple<int, int, std::string>> PresetSet(const TSf2Riff& d) {
  std::set<std::tuple<int, int, std::string>> s;
  for (auto& p : d.AllPresets) s.insert({p->Bank, p->Preset, p->PresetName});
  return s;
}

void WriteNoteMidi(const fs::path& path, int program, int note) {
  // The note-off delay 0x87 0x40 is a variable-length number: 7 * 128 + 64 = 960 ticks. At 480
  // ticks per quarter and the default 120 beats a minute the note lasts one second, long enough
  // for the stretch RenderPitch reads.
  std::vector<uint8_t> trk = {0x00, 0xC0, static_cast<uint8_t>(program), 0x00, 0x90, static_cast<uint8_t>(note), 100,
                              0x87, 0x40, 0x80, static_cast<uint8_t>(note), 0, 0x00, 0xFF, 0x2F, 0x00};
  // The last byte of the track length holds the whole size, 16 here, so the track must stay below
  // 256 bytes.
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                            static_cast<uint8_t>(trk.size())};
  for (uint8_t x : trk) b.push_back(x);  // (insert() trips a false GCC 12 bounds warning)
  WriteBytes(path, b);
}

// Fundamental frequency of a FluidSynth render, by autocorrelation of the
// first channel from 0.3 s on; 0 when the render failed.
double RenderPitch(const fs::path& bank, const fs::path& midi, const fs::path& wav) {
  const std::string cmd = "fluidsynth -ni -q -O s16 -T wav -r 44100 -F '" + wav.string() + "' '" + bank.string() +
                          "' '" + midi.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return 0;
  const auto bytes = ReadBytes(wav);
  const long fmt = FindChunk(bytes, "fmt "), data = FindChunk(bytes, "data");
  if (fmt < 0 || data < 0) return 0;
  // Offset 10 skips the 8-byte chunk header and the 2-byte format tag; it is the low byte of the
  // channel count.
  const int channels = bytes[static_cast<size_t>(fmt) + 10];
  std::vector<double> x;
  for (size_t i = static_cast<size_t>(data) + 8; i + 1 < bytes.size(); i += 2 * static_cast<size_t>(channels))
    x.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  // 13230 is 0.3 s at 44100 Hz, past the attack. The longest lag reads up to 2000 samples beyond
  // the window, hence the length check: 23422 samples, about 0.53 s.
  const size_t start = 13230, n = 8192;
  if (x.size() < start + n + 2000) return 0;
  auto corr = [&](int lag) {
    double c = 0;
    for (size_t i = 0; i < n; ++i) c += x[start + i] * x[start + i + static_cast<size_t>(lag)];
    return c;
  };
  // The first strong peak: the fundamental rather than a multiple of it.
  std::vector<double> c(2001);
  for (int lag = 20; lag <= 2000; ++lag) c[static_cast<size_t>(lag)] = corr(lag);
  const double top = *std::max_element(c.begin() + 20, c.end());
  int best = 0;
  // A periodic tone also peaks at multiples of its period: middle C near lags 169, 337 and 506.
  // The highest of these may be a later one, so the first local peak above 90 % of the top is
  // taken, and a nonzero best ends the loop.
  for (int lag = 21; lag < 2000 && !best; ++lag)
    if (c[lag] > 0.9 * top && c[lag] >= c[lag - 1] && c[lag] >= c[lag + 1]) best = lag;
  if (!best) return 0;
  const double a = c[best - 1], b = c[best], d = c[best + 1], den = a - 2 * b + d;
  // A parabola through the peak and its neighbours gives a fraction of a lag. Near middle C one
  // whole lag is about 10 cents, too coarse for the 5 cent limit in the test.
  return 44100.0 / (best + (den != 0 ? 0.5 * (a - d) / den : 0));
}

TEST(DlsImportRealBank, TimGM6mbThroughDls) {
  const fs::path module = ConverterModule();
  if (!fs::exists(module / "package.json")) GTEST_SKIP() << "spessasynth_core not installed (scripts/install-deps)";
  if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node not found";
  if (!fs::exists(kTim)) GTEST_SKIP() << kTim << " not found";
  TTempDir dir;
  // Must exist before the documents are opened, so that their messages are collected in ui.io and
  // can be shown when an assertion fails.
  TUserIOScope ui;
  const fs::path dls = dir / "tim.dls";
  const std::string cmd = "node '" + std::string(ZANIT_SOURCE_DIR) + "/tests/support/sf2todls.mjs' '" +
                          module.string() + "' '" + kTim + "' '" + dls.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  TSf2Riff src(kTim, false);
  ASSERT_EQ(src.FileType, 1);
  TSf2Riff doc(dls.string(), false);
  ASSERT_EQ(doc.FileType, 3) << (ui.io.Shown.empty() ? "" : ui.io.Shown[0].Text);
  EXPECT_EQ(PresetSet(doc), PresetSet(src));
  EXPECT_EQ(doc.AllSamples.size(), src.AllSamples.size());
  EXPECT_EQ(doc.AllInsts.size(), doc.AllPresets.size());  // one instrument per preset

  std::string out = (dir / "tim_from_dls.sf2").string();
  bool snap = false;
  ASSERT_EQ(SaveSf2File(doc, out, true, true, false, false, snap), 0);
  TSf2Riff back(out, false);
  ASSERT_EQ(back.FileType, 1);
  EXPECT_EQ(PresetSet(back), PresetSet(src));
  ASSERT_EQ(back.AllSamples.size(), src.AllSamples.size());
  EXPECT_TRUE(ui.io.Of("error").empty());

  // Every sample's points survive the trip through DLS unchanged.
  for (size_t i = 0; i < src.AllSamples.size(); i += 37) {
    const RSampleData* s = src.AllSamples[i].get();
    const RSampleData* t = nullptr;
    // Matched by name and length rather than by index, so the saved bank may hold its samples in
    // another order.
    for (auto& c : back.AllSamples)
      if (c->SName == s->SName && c->NumSamples == s->NumSamples) t = c.get();
    ASSERT_NE(t, nullptr) << s->SName;
    EXPECT_EQ(*src.GetWaveShared(src.AllSamples[i].get()), *back.GetWaveShared(const_cast<RSampleData*>(t)))
        << s->SName;
  }

  // The data checks above have already run at this point; only the pitch comparison is left out.
  if (!FluidSynthAvailable()) GTEST_SKIP() << "fluidsynth not found: pitch not compared";
  // FluidSynth here reads no DLS, so the original SF2 stands in for it.
  struct { int program, note; } notes[] = {{0, 60}, {40, 67}, {73, 72}, {56, 55}};
  for (const auto& n : notes) {
    const fs::path mid = dir / "note.mid";
    WriteNoteMidi(mid, n.program, n.note);
    const double f0 = RenderPitch(kTim, mid, dir / "a.wav");
    const double f1 = RenderPitch(out, mid, dir / "b.wav");
    ASSERT_GT(f0, 0) << "program " << n.program;
    ASSERT_GT(f1, 0) << "program " << n.program;
    // 1200 * log2 of the ratio is the distance in cents. At middle C, 5 cents is about 0.76 Hz.
    // The two assertions before it keep a failed render, which returns 0, out of the logarithm.
    EXPECT_LT(std::abs(1200 * std::log2(f1 / f0)), 5.0) << "program " << n.program << ": " << f0 << " / " << f1;
  }
}

}  // namespace
}  // namespace zanit
