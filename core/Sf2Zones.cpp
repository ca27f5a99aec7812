/*
 * Edits the generator slots and modulator lists of layers and splits in place. The index-based
 * setters check the preset or instrument and the zone number, mark the owner and its document as
 * changed, and pass the zone on to the single-zone setters, which share templates for both zone
 * types. Layers need one step more than splits: their drawing ranges are refreshed after a range
 * slot changes. Modulators stay packed in the lists and pass through TModRec only for lookup and
 * editing.
 */
#include "Sf2Zones.h"

namespace zanit {

namespace {

// Guards the slot array: gen is used directly as an index, so negative numbers must be refused as
// well as those past the end.
bool ValidGen(int gen) { return gen >= 0 && gen < kNumGens; }

// The drawing copies of a layer's ranges follow its slots 43 and 44.
void SyncLayerRanges(RPresetLayersData& L) {
  // Defined has to be tested first, because a cleared slot still holds its old amount; without the
  // test a deleted range would go on being drawn.
  const RGenValue& k = L.Gens[gKeyRange];
  const RGenValue& v = L.Gens[gVelRange];
  L.KeyLo = k.Defined ? k.Lo() : 0;
  L.KeyHi = k.Defined ? k.Hi() : 127;
  L.VelLo = v.Defined ? v.Lo() : 0;
  L.VelHi = v.Defined ? v.Hi() : 127;
}

template <class Zone>
bool SetGen(Zone& Z, int gen, int amount) {
  if (!ValidGen(gen)) return false;
  Z.Gens[gen].Defined = true;
  // Keeps the low 16 bits, so -1 is stored as 65535 and a signed read gives -1 again.
  Z.Gens[gen].Amount = static_cast<uint16_t>(amount);
  // Counting afresh keeps the number right when the slot was already defined.
  Z.numGens = CountDefined(Z.Gens);
  return true;
}

template <class Zone>
bool DelGen(Zone& Z, int gen) {
  if (!ValidGen(gen) || !Z.Gens[gen].Defined) return false;
  Z.Gens[gen].Defined = false;
  Z.numGens = CountDefined(Z.Gens);
  return true;
}

bool SameKey(const sfModList& M, uint16_t dest, uint16_t src, uint16_t amtSrc) {
  return M.sfModDestOper == dest && M.sfModSrcOper == src && M.sfModAmtSrcOper == amtSrc;
}

template <class Zone>
int GetModRec(const Zone& Z, TModRec& R, int index) {
  if (index >= 0 && index < static_cast<int>(Z.Mods.size())) {
    R = UnpackMod(Z.Mods[static_cast<size_t>(index)]);
    return index;
  }
  // Here R is the search key and is not filled in. Its amount is packed too but not compared, so a
  // caller who wants the stored amount must call again with the returned index.
  sfModList key;
  PackMod(R, key);
  for (size_t i = 0; i < Z.Mods.size(); ++i)
    if (SameKey(Z.Mods[i], key.sfModDestOper, key.sfModSrcOper, key.sfModAmtSrcOper)) return static_cast<int>(i);
  return -1;
}

template <class Zone>
void DelMod(Zone& Z, int index) {
  if (index < 0 || index >= static_cast<int>(Z.Mods.size())) return;
  // Later modulators move down by one, so indexes held by a caller past this one become stale.
  Z.Mods.erase(Z.Mods.begin() + index);
}

}  // namespace

bool SetPGEN(RPresetLayersData& L, int gen, int amount) {
  if (!SetGen(L, gen, amount)) return false;
  if (gen == gKeyRange || gen == gVelRange) SyncLayerRanges(L);
  return true;
}

bool SetIGEN(RInstGenList& S, int gen, int amount) { return SetGen(S, gen, amount); }

bool DelPGEN(RPresetLayersData& L, int gen) {
  if (!DelGen(L, gen)) return false;
  if (gen == gKeyRange || gen == gVelRange) SyncLayerRanges(L);
  return true;
}

bool DelIGEN(RInstGenList& S, int gen) { return DelGen(S, gen); }

bool SetPGENValue(RPresetData* PD, int layer, int gen, int amount) {
  if (!PD || layer < 0 || layer >= PD->numLayers()) return false;
  PD->PChanged = true;
  if (PD->Sf2) PD->Sf2->FChanged = true;
  return SetPGEN(PD->Layers[static_cast<size_t>(layer)], gen, amount);
}

bool SetIGENValue(RInstData* ID, int split, int gen, int amount) {
  if (!ID || split < 0 || split >= ID->numSplits()) return false;
  ID->IChanged = true;
  if (ID->Sf2) ID->Sf2->FChanged = true;
  return SetIGEN(ID->SplitIGENs[static_cast<size_t>(split)], gen, amount);
}

bool DelPGENValue(RPresetData* PD, int layer, int gen) {
  if (!PD || layer < 0 || layer >= PD->numLayers()) return false;
  // Clearing comes before the flags, so a slot that was not defined leaves the document unmarked.
  if (!DelPGEN(PD->Layers[static_cast<size_t>(layer)], gen)) return false;
  PD->PChanged = true;
  if (PD->Sf2) PD->Sf2->FChanged = true;
  return true;
}

bool DelIGENValue(RInstData* ID, int split, int gen) {
  if (!ID || split < 0 || split >= ID->numSplits()) return false;
  if (!DelIGEN(ID->SplitIGENs[static_cast<size_t>(split)], gen)) return false;
  ID->IChanged = true;
  if (ID->Sf2) ID->Sf2->FChanged = true;
  return true;
}

void DelDefIGENValues(RInstData* ID) {
  if (!ID) return;
  const RInstGenList* global = ID->SplitIGENs.empty() ? nullptr : &ID->SplitIGENs[0];
  // Split 0 serves as the global split and is left as it is.
  for (size_t s = 1; s < ID->SplitIGENs.size(); ++s) {
    RInstGenList& S = ID->SplitIGENs[s];
    for (int g = 0; g < kNumGens; ++g) {
      if (g == gKeyRange || g == gVelRange) continue;
      RGenValue& v = S.Gens[g];
      // Amounts are stored unsigned, so a negative default must be converted alike: -12000 would
      // compare as 53536.
      const uint16_t def = static_cast<uint16_t>(GenTable[g].Default);
      if (!v.Defined || v.Amount != def) continue;
      // The split's default overrides a different global value: keep it.
      if (global && global->Gens[g].Defined && global->Gens[g].Amount != def) continue;
      v.Defined = false;
    }
    S.numGens = CountDefined(S.Gens);
  }
  ID->IChanged = true;
  if (ID->Sf2) ID->Sf2->FChanged = true;
}

bool GetSplitGenOrGlobal(const RInstGenList& S, int gen, int16_t& Amount, const RInstGenList* Global) {
  Amount = 0;
  if (!ValidGen(gen)) return false;
  if (S.Gens[gen].Defined) {
    Amount = S.Gens[gen].sAmount();
    return true;
  }
  if (Global) {
    // With a global split present, an undefined range also ends here with false and Amount 0; the
    // full range below is only for callers that pass no global split.
    if (!Global->Gens[gen].Defined) return false;
    Amount = Global->Gens[gen].sAmount();
    return true;
  }
  if (gen == gKeyRange || gen == gVelRange) {
    Amount = static_cast<int16_t>(kFullRange);
    return true;
  }
  return false;
}

uint16_t PackModSource(uint16_t Source, uint8_t CCFlag, uint8_t DirMod, uint8_t Polar, uint8_t FuncType) {
  // For example, FuncType 1, Polar 1, DirMod 0, CCFlag 1 and Source 7 give 1024 + 512 + 128 + 7 =
  // 1671.
  return static_cast<uint16_t>(((FuncType & 0x3F) << 10) | ((Polar & 1) << 9) | ((DirMod & 1) << 8) |
                               ((CCFlag & 1) << 7) | (Source & 0x7F));
}

TModRec UnpackMod(const sfModList& M) {
  TModRec R;
  R.Target = M.sfModDestOper;
  R.Source1 = M.sfModSrcOper & 0x7F;
  R.CCFlag1 = (M.sfModSrcOper >> 7) & 1;
  R.DirMod1 = (M.sfModSrcOper >> 8) & 1;
  R.Polar1 = (M.sfModSrcOper >> 9) & 1;
  // The curve type fills the top six bits, so the shift alone isolates it.
  R.FuncType1 = static_cast<uint8_t>(M.sfModSrcOper >> 10);
  R.Source2 = M.sfModAmtSrcOper & 0x7F;
  R.CCFlag2 = (M.sfModAmtSrcOper >> 7) & 1;
  R.DirMod2 = (M.sfModAmtSrcOper >> 8) & 1;
  R.Polar2 = (M.sfModAmtSrcOper >> 9) & 1;
  R.FuncType2 = static_cast<uint8_t>(M.sfModAmtSrcOper >> 10);
  R.Amount = M.modAmount;
  return R;
}

void PackMod(const TModRec& R, sfModList& M) {
  M.sfModDestOper = R.Target;
  M.sfModSrcOper = PackModSource(R.Source1, R.CCFlag1, R.DirMod1, R.Polar1, R.FuncType1);
  M.modAmount = R.Amount;
  M.sfModAmtSrcOper = PackModSource(R.Source2, R.CCFlag2, R.DirMod2, R.Polar2, R.FuncType2);
}

int GetLayerModRec(const RPresetLayersData& L, TModRec& R, int index) { return GetModRec(L, R, index); }
int GetSplitModRec(const RInstGenList& S, TModRec& R, int index) { return GetModRec(S, R, index); }

int SetLayerMod(RPresetLayersData& L, int index, const TModRec& R) {
  const int n = static_cast<int>(L.Mods.size());
  if (index > n) return -1;
  int existing = -1;
  for (int i = 0; i < n; ++i) {
    const uint16_t src = L.Mods[static_cast<size_t>(i)].sfModSrcOper;
    // Direction, polarity, curve and the second source are left out of the match, so two
    // modulators that differ only in those count as the same one.
    if (L.Mods[static_cast<size_t>(i)].sfModDestOper == R.Target && (src & 0x7F) == (R.Source1 & 0x7F) &&
        ((src >> 7) & 1) == (R.CCFlag1 & 1)) {
      existing = i;
      break;
    }
  }
  if (index < 0 || index == n) {
    // Adding turns into an update when a match exists: with a match at 0 in a list of three, index
    // -1 or 3 rewrites entry 0 and returns 0.
    if (existing >= 0) {
      index = existing;
    } else {
      L.Mods.emplace_back();
      index = n;
    }
  } else if (existing >= 0 && existing != index) {
    // Nothing has been written yet, so a refused edit leaves the list as it was. A match at index
    // itself is the entry being edited and passes.
    return -1;
  }
  PackMod(R, L.Mods[static_cast<size_t>(index)]);
  return index;
}

int SetSplitMod(RInstGenList& S, int index, const TModRec& R) {
  const int n = static_cast<int>(S.Mods.size());
  if (index > n) return -1;
  if (index < 0 || index == n) {
    S.Mods.emplace_back();
    index = n;
  }
  // Overwriting keeps the entry's transform, since PackMod does not touch it.
  PackMod(R, S.Mods[static_cast<size_t>(index)]);
  return index;
}

void DelPMOD(RPresetLayersData& L, int index) { DelMod(L, index); }
void DelIMOD(RInstGenList& S, int index) { DelMod(S, index); }

}  // namespace zanit
