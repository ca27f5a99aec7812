// The key-range maps: the rectangles of a real piano preset and its
// instrument (ranges read independently from FluidR3_GM.sf2), single black
// keys, zones without ranges, the selected zone, and dropping pointers.
// Also the keyboard's zone lookup on the same preset.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <filesystem>

#include "KeyRangeView.h"
#include "ViewsFixture.h"

namespace zanit {
namespace {

using namespace zanit::test;

const char* kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// FluidR3's preset 0:0 "Yamaha Grand Piano": nine layers of one instrument
// split by velocity; the instrument has 40 splits in pairs by key range.
class FluidPianoTest : public ::testing::Test {
 protected:
  static std::unique_ptr<TSf2Riff> doc;
  static RPresetData* piano;
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kFluid)) return;
    TUserIOScope ui;
    doc = std::make_unique<TSf2Riff>(kFluid, false);
    if (doc->FileType == 255 || !doc->GetRPresetData(0, 0, false, false, piano)) piano = nullptr;
  }
  static void TearDownTestSuite() { doc.reset(); }
  void SetUp() override {
    if (!piano) GTEST_SKIP() << "FluidR3_GM.sf2 not available";
  }
};
std::unique_ptr<TSf2Riff> FluidPianoTest::doc;
RPresetData* FluidPianoTest::piano = nullptr;

TEST_F(FluidPianoTest, LayerRectangles) {
  ASSERT_EQ(piano->PresetName, "Yamaha Grand Piano");
  const auto boxes = TKeyRangeView::ComputeBoxes(piano, 4, 1280, 128);
  const std::pair<int, int> vel[9] = {{121, 127}, {113, 120}, {105, 112}, {97, 104}, {89, 96},
                                      {81, 88},   {73, 80},   {65, 72},   {0, 64}};
  ASSERT_EQ(boxes.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const TKeyRangeBox& b = boxes[static_cast<size_t>(i)];
    EXPECT_EQ(b.Zone, i + 1);
    EXPECT_EQ(b.Rect, QRect(0, vel[i].first, 1280, vel[i].second + 1 - vel[i].first)) << i;
    EXPECT_EQ(b.LowText, "C");
    EXPECT_EQ(b.HighText, "G");
    EXPECT_EQ(b.Selected, i + 1 == 4);
  }
}

TEST_F(FluidPianoTest, SplitRectangles) {
  RInstData* inst = piano->Layers[1].Instrument;
  ASSERT_TRUE(inst);
  TKeyRangeView view;
  view.resize(1280, 127);
  view.SetInstrument(doc.get(), inst, 21);
  const auto boxes = view.Boxes();
  ASSERT_EQ(boxes.size(), 40u);
  struct Case {
    int zone, lo, hi;
    const char *low, *high;
  } cases[] = {{1, 105, 108, "A", "C"}, {2, 105, 108, "A", "C"}, {21, 59, 62, "B", "D"},
               {22, 59, 62, "B", "D"},  {39, 0, 26, "C", "D"},   {40, 0, 26, "C", "D"}};
  for (const Case& c : cases) {
    const TKeyRangeBox& b = boxes[static_cast<size_t>(c.zone - 1)];
    EXPECT_EQ(b.Zone, c.zone);
    EXPECT_EQ(b.Rect, QRect(c.lo * 10, 0, (c.hi + 1 - c.lo) * 10, 127)) << c.zone;
    EXPECT_EQ(b.LowText, c.low);
    EXPECT_EQ(b.HighText, c.high);
    EXPECT_FALSE(b.TwoLines);
    EXPECT_EQ(b.Selected, c.zone == 21);
  }
  // The selected split is drawn on top in its own colour.
  const QImage img = view.grab().toImage();
  const QColor selected = img.pixelColor(610, 60), other = img.pixelColor(1070, 60);
  EXPECT_EQ(other, QColor(192, 192, 192));
  EXPECT_NE(selected, other);
  EXPECT_NE(selected, QColor(Qt::white));
}

TEST_F(FluidPianoTest, KeyboardLooksUpLayersAndSplits) {
  TTempSettings settings;
  TFakeHost host;
  TKeyboardForm kb(&host);
  kb.resize(964, 100);
  kb.show();
  host.Zones.Preset = piano;
  MouseMove(&kb, QPoint(456, 80));  // key 60, velocity 104
  EXPECT_EQ(host.KeyInfo, "C3[#60][Vel=104] (Layers:4)");
  EXPECT_EQ(host.FirstZone, 4);
  host.Zones = {nullptr, piano->Layers[1].Instrument};
  MouseMove(&kb, QPoint(450, 80));
  EXPECT_EQ(host.KeyInfo, "C3[#60][Vel=104] (Splits:21 + 22)");
  EXPECT_EQ(host.FirstZone, 21);
}

TEST(KeyRangeView, SingleKeysRangesAndEmptyMaps) {
  // Splits: one black key, one white key, no range of its own, a velocity range.
  TLiveBank bank({{61, 61}, {60, 60}, {-1, -1}, {0, 127}});
  bank.Inst->SplitIGENs[4].Gens[gVelRange] = RangeValue(64, 127);
  auto boxes = TKeyRangeView::ComputeBoxes(bank.Inst, -1, 1280, 127);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].Zone, 1);
  EXPECT_TRUE(boxes[0].TwoLines);  // "C", then "#" below
  EXPECT_EQ(boxes[0].LowText, "C");
  EXPECT_TRUE(boxes[0].HighText.isEmpty());
  EXPECT_EQ(boxes[0].Rect, QRect(610, 0, 10, 127));
  EXPECT_FALSE(boxes[1].TwoLines);
  EXPECT_EQ(boxes[1].LowText, "C");
  EXPECT_EQ(boxes[2].Zone, 4);
  EXPECT_EQ(boxes[2].Rect, QRect(0, 64, 1280, 63));
  for (const auto& b : boxes) EXPECT_FALSE(b.Selected);

  // Layers: a single black key keeps its full name; layers without an
  // instrument are not drawn.
  RPresetData pd;
  pd.Layers.resize(3);
  pd.Layers[1].Instrument = bank.Inst;
  pd.Layers[1].KeyLo = pd.Layers[1].KeyHi = 61;
  pd.Layers[2].KeyLo = 10;
  boxes = TKeyRangeView::ComputeBoxes(&pd, 1, 640, 254);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].LowText, "C#");
  EXPECT_FALSE(boxes[0].TwoLines);
  EXPECT_EQ(boxes[0].Rect, QRect(305, 0, 5, 254));
  EXPECT_TRUE(boxes[0].Selected);

  // No split with a key range: an empty white box.
  TLiveBank none({{-1, -1}, {-1, -1}});
  TKeyRangeView view;
  view.resize(256, 100);
  view.SetInstrument(none.Doc.get(), none.Inst, 1);
  EXPECT_TRUE(view.Boxes().empty());
  const QImage img = view.grab().toImage();
  EXPECT_EQ(img.pixelColor(128, 50), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(0, 50), QColor(Qt::black));

  // Pointers go with Clear, or when their document is going away.
  view.SetInstrument(bank.Doc.get(), bank.Inst, 2);
  view.ForgetDocument(none.Doc.get());
  EXPECT_EQ(view.Instrument(), bank.Inst);
  EXPECT_EQ(view.Boxes().size(), 3u);
  view.ForgetDocument(bank.Doc.get());
  EXPECT_EQ(view.Instrument(), nullptr);
  EXPECT_EQ(view.Document(), nullptr);
  EXPECT_TRUE(view.Boxes().empty());
  view.SetPreset(bank.Doc.get(), &pd);
  EXPECT_EQ(view.Boxes().size(), 1u);
  view.Clear();
  EXPECT_EQ(view.Preset(), nullptr);
  EXPECT_TRUE(view.Boxes().empty());
}

// Velocities are steps like keys: a zone of one velocity still has a
// height, and neighbouring velocity bands meet without a gap.
TEST(KeyRangeView, OneVelocityZonesAreDrawn) {
  TLiveBank bank({{0, 127}, {0, 127}, {0, 127}, {0, 127}});
  const std::pair<int, int> vel[4] = {{127, 127}, {0, 0}, {10, 63}, {64, 126}};
  for (int i = 0; i < 4; ++i) bank.Inst->SplitIGENs[i + 1].Gens[gVelRange] = RangeValue(vel[i].first, vel[i].second);
  const auto boxes = TKeyRangeView::ComputeBoxes(bank.Inst, -1, 256, 256);
  ASSERT_EQ(boxes.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(boxes[static_cast<size_t>(i)].Rect, QRect(0, vel[i].first * 2, 256, (vel[i].second + 1 - vel[i].first) * 2))
        << i;
  EXPECT_EQ(boxes[2].Rect.bottom() + 1, boxes[3].Rect.top());

  // At velocity 127 alone the zone shows along the bottom of the map.
  TLiveBank top({{0, 127}});
  top.Inst->SplitIGENs[1].Gens[gVelRange] = RangeValue(127, 127);
  TKeyRangeView view;
  view.resize(256, 256);
  view.SetInstrument(top.Doc.get(), top.Inst);
  const QImage img = view.grab().toImage();
  EXPECT_EQ(img.pixelColor(128, 254), QColor(0, 0, 0));  // the zone's border
  EXPECT_EQ(img.pixelColor(128, 252), QColor(Qt::white));
}

}  // namespace
}  // namespace zanit
