// The split and layer edits of the grids and the split editor: typed values,
// the split tools, key range groups and the key range suggestion, each with
// its undo state.
#include <gtest/gtest.h>

#include <memory>

#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using test::Gen;
using test::Range;
using test::TFixBank;
using test::TFixZone;

struct TFixSplit {
  int Lo = -1, Hi = -1;  // no key range when negative
  int Root = -1;         // overridingRootKey when set
  int SampleKey = 60;
  bool StoredNoRoot = false;  // overridingRootKey stored as -1 ("none")
};

// One instrument with a global split and the given splits, each on a sample
// of its own, used by one preset.
class ZoneToolsTest : public testing::Test {
 protected:
  void Open(const std::vector<TFixSplit>& splits, std::vector<test::TFixGen> globalGens = {}) {
    TFixBank b;
    test::TFixInst inst{"Inst", {TFixZone{globalGens, {}}}};
    for (size_t i = 0; i < splits.size(); ++i) {
      test::TFixSample s;
      s.Name = "S" + std::to_string(i);
      s.Data = test::SineWave(200, 50);
      s.Key = static_cast<uint8_t>(splits[i].SampleKey);
      b.Samples.push_back(s);
      TFixZone z;
      if (splits[i].Lo >= 0)
        z.Gens.push_back(Range(43, static_cast<uint8_t>(splits[i].Lo), static_cast<uint8_t>(splits[i].Hi)));
      if (splits[i].Root >= 0 || splits[i].StoredNoRoot)
        z.Gens.push_back(Gen(58, splits[i].StoredNoRoot ? -1 : splits[i].Root));
      z.Gens.push_back(Gen(53, static_cast<int>(i)));
      inst.Zones.push_back(z);
    }
    b.Insts.push_back(inst);
    b.Presets.push_back({"P", 0, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    const auto path = dir_ / ("z" + std::to_string(++opened_) + ".sf2");
    test::WriteBytes(path, test::BuildSf2(b));
    doc_ = std::make_unique<TSf2Riff>(path.string(), false);
    ASSERT_NE(doc_->FileType, 255);
    ID = doc_->AllInsts.at(0).get();
    PD = doc_->AllPresets.at(0).get();
    ASSERT_EQ(ID->numSplits(), static_cast<int>(splits.size()) + 1);
    doc_->FChanged = false;
    ID->IChanged = false;
  }
  const RGenValue& G(int split, int gen) const { return ID->SplitIGENs.at(static_cast<size_t>(split)).Gens[gen]; }
  size_t Undos() const { return doc_->UndoStates.size(); }

  test::TTempDir dir_;
  int opened_ = 0;
  std::unique_ptr<TSf2Riff> doc_;
  // Not owned: both point into doc_ and are set anew by each Open.
  RInstData* ID = nullptr;
  RPresetData* PD = nullptr;
};

TEST_F(ZoneToolsTest, KeyRangeGroups) {
  Open({{60, 72}, {0, 59}, {60, 72}, {}});
  TKeyRangeGroups g = BuildKeyRangeGroups(*ID);
  // Equal ranges share a group, in order of first appearance: 60-72 holds splits 1 and 3, 0-59
  // holds split 2. Split 4 has no range, joins no group and does not widen the 0 to 72 span.
  ASSERT_EQ(g.Groups.size(), 2u);
  EXPECT_EQ(g.Groups[0].Lo, 60);
  EXPECT_EQ(g.Groups[0].Splits, (std::vector<int>{1, 3}));
  EXPECT_EQ(g.Groups[1].Splits, (std::vector<int>{2}));
  EXPECT_EQ(g.loKey, 0);
  EXPECT_EQ(g.hiKey, 72);

  Open({{}, {}});
  g = BuildKeyRangeGroups(*ID);
  // When no split has a range, a single group covers the whole keyboard.
  ASSERT_EQ(g.Groups.size(), 1u);
  EXPECT_EQ(g.Groups[0].Lo, 0);
  EXPECT_EQ(g.Groups[0].Hi, 127);
}

TEST_F(ZoneToolsTest, SuggestKeyRange) {
  struct {
    std::vector<TFixSplit> Splits;
    int Low, High;
  } cases[] = {
      {{{-1, -1, 60}, {0, 55}, {67, 127}}, 56, 66},    // neighbours' ranges
      {{{-1, -1, 60}}, 0, 64},                         // alone
      {{{-1, -1, 60}, {-1, -1, 48}, {-1, -1, 72}}, 54, 65},  // halfway to other roots
      {{{-1, -1, -1, 60}, {-1, -1, -1, 48}}, 54, 64},  // roots from the samples
      {{{-1, -1, -1, 60, true}, {-1, -1, -1, 48, true}}, 54, 64},  // a stored -1 is no root key
  };
  for (const auto& c : cases) {
    Open(c.Splits);
    int lo, hi;
    SuggestKeyRange(*ID, 1, ID->SplitIGENs[1].Sample, lo, hi);
    EXPECT_EQ(lo, c.Low);
    EXPECT_EQ(hi, c.High);
    EXPECT_EQ(SplitRootKey(*ID, 1), c.Splits[0].Root >= 0 ? c.Splits[0].Root : c.Splits[0].SampleKey);
  }
  int lo, hi;
  SuggestKeyRange(*ID, 1, nullptr, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 127);
}

// A split that types the default under a global split that sets another
// value must play the default: it keeps it as its own value.
TEST_F(ZoneToolsTest, TypedDefaultOverridesADifferentGlobalValue) {
  Open({{-1, -1, -1, 60}, {}}, {Gen(gInitialAttenuation, 60), Range(gKeyRange, 60, 72)});
  auto r = ApplySplitTexts(ID, 1, {{gInitialAttenuation, "0"}, {gKeyRange, "0-127"}});
  ASSERT_TRUE(r.Changed());
  ASSERT_TRUE(G(1, gInitialAttenuation).Defined);
  EXPECT_EQ(G(1, gInitialAttenuation).sAmount(), 0);
  ASSERT_TRUE(G(1, gKeyRange).Defined);
  EXPECT_EQ(G(1, gKeyRange).Amount, 0 + 256 * 127);
  int16_t att = -1;
  ASSERT_TRUE(GetSplitGenOrGlobal(ID->SplitIGENs[1], gInitialAttenuation, att, &ID->SplitIGENs[0]));
  EXPECT_EQ(att, 0);
  // The global split itself, and a split under a global split that says
  // nothing, still drop the default.
  r = ApplySplitTexts(ID, 0, {{gInitialAttenuation, "0"}});
  ASSERT_TRUE(r.Changed());
  EXPECT_FALSE(G(0, gInitialAttenuation).Defined);
  r = ApplySplitTexts(ID, 2, {{gInitialAttenuation, "3"}});
  r = ApplySplitTexts(ID, 2, {{gInitialAttenuation, "0"}});
  EXPECT_FALSE(G(2, gInitialAttenuation).Defined);
}

TEST_F(ZoneToolsTest, TypedSplitValuesFollowTheWriteRule) {
  Open({{0, 127}, {}});
  // A batch is one undo state; a default removes instead of setting.
  auto r = ApplySplitTexts(ID, 1, {{gInitialAttenuation, "6"}, {gKeyRange, "30-60"}, {gCoarseTune, "0"}});
  ASSERT_TRUE(r.Changed());
  EXPECT_EQ(Undos(), 1u);
  EXPECT_TRUE(doc_->FChanged && ID->IChanged);
  // Typed in decibels, stored in tenths of one: "6" becomes 60.
  EXPECT_EQ(G(1, gInitialAttenuation).sAmount(), 60);
  // A range packs the low key into the low byte and the high key into the high byte: 30 + 256 * 60
  // = 15390.
  EXPECT_EQ(G(1, gKeyRange).Amount, 30 + 256 * 60);
  EXPECT_FALSE(G(1, gCoarseTune).Defined);

  // Typing the default amount removes the generator; "0-127" too.
  r = ApplySplitTexts(ID, 1, {{gInitialAttenuation, "0"}, {gKeyRange, "0-127"}});
  ASSERT_TRUE(r.Changed());
  EXPECT_FALSE(G(1, gInitialAttenuation).Defined);
  EXPECT_FALSE(G(1, gKeyRange).Defined);
  EXPECT_EQ(Undos(), 2u);

  // A refused text anywhere in the batch changes nothing and leaves no state.
  r = ApplySplitTexts(ID, 1, {{gPan, "10"}, {gKeyRange, "130-127"}});
  EXPECT_EQ(r.Status, TZoneEditStatus::BadText);
  EXPECT_EQ(r.Message, kInvalidNumber);
  // Zero-based place of the refused text in the batch. The pan before it was valid, but is not
  // written either.
  EXPECT_EQ(r.FailedIndex, 1);
  EXPECT_FALSE(G(1, gPan).Defined);
  EXPECT_EQ(Undos(), 2u);

  // Nothing to change: no state, flags as they were.
  doc_->FChanged = false;
  ID->IChanged = false;
  r = ApplySplitTexts(ID, 1, {{gPan, ""}});
  EXPECT_EQ(r.Status, TZoneEditStatus::Unchanged);
  EXPECT_EQ(Undos(), 2u);
  EXPECT_FALSE(doc_->FChanged || ID->IChanged);

  RestoreUndoState(doc_.get());
  // The second restore reaches the state of the file, where split 1 has an explicit 0-127 (32512).
  // It returns as it was, although typing that range would remove it.
  RestoreUndoState(doc_.get());
  EXPECT_FALSE(G(1, gInitialAttenuation).Defined);
  EXPECT_EQ(G(1, gKeyRange).Amount, 0 + 256 * 127);
  EXPECT_EQ(ApplySplitTexts(ID, 5, {{gPan, "1"}}).Status, TZoneEditStatus::BadTarget);
}

TEST_F(ZoneToolsTest, TypedLayerValuesKeepDefaults) {
  Open({{}});
  auto r = ApplyLayerTexts(PD, 1, {{gInitialAttenuation, "0"}, {gInitialFilterFc, "2"}});
  ASSERT_TRUE(r.Changed());
  // Unlike in a split, a typed default is stored in a layer.
  EXPECT_TRUE(PD->Layers[1].Gens[gInitialAttenuation].Defined);
  // The filter value of a layer is typed as a factor: 2 is one octave, 1200 cents.
  EXPECT_EQ(PD->Layers[1].Gens[gInitialFilterFc].sAmount(), 1200);
  EXPECT_EQ(Undos(), 1u);
  // The 0 is already stored, so typing it again is no change and records nothing.
  r = ApplyLayerTexts(PD, 1, {{gInitialAttenuation, "0"}});
  EXPECT_EQ(r.Status, TZoneEditStatus::Unchanged);
  EXPECT_EQ(Undos(), 1u);
  r = ApplyLayerTexts(PD, 1, {{gKeyRange, "36-200"}});
  EXPECT_EQ(r.Status, TZoneEditStatus::BadText);
}

TEST_F(ZoneToolsTest, MoveToGlobal) {
  // One split besides the global one: nothing is common.
  Open({{0, 127}});
  ApplySplitTexts(ID, 1, {{gPan, "10"}});
  auto m = MoveToGlobal(ID, 1, {});
  EXPECT_EQ(m.Status, TZoneEditStatus::Unchanged);
  EXPECT_EQ(m.Moved, 0);
  EXPECT_EQ(m.Reason, kNotEnoughSplits);
  EXPECT_EQ(Undos(), 1u);

  Open({{0, 40}, {41, 80}, {81, 127}});
  // Splits 1 and 2 share the pan, splits 1 and 3 the coarse tune, and only split 1 has a fine
  // tune.
  ApplySplitTexts(ID, 1, {{gPan, "10"}, {gCoarseTune, "2"}, {gFineTune, "5"}});
  ApplySplitTexts(ID, 2, {{gPan, "10"}, {gCoarseTune, "3"}});
  ApplySplitTexts(ID, 3, {{gPan, "-10"}, {gCoarseTune, "2"}});
  const size_t undos = Undos();
  m = MoveToGlobal(ID, 1, {});
  ASSERT_TRUE(m.Changed());
  EXPECT_EQ(Undos(), undos + 1);
  EXPECT_EQ(m.Moved, 2);  // pan and coarse tune; fine tune is not in every split
  EXPECT_EQ(G(0, gPan).sAmount(), 100);
  // Splits that held the moved value drop it and inherit it from split 0. Split 3 keeps its -100,
  // which overrides the global 100, so each split ends up with the pan it had.
  EXPECT_FALSE(G(1, gPan).Defined);
  EXPECT_FALSE(G(2, gPan).Defined);
  EXPECT_EQ(G(3, gPan).sAmount(), -100);
  EXPECT_EQ(G(0, gCoarseTune).sAmount(), 2);
  EXPECT_EQ(G(2, gCoarseTune).sAmount(), 3);
  EXPECT_FALSE(G(3, gCoarseTune).Defined);
  EXPECT_TRUE(G(1, gFineTune).Defined);
  // Moved to the global split, it would also have detuned splits 2 and 3, which have no fine tune
  // of their own.
  EXPECT_FALSE(G(0, gFineTune).Defined);
  // Key ranges are never moved.
  EXPECT_FALSE(G(0, gKeyRange).Defined);
}

TEST_F(ZoneToolsTest, RootKeysFromKeyRanges) {
  Open({{48, 59}, {}, {60, 71}});
  EXPECT_EQ(SetRootKeyToKeyRange(ID, 0).Message, kGlobalSplitCannotChange);
  ASSERT_TRUE(SetRootKeyToKeyRange(ID, 1).Changed());
  // The middle of the range, rounded down: (48 + 59) / 2 = 53, and for split 3 (60 + 71) / 2 = 65.
  EXPECT_EQ(G(1, gOverridingRootKey).sAmount(), 53);
  EXPECT_FALSE(G(3, gOverridingRootKey).Defined);
  // -1 stands for every split but the global one. Split 2 has no range and gets 60, not the middle
  // of 0-127, which would be 63.
  ASSERT_TRUE(SetRootKeyToKeyRange(ID, -1).Changed());
  EXPECT_EQ(G(2, gOverridingRootKey).sAmount(), 60);
  EXPECT_EQ(G(3, gOverridingRootKey).sAmount(), 65);
  EXPECT_EQ(Undos(), 2u);
}

TEST_F(ZoneToolsTest, SortByKeyRange) {
  Open({{60, 72}, {0, 59}, {60, 72}, {}}, {Range(43, 10, 20)});
  // Every split plays its own sample, so the sample pointers show where each split went.
  RSampleData* s1 = ID->SplitIGENs[1].Sample;
  RSampleData* s2 = ID->SplitIGENs[2].Sample;
  RSampleData* s3 = ID->SplitIGENs[3].Sample;
  RSampleData* s4 = ID->SplitIGENs[4].Sample;
  ASSERT_TRUE(SortSplitsByKeyRange(ID).Changed());
  // Increasing key order; the split without a range goes by the global one.
  EXPECT_EQ(ID->SplitIGENs[1].Sample, s2);
  // Split 4 inherits 10-20 and so sorts between 0 and 60. Splits 1 and 3 have equal ranges and
  // keep their order.
  EXPECT_EQ(ID->SplitIGENs[2].Sample, s4);
  EXPECT_EQ(ID->SplitIGENs[3].Sample, s1);
  EXPECT_EQ(ID->SplitIGENs[4].Sample, s3);
  EXPECT_EQ(SortSplitsByKeyRange(ID).Status, TZoneEditStatus::Unchanged);
  EXPECT_EQ(Undos(), 1u);
  RestoreUndoState(doc_.get());
  EXPECT_EQ(ID->SplitIGENs[1].Sample, s1);
}

TEST_F(ZoneToolsTest, MoveSplitsAndEraseValues) {
  Open({{0, 10}, {11, 20}, {21, 30}});
  RSampleData* s1 = ID->SplitIGENs[1].Sample;
  int at = 0;
  // Position 1 is already the leftmost, since 0 belongs to the global split, which itself cannot
  // be moved.
  EXPECT_EQ(MoveSplit(ID, 1, TSplitMove::Left, at).Status, TZoneEditStatus::Unchanged);
  ASSERT_TRUE(MoveSplit(ID, 1, TSplitMove::Last, at).Changed());
  // The call reports the new position through its last argument, so a caller can keep the moved
  // split selected.
  EXPECT_EQ(at, 3);
  EXPECT_EQ(ID->SplitIGENs[3].Sample, s1);
  ASSERT_TRUE(MoveSplit(ID, 3, TSplitMove::First, at).Changed());
  EXPECT_EQ(ID->SplitIGENs[1].Sample, s1);
  EXPECT_EQ(MoveSplit(ID, 0, TSplitMove::Right, at).Status, TZoneEditStatus::BadTarget);

  ApplySplitTexts(ID, 0, {{gPan, "5"}});
  ApplySplitTexts(ID, 2, {{gPan, "5"}});
  ASSERT_TRUE(EraseSplitValue(ID, 2, gPan).Changed());
  EXPECT_FALSE(G(2, gPan).Defined);
  EXPECT_TRUE(G(0, gPan).Defined);
  EXPECT_EQ(EraseSplitValue(ID, 2, gPan).Status, TZoneEditStatus::Unchanged);
  ApplySplitTexts(ID, 3, {{gPan, "5"}});
  // Clears the pan from the global split as well, as the loop from 0 checks.
  ASSERT_TRUE(RemoveAllValues(ID, gPan).Changed());
  for (int s = 0; s < ID->numSplits(); ++s) EXPECT_FALSE(G(s, gPan).Defined);

  ApplySplitTexts(ID, 1, {{gScaleTuning, "50"}});
  // Set directly, because ApplySplitTexts would remove a default instead of storing it.
  SetIGENValue(ID, 2, gScaleTuning, 100);  // the default, restated
  ASSERT_TRUE(RemoveDefaultValues(ID).Changed());
  EXPECT_TRUE(G(1, gScaleTuning).Defined);
  EXPECT_FALSE(G(2, gScaleTuning).Defined);
  EXPECT_TRUE(G(2, gKeyRange).Defined);
}

TEST_F(ZoneToolsTest, SplitEditorWrites) {
  Open({{0, 40}, {41, 80}, {81, 127}});
  // Split 1 and split 3 play a stereo pair: a range goes to both.
  RSampleData* left = ID->SplitIGENs[1].Sample;
  RSampleData* right = ID->SplitIGENs[3].Sample;
  // Open links no samples, so the pair is made by hand, in both directions.
  left->SampleLink = right;
  right->SampleLink = left;
  ASSERT_TRUE(SetSplitRange(ID, 1, gKeyRange, 60, 72).Changed());
  // 60 + 256 * 72 = 18492. Split 2 plays an unlinked sample and keeps its range.
  EXPECT_EQ(G(1, gKeyRange).Amount, 18492);
  EXPECT_EQ(G(3, gKeyRange).Amount, 18492);
  EXPECT_EQ(G(2, gKeyRange).Amount, 41 + 256 * 80);
  EXPECT_EQ(SetSplitRange(ID, 1, gKeyRange, 72, 60).Status, TZoneEditStatus::BadTarget);
  EXPECT_EQ(Undos(), 1u);

  // "Apply to all samples": every split from 1, one undo state.
  ASSERT_TRUE(ApplyToAllSplits(ID, {{gCoarseTune, 12}, {gSampleModes, 0, true}}).Changed());
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(G(s, gCoarseTune).sAmount(), 12);
  EXPECT_FALSE(G(0, gCoarseTune).Defined);
  EXPECT_EQ(Undos(), 2u);
  // Apply actions: a default removes, an equal value changes nothing.
  ASSERT_TRUE(ApplySplitAmounts(ID, 2, {{gCoarseTune, 0}, {gFineTune, 5}}).Changed());
  // 0 is the default, so the 12 that was applied to all splits is removed here, not overwritten.
  EXPECT_FALSE(G(2, gCoarseTune).Defined);
  EXPECT_EQ(ApplySplitAmounts(ID, 2, {{gFineTune, 5}}).Status, TZoneEditStatus::Unchanged);
  EXPECT_EQ(Undos(), 3u);

  // Modulators: add, update, delete, each undoable.
  TModRec m;
  m.Target = gVibLfoToPitch;
  // With the controller flag set, source 1 is MIDI controller 1, the modulation wheel.
  m.Source1 = 1;
  m.CCFlag1 = 1;
  m.Amount = 50;
  // -1 asks for a new modulator. The call writes back its index, so the next save with the same
  // variable updates that one.
  int at = -1;
  ASSERT_TRUE(SaveSplitModulator(ID, 1, at, m).Changed());
  EXPECT_EQ(at, 0);
  m.Amount = 100;
  ASSERT_TRUE(SaveSplitModulator(ID, 1, at, m).Changed());
  EXPECT_EQ(ID->SplitIGENs[1].numMods(), 1);
  EXPECT_EQ(ID->SplitIGENs[1].Mods[0].modAmount, 100);
  // Split 1 has one modulator, so index 5 names none and the save is refused.
  int bad = 5;
  EXPECT_EQ(SaveSplitModulator(ID, 1, bad, m).Message, "Could not save modulator");
  ASSERT_TRUE(DeleteSplitModulator(ID, 1, 0).Changed());
  EXPECT_EQ(ID->SplitIGENs[1].numMods(), 0);
  RestoreUndoState(doc_.get());
  EXPECT_EQ(ID->SplitIGENs[1].numMods(), 1);

  // Another sample for split 2, undoable.
  ASSERT_TRUE(ReassignSplitSample(ID, 2, left).Changed());
  EXPECT_EQ(ID->SplitIGENs[2].Sample, left);
  RestoreUndoState(doc_.get());
  EXPECT_NE(ID->SplitIGENs[2].Sample, left);
}

TEST_F(ZoneToolsTest, LayerModulatorsKeepOnePerDestinationAndSource) {
  Open({{}});
  TModRec a;
  a.Target = gVibLfoToPitch;
  a.Source1 = 1;
  a.CCFlag1 = 1;
  a.Amount = 50;
  TModRec b = a;
  b.Target = gPan;
  int at = -1;
  ASSERT_TRUE(SaveLayerModulator(PD, 1, at, a).Changed());
  // Reset because the first save left 0 here, which would turn this one into an update of
  // modulator 0.
  at = -1;
  ASSERT_TRUE(SaveLayerModulator(PD, 1, at, b).Changed());
  EXPECT_EQ(at, 1);
  // The same destination and source again (another curve) updates the first.
  a.FuncType1 = 2;
  // Asks for a new modulator, but a match in destination and source takes over the existing entry.
  // The curve does not count, so the index returned is 0 and the number stays 2.
  at = -1;
  ASSERT_TRUE(SaveLayerModulator(PD, 1, at, a).Changed());
  EXPECT_EQ(at, 0);
  EXPECT_EQ(PD->Layers[1].numMods(), 2);
  // Editing modulator 0 into a copy of modulator 1 is refused.
  at = 0;
  EXPECT_EQ(SaveLayerModulator(PD, 1, at, b).Message, "Could not save modulator");
  // Three saves succeeded; the refused one recorded nothing.
  EXPECT_EQ(Undos(), 3u);
  ASSERT_TRUE(DeleteLayerModulator(PD, 1, 0).Changed());
  EXPECT_EQ(PD->Layers[1].numMods(), 1);
  RestoreUndoState(doc_.get());
  EXPECT_EQ(PD->Layers[1].numMods(), 2);
}

TEST_F(ZoneToolsTest, ChangeParameterForAllInstruments) {
  Open({{0, 60}, {61, 127}}, {Gen(48, 100)});
  ApplySplitTexts(ID, 1, {{gInitialAttenuation, "5"}});
  const size_t undos = Undos();
  doc_->FChanged = false;
  ASSERT_TRUE(ChangeParamForAllInstruments(doc_.get(), gInitialAttenuation, false, 30).Changed());
  // The new value goes into the global split, and split 1 loses its own 50, which would otherwise
  // override it.
  EXPECT_EQ(G(0, gInitialAttenuation).sAmount(), 30);
  EXPECT_FALSE(G(1, gInitialAttenuation).Defined);
  EXPECT_TRUE(doc_->FChanged && ID->IChanged);
  EXPECT_EQ(Undos(), undos + 1);
  // The default: erased everywhere, set nowhere.
  ASSERT_TRUE(ChangeParamForAllInstruments(doc_.get(), gInitialAttenuation, false, 0).Changed());
  EXPECT_FALSE(G(0, gInitialAttenuation).Defined);
  // No split holds the value any more and the default is not written, so there is nothing to do
  // and no state to record.
  EXPECT_EQ(ChangeParamForAllInstruments(doc_.get(), gInitialAttenuation, true, 0).Status,
            TZoneEditStatus::Unchanged);
  // Two restores for the two changes that took effect. That leaves the typed "5" (50) and the 100
  // from the file.
  RestoreUndoState(doc_.get());
  RestoreUndoState(doc_.get());
  EXPECT_EQ(G(0, gInitialAttenuation).sAmount(), 100);
  EXPECT_EQ(G(1, gInitialAttenuation).sAmount(), 50);
}

TEST_F(ZoneToolsTest, ChangeParameterForAllThatChangesNothingLeavesNoTrace) {
  // The global split holds the value already and no split sets its own.
  Open({{0, 60}, {61, 127}}, {Gen(17, 100)});
  const size_t undos = Undos();
  EXPECT_EQ(ChangeParamForAllInstruments(doc_.get(), gPan, false, 100).Status, TZoneEditStatus::Unchanged);
  EXPECT_EQ(G(0, gPan).sAmount(), 100);
  EXPECT_EQ(Undos(), undos);
  EXPECT_FALSE(doc_->FChanged || ID->IChanged);
}

}  // namespace
}  // namespace zanit
