// zanit-cli show and edit: the grids as text, values typed on the command
// line, and the edited bank played by FluidSynth.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CliRun.h"
#include "PeerAudio.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// Runs the command-line tool through RunCliFull and judges it by its exit status, its printed
// text, the generators in the file it wrote and the sound of that file. The edit tests build a
// small bank in a temporary folder, run the command, then load the result with TSf2Riff, so the
// checks see what reached the disk. The playback test renders the same note before and after an
// edit, once with FluidSynth and once with the tool's own render command. Tests that need the
// system's TimGM6mb bank are skipped when it is absent.
const char kTim[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(CliZones, ShowPrintsTheGrid) {
  if (!fs::exists(kTim)) GTEST_SKIP();
  // The quotes around #0 matter: a shell takes an unquoted word starting with # as a comment and
  // would drop the rest of the command.
  TCliRun r = RunCliFull(std::string("show ") + kTim + " --instrument '#0' --defaults");
  ASSERT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("Instrument #0 Flute TB: 10 splits"), std::string::npos);
  EXPECT_NE(r.Out.find("Splits:                 Default  Global  1: FluteD5"), std::string::npos);
  EXPECT_NE(r.Out.find("\nKey Range                                      0-60       61-65"), std::string::npos);
  // The newline right after 100 pins down that the row ends there, with nothing printed for the
  // global zone or the splits.
  EXPECT_NE(r.Out.find("\nScale Tuning (c)            100\n"), std::string::npos);
  r = RunCliFull(std::string("show ") + kTim + " --preset 0:0");
  ASSERT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("Key Range                         ( 0-108)"), std::string::npos);
  EXPECT_NE(r.Out.find("\nAttenuation (+/-)\n"), std::string::npos);
  // Bad choices.
  EXPECT_EQ(RunCliFull(std::string("show ") + kTim).Status, 2);
  EXPECT_EQ(RunCliFull(std::string("show ") + kTim + " --instrument '#999'").Status, 2);
  EXPECT_EQ(RunCliFull(std::string("show ") + kTim + " --instrument 'No Such'").Status, 2);
  EXPECT_EQ(RunCliFull(std::string("show ") + kTim + " --preset 99:99").Status, 2);
}

TEST(CliZones, EditSetsValuesThroughTheGridRules) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(SimpleBank()));
  const auto in = Q(dir / "in.sf2"), out = Q(dir / "out.sf2");
  struct {
    const char* Args;
    int Status;
  } refused[] = {
      {"--instrument 'Sine Inst' --split 1 --set 'Key Range=130-127'", 2},  // "Invalid number"
      {"--instrument 'Sine Inst' --split 1 --set 'Vol Env Attack (s)=0'", 2},
      {"--instrument 'Sine Inst' --split 1 --set 'Pan (%)=left'", 2},
      {"--instrument 'Sine Inst' --split 1 --set 'No Such Row=1'", 2},
      {"--instrument 'Sine Inst' --split 2 --set 'Pan (%)=1'", 2},
      {"--instrument 'Sine Inst' --layer 1 --set 'Pan (%)=1'", 2},
      {"--preset 0:0 --layer 1 --set 'Sample Mode (Loop?)=1'", 2},  // not a layers row
      {"--instrument 'Sine Inst' --split 1", 2},
  };
  // The cases share one output name, so a file left behind by one refusal would also fail the
  // cases after it.
  for (const auto& c : refused) {
    EXPECT_EQ(RunCliFull("edit " + in + " " + out + " " + c.Args).Status, c.Status) << c.Args;
    EXPECT_FALSE(fs::exists(dir / "out.sf2")) << c.Args;
  }
  // Row names are typed here in lower case or without their space, and 0,5 has a decimal comma;
  // the edit must still find the rows and read one half.
  ASSERT_EQ(RunCliFull("edit " + in + " " + out +
                   " --instrument '#0' --split 1 --set 'Key Range=36-72' --set 'vol env attack (s)=0,5'"
                   " --set 'attenuation(db)=6' --set 'Sample Mode (Loop?)=0'")
                .Status,
            0);
  TSf2Riff doc((dir / "out.sf2").string(), false);
  ASSERT_NE(doc.FileType, 255);
  const RInstGenList& S = doc.AllInsts.at(0)->SplitIGENs.at(1);
  // A range packs its low key in the low byte and its high key in the high byte: 36 + 256 * 72 =
  // 18468.
  EXPECT_EQ(S.Gens[gKeyRange].Amount, 36 + 256 * 72);
  // Times are stored in timecents, 1200 * log2(seconds), so 0.5 s gives -1200.
  EXPECT_EQ(S.Gens[gAttackVolEnv].sAmount(), -1200);
  // Attenuation is stored in centibels, so 6 dB becomes 60.
  EXPECT_EQ(S.Gens[gInitialAttenuation].sAmount(), 60);
  EXPECT_FALSE(S.Gens[gSampleModes].Defined);  // the default: removed

  ASSERT_EQ(RunCliFull("edit " + out + " " + Q(dir / "out2.sf2") + " --preset 0:0 --layer 1 --set 'Filter Frequency (x)=0.5'")
                .Status,
            0);
  TSf2Riff doc2((dir / "out2.sf2").string(), false);
  // The factor becomes cents, 1200 * log2(0.5) = -1200, one octave down.
  EXPECT_EQ(doc2.AllPresets.at(0)->Layers.at(1).Gens[gInitialFilterFc].sAmount(), -1200);
}

// OUT named relative to the current folder is written like any other name:
// the bank keeps its own name (INAM).
TEST(CliZones, EditUnderARelativeNameKeepsTheBankName) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(SimpleBank()));
  for (const char* out : {"out.sf2", "bare"}) {
    const TCliRun r = RunCliFull(std::string("edit in.sf2 ") + out + " --instrument '#0' --split 1 --set 'Pan (%)=10'",
                                 "cd " + Q(dir.Path()) + " &&");
    ASSERT_EQ(r.Status, 0) << out << "\n" << r.Err;
    // A name without an extension gets .sf2 added, so "bare" is looked for as bare.sf2.
    const fs::path written = dir / (std::string(out) == "bare" ? "bare.sf2" : out);
    TSf2Riff doc(written.string(), false);
    ASSERT_EQ(doc.FileType, 1) << out;
    EXPECT_EQ(doc.INAM, "Test Bank") << out;
    // Pan is stored in units of 0.1 %, so 10 % reads back as 100.
    EXPECT_EQ(doc.AllInsts.at(0)->SplitIGENs.at(1).Gens[gPan].sAmount(), 100) << out;
  }
}

// One note of preset 0:0 as FluidSynth plays `bank`.
std::vector<double> FluidNote(const fs::path& dir, const std::string& bank, const std::string& name) {
  const std::string mid = (dir / "note.mid").string(), wav = (dir / (name + ".wav")).string();
  WriteMidi(mid, {{0.1, 1.1, 0, 60, 100, 0, 0}}, 1.5);
  // Reverb and chorus are off and the gain is fixed, so renders differ only by what the bank
  // itself changes.
  const std::string cmd = "fluidsynth -ni -q -R 0 -C 0 -g 1 -r 44100 -F '" + wav + "' '" + bank + "' '" + mid +
                          "' >/dev/null 2>&1";
  // A failed render gives an empty vector, which the callers' size checks turn into a test
  // failure.
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadWavMono(wav);
}

TEST(CliZones, EditedBankPlaysAsEditedInFluidSynth) {
  if (!fs::exists(kTim) || std::system("command -v fluidsynth >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "TimGM6mb.sf2 or fluidsynth missing";
  TTempDir dir;
  const auto tuned = dir / "tuned.sf2", quiet = dir / "quiet.sf2";
  ASSERT_EQ(RunCliFull(std::string("edit ") + kTim + " " + Q(tuned) + " --preset 0:0 --layer 1 --set 'Tune, Coarse (x)=12'")
                .Status,
            0);
  ASSERT_EQ(RunCliFull(std::string("edit ") + kTim + " " + Q(quiet) + " --preset 0:0 --layer 1 --set 'Attenuation (+/-)=6'")
                .Status,
            0);
  const auto orig = FluidNote(dir.Path(), kTim, "orig");
  const auto up = FluidNote(dir.Path(), tuned.string(), "tuned");
  const auto soft = FluidNote(dir.Path(), quiet.string(), "quiet");
  // The window starts at sample 13230 (0.3 s) and spans 11025 samples (0.25 s), so a render needs
  // more than 24255 samples.
  const size_t from = 44100 * 3 / 10, n = 44100 / 4;
  ASSERT_GT(orig.size(), from + n);
  ASSERT_GT(up.size(), from + n);
  ASSERT_GT(soft.size(), from + n);
  // 261.6 Hz is key 60 and 523.3 Hz the octave above, where 12 semitones should put it.
  const double f0 = PitchHz(orig, from, n, 261.6), f1 = PitchHz(up, from, n, 523.3);
  EXPECT_NEAR(Cents(f1, f0), 1200, 10);
  // A nominal 6 dB should measure as -2.4 dB, and anything from -2.9 to -1.9 passes.
  const double db = 20 * std::log10(Rms(soft, from, n) / Rms(orig, from, n));
  // Both synthesizers apply initialAttenuation at 0.4 of its nominal
  // centibels, as the EMU hardware did.
  EXPECT_NEAR(db, -6 * 0.4, 0.5);

  auto zanitNote = [&](const std::string& bank, const char* name) {
    const std::string wav = (dir / name).string();
    if (RunCliFull("render '" + bank + "' --preset 0:0 --note 60 --hold 1 --out '" + wav + "'").Status != 0) return std::vector<double>{};
    return ReadWavMono(wav);
  };
  const auto zo = zanitNote(kTim, "zo.wav"), zq = zanitNote(quiet.string(), "zq.wav");
  ASSERT_GT(zo.size(), from + n);
  ASSERT_GT(zq.size(), from + n);
  // The tool's two renders are compared only with each other, so its overall level need not match
  // FluidSynth's.
  EXPECT_NEAR(20 * std::log10(Rms(zq, from, n) / Rms(zo, from, n)), -6 * 0.4, 0.5);
}

}  // namespace
}  // namespace zanit
