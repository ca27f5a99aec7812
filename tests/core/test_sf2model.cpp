// Queries of the document model.
#include <gtest/gtest.h>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

// The returned preset is not yet in the document: Sf2 only points back at it, and the caller hands
// over ownership by pushing the pointer onto AllPresets. One default layer is created. Bank and
// preset narrow to uint8_t, so use 0 to 255.
std::unique_ptr<RPresetData> MakePreset(TSf2Riff& doc, int bank, int preset, const std::string& name) {
  auto p = std::make_unique<RPresetData>();
  p->Sf2 = &doc;
  p->Bank = static_cast<uint8_t>(bank);
  p->Preset = static_cast<uint8_t>(preset);
  p->PresetName = name;
  p->Layers.resize(1);
  return p;
}

// With one preset in the list the lookup ignores the requested numbers, so 0:0 finds preset 3:7. A
// second preset switches it to exact matching, where a miss returns false and resets pd to null.
TEST(Sf2Model, SinglePresetAnswersForAnyNumber) {
  TSf2Riff doc("single.sf2", false, false, true);
  doc.AllPresets.push_back(MakePreset(doc, 3, 7, "Only"));
  RPresetData* pd = nullptr;
  EXPECT_TRUE(doc.GetRPresetData(0, 0, false, false, pd));
  EXPECT_EQ(pd, doc.AllPresets[0].get());
  EXPECT_EQ(doc.GetPresetName(99, 99), "Only");
  doc.AllPresets.push_back(MakePreset(doc, 0, 1, "Second"));
  EXPECT_FALSE(doc.GetRPresetData(0, 0, false, false, pd));
  EXPECT_EQ(pd, nullptr);
  EXPECT_TRUE(doc.GetRPresetData(0, 1, false, false, pd));
  EXPECT_EQ(pd->PresetName, "Second");
  EXPECT_EQ(doc.GetPresetName(99, 99), "");
}

TEST(Sf2Model, PresetNamesAndDrumsFilter) {
  TSf2Riff doc("names.sf2", false, false, true);
  doc.AllPresets.push_back(MakePreset(doc, 0, 5, "Piano"));
  doc.AllPresets.push_back(MakePreset(doc, 1, 12, "Bells"));
  TPresetNameList list;
  // No bank-128 preset: DrumsOnly lists everything.
  EXPECT_EQ(doc.GetPresetNames(list, true), 2);
  EXPECT_EQ(list[0].first, "000:005 = Piano");
  EXPECT_EQ(list[1].first, "001:012 = Bells");
  EXPECT_EQ(list[1].second, doc.AllPresets[1].get());
  doc.AllPresets.push_back(MakePreset(doc, 128, 0, "Kit"));
  // Once a bank 128 preset exists the filter takes effect. The same list is passed again, so the
  // call has to replace the two old entries, not append to them.
  EXPECT_EQ(doc.GetPresetNames(list, true), 1);
  EXPECT_EQ(list[0].first, "128:000 = Kit");
}

// bank and preset are both input and output. The incoming bank 9 has no effect, while preset 127
// is where the search starts; when 0:127 is taken it moves on to 1:0.
TEST(Sf2Model, FindFreePresetNumber) {
  TSf2Riff doc("free.sf2", false, false, true);
  uint8_t bank = 9, preset = 127;
  ASSERT_TRUE(FindFreePresetNumber(&doc, bank, preset));
  EXPECT_EQ(bank, 0);
  EXPECT_EQ(preset, 127);

  doc.AllPresets.push_back(MakePreset(doc, 0, 127, "Taken"));
  ASSERT_TRUE(FindFreePresetNumber(&doc, bank, preset));
  EXPECT_EQ(bank, 1);
  EXPECT_EQ(preset, 0);

  doc.AllPresets.clear();
  for (int b = 0; b <= 127; ++b)
    for (int p = 0; p <= 127; ++p) doc.AllPresets.push_back(MakePreset(doc, b, p, "x"));
  // All 128 x 128 numbers are now taken. Bank 128 is still empty, but the search must fail and not
  // offer it.
  preset = 0;
  EXPECT_FALSE(FindFreePresetNumber(&doc, bank, preset));
}

TEST(Sf2Model, NamesAndLimits) {
  EXPECT_EQ(NoteName(60), "C");
  EXPECT_EQ(NoteName(61), "C#");
  EXPECT_EQ(NoteName(71), "B");

  std::array<char, 20> f;
  // A 20-byte name field keeps 19 characters, A to S, because the last byte is reserved for the
  // terminating zero.
  Str30Copy("ABCDEFGHIJKLMNOPQRSTUVWXY", f);  // 25 characters
  EXPECT_EQ(NameFromField(f), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(f[19], 0);

  struct Case { int gen, in, out; } cases[] = {
      {gInitialFilterFc, 20000, 13508}, {gInitialFilterFc, 100, 1500}, {gPan, -600, -500},
      {gInitialAttenuation, -1000, -960}, {gSampleModes, 11, 10}, {gCoarseTune, 5, 5}};
  for (auto c : cases) {
    int a = c.in;
    GetAmountWithinLimits(c.gen, a);
    EXPECT_EQ(a, c.out) << "generator " << c.gen;
  }
  EXPECT_EQ(GenTable[gOverridingRootKey].Default, -1);
  // 32512 is 0x7F00: low byte 0 and high byte 127, the full key range.
  EXPECT_EQ(static_cast<uint16_t>(GenTable[gKeyRange].Default), 32512);
}

TEST(Sf2Model, NewDocumentDefaults) {
  TSf2Riff doc("/tmp/New Bank.sf2", false, false, true);
  EXPECT_EQ(doc.FileType, 1);
  EXPECT_TRUE(doc.newFile);
  EXPECT_EQ(doc.ifil, (sfVersion{2, 1}));
  EXPECT_EQ(doc.INAM, "New Bank.sf2");
  EXPECT_EQ(doc.ISFT, "Harmex Zanit");
  EXPECT_EQ(doc.ISNG, "E-mu 10K1");
  EXPECT_TRUE(doc.AllSamples.empty());
}

TEST(Sf2Model, Cp1252RoundTrip) {
  // 0x80 and 0x99 are bytes where CP1252 differs from Latin-1, so a plain byte-to-code-point copy
  // would fail here.
  const std::string cp = "Caf\xE9 \x80 \x99";
  const std::string utf8 = Cp1252ToUtf8(cp);
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x84\xA2");
  EXPECT_EQ(Utf8ToCp1252(utf8), cp);
}

}  // namespace
}  // namespace zanit
