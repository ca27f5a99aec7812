// zanit-cli as a user runs it: exit codes, JSON output, import-wav.
#include <gtest/gtest.h>

#include "ZanitVersion.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "ScriptedUserIO.h"
#include "WavBuilder.h"
#include "CliRun.h"

namespace zanit {
namespace {

using namespace zanit::test;

TEST(Cli, InfoJsonOnARealBank) {
  const char* tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(tim)) GTEST_SKIP();
  TCliRun r = RunCliFull(std::string("info --json ") + tim);
  ASSERT_EQ(r.Status, 0);
  // Counts by the records of each array (one "name" per preset/instrument/sample).
  auto count = [&](const std::string& key) {
    const size_t a = r.Out.find("\"" + key + "\":[");
    size_t depth = 0, n = 0;
    for (size_t i = a + key.size() + 3; i < r.Out.size(); ++i) {
      if (r.Out[i] == '{' && depth++ == 0) ++n;
      if (r.Out[i] == '}') --depth;
      if (r.Out[i] == ']' && depth == 0) break;
    }
    return n;
  };
  EXPECT_EQ(count("presets"), 136u);
  EXPECT_EQ(count("instruments"), 210u);
  EXPECT_EQ(count("samples"), 520u);
  EXPECT_NE(r.Out.find("\"INAM\":\"TimGM6mb1.sf2\""), std::string::npos);
  EXPECT_EQ(RunCliFull("info").Status, 2);
  TTempDir dir;
  WriteBytes(dir / "junk.sf2", std::vector<uint8_t>(64, 'x'));
  EXPECT_EQ(RunCliFull("info " + Q(dir / "junk.sf2")).Status, 1);
  EXPECT_EQ(RunCliFull("info --help").Status, 0);
}

TEST(Cli, ImportWavBuildsAPlayableBank) {
  TTempDir dir;
  TFixWav mono;
  mono.Data = Pcm16(SineWave(4000, 100));
  mono.SmplNote = 60;
  mono.SmplLoops = {{1000, 2999}};
  TFixWav stereo;
  stereo.Channels = 2;
  std::vector<int16_t> frames;
  for (int16_t v : SineWave(3000, 50)) {
    frames.push_back(v);
    frames.push_back(static_cast<int16_t>(-v));
  }
  stereo.Data = Pcm16(frames);
  WriteBytes(dir / "Flute_A3.wav", BuildWav(mono));
  WriteBytes(dir / "Pad.wav", BuildWav(stereo));
  const auto out = dir / "out.sf2";
  TCliRun r = RunCliFull("import-wav new " + Q(out) + " " + Q(dir / "Flute_A3.wav") + " " + Q(dir / "Pad.wav") +
               " --instrument 'My Inst'");
  ASSERT_EQ(r.Status, 0) << r.Out;
  TUserIOScope ui;
  TSf2Riff doc(out.string(), false);
  ASSERT_EQ(doc.FileType, 1);
  ASSERT_EQ(doc.AllSamples.size(), 3u);
  EXPECT_EQ(doc.AllSamples[0]->SName, "Flute_A3");
  EXPECT_EQ(doc.AllSamples[0]->OriginalKey, 69);
  EXPECT_EQ(doc.AllSamples[0]->Startloop, 1000u);
  EXPECT_EQ(doc.AllSamples[0]->Endloop, 3000u);
  EXPECT_EQ(doc.AllSamples[1]->SName, "Padl");
  EXPECT_EQ(doc.AllSamples[1]->SampleLink, doc.AllSamples[2].get());
  ASSERT_TRUE(doc.GetRSampleDataWav(doc.AllSamples[2].get()));
  EXPECT_EQ((*doc.AllSamples[2]->Wave)[10], static_cast<int16_t>(-SineWave(3000, 50)[10]));
  ASSERT_EQ(doc.AllInsts.size(), 1u);
  EXPECT_EQ(doc.AllInsts[0]->IName, "My Inst");
  EXPECT_EQ(doc.AllInsts[0]->numSplits(), 4);  // global + mono + the pair

  // A refused file: nothing written, exit 1.
  WriteBytes(dir / "bad.wav", std::vector<uint8_t>(20, 0));
  EXPECT_EQ(RunCliFull("import-wav new " + Q(dir / "bad.sf2") + " " + Q(dir / "bad.wav")).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.sf2"));
}

TEST(Cli, VersionHelpAndPresetOrder) {
  TCliRun v = RunCliFull("--version");
  EXPECT_EQ(v.Status, 0);
  EXPECT_EQ(v.Out, "zanit-cli " ZANIT_VERSION "\n");
  // Every command's help names exit status 2 for bad arguments.
  for (const char* c : {"info", "save", "make-demo", "render", "play", "listen", "purge", "check-links", "snapshot",
                        "import-wav", "copy-presets", "rename"}) {
    const TCliRun h = RunCliFull(std::string(c) + " --help");
    EXPECT_EQ(h.Status, 0) << c;
    EXPECT_NE(h.Out.find("2 on bad arguments"), std::string::npos) << c << "\n" << h.Out;
  }
  // Presets by bank and preset number, not in file order.
  TTempDir dir;
  TFixBank b = SimpleBank();
  b.Presets.clear();
  for (auto [bank, preset, name] : {std::tuple{128, 0, "Drums"}, {0, 5, "Five"}, {0, 1, "One"}, {1, 0, "Bank One"}})
    b.Presets.push_back({name, static_cast<uint16_t>(preset), static_cast<uint16_t>(bank), {TFixZone{{Gen(41, 0)}, {}}}});
  WriteBytes(dir / "order.sf2", BuildSf2(b));
  const TCliRun info = RunCliFull("info " + Q(dir / "order.sf2"));
  ASSERT_EQ(info.Status, 0) << info.Err;
  const size_t one = info.Out.find("000:001 One"), five = info.Out.find("000:005 Five"),
               bankOne = info.Out.find("001:000 Bank One"), drums = info.Out.find("128:000 Drums");
  ASSERT_NE(drums, std::string::npos) << info.Out;
  EXPECT_LT(one, five);
  EXPECT_LT(five, bankOne);
  EXPECT_LT(bankOne, drums);
}

#ifdef ZANIT_GUI
// zanit --help and --version answer on stdout and exit, with no display and
// no window (which would abort without a display).
TEST(Cli, DesktopProgramAnswersHelpAndVersion) {
  auto run = [](const std::string& args) {
    TCliRun r;
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " ZANIT_GUI " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
    const int st = p ? pclose(p) : -1;
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  };
  const TCliRun v = run("--version");
  EXPECT_EQ(v.Status, 0);
  EXPECT_EQ(v.Out, "zanit " ZANIT_VERSION "\n");
  const TCliRun h = run("--help");
  EXPECT_EQ(h.Status, 0);
  EXPECT_NE(h.Out.find("Usage:"), std::string::npos) << h.Out;
  EXPECT_NE(h.Out.find("--version"), std::string::npos) << h.Out;
}
#endif

// Questions the core asks are answered from the flags; what the answer did
// is printed, not the question.
TEST(Cli, FlagsReportWhatWasDone) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(SimpleBank()));
  ASSERT_EQ(RunCliFull("save " + Q(dir / "in.sf2") + " " + Q(dir / "out.sf2")).Status, 0);
  const TCliRun r = RunCliFull("save " + Q(dir / "in.sf2") + " " + Q(dir / "out.sf2") + " --backup");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "backup written to " + (dir / "out.bak.sf2").string() + "\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "out.bak.sf2"));

  TFixWav w;
  w.Data = Pcm16(SineWave(1000, 50));
  WriteBytes(dir / "Flute.wav", BuildWav(w));
  const std::string wav = Q(dir / "Flute.wav");
  TCliRun first = RunCliFull("import-wav new " + Q(dir / "w.sf2") + " " + wav);
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(first.Out, (dir / "Flute.wav").string() + ": mono sample \"Flute\"\n");
  TCliRun replaced = RunCliFull("import-wav " + Q(dir / "w.sf2") + " " + Q(dir / "w2.sf2") + " " + wav + " --replace");
  ASSERT_EQ(replaced.Status, 0) << replaced.Err;
  EXPECT_EQ(replaced.Out, (dir / "Flute.wav").string() + ": mono sample replacing \"Flute\"\n");
  EXPECT_EQ(replaced.Err, "");
}

// Listing MIDI ports without a JACK server: the library's own complaints
// stay off stderr.
TEST(Cli, ListingPortsIsQuiet) {
  const TCliRun r = RunCliFull("listen --list-ports", "JACK_DEFAULT_SERVER=zanit-no-such-server");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
}

// Ctrl+C or SIGTERM in the middle of a save: the hidden temporary file
// beside the target goes with the process, and the target is not created.
TEST(Cli, StopSignalDuringASaveLeavesNoTemporaryFile) {
  const char* big = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(big)) GTEST_SKIP() << "FluidR3_GM.sf2 not installed";
  for (int sig : {SIGINT, SIGTERM}) {
    TTempDir dir;
    const std::string out = (dir / "out.sf2").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(ZANIT_CLI, ZANIT_CLI, "save", big, out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait until the temporary file is there and growing, then stop.
    bool seen = false;
    for (int i = 0; i < 3000 && !seen; ++i) {
      for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        seen = seen || e.path().filename().string().rfind(".out.sf2.", 0) == 0;
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (seen) kill(pid, sig);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    if (!seen || !WIFSIGNALED(st)) GTEST_SKIP() << "the save ended before it could be interrupted";
    EXPECT_EQ(WTERMSIG(st), sig);  // the signal still ends the process as it would
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "signal " << sig;
  }
}

}  // namespace
}  // namespace zanit
