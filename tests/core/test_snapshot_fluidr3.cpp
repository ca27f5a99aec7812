// A snapshot of an edited FluidR3_GM document: it reads back into an equal
// document, and saving that as SF2 gives the same file as saving the
// document directly.
#include <gtest/gtest.h>

#include "DocCompare.h"
#include "RealBankSupport.h"
#include "ScriptedUserIO.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

TEST(SnapshotFluidR3, EditedDocumentRoundTrips) {
  const char* fluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  const char* tim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::exists(fluid) || !fs::exists(tim)) GTEST_SKIP() << "real banks not installed";
  TTempDir dir;
  TUserIOScope ui;
  ui.io.DefaultAnswer = TAnswer::No;
  TSf2Riff doc(fluid, false);
  ASSERT_EQ(doc.FileType, 1);
  TSf2Riff other(tim, false);

  // Edits of every kind the snapshot keeps.
  doc.ICMT = "edited";
  for (int i = 0; i < 20; ++i) DeletePreset(doc.AllPresets[10].get());
  int ni = 0, ns = 0;
  PurgeUnused(&doc, ni, ns);
  EXPECT_GT(ni + ns, 0);
  SetIGENValue(doc.AllInsts[3].get(), 1, gReverbEffectsSend, 250);
  SetPGENValue(doc.AllPresets[0].get(), 1, gKeyRange, 30 | (90 << 8));
  RenameSample(&doc, doc.AllSamples[7].get(), "Renamed sample");
  RSampleData* changed = doc.AllSamples[2].get();
  ASSERT_TRUE(doc.GetRSampleDataWav(changed));
  TWaveData data(*changed->Wave);
  for (auto& v : data) v = static_cast<int16_t>(v / 2);
  doc.SetWave(changed, std::make_shared<const TWaveData>(data), nullptr);
  changed->wChanged = true;
  CopyPreset(&doc, other.AllPresets[3].get());  // samples held in memory only
  int count = 0;
  CheckStereoLinks(&doc, nullptr, count, nullptr, nullptr);

  const fs::path snap = dir / "fluid.snap";
  ASSERT_TRUE(WriteSnapshot(doc, snap.string()));
  ASSERT_TRUE(fs::exists(dir / "fluid.swav"));
  TSf2Riff back(snap.string(), false);
  ASSERT_EQ(back.FileType, 1);
  EXPECT_EQ(DiffDocuments(doc, back), "");

  std::string a = (dir / "direct.sf2").string(), b = (dir / "via-snapshot.sf2").string();
  bool asSnap = false;
  ASSERT_EQ(SaveSf2File(doc, a, false, true, false, false, asSnap), 0);
  ASSERT_EQ(SaveSf2File(back, b, false, true, false, false, asSnap), 0);
  EXPECT_TRUE(ReadBytes(a) == ReadBytes(b));
  EXPECT_TRUE(ui.io.Of("error").empty());
}

}  // namespace
}  // namespace zanit
