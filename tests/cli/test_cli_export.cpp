// zanit-cli export-presets and list-presets, run as a user runs them: the
// files written, existing files kept unless --overwrite, the bank itself
// never replaced, and the list text byte for byte.
#include <gtest/gtest.h>

#include "CliRun.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// "Sine Preset" at 0:0 and "A/B" at 0:1, both playing the one instrument.
void WriteTwoPresetBank(const fs::path& path) {
  TFixBank b = SimpleBank();
  b.Presets.push_back({"A/B", 1, 0, {TFixZone{{Gen(41, 0)}, {}}}});
  WriteBytes(path, BuildSf2(b));
}

std::string Text(const fs::path& p) {
  const auto b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

TEST(CliExport, WritesEveryPresetAndKeepsExistingFilesUnlessTold) {
  TTempDir dir;
  WriteTwoPresetBank(dir / "bank.sf2");
  fs::create_directory(dir / "out");
  const fs::path a = dir / "out" / "000-000-Sine Preset.sf2", b = dir / "out" / "000-001-A_B.sf2";

  TCliRun r = RunCliFull("export-presets " + Q(dir / "bank.sf2") + " " + Q(dir / "out"));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, a.string() + "\n" + b.string() + "\n");
  EXPECT_NE(r.Err.find("Done processing 2 presets!"), std::string::npos) << r.Err;
  for (const fs::path& f : {a, b}) {
    TSf2Riff one(f.string(), false);
    ASSERT_EQ(one.FileType, 1) << f;
    EXPECT_EQ(one.AllPresets.size(), 1u);
  }

  // Again: both exist and stay as they are without --overwrite.
  WriteBytes(a, {'o', 'l', 'd'});
  r = RunCliFull("export-presets " + Q(dir / "bank.sf2") + " " + Q(dir / "out"));
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("2 existing files left alone (--overwrite replaces them)"), std::string::npos) << r.Err;
  EXPECT_EQ(Text(a), "old");

  // One preset, replaced.
  r = RunCliFull("export-presets " + Q(dir / "bank.sf2") + " " + Q(dir / "out") + " --preset 0:0 --overwrite");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, a.string() + "\n");
  EXPECT_EQ(TSf2Riff(a.string(), false).FileType, 1);
}

TEST(CliExport, TheBankItselfIsNeverReplaced) {
  // A bank whose name is the one its first preset's file would get, in the
  // folder the presets go to.
  TTempDir dir;
  const fs::path bank = dir / "000-000-Sine Preset.sf2";
  WriteTwoPresetBank(bank);
  const auto before = ReadBytes(bank);
  const TCliRun r = RunCliFull("export-presets " + Q(bank) + " " + Q(dir.Path()) + " --overwrite");
  EXPECT_EQ(r.Status, 3) << r.Err;
  EXPECT_NE(r.Err.find("Cannot overwrite the SoundFont the presets come from"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadBytes(bank), before);
  EXPECT_TRUE(fs::exists(dir / "000-001-A_B.sf2"));
}

TEST(CliExport, Refusals) {
  TTempDir dir;
  WriteTwoPresetBank(dir / "bank.sf2");
  WriteBytes(dir / "broken.sf2", {'R', 'I', 'F', 'F'});
  const struct {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"export-presets " + Q(dir / "bank.sf2") + " " + Q(dir / "nofolder"), 2, "is not a folder"},
      {"export-presets " + Q(dir / "bank.sf2") + " " + Q(dir.Path()) + " --preset 5:5", 2, "5:5"},
      {"export-presets " + Q(dir / "bank.sf2") + " " + Q(dir.Path()) + " --preset x", 2, "bad preset list"},
      {"export-presets " + Q(dir / "broken.sf2") + " " + Q(dir.Path()), 1, ""},
      {"list-presets " + Q(dir / "bank.sf2") + " --out " + Q(dir / "bank.sf2"), 2, "not the text file"},
      {"list-presets " + Q(dir / "broken.sf2"), 1, ""},
  };
  for (const auto& c : cases) {
    const TCliRun r = RunCliFull(c.args);
    EXPECT_EQ(r.Status, c.status) << c.args << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
  }
  // Nothing was written by the refused runs.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(CliListPresets, StdoutAndFileHoldTheSameBytes) {
  TTempDir dir;
  WriteTwoPresetBank(dir / "bank.sf2");
  const std::string want =
      "Internal name = Test Bank\r\nVersion = 2.1\r\nCreation Date = \r\nDesigner = \r\nCopyright = \r\n"
      "Comments = \r\nTarget Engine = EMU8000\r\n\r\nBank:Preset = Program(Instrument)\r\n"
      "000:000 = Sine Preset\r\n000:001 = A/B\r\n";
  TCliRun r = RunCliFull("list-presets " + Q(dir / "bank.sf2"));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, want);
  r = RunCliFull("list-presets " + Q(dir / "bank.sf2") + " --out " + Q(dir / "list.txt"));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Text(dir / "list.txt"), want);
}

}  // namespace
}  // namespace zanit
