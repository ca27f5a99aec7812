// Presets pasted into another document at free slots, names given by hand
// and by rule, and the purge: with scripted answers, checked in the model
// and after undo.
#include <gtest/gtest.h>

#include <filesystem>

#include "PresetTransfer.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// A bank whose presets sit at the given bank:preset pairs, each playing the
// one instrument (layers 1 and 2 both play it when `twoLayers`).
std::unique_ptr<TSf2Riff> Bank(TTempDir& dir, const char* name, std::vector<std::pair<int, int>> slots,
                               bool twoLayers = false) {
  TFixBank b = SimpleBank();
  b.Presets.clear();
  for (auto [bank, preset] : slots) {
    TFixPreset p{"P" + std::to_string(bank) + "_" + std::to_string(preset), static_cast<uint16_t>(preset),
                 static_cast<uint16_t>(bank), {TFixZone{{Gen(41, 0)}, {}}}};
    if (twoLayers) p.Zones.push_back(TFixZone{{Range(43, 60, 127), Gen(41, 0)}, {}});
    b.Presets.push_back(p);
  }
  WriteBytes(dir / name, BuildSf2(b));
  auto doc = std::make_unique<TSf2Riff>((dir / name).string(), false);
  EXPECT_EQ(doc->FileType, 1);
  return doc;
}

RPresetData* At(TSf2Riff& doc, int bank, int preset) {
  for (auto& p : doc.AllPresets)
    if (p->Bank == bank && p->Preset == preset) return p.get();
  return nullptr;
}

TEST(PresetTransfer, FreeSlots) {
  struct Case {
    int bank, preset;  // of the source preset
    TBankPolicy policy;
    std::vector<TAnswer> answers;
    int wantBank, wantPreset;  // -1: not pasted
    size_t questions;
  } cases[] = {
      {0, 5, TBankPolicy::NextFreePreset, {}, 0, 7, 0},
      {0, 9, TBankPolicy::NextFreePreset, {}, 0, 9, 0},  // free: its own slot
      {0, 5, TBankPolicy::NextFreeBank, {}, 1, 5, 0},
      {0, 127, TBankPolicy::NextFreePreset, {TAnswer::Yes}, 1, 127, 1},
      {0, 127, TBankPolicy::NextFreePreset, {TAnswer::Cancel}, -1, -1, 1},
      {0, 5, TBankPolicy::Ask, {TAnswer::Ok, TAnswer::Ok}, 0, 7, 2},
      {0, 5, TBankPolicy::Ask, {TAnswer::Yes}, 1, 5, 1},
      {0, 5, TBankPolicy::Ask, {TAnswer::Cancel}, -1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bank) + ":" + std::to_string(c.preset) + " policy " +
                 std::to_string(static_cast<int>(c.policy)));
    TTempDir dir;
    TUserIOScope ui;
    auto dst = Bank(dir, "dst.sf2", {{0, 5}, {0, 6}, {0, 127}});
    auto src = Bank(dir, "src.sf2", {{c.bank, c.preset}});
    ui.io.Answers.assign(c.answers.begin(), c.answers.end());
    int count = 0;
    RPresetData* np = PastePresetInto(dst.get(), src->AllPresets[0].get(), c.policy, count, true);
    EXPECT_EQ(ui.io.Of("ask").size(), c.questions);
    if (c.wantBank < 0) {
      EXPECT_EQ(np, nullptr);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(dst->AllPresets.size(), 3u);
      continue;
    }
    ASSERT_NE(np, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(np->Bank, c.wantBank);
    EXPECT_EQ(np->Preset, c.wantPreset);
    EXPECT_EQ(np->PresetName, src->AllPresets[0]->PresetName);
  }
}

TEST(PresetTransfer, InstrumentsReusedOrCopiedOncePerSource) {
  TTempDir dir;
  TUserIOScope ui;
  auto dst = Bank(dir, "dst.sf2", {{0, 0}});
  auto src = Bank(dir, "src.sf2", {{0, 1}}, true);
  int count = 0;
  // The equal instrument of the target is used by both layers.
  RPresetData* a = PastePresetInto(dst.get(), src->AllPresets[0].get(), TBankPolicy::NextFreePreset, count, true);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->numLayers(), 3);
  EXPECT_EQ(dst->AllInsts.size(), 1u);
  EXPECT_EQ(a->Layers[1].Instrument, dst->AllInsts[0].get());
  // "Create a new": one copy, shared by the two layers that shared the source.
  RPresetData* b = PastePresetInto(dst.get(), src->AllPresets[0].get(), TBankPolicy::NextFreePreset, count, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dst->AllInsts.size(), 2u);
  EXPECT_EQ(b->Layers[1].Instrument, b->Layers[2].Instrument);
  EXPECT_NE(b->Layers[1].Instrument, dst->AllInsts[0].get());
  EXPECT_EQ(b->Layers[2].KeyLo, 60);
  EXPECT_EQ(count, 2);
  // Several at once: one undo state, which takes them all back.
  const auto pasted = PastePresetsInto(dst.get(), {src->AllPresets[0].get(), src->AllPresets[0].get()},
                                       TBankPolicy::NextFreePreset, true);
  EXPECT_EQ(pasted.size(), 2u);
  EXPECT_EQ(dst->AllPresets.size(), 5u);
  EXPECT_EQ(dst->UndoStates.size(), 1u);
  RestoreUndoState(dst.get());
  EXPECT_EQ(dst->AllPresets.size(), 3u);
}

TEST(PresetTransfer, RenamingAndNamesByRuleCanBeUndone) {
  TTempDir dir;
  TUserIOScope ui;
  auto doc = Bank(dir, "a.sf2", {{1, 10}, {0, 3}});
  RPresetData* strings = At(*doc, 1, 10);
  strings->PresetName = "Strings";
  // A taken bank:preset is refused and changes nothing.
  EXPECT_FALSE(RenamePresetTo(doc.get(), strings, 0, 3, "Violins"));
  EXPECT_TRUE(ui.io.Saw("error", "Bank:Preset combination already exists"));
  EXPECT_TRUE(doc->UndoStates.empty());
  EXPECT_EQ(strings->PresetName, "Strings");
  ASSERT_TRUE(RenamePresetTo(doc.get(), strings, 2, 20, "  Violins  "));
  EXPECT_EQ(strings->PresetName, "Violins");
  EXPECT_EQ(At(*doc, 2, 20), strings);
  RestoreUndoState(doc.get());
  EXPECT_EQ(At(*doc, 1, 10)->PresetName, "Strings");

  ASSERT_TRUE(AutoNamePresets(doc.get(), true));
  EXPECT_EQ(At(*doc, 1, 10)->PresetName, "001:010 Strings");
  ASSERT_TRUE(AutoNamePresets(doc.get(), false));
  EXPECT_EQ(At(*doc, 0, 3)->PresetName, "000:003");
  ASSERT_TRUE(AutoNameSamples(doc.get()));
  ASSERT_TRUE(AutoNameInstruments(doc.get()));
  EXPECT_EQ(doc->AllSamples[0]->SName, "000000");
  EXPECT_EQ(doc->AllInsts[0]->IName, "000000");
  ASSERT_TRUE(RenameSampleTo(doc.get(), doc->AllSamples[0].get(), "Flute"));
  EXPECT_FALSE(RenameSampleTo(doc.get(), doc->AllSamples[0].get(), "Flute"));  // no change, no state
  // Every step has its state: undo walks back to the names read from the file.
  EXPECT_EQ(doc->UndoStates.size(), 5u);
  while (!doc->UndoStates.empty()) RestoreUndoState(doc.get());
  EXPECT_EQ(doc->AllSamples[0]->SName, "Sine");
  EXPECT_EQ(doc->AllInsts[0]->IName, "Sine Inst");
  EXPECT_EQ(At(*doc, 1, 10)->PresetName, "Strings");
  EXPECT_EQ(At(*doc, 0, 3)->PresetName, "P0_3");
}

// Names keep 20 characters: a longer one that starts with the current name
// is no change (no state, nothing marked changed).
TEST(PresetTransfer, LongerNameCutToTheCurrentOneChangesNothing) {
  TTempDir dir;
  TUserIOScope ui;
  auto doc = Bank(dir, "a.sf2", {{0, 0}});
  const std::string twenty = "Twenty characters!!!";
  ASSERT_EQ(twenty.size(), 20u);
  doc->AllSamples[0]->SName = twenty;
  doc->AllInsts[0]->IName = twenty;
  doc->AllPresets[0]->PresetName = twenty;
  doc->FChanged = false;
  EXPECT_FALSE(RenameSampleTo(doc.get(), doc->AllSamples[0].get(), twenty + " more"));
  EXPECT_FALSE(RenameInstrumentTo(doc.get(), doc->AllInsts[0].get(), twenty + " more"));
  EXPECT_FALSE(RenamePresetTo(doc.get(), doc->AllPresets[0].get(), 0, 0, twenty + " more"));
  EXPECT_TRUE(doc->UndoStates.empty());
  EXPECT_FALSE(doc->FChanged);
  EXPECT_EQ(doc->AllSamples[0]->SName, twenty);
  EXPECT_EQ(doc->AllInsts[0]->IName, twenty);
}

TEST(PresetTransfer, MovingOneOfTwoPresetsOnTheSameSlotMovesThatOne) {
  // Banks can hold two presets at one bank:preset; the one renamed is the
  // one that moves (and its undo state puts it back).
  TTempDir dir;
  TUserIOScope ui;
  auto doc = Bank(dir, "a.sf2", {{0, 0}, {0, 0}});
  ASSERT_EQ(doc->AllPresets.size(), 2u);
  RPresetData* first = doc->AllPresets[0].get();
  RPresetData* second = doc->AllPresets[1].get();
  ASSERT_TRUE(RenamePresetTo(doc.get(), second, 0, 5, second->PresetName));
  EXPECT_EQ(std::make_pair(int(second->Bank), int(second->Preset)), std::make_pair(0, 5));
  EXPECT_EQ(std::make_pair(int(first->Bank), int(first->Preset)), std::make_pair(0, 0));
  RestoreUndoState(doc.get());
  EXPECT_EQ(second->Preset, 0);
  EXPECT_EQ(first->Preset, 0);
}

TEST(PresetTransfer, PurgeCountsAndLeavesItsState) {
  TTempDir dir;
  TUserIOScope ui;
  auto doc = Bank(dir, "a.sf2", {{0, 0}});
  TPurgeResult r = PurgeUnusedElements(doc.get());
  EXPECT_TRUE(r.Done);
  EXPECT_EQ(PurgeMessage(r), "0 Instruments and 0 Audio Samples were removed.");
  EXPECT_EQ(doc->UndoStates.size(), 1u);
  DeletePreset(doc->AllPresets[0].get());
  r = PurgeUnusedElements(doc.get());
  EXPECT_EQ(PurgeMessage(r), "1 Instrument and 1 Audio Sample were removed.");
  EXPECT_TRUE(doc->AllSamples.empty());
  RestoreUndoState(doc.get());
  EXPECT_EQ(doc->AllSamples.size(), 1u);
}

}  // namespace
}  // namespace zanit
