// zanit-cli as a user runs it: exit codes, JSON output, import-wav.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "ScriptedUserIO.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

using namespace zanit::test;

struct TRun {
  int Status;
  std::string Out;
};

TRun RunCli(const std::string& args) {
  const std::string cmd = std::string(ZANIT_CLI) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  TRun r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.Out.append(buf.data(), n);
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(Cli, InfoJsonOnARealBank) {
  const char* tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(tim)) GTEST_SKIP();
  TRun r = RunCli(std::string("info --json ") + tim);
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
  EXPECT_EQ(RunCli("info").Status, 2);
  TTempDir dir;
  WriteBytes(dir / "junk.sf2", std::vector<uint8_t>(64, 'x'));
  EXPECT_EQ(RunCli("info " + Q(dir / "junk.sf2")).Status, 1);
  EXPECT_EQ(RunCli("info --help").Status, 0);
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
  TRun r = RunCli("import-wav new " + Q(out) + " " + Q(dir / "Flute_A3.wav") + " " + Q(dir / "Pad.wav") +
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
  EXPECT_EQ(RunCli("import-wav new " + Q(dir / "bad.sf2") + " " + Q(dir / "bad.wav")).Status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.sf2"));
}

}  // namespace
}  // namespace zanit
