// The keyboard's arithmetic without a window: hit tests at key edges and
// off the picture, velocity from the pointer, PC key texts, region marks,
// octave labels, the zone lookup and the keyboard settings.
#include <gtest/gtest.h>

#include "ConfigStore.h"
#include "KeyboardRules.h"
#include "Sf2Builder.h"
#include "Sf2Generators.h"

namespace zanit {
namespace {

// At 964 × 100 one reference unit is one pixel; black keys end at y 62.
TEST(KeyboardRules, HitTest) {
  struct Case {
    int x, y, W, key;
    bool black;
  } cases[] = {
      {0, 90, 964, 0, false},      {-30, 90, 964, 0, false},  // left of the picture: key 0
      {10, 10, 964, 1, true},      {6, 10, 964, 0, false},    // C# spans 6..14, open at both ends
      {14, 10, 964, 2, false},     {10, 61, 964, 1, true},    // last row of the black key
      {10, 62, 964, 0, false},                                // first row below it
      {440, 80, 964, 59, false},   {449, 80, 964, 59, false},  // white key 34 (B): 437.0 .. 449.9
      {450, 80, 964, 60, false},   {456, 80, 964, 60, false},  // white key 35: key 60
      {963, 90, 964, 127, false},  {5000, 90, 964, 127, false},  // far right stays at 127
      {910, 10, 964, 121, true},   {926, 10, 964, 123, true},   {949, 10, 964, 126, true},
      {962, 10, 964, 127, false},  // no G# or A# in octave 10
      {20, 10, 1928, 1, true},     {912, 20, 1928, 60, false},  // scaled picture
  };
  for (const Case& c : cases) {
    const TKeyHit h = KeyAt(c.x, c.y, c.W, 100);
    EXPECT_EQ(h.Key, c.key) << c.x << "," << c.y;
    EXPECT_EQ(h.Black, c.black) << c.x << "," << c.y;
  }
  for (int n = 0; n < kNumWhiteKeys; ++n) EXPECT_FALSE(isBlackKey(GetWhiteKey(n))) << n;
  EXPECT_EQ(GetWhiteKey(74), 127);
  EXPECT_EQ(GetWhiteKey(75), 127);
}

TEST(KeyboardRules, VelocityFromHeight) {
  const TKeyHit white{60, false}, black{61, true};
  EXPECT_EQ(VelocityAt(white, 0, 100), 1);  // top row: still a note-on
  EXPECT_EQ(VelocityAt(black, 0, 100), 1);
  EXPECT_EQ(VelocityAt(white, -7, 100), 1);
  EXPECT_EQ(VelocityAt(white, 50, 100), 50 * 127 / 97);
  EXPECT_EQ(VelocityAt(white, 97, 100), 127);
  EXPECT_EQ(VelocityAt(white, 400, 100), 127);
  EXPECT_EQ(VelocityAt(black, 25, 100), 63);
  EXPECT_EQ(VelocityAt(black, 60, 100), 127);
  EXPECT_EQ(VelocityAt(white, 1, 2), 127);  // a tiny keyboard divides by nothing
}

TEST(KeyboardRules, PCKeyTexts) {
  EXPECT_EQ(HoverStatusText(48, 100, 12), "Key# 48 = C, Vel = 100, PC key = A");
  EXPECT_EQ(HoverStatusText(63, 5, 12), "Key# 63 = D#, Vel = 5, PC key = P");
  EXPECT_EQ(HoverStatusText(64, 100, 12), "Key# 64 = E, Vel = 100");
  EXPECT_EQ(HoverStatusText(47, 100, 12), "Key# 47 = B, Vel = 100");
  EXPECT_EQ(PCKeyText(36, 0), ", PC key = A");  // "Octave 3"
  EXPECT_EQ(PCKeyText(123, 72), ", PC key = P");
  EXPECT_EQ(PCKeyIndex('a'), 0);
  EXPECT_EQ(PCKeyIndex('P'), 15);
  EXPECT_EQ(PCKeyIndex('Q'), -1);
  EXPECT_EQ(PCKeyIndex(0), -1);
}

// 1280 pixels: ten per key.
TEST(KeyboardRules, RegionMarks) {
  TRegionMarks m = ComputeRegionMarks(60, 60, 60, 12, 1280, 100);
  EXPECT_TRUE(m.HasRange);
  EXPECT_EQ(m.X0, 599);
  EXPECT_EQ(m.X1, 610);
  EXPECT_EQ(m.Height, 100);  // white key: full height
  EXPECT_FALSE(m.Purple);
  EXPECT_TRUE(m.HasRoot);
  EXPECT_EQ(m.RootX, 607);  // C: 0.7 of a key in
  EXPECT_EQ(m.RootY, 98);
  EXPECT_FALSE(m.RootBlack);
  EXPECT_EQ(m.BarX0, 480);
  EXPECT_EQ(m.BarX1, 640);
  EXPECT_EQ(m.BarY, 98);

  m = ComputeRegionMarks(61, 61, 61, 12, 1280, 100);
  EXPECT_EQ(m.Height, 65);  // a single black key: 0.65 of the height
  EXPECT_TRUE(m.RootBlack);
  EXPECT_EQ(m.RootY, 15);
  EXPECT_EQ(m.RootX, 615);
  EXPECT_EQ(ComputeRegionMarks(0, 0, 64, 12, 1280, 100).RootX, 643);  // E: 0.3

  m = ComputeRegionMarks(0, 127, -2, 0, 1280, 100);
  EXPECT_TRUE(m.HasRange && m.Purple && !m.HasRoot);
  EXPECT_EQ(m.X0, 0);
  EXPECT_EQ(m.X1, 1280);
  EXPECT_EQ(m.BarX0, 360);  // "Octave 3": keys 36..52
  EXPECT_EQ(m.BarX1, 520);

  EXPECT_FALSE(ComputeRegionMarks(0, 0, 0, 12, 1280, 100).HasRange);  // cleared
  EXPECT_FALSE(ComputeRegionMarks(255, 60, 0, 12, 1280, 100).HasRange);
  EXPECT_FALSE(ComputeRegionMarks(10, 20, 255, 12, 1280, 100).HasRoot);  // unpitched root
  EXPECT_EQ(ComputeRegionMarks(0, 0, 0, 72, 1280, 100).BarX1, 1240);
  EXPECT_EQ(ComputeRegionMarks(0, 0, 0, 100, 1280, 100).BarX1, 1280);
}

TEST(KeyboardRules, OctaveLabels) {
  auto c3 = OctaveLabels(true, 964), c5 = OctaveLabels(false, 964);
  ASSERT_EQ(c3.size(), 11u);
  ASSERT_EQ(c5.size(), 11u);
  EXPECT_EQ(c3[0].Text, "-2");
  EXPECT_EQ(c3[5].Text, "3");
  EXPECT_EQ(c3[10].Text, "8");
  EXPECT_EQ(c5[0].Text, "0");
  EXPECT_EQ(c5[9].Text, "9");
  EXPECT_EQ(c5[10].Text, "\xC3\x98");
  EXPECT_EQ(c5[1].X, 93);
  EXPECT_EQ(c5[10].X, 903);
  EXPECT_EQ(OctaveLabels(false, 1928)[10].X, 1806);
}

TEST(KeyboardRules, ZoneLookup) {
  RInstData id;
  id.SplitIGENs.resize(6);
  auto range = [&](int split, int gen, int lo, int hi) {
    id.SplitIGENs[split].Gens[gen] = {true, static_cast<uint16_t>(lo | (hi << 8))};
  };
  range(0, gKeyRange, 60, 60);  // the global split is never listed
  range(1, gKeyRange, 0, 59);
  range(2, gKeyRange, 60, 127);
  range(2, gVelRange, 0, 63);
  range(3, gKeyRange, 60, 127);
  range(3, gVelRange, 64, 127);
  // split 4: no ranges
  range(5, gKeyRange, 255, 10);  // a low key of 255 counts as 0
  EXPECT_EQ(ZonesAtKey(&id, 60, 100), (std::vector<int>{3, 4}));
  EXPECT_EQ(ZonesAtKey(&id, 60, 10), (std::vector<int>{2, 4}));
  EXPECT_EQ(ZonesAtKey(&id, 60, 200), (std::vector<int>{2, 3, 4}));  // velocity not tested
  EXPECT_EQ(ZonesAtKey(&id, 5, 100), (std::vector<int>{1, 4, 5}));
  EXPECT_TRUE(ZonesAtKey(static_cast<const RInstData*>(nullptr), 5, 100).empty());

  RPresetData pd;
  pd.Layers.resize(3);
  pd.Layers[2].Gens[gKeyRange] = {true, static_cast<uint16_t>(70 | (80 << 8))};
  EXPECT_EQ(ZonesAtKey(&pd, 60, 100), (std::vector<int>{1}));
  EXPECT_EQ(ZonesAtKey(&pd, 75, 100), (std::vector<int>{1, 2}));

  // A ROM sample under the key, reached directly or through a layer; the
  // split beside it (another key) does not count.
  RSampleData rom, ram;
  rom.SampleType = 0x8001;
  ram.SampleType = 1;
  id.SplitIGENs[1].Sample = &rom;
  for (int z : {2, 3, 4, 5}) id.SplitIGENs[z].Sample = &ram;
  EXPECT_TRUE(KeyPlaysRomSample(nullptr, &id, 5, 100));
  EXPECT_FALSE(KeyPlaysRomSample(nullptr, &id, 60, 100));
  pd.Layers[2].Instrument = &id;
  EXPECT_FALSE(KeyPlaysRomSample(&pd, nullptr, 5, 100));  // layer 2 holds 70..80 only
  pd.Layers[1].Instrument = &id;
  EXPECT_TRUE(KeyPlaysRomSample(&pd, nullptr, 5, 100));
  EXPECT_FALSE(KeyPlaysRomSample(&pd, nullptr, 75, 100));

  EXPECT_EQ(KeyInfoText(60, 100, true, true, {3, 4}), "C3[#60][Vel=100] (Splits:3 + 4)");
  EXPECT_EQ(KeyInfoText(60, 100, false, true, {3}), "C5[#60][Vel=100] (Splits:3)");
  EXPECT_EQ(KeyInfoText(1, 7, true, false, {}), "C#-2[#1][Vel=7] (Layers:Nothing found for this key/velocity!)");
}

TEST(KeyboardRules, SettingsRoundTrip) {
  test::TTempDir dir;
  const TConfigLocation before = GetConfigLocation();
  SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
  TKeyboardSettings s = ReadKeyboardSettings();
  EXPECT_EQ(s.VelocityControl, TVelocityControl::VerticalPosition);
  EXPECT_TRUE(s.ShowHint);
  WriteVelocityControl(TVelocityControl::MouseWheel);
  WriteShowHint(false);
  s = ReadKeyboardSettings();
  EXPECT_EQ(s.VelocityControl, TVelocityControl::MouseWheel);
  EXPECT_FALSE(s.ShowHint);
  EXPECT_EQ(ConfigStore().ReadInteger("Keyboard", "Velocity control", -1), 1);
  EXPECT_FALSE(ConfigStore().ReadBool("Keyboard", "Show hint", true));
  WriteVelocityControl(TVelocityControl::VerticalPosition);
  EXPECT_EQ(ConfigStore().ReadInteger("Keyboard", "Velocity control", -1), 0);
  // Anything but 1 means the vertical position.
  ConfigStore().WriteInteger("Keyboard", "Velocity control", 7);
  EXPECT_EQ(ReadKeyboardSettings().VelocityControl, TVelocityControl::VerticalPosition);
  SetConfigLocation(before);
}

}  // namespace
}  // namespace zanit
