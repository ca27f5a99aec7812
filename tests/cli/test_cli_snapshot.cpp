// zanit-cli and a snapshot whose SF2 file changed or went: nothing is
// written from another bank's or from missing sample data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CliRun.h"
#include "Sf2Builder.h"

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

}  // namespace
}  // namespace zanit
