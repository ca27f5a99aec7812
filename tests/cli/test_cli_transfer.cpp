// zanit-cli copy-presets, rename and check-links --report, run as a user
// runs them; the copied presets played by FluidSynth from the saved file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "CliRun.h"
#include "PeerAudio.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
using namespace zanit::test;

// Checks copied presets by ear, so to speak: ten presets go from one installed bank into a copy of
// another, the printed target numbers are parsed, and the same notes are rendered from the source
// bank and from the saved one and compared note by note. Without the banks that test is skipped,
// and without fluidsynth it stops after checking the saved numbers. Renaming and the link report
// need neither, as they run on a small bank built in the test.
const char kTim[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char kFluid[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Notes must not be empty and must be in order of time, as the last one sets the length: its Off
// plus half a second. Reverb and chorus are switched off to compare the presets' own sound. A
// failed run gives an empty vector, which the caller's length checks catch.
std::vector<double> FluidRender(const fs::path& dir, const std::string& bank, const std::vector<TMidiNote>& notes,
                                const std::string& name) {
  const std::string mid = (dir / (name + ".mid")).string(), wav = (dir / (name + ".wav")).string();
  WriteMidi(mid, notes, notes.back().Off + 0.5);
  const std::string cmd = "fluidsynth -ni -q -R 0 -C 0 -g 1 -r 44100 -F '" + wav + "' '" + bank + "' '" + mid +
                          "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadWavMono(wav);
}

// Works over the shorter length and gives 0 if either side is silent or empty. Level does not
// count: if b is half of a, ab is aa/2 and bb is aa/4, so the result is still 1.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST(CliTransfer, CopiedPresetsPlayLikeTheOriginals) {
  if (!fs::exists(kTim) || !fs::exists(kFluid)) GTEST_SKIP() << "real banks not installed";
  TTempDir dir;
  const int programs[] = {0, 4, 11, 19, 24, 40, 48, 56, 73, 80};
  std::string list;
  for (int p : programs) list += (list.empty() ? "" : ",") + std::string("0:") + std::to_string(p);
  const auto out = dir / "out.sf2";
  const TCliRun r = RunCliFull(std::string("copy-presets ") + kFluid + " " + kTim + " " + Q(out) + " --preset " + list +
                               " --when-taken next-bank");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Every one was copied, to the next free bank (TimGM6mb holds all of bank 0).
  std::vector<std::pair<int, int>> to;
  // Groups 3 and 4 are the target's bank and preset. The dot does not match a line end, so a match
  // stays within one line of the output.
  const std::regex line(R"((\d{3}):(\d{3}) .* -> (\d{3}):(\d{3}))");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), line); it != std::sregex_iterator(); ++it)
    to.emplace_back(std::stoi((*it)[3]), std::stoi((*it)[4]));
  ASSERT_EQ(to.size(), std::size(programs)) << r.Out;
  TSf2Riff tim(kTim, false), saved(out.string(), false);
  ASSERT_EQ(saved.FileType, 1);
  // The sum shows that the copies were added and replaced none of the target's own presets.
  EXPECT_EQ(saved.AllPresets.size(), tim.AllPresets.size() + std::size(programs));
  for (size_t i = 0; i < to.size(); ++i) {
    EXPECT_EQ(to[i].first, 1);
    // Pairs lines with programs by position, so programs has to stay in the order in which the
    // copies are printed.
    EXPECT_EQ(to[i].second, programs[i]);
  }
  if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0) GTEST_SKIP() << "fluidsynth missing";
  std::vector<TMidiNote> before, after;
  for (size_t i = 0; i < to.size(); ++i) {
    // Notes start 0.8 s apart and last 0.5 s, which leaves 0.3 s for a release to fade before the
    // next one.
    const double t = 0.1 + 0.8 * static_cast<double>(i);
    before.push_back({t, t + 0.5, 0, 60, 100, 0, programs[i]});
    after.push_back({t, t + 0.5, 0, 60, 100, to[i].first, to[i].second});
  }
  const auto a = FluidRender(dir.Path(), kFluid, before, "a"), b = FluidRender(dir.Path(), out.string(), after, "b");
  // The windows below need this length: the last starts at 7.3 s and ends at 7.8 s, inside the 8 s
  // asserted here. A shorter or empty render would put the iterators past the end.
  ASSERT_GT(a.size(), 44100u * 8);
  ASSERT_GT(b.size(), 44100u * 8);
  // Note by note: each copied preset sounds as its original.
  for (size_t i = 0; i < to.size(); ++i) {
    // The window is the 22050 frames during which the note is held, from its start.
    const size_t from = static_cast<size_t>((0.1 + 0.8 * static_cast<double>(i)) * 44100), n = 44100 / 2;
    const std::vector<double> na(a.begin() + from, a.begin() + from + n), nb(b.begin() + from, b.begin() + from + n);
    EXPECT_GT(Correlation(na, nb), 0.99) << "preset 0:" << programs[i];
  }
}

TEST(CliTransfer, RenameAndTheLinkReport) {
  TTempDir dir;
  TFixBank b = SimpleBank();
  // The preset number comes before the bank, so this is 1:3, the number the refused rename below
  // asks for.
  b.Presets.push_back({"Other", 3, 1, {TFixZone{{Gen(41, 0)}, {}}}});
  TFixSample left = b.Samples[0];
  left.Name = "Lonely L";
  left.Type = 4;  // a left sample whose partner is missing
  left.Link = 7;
  b.Samples.push_back(left);
  b.Samples.push_back(b.Samples[0]);
  b.Samples.back().Name = "Other";
  const auto in = dir / "in.sf2", out = dir / "out.sf2", report = dir / "bad.txt";
  WriteBytes(in, BuildSf2(b));

  // The blanks around the name are there to be trimmed: the saved preset must be called "Lead".
  TCliRun r = RunCliFull("rename " + Q(in) + " " + Q(out) + " --preset 0:0 --name ' Lead ' --number 2:5");
  ASSERT_EQ(r.Status, 0) << r.Err;
  {
    TSf2Riff doc(out.string(), false);
    ASSERT_EQ(doc.FileType, 1);
    bool found = false;
    for (auto& p : doc.AllPresets) found = found || (p->Bank == 2 && p->Preset == 5 && p->PresetName == "Lead");
    EXPECT_TRUE(found);
  }
  r = RunCliFull("rename " + Q(in) + " " + Q(out) + " --preset 0:0 --number 1:3");
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("Bank:Preset combination already exists"), std::string::npos) << r.Err;
  r = RunCliFull("rename " + Q(in) + " " + Q(out) + " --sample '#1' --name 'Flöte'");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The ö has to be stored as the single byte F6, as in Latin-1. The t after the escape is no hex
  // digit, so the escape ends there.
  EXPECT_EQ(TSf2Riff(out.string(), false).AllSamples[1]->SName, "Fl\xF6te");

  r = RunCliFull("check-links " + Q(in) + " --report " + Q(report));
  // Status 3 reports that a bad link was found; the report is written all the same.
  EXPECT_EQ(r.Status, 3) << r.Err;
  // Byte for byte, so the file holds the one name and a CR LF, and the unlinked copy "Other" is
  // not listed.
  EXPECT_EQ(ReadBytes(report), (std::vector<uint8_t>{'L', 'o', 'n', 'e', 'l', 'y', ' ', 'L', '\r', '\n'}));
  // The report never replaces a bank.
  r = RunCliFull("check-links " + Q(in) + " --report " + Q(in));
  EXPECT_EQ(r.Status, 2);
}

}  // namespace
}  // namespace zanit
