// zanit-cli and a snapshot whose SF2 file changed or went: nothing is
// written from another bank's or from missing sample data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CliRun.h"
#include "Sf2Builder.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

int RunCli(const std::string& args) { return RunCliFull(args).Status; }

TEST(CliSnapshot, SaveRefusesAChangedOrMissingSource) {
  TTempDir dir;
  const fs::path bank = fs::absolute(dir / "bank.sf2"), snap = dir / "bank.snap", out = dir / "out.sf2";
  const auto original = BuildSf2(SimpleBank());
  WriteBytes(bank, original);
  ASSERT_EQ(RunCli("snapshot " + Q(bank) + " " + Q(snap)), 0);
  ASSERT_EQ(RunCli("save " + Q(snap) + " " + Q(out)), 0);
  fs::remove(out);

  TFixBank other = SimpleBank();
  for (auto& s : other.Samples) s.Data = SineWave(s.Data.size(), 3);
  WriteBytes(bank, BuildSf2(other));
  EXPECT_EQ(RunCli("save " + Q(snap) + " " + Q(out)), 1);
  EXPECT_FALSE(fs::exists(out));

  fs::remove(bank);
  EXPECT_EQ(RunCli("save " + Q(snap) + " " + Q(out)), 1);
  EXPECT_FALSE(fs::exists(out));

  WriteBytes(bank, original);
  EXPECT_EQ(RunCli("save " + Q(snap) + " " + Q(out)), 0);
  EXPECT_TRUE(fs::exists(out));
}

// Every command that writes a bank refuses, as save does, to write silence in
// place of sample data it cannot read: exit status 1 and no OUT.
TEST(CliSnapshot, NoCommandWritesSilenceForMissingSampleData) {
  TTempDir dir;
  const fs::path bank = fs::absolute(dir / "bank.sf2"), snap = dir / "bank.snap", out = dir / "out.sf2";
  WriteBytes(bank, BuildSf2(SimpleBank()));
  WriteBytes(dir / "other.sf2", BuildSf2(SimpleBank()));
  TFixWav w;
  w.Data = Pcm16(SineWave(2000, 100));
  WriteBytes(dir / "a.wav", BuildWav(w));
  ASSERT_EQ(RunCli("snapshot " + Q(bank) + " " + Q(snap)), 0);
  fs::remove(bank);
  const std::string s = Q(snap) + " " + Q(out);
  const std::string commands[] = {
      "purge " + s,
      "rename " + s + " --preset 0:0 --name Renamed",
      "check-links " + s,
      "edit " + s + " --instrument '#0' --split 1 --set 'Pan (%)=10'",
      "copy-presets " + Q(dir / "other.sf2") + " " + s + " --preset 0:0 --to 1:1",
      "import-wav " + s + " " + Q(dir / "a.wav"),
  };
  for (const std::string& c : commands) {
    const TCliRun r = RunCliFull(c);
    EXPECT_EQ(r.Status, 1) << c << "\n" << r.Err;
    EXPECT_NE(r.Err.find("could not be read"), std::string::npos) << c << "\n" << r.Err;
    EXPECT_FALSE(fs::exists(out)) << c;
    fs::remove(out);
  }
}

}  // namespace
}  // namespace zanit
