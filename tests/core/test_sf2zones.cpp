// Generators and modulators of layers and splits.
#include <gtest/gtest.h>

#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

// Takes the destination first, while the record itself starts with the source, so calls read as
// "destination, source, amount". The two operators left at 0 suit the tests that do not look at
// them.
sfModList Mod(uint16_t dest, uint16_t src, int16_t amount, uint16_t amtSrc = 0, uint16_t trans = 0) {
  return {src, dest, amount, amtSrc, trans};
}

// numGens counts the defined slots, not the calls: two settings of gPan and one of gCoarseTune
// give 2. A refused index or a delete that finds nothing must leave it alone.
TEST(Sf2Zones, SetAndDeleteKeepTheCount) {
  RInstGenList S;
  EXPECT_FALSE(SetIGEN(S, 59, 5));
  EXPECT_EQ(S.numGens, 0);
  EXPECT_TRUE(SetIGEN(S, gPan, -250));
  EXPECT_TRUE(SetIGEN(S, gPan, 250));  // redefining does not count twice
  EXPECT_TRUE(SetIGEN(S, gCoarseTune, -12));
  EXPECT_EQ(S.numGens, 2);
  EXPECT_EQ(S.Gens[gCoarseTune].sAmount(), -12);

  EXPECT_FALSE(DelIGEN(S, gFineTune));  // not defined
  EXPECT_EQ(S.numGens, 2);
  EXPECT_FALSE(DelIGEN(S, 59));
  EXPECT_TRUE(DelIGEN(S, gPan));
  EXPECT_EQ(S.numGens, 1);
  EXPECT_EQ(S.Gens[gPan].Amount, 250);  // the amount stays stored
  // The stored 250 does not make the slot count as present: deletion goes by Defined, so a second
  // delete reports false.
  EXPECT_FALSE(DelIGEN(S, gPan));
}

TEST(Sf2Zones, LayerRangeCopiesFollowTheSlots) {
  RPresetLayersData L;
  // A range packs its low end in the low byte and its high end in the high byte: 36 | (72 << 8) is
  // 18468, read back as KeyLo 36 and KeyHi 72.
  SetPGEN(L, gKeyRange, 36 | (72 << 8));
  SetPGEN(L, gVelRange, 10 | (100 << 8));
  EXPECT_EQ(L.KeyLo, 36);
  EXPECT_EQ(L.KeyHi, 72);
  EXPECT_EQ(L.VelLo, 10);
  EXPECT_EQ(L.VelHi, 100);
  // Removing the slot must also put the copies back to the full range 0 to 127, or the layer would
  // go on showing 36 to 72.
  DelPGEN(L, gKeyRange);
  EXPECT_EQ(L.KeyLo, 0);
  EXPECT_EQ(L.KeyHi, 127);
}

TEST(Sf2Zones, ValueSettersCheckIndexAndFlagChanges) {
  TSf2Riff doc("zones.sf2", false, false, true);
  RInstData* ID = CreateNewInstrument(&doc, "Inst", false);
  CreateNewSplit(ID, nullptr);
  // Cleared here so that the checks below see only what the setters do.
  doc.FChanged = false;
  ID->IChanged = false;
  // Slot 0 is the global split and CreateNewSplit added slot 1, so 2 is one past the end. A
  // refused call must not mark the instrument as changed.
  EXPECT_FALSE(SetIGENValue(ID, 2, gPan, 1));
  EXPECT_FALSE(ID->IChanged);
  EXPECT_TRUE(SetIGENValue(ID, 1, gPan, 100));
  EXPECT_TRUE(ID->IChanged && doc.FChanged);

  doc.FChanged = false;
  ID->IChanged = false;
  EXPECT_FALSE(DelIGENValue(ID, 1, gFineTune));  // nothing removed: no flags
  EXPECT_FALSE(ID->IChanged || doc.FChanged);
  EXPECT_TRUE(DelIGENValue(ID, 1, gPan));
  EXPECT_TRUE(ID->IChanged && doc.FChanged);

  RPresetData* PD = CreateNewPreset(&doc, "P", 0, 0);
  AddLayer(PD, ID);
  EXPECT_FALSE(SetPGENValue(PD, 2, gPan, 1));
  EXPECT_TRUE(SetPGENValue(PD, 1, gPan, 1));
  EXPECT_FALSE(DelPGENValue(nullptr, 1, gPan));
  EXPECT_FALSE(DelPGENValue(PD, 5, gPan));
  EXPECT_TRUE(DelPGENValue(PD, 1, gPan));
}

TEST(Sf2Zones, DelDefIGENValuesKeepsWhatTheGlobalSplitWouldChange) {
  TSf2Riff doc("defaults.sf2", false, false, true);
  RInstData* ID = CreateNewInstrument(&doc, "Inst", false);
  CreateNewSplit(ID, nullptr);
  // S refers into the instrument's split list, so no split may be added while it is in use.
  RInstGenList& S = ID->SplitIGENs[1];
  SetIGEN(S, gScaleTuning, 100);
  SetIGEN(S, gPan, 0);
  // A full range is kept even though the global split sets no range of its own.
  SetIGEN(S, gKeyRange, kFullRange);
  SetIGEN(S, gInitialAttenuation, 0);
  SetIGEN(S, gCoarseTune, 3);
  // The global split attenuates by 6 dB: the split's explicit 0 undoes that.
  SetIGEN(ID->SplitIGENs[0], gInitialAttenuation, 60);
  SetIGEN(ID->SplitIGENs[0], gPan, 0);

  DelDefIGENValues(ID);
  EXPECT_FALSE(S.Gens[gScaleTuning].Defined);
  EXPECT_FALSE(S.Gens[gPan].Defined);  // global restates the default too
  EXPECT_TRUE(S.Gens[gKeyRange].Defined);
  EXPECT_TRUE(S.Gens[gInitialAttenuation].Defined);
  EXPECT_TRUE(S.Gens[gCoarseTune].Defined);
  // The bulk removal has to keep the stored count equal to a fresh count of the slots.
  EXPECT_EQ(S.numGens, CountDefined(S.Gens));
  EXPECT_TRUE(ID->SplitIGENs[0].Gens[gPan].Defined);  // the global split is left alone
}

// The split's own slot wins, then the global one. The range default 32512 is 127 << 8, that is low
// 0 and high 127, and is given only when no global split is passed.
TEST(Sf2Zones, GetSplitGenOrGlobal) {
  RInstGenList S, G;
  SetIGEN(S, gPan, -100);
  SetIGEN(G, gCoarseTune, 7);
  struct Case {
    int gen;
    const RInstGenList* global;
    bool ok;
    int16_t amount;
  } cases[] = {
      {gPan, &G, true, -100},                                    // own slot
      {gCoarseTune, &G, true, 7},                                // global slot
      {gFineTune, &G, false, 0},                                 // neither
      {gVelRange, nullptr, true, static_cast<int16_t>(32512)},   // range default without global
      {gKeyRange, nullptr, true, static_cast<int16_t>(32512)},
      {gKeyRange, &G, false, 0},                                 // a global split without it: no answer
      {gScaleTuning, nullptr, false, 0},
      {59, &G, false, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a failed lookup has to write 0 itself to pass.
    int16_t a = 1234;
    EXPECT_EQ(GetSplitGenOrGlobal(S, c.gen, a, c.global), c.ok) << c.gen;
    EXPECT_EQ(a, c.amount) << c.gen;
  }
}

TEST(Sf2Zones, ModRecPackingRoundTrips) {
  // Every field at a distinct value, and every operator bit pattern.
  TModRec R;
  R.Target = gInitialFilterFc;
  R.Source1 = 74;
  R.CCFlag1 = 1;
  R.DirMod1 = 1;
  R.Polar1 = 0;
  R.FuncType1 = 2;
  R.Source2 = 2;
  R.CCFlag2 = 0;
  R.DirMod2 = 0;
  R.Polar2 = 1;
  R.FuncType2 = 3;
  R.Amount = -2400;
  sfModList M;
  M.sfModTransOper = 2;
  PackMod(R, M);
  // The fields add up to 2048 + 0 + 256 + 128 + 74 = 2506: curve from bit 10, polarity in bit 9,
  // direction in bit 8, controller flag in bit 7, index below.
  EXPECT_EQ(M.sfModSrcOper, 2 * 1024 + 0 * 512 + 256 + 128 + 74);
  EXPECT_EQ(M.sfModAmtSrcOper, 3 * 1024 + 512 + 2);
  EXPECT_EQ(M.sfModDestOper, gInitialFilterFc);
  EXPECT_EQ(M.modAmount, -2400);
  EXPECT_EQ(M.sfModTransOper, 2);  // never touched
  EXPECT_EQ(UnpackMod(M), R);
  // The step of 7 gives 9363 values from 0 to 65534, while the second operator runs the other way
  // as 65535 - op.
  for (uint32_t op = 0; op < 65536; op += 7) {
    sfModList m{static_cast<uint16_t>(op), 5, 1, static_cast<uint16_t>(65535 - op), 0};
    sfModList back = m;
    PackMod(UnpackMod(m), back);
    ASSERT_EQ(back, m) << op;
  }
  // Out-of-range fields cannot spill into their neighbours.
  EXPECT_EQ(PackModSource(0xFF, 2, 2, 2, 0xFF), 0xFC00 | 0x7F);
}

TEST(Sf2Zones, LayerModulatorsStayUniquePerDestinationAndSource) {
  RPresetLayersData L;
  L.Mods = {Mod(gPan, 10 | 128, 100), Mod(gInitialAttenuation, 7 | 128, 960), Mod(gInitialFilterFc, 1 | 128, 50)};
  TModRec R = UnpackMod(L.Mods[2]);
  R.Amount = -300;
  R.FuncType1 = 1;  // a different curve does not make it a new modulator
  // An index equal to the size asks for a new modulator, but this destination and source already
  // exist at 2, so that entry is overwritten and its index returned.
  EXPECT_EQ(SetLayerMod(L, static_cast<int>(L.Mods.size()), R), 2);
  EXPECT_EQ(L.Mods.size(), 3u);
  EXPECT_EQ(L.Mods[2].modAmount, -300);

  // Editing modulator 0 into modulator 1's destination and source: refused.
  const auto before = L.Mods;
  TModRec dup = UnpackMod(L.Mods[1]);
  EXPECT_EQ(SetLayerMod(L, 0, dup), -1);
  EXPECT_EQ(L.Mods, before);

  // A new one is appended; an index past the end is refused.
  TModRec fresh = UnpackMod(Mod(gPan, 11 | 128, 5));
  // Index -1 also asks for a new one. Source 11 differs from the 10 of the other gPan modulator,
  // so nothing matches and it lands at 3.
  EXPECT_EQ(SetLayerMod(L, -1, fresh), 3);
  EXPECT_EQ(L.numMods(), 4);
  EXPECT_EQ(SetLayerMod(L, 9, fresh), -1);

  // Lookup by contents.
  TModRec probe = UnpackMod(L.Mods[1]);
  // With -1 the record is the search key; with a valid index, as further down, it is filled from
  // that slot instead.
  EXPECT_EQ(GetLayerModRec(L, probe, -1), 1);
  probe.Source2 = 5;
  EXPECT_EQ(GetLayerModRec(L, probe, -1), -1);
  TModRec got;
  EXPECT_EQ(GetLayerModRec(L, got, 3), 3);
  EXPECT_EQ(got, fresh);

  // Later modulators move down by one, so indexes held from before are stale: the old 1 is now 0,
  // and 3 is past the end.
  DelPMOD(L, 0);
  EXPECT_EQ(L.numMods(), 3);
  EXPECT_EQ(L.Mods[0].sfModDestOper, gInitialAttenuation);
  DelPMOD(L, 3);  // out of range: nothing
  EXPECT_EQ(L.numMods(), 3);
}

// Unlike layers, splits are not searched for a match: the same record at index 1, equal to the
// size, is appended as a second copy. Index 3 with two entries is refused.
TEST(Sf2Zones, SplitModulatorsMayRepeat) {
  RInstGenList S;
  TModRec R = UnpackMod(Mod(gPan, 10 | 128, 100));
  EXPECT_EQ(SetSplitMod(S, -1, R), 0);
  EXPECT_EQ(SetSplitMod(S, 1, R), 1);
  EXPECT_EQ(S.numMods(), 2);
  EXPECT_EQ(SetSplitMod(S, 3, R), -1);
  R.Amount = 7;
  EXPECT_EQ(SetSplitMod(S, 0, R), 0);
  EXPECT_EQ(S.Mods[0].modAmount, 7);
  TModRec got;
  EXPECT_EQ(GetSplitModRec(S, got, 1), 1);
  // Editing entry 0 leaves its former twin at the old amount.
  EXPECT_EQ(got.Amount, 100);
  DelIMOD(S, 1);
  EXPECT_EQ(S.numMods(), 1);
}

}  // namespace
}  // namespace zanit
