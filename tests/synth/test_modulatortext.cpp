// The modulator editors' source and target tables, curve names and list lines.
#include <gtest/gtest.h>

#include <cmath>

#include "SynthRender.h"

namespace zanit {
namespace {

TEST(ModulatorText, SourcesMapBothWays) {
  const auto& items = ModSourceItems();
  EXPECT_EQ(items[0].Text, "No control");
  EXPECT_TRUE(items[7].Separator);
  EXPECT_EQ(items[8].Text, "#1 " + std::string(MidiControllerName(1)));
  struct {
    // The CC flag picks the numbering that Source belongs to: 7 with CC 1 is item 13, while 10
    // with CC 0 is item 3. Item -1 means that the list has no entry for the pair.
    int Source, CC, Item;
  } cases[] = {{0, 0, 0}, {2, 0, 1}, {3, 0, 2}, {10, 0, 3}, {13, 0, 4}, {14, 0, 5}, {16, 0, 6},
               {1, 1, 8}, {7, 1, 13}, {6, 1, -1}, {99, 1, -1}, {5, 0, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetController(c.Source, c.CC), c.Item) << c.Source << "/" << c.CC;
    // Pairs without an item have nothing to convert back.
    if (c.Item < 0) continue;
    int s, cc;
    GetSource(c.Item, s, cc);
    EXPECT_EQ(s, c.Source);
    EXPECT_EQ(cc, c.CC);
  }
  // Starting both at 9 shows that GetSource writes the zeros itself and does not leave its outputs
  // untouched.
  int s = 9, cc = 9;
  GetSource(7, s, cc);  // the separator is no source
  EXPECT_EQ(s, 0);
  EXPECT_EQ(cc, 0);
}

TEST(ModulatorText, TargetsCurvesAndLines) {
  const auto all = ModTargetItems();
  EXPECT_EQ(all.front().Gen, 59);
  EXPECT_EQ(all[TargetItemOf(all, 60)].Text, "=== NOT REAL TIME ===");
  EXPECT_EQ(all.back().Gen, 12);
  EXPECT_EQ(TargetItemOf(ModTargetItems(true), 0), -1);
  EXPECT_EQ(GetFuncName(0, 0, 0), "Linear: Positive Unipolar");
  EXPECT_EQ(GetFuncName(1, 1, 0), "Concave: Negative Unipolar");
  EXPECT_EQ(GetFuncName(7, 0, 1), "Switch: Positive Bipolar");
  // Each type has four curves: 2 * 4 plus 3 for negative and bipolar gives 11. Type 9 is out of
  // range and counts as type 0, so only the 1 for the direction remains.
  EXPECT_EQ(CurveNumber(2, 1, 1), 11);
  EXPECT_EQ(CurveNumber(9, 1, 0), 1);
  TModRec r;
  r.Source1 = 2;
  r.Target = gInitialAttenuation;
  r.Amount = 960;
  EXPECT_EQ(ModListText(r), "'Note ON Velocity' to 'Attenuation (dB)', Amount=960 SEC: 'No control'");
}

TEST(ModulatorText, DefaultModulatorsIgnoreTheAmount) {
  // This is a copy, so the edits below leave the shared table alone.
  TModRec r = kDefaultModulators[0].Rec;
  r.Amount = 0;
  EXPECT_TRUE(IsDefaultModulator(r));
  r.DirMod1 = 0;
  EXPECT_FALSE(IsDefaultModulator(r));
  EXPECT_TRUE(IsDefaultModulator(kDefaultModulators[10].Rec));
  EXPECT_EQ(kDefaultModulators[6].Rec.Target, gPan);
}

TEST(ModulatorText, CurvesMatchTheTransferFormulas) {
  // All 16 curves at controller values 0, 64 and 127 (x = v / 128).
  const double s = std::sinh(2.5), t = std::tanh(2.5);
  for (int v : {0, 64, 127}) {
    const double x = v / 128.0;
    // Bipolar curves are computed on -1..1 and brought back to 0..1 by (y + 1) / 2. At v = 64, u
    // is 0 and the switch curves are already past their step.
    const double u = 2 * x - 1;
    const double want[4][4] = {
        {x, 1 - x, x, 1 - x},
        {std::sinh(2.5 * x) / s, std::sinh(2.5 * (1 - x)) / s, (std::sinh(2.5 * u) / s + 1) / 2,
         (std::sinh(-2.5 * u) / s + 1) / 2},
        {std::tanh(2.5 * x) / t, 1 - std::sinh(2.5 * x) / s, (std::tanh(2.5 * u) / t + 1) / 2,
         (std::tanh(-2.5 * u) / t + 1) / 2},
        {x < 0.5 ? 0.0 : 1.0, x < 0.5 ? 1.0 : 0.0, u < 0 ? 0.0 : 1.0, u < 0 ? 1.0 : 0.0},
    };
    // Bit 0 of the column is the direction and bit 1 the polarity, so column 2 is positive
    // bipolar.
    for (int type = 0; type < 4; ++type)
      for (int col = 0; col < 4; ++col)
        EXPECT_NEAR(ModCurveValue(type, col & 1, col / 2, x), want[type][col], 1e-12)
            << "type " << type << " column " << col << " v " << v;
  }
}

}  // namespace
}  // namespace zanit
