// What the main window shows, computed from documents without a window.
#include <gtest/gtest.h>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "ShellRules.h"

namespace zanit {
namespace {

using namespace zanit::test;

TEST(ShellRules, NodeTextsAndUse) {
  TFixBank b = SimpleBank();
  b.Samples.push_back(b.Samples[0]);
  b.Samples[1].Name = "Spare";
  b.Insts.push_back({"Lonely", {TFixZone{{Gen(gSampleID, 0)}, {}}, TFixZone{{Gen(gPan, 3)}, {}}}});
  b.Presets[0].Preset = 25;
  b.Presets[0].Name = "Strings";
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "b.sf2").string(), true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_EQ(PresetNodeText(*doc.AllPresets[0]), "000:025 = Strings");
  EXPECT_EQ(LayerNodeText(*doc.AllPresets[0], 0), "Global");
  EXPECT_EQ(LayerNodeText(*doc.AllPresets[0], 1), "Sine Inst");
  const RInstData& lonely = *doc.AllInsts[1];
  EXPECT_EQ(SplitNodeText(lonely, 0), "Global");
  EXPECT_EQ(SplitNodeText(lonely, 1), "Sine");
  EXPECT_EQ(SplitNodeText(lonely, 2), "UNK?");  // a zone without a sample
  EXPECT_TRUE(SampleIsUsed(doc, doc.AllSamples[0].get()));
  EXPECT_FALSE(SampleIsUsed(doc, doc.AllSamples[1].get()));
  EXPECT_TRUE(InstrumentIsUsed(doc, doc.AllInsts[0].get()));
  EXPECT_FALSE(InstrumentIsUsed(doc, doc.AllInsts[1].get()));

  // One unused sample: no purge advice; the caption and document list.
  auto stats = ComputeStatistics(doc, false, false);
  EXPECT_EQ(stats[1].Key, "Nr of samples not used");
  EXPECT_EQ(stats[1].Value, "1");
  EXPECT_EQ(stats[4].Key, "Nr of  presets");
  EXPECT_EQ(stats[5].Value, "5 (<=65536)");
  doc.FChanged = true;
  EXPECT_EQ(DocumentListText(0, &doc), "1: b [changed]");
  EXPECT_EQ(DocumentListText(3, nullptr), "4: empty");
  EXPECT_EQ(WindowCaption("0.994", &doc, "b 2026-12-13.snap"),
            "Zanit SoundFont Editor (0.994) - " + doc.FileName + "* (Snapshot: b 2026-12-13.snap)");
  EXPECT_EQ(WindowCaption("0.994", nullptr, ""), "Zanit SoundFont Editor (0.994)");
}

TEST(ShellRules, PurgeAdviceNeedsTwoUnused) {
  TFixBank b = SimpleBank();
  for (const char* n : {"A", "B"}) {
    TFixSample s = b.Samples[0];
    s.Name = n;
    b.Samples.push_back(s);
  }
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "b.sf2").string(), true);
  EXPECT_EQ(ComputeStatistics(doc, false, false)[1].Value, "2 - PURGE!");
  EXPECT_EQ(ComputeStatistics(doc, true, false)[1].Value, "2");
}

TEST(ShellRules, FileInfoEditing) {
  TSf2Riff doc("/tmp/x/Info.sf2", false, false, true);
  doc.ifil = {2, 4};
  auto rows = FileInfoRows(doc);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].Value, "/tmp/x");
  EXPECT_EQ(rows[3].Value, "2.4");
  EXPECT_FALSE(rows[3].Editable);
  EXPECT_TRUE(rows[2].Editable);
  struct Case { const char* version; sfVersion expected; } cases[] = {
      {"3.x", {3, 4}}, {"2.01", {2, 1}}, {"x.7", {2, 7}}, {"27", {2, 4}}, {"", {2, 4}}};
  for (auto c : cases) {
    doc.ifil = {2, 4};
    rows[3].Value = c.version;
    ApplyFileInfoRows(doc, rows);
    EXPECT_EQ(doc.ifil, c.expected) << c.version;
  }
  rows[2].Value = "New Name";
  rows[7].Value = "A comment";
  EXPECT_TRUE(ApplyFileInfoRows(doc, rows));
  EXPECT_EQ(doc.INAM, "New Name");
  EXPECT_EQ(doc.ICMT, "A comment");
  EXPECT_FALSE(ApplyFileInfoRows(doc, rows));
}

TEST(ShellRules, CommandLineAndWindowCoords) {
  int b = -1, p = -1;
  EXPECT_TRUE(ParsePresetArgument("/0:25", b, p));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(p, 25);
  for (const char* bad : {"0:25", "/0", "/0:25:1", "/a:1", "/1:", "/"}) EXPECT_FALSE(ParsePresetArgument(bad, b, p)) << bad;
  TWindowRect r;
  ASSERT_TRUE(ParseWindowCoords("40,30,5000,700", 1920, 1080, r));
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(r.Left, 30);
  EXPECT_EQ(r.Width, 1890);
  EXPECT_EQ(r.Height, 700);
  EXPECT_FALSE(ParseWindowCoords("40,30,800", 1920, 1080, r));
  EXPECT_FALSE(ParseWindowCoords("a,b,c,d", 1920, 1080, r));
}

TEST(ShellRules, NodeSortingIgnoresCase) {
  EXPECT_LT(CompareNodeTexts("apple", "Banana"), 0);
  EXPECT_EQ(CompareNodeTexts("Piano", "piano"), 0);
  EXPECT_GT(CompareNodeTexts("000:001 = A", "000:000 = Z"), 0);
}

}  // namespace
}  // namespace zanit
