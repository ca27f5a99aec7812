// One round trip of the 140 MB FluidR3 bank: open, save, reopen, compare
// the model and every sample point.
#include <gtest/gtest.h>

#include "ScriptedUserIO.h"
#include "Sf2RoundTrip.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
const char kFluidR3[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

TEST(Sf2WriterFluidR3, RoundTrip) {
  if (!fs::exists(kFluidR3)) GTEST_SKIP() << "FluidR3_GM.sf2 is not installed";
  test::TTempDir dir;
  test::TUserIOScope ui;
  TSf2Riff reference(kFluidR3, false);
  TSf2Riff doc(kFluidR3, false);
  ASSERT_EQ(doc.FileType, 1);
  std::string name = (dir / "fluid.sf2").string();
  bool snap = false;
  ASSERT_EQ(SaveSf2File(doc, name, false, true, false, false, snap), 0);
  for (auto& sd : doc.AllSamples) EXPECT_FALSE(sd->WaveLoaded()) << "the save kept sample data in memory";
  TSf2Riff reread(name, false);
  ASSERT_EQ(reread.FileType, 1);
  test::ExpectSameModel(reference, reread);
  test::ExpectSamePoints(reference, reread);
  EXPECT_TRUE(ui.io.Of("error").empty());
  test::ExpectSameRender(kFluidR3, name, dir.Path());
}

}  // namespace
}  // namespace zanit
