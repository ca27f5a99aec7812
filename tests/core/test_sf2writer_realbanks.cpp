// Round trips of a real bank: open, save, reopen.
#include <gtest/gtest.h>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2RoundTrip.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
const char kTimGM6mb[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

int SaveTo(TSf2Riff& doc, const fs::path& p) {
  std::string name = p.string();
  bool snap = false;
  return SaveSf2File(doc, name, false, true, false, false, snap);
}

TEST(Sf2WriterRealBanks, TimGM6mbRoundTrip) {
  if (!fs::exists(kTimGM6mb)) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
  test::TTempDir dir;
  test::TUserIOScope ui;
  TSf2Riff reference(kTimGM6mb, false);
  TSf2Riff doc(kTimGM6mb, false);
  ASSERT_EQ(doc.FileType, 1);
  ASSERT_EQ(SaveTo(doc, dir / "once.sf2"), 0);
  EXPECT_EQ(doc.FileName, (dir / "once.sf2").string());

  TSf2Riff reread((dir / "once.sf2").string(), false);
  ASSERT_EQ(reread.FileType, 1);
  test::ExpectSameModel(reference, reread);
  test::ExpectSamePoints(reference, reread);
  // The saved document itself now reads its points from the new file.
  test::ExpectSamePoints(reference, doc);

  // Saving the saved file again changes nothing.
  ASSERT_EQ(SaveTo(reread, dir / "twice.sf2"), 0);
  EXPECT_EQ(test::ReadBytes(dir / "once.sf2"), test::ReadBytes(dir / "twice.sf2"));
  EXPECT_TRUE(ui.io.Of("error").empty());

  test::ExpectSameRender(kTimGM6mb, dir / "once.sf2", dir.Path());
}

// A bank of another tool with modulators, stereo pairs and 24-bit-free data.
TEST(Sf2WriterRealBanks, ConformanceBankRoundTrip) {
  const auto suite = test::PeerSuiteDir(ZANIT_SOURCE_DIR);
  const std::string bank = suite.empty() ? std::string() : (suite / "sf_spec_test.sf2").string();
  if (!fs::exists(bank)) GTEST_SKIP() << "conformance bank not present";
  test::TTempDir dir;
  test::TUserIOScope ui;
  TSf2Riff reference(bank, false);
  TSf2Riff doc(bank, false);
  ASSERT_EQ(doc.FileType, 1);
  ASSERT_EQ(SaveTo(doc, dir / "once.sf2"), 0);
  TSf2Riff reread((dir / "once.sf2").string(), false);
  test::ExpectSameModel(reference, reread);
  test::ExpectSamePoints(reference, reread);
  ASSERT_EQ(SaveTo(reread, dir / "twice.sf2"), 0);
  EXPECT_EQ(test::ReadBytes(dir / "once.sf2"), test::ReadBytes(dir / "twice.sf2"));
}

}  // namespace
}  // namespace zanit
