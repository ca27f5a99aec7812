/*
 * Edits the splits of instruments and the layers of presets, and works out key range groups,
 * suggested key ranges and root keys. An edit of one instrument or preset is a lambda handed to
 * EditZones, which records the undo state, runs the lambda, compares the zones before and after,
 * and derives the status and the changed flags from that comparison. ChangeParamForAllInstruments
 * spans a whole document, so it does the same bookkeeping by itself. ApplyGenerator records no
 * undo state and is meant to run inside such a lambda. Split 0 of an instrument is its global
 * split, so loops that start at 1 leave it out.
 */
#include "ZoneTools.h"

#include <algorithm>

#include "Sf2Undo.h"
#include "Sf2Zones.h"

namespace zanit {

const char kNotEnoughSplits[] = " Reason: Not enough splits with this generator value.";
const char kGlobalSplitCannotChange[] = "The Global split cannot be changed now";

namespace {

// Samples are compared by address: two splits are the same only when they point at the same sample
// object, not at samples with equal content.
bool SameSplit(const RInstGenList& a, const RInstGenList& b) {
  return a.Sample == b.Sample && a.Gens == b.Gens && a.Mods == b.Mods;
}

// Compares position by position, so a mere change of order counts as a difference. MoveSplit and
// SortSplitsByKeyRange rely on this to be recorded as changes.
bool SameSplits(const std::vector<RInstGenList>& a, const std::vector<RInstGenList>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameSplit(a[i], b[i])) return false;
  return true;
}

bool SameLayers(const std::vector<RPresetLayersData>& a, const std::vector<RPresetLayersData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Instrument != b[i].Instrument || a[i].Gens != b[i].Gens || a[i].Mods != b[i].Mods) return false;
  return true;
}

// What an edit of an instrument's splits or a preset's layers touches.
std::vector<RInstGenList>& Zones(RInstData& e) { return e.SplitIGENs; }
std::vector<RPresetLayersData>& Zones(RPresetData& e) { return e.Layers; }
bool& ChangedFlag(RInstData& e) { return e.IChanged; }
bool& ChangedFlag(RPresetData& e) { return e.PChanged; }
TUndoSelection Selecting(RInstData* e) { return {nullptr, e, nullptr}; }
TUndoSelection Selecting(RPresetData* e) { return {e, nullptr, nullptr}; }
bool Same(const std::vector<RInstGenList>& a, const std::vector<RInstGenList>& b) { return SameSplits(a, b); }
bool Same(const std::vector<RPresetLayersData>& a, const std::vector<RPresetLayersData>& b) { return SameLayers(a, b); }

// Runs `op` on the zones of instrument or preset `E` inside one undo state
// of `kind`. The state is dropped again, and the flags left alone, when `op`
// changed nothing; a refusal part-way puts the zones back as they were.
template <class R, class Elem, class Op>
R EditZones(Elem* E, TUndoActions kind, Op&& op) {
  // The result type must start out as Unchanged, because an operation that succeeds need not set a
  // status at all.
  R r;
  TSf2Riff* doc = E ? E->Sf2 : nullptr;
  if (!doc) {
    r.Status = TZoneEditStatus::BadTarget;
    return r;
  }
  // Both flags are read before anything else happens, so an edit that turns out to change nothing
  // can restore them whatever the steps in between did to them.
  const bool wasChanged = ChangedFlag(*E), docWasChanged = doc->FChanged;
  if (!AddUndoState(doc, kind, Selecting(E))) {
    r.Status = TZoneEditStatus::UndoRefused;
    return r;
  }
  // A full copy of the zones. It serves twice: to roll back a refused operation, and to detect
  // whether anything really changed.
  const auto before = Zones(*E);
  op(r);
  // The rollback has to come before the comparison below. The restored zones then compare equal,
  // so a refusal also drops its undo state and restores the flags, while its own status and
  // message stay in the result.
  if (r.Status != TZoneEditStatus::Changed && r.Status != TZoneEditStatus::Unchanged) Zones(*E) = before;
  if (Same(before, Zones(*E))) {
    DeleteLastUndoState(doc);
    ChangedFlag(*E) = wasChanged;
    doc->FChanged = docWasChanged;
    if (r.Status == TZoneEditStatus::Changed) r.Status = TZoneEditStatus::Unchanged;
    return r;
  }
  ChangedFlag(*E) = true;
  doc->FChanged = true;
  // The status comes from the comparison and not from the operation, which is why most lambdas
  // here ignore their result argument.
  r.Status = TZoneEditStatus::Changed;
  return r;
}

// The result type is a parameter so that MoveToGlobal can return its extended result, with the
// count and the reason filled in by its lambda.
template <class R, class Op>
R EditInstrument(RInstData* ID, TUndoActions kind, Op&& op) {
  return EditZones<R>(ID, kind, std::forward<Op>(op));
}

template <class Op>
TZoneEditResult EditPreset(RPresetData* PD, Op&& op) {
  return EditZones<TZoneEditResult>(PD, UndoEditLayer, std::forward<Op>(op));
}

int SplitsKeyLo(const RGenValue& g) { return g.Lo(); }

}  // namespace

// --- key ranges ---

TKeyRangeGroups BuildKeyRangeGroups(const RInstData& ID) {
  TKeyRangeGroups g;
  // The span starts inverted so that the first defined range sets both ends. When no split has a
  // range, the fallback group below replaces these values.
  int lo = 127, hi = 0;
  for (int s = 0; s < ID.numSplits(); ++s) {
    const RGenValue& kr = ID.SplitIGENs[static_cast<size_t>(s)].Gens[gKeyRange];
    if (!kr.Defined) continue;
    // The span is widened before the group limit is checked, so a range that no longer gets a
    // group of its own still counts towards the lowest and highest key.
    lo = std::min<int>(lo, kr.Lo());
    hi = std::max<int>(hi, kr.Hi());
    auto it = std::find_if(g.Groups.begin(), g.Groups.end(),
                           [&](const TKeyRangeGroup& k) { return k.Lo == kr.Lo() && k.Hi == kr.Hi(); });
    if (it != g.Groups.end()) {
      it->Splits.push_back(s);
    } else if (g.Groups.size() < 127) {
      g.Groups.push_back({kr.Lo(), kr.Hi(), {s}});
    }
  }
  if (g.Groups.empty()) {
    g.Groups.push_back({0, 127, {}});
    lo = 0;
    hi = 127;
  }
  g.loKey = lo;
  g.hiKey = hi;
  return g;
}

void SuggestKeyRange(const RInstData& ID, int s, const RSampleData* sample, int& low, int& high) {
  low = 0;
  high = 127;
  if (!sample || ID.numSplits() < 2 || s < 0 || s >= ID.numSplits()) return;
  const RInstGenList& own = ID.SplitIGENs[static_cast<size_t>(s)];
  // A negative stored root key means none, so the key then comes from the sample passed in, not
  // from the one the split holds.
  const int r = own.Gens[gOverridingRootKey].Defined && own.Gens[gOverridingRootKey].sAmount() >= 0
                    ? own.Gens[gOverridingRootKey].sAmount()
                    : sample->OriginalKey;
  // Index of the split that plays the stereo partner, or -1. It is left out of the search below
  // because a pair shares one range: its partner's range must not limit this split.
  int p = -1;
  if (sample->SampleLink)
    for (int i = 1; i < ID.numSplits(); ++i)
      if (ID.SplitIGENs[static_cast<size_t>(i)].Sample == sample->SampleLink) {
        p = i;
        break;
      }
  // Visits the splits that compete for keys: not the global one, not `s`, and not its stereo
  // partner.
  auto others = [&](auto&& visit) {
    for (int i = 1; i < ID.numSplits(); ++i)
      if (i != s && i != p) visit(ID.SplitIGENs[static_cast<size_t>(i)]);
  };
  // Finds the nearest ranges on either side of the root. Ranges that contain the root match
  // neither test and so set no limit.
  others([&](const RInstGenList& z) {
    const RGenValue& kr = z.Gens[gKeyRange];
    if (!kr.Defined) return;
    if (kr.Hi() < r && kr.Hi() > low) low = kr.Hi();
    if (kr.Lo() > r && kr.Lo() < high) high = kr.Lo();
  });
  // So far `low` is the last key of the neighbour below, so the free keys start one higher. With a
  // neighbour ending at 47, `low` becomes 48.
  if (low > 0) ++low;
  auto rootOf = [](const RInstGenList& z) { return RootKeyOf(z, 60); };
  // No range set a limit below, so the nearest lower root does. With r = 60 and a neighbour rooted
  // at 48, `low` becomes (60 + 48) / 2 = 54.
  if (low == 0)
    others([&](const RInstGenList& z) {
      int k = rootOf(z);
      if (k < r) low = std::max(low, (r + k) / 2);
    });
  // The same on the upper side. With r = 60 and a neighbour rooted at 72, `high` becomes 66 here
  // and 65 after the decrement below; the neighbour's own midpoint gives it a `low` of 66, so the
  // two ranges meet without overlapping.
  if (high == 127)
    others([&](const RInstGenList& z) {
      int k = rootOf(z);
      if (k > r) high = std::min(high, (r + k) / 2);
    });
  // Still at 127 means nothing lies above, and the range then reaches just four keys over the
  // root: r = 60 gives 64, and r = 125 is capped at 127. Otherwise `high` is the first key of the
  // other side and has to step back by one.
  if (high > 126)
    high = std::min(r + 4, 127);
  else
    --high;
  low = std::min(low, r);
  // Keeps the root inside the range. With roots 60 and 61 the midpoint is 60 and the decrement
  // makes it 59, which is raised to 60 again.
  high = std::max(high, r);
}

int SplitRootKey(const RInstData& ID, int split) {
  if (split < 0 || split >= ID.numSplits()) return 60;
  return RootKeyOf(ID.SplitIGENs[static_cast<size_t>(split)], 60);
}

// Also used for the neighbours in SuggestKeyRange, where a split with neither a root key generator
// nor a sample counts as rooted at 60.
int RootKeyOf(const RInstGenList& split, int fallback) {
  const RGenValue& g = split.Gens[gOverridingRootKey];
  if (g.Defined && g.sAmount() >= 0) return g.sAmount();
  return split.Sample ? split.Sample->OriginalKey : fallback;
}

// --- typed values ---

namespace {

// Returns true when the text was refused. An empty text is not a refusal: it passes here, and the
// callers later take it as a request to remove the generator.
bool RefuseText(const TGenTextValue& v, size_t i, TZoneEditResult& r) {
  if (v.Result == TGenTextResult::Invalid) {
    r.Status = TZoneEditStatus::BadText;
    r.Message = kInvalidNumber;
  } else if (v.Result == TGenTextResult::Unreadable) {
    r.Status = TZoneEditStatus::BadText;
    r.Message = "Not a number";
  } else {
    return false;
  }
  r.FailedIndex = static_cast<int>(i);
  return true;
}

// Keeps a generator number within bounds before it is used as an index into the generator tables.
bool ShownGen(int gen) { return gen >= 0 && gen < kNumGens; }

}  // namespace

// Returns false without writing when the target is invalid or the split already holds the amount;
// otherwise returns what the delete or set call reports.
bool ApplyGenerator(RInstData* ID, int split, int gen, int amount) {
  if (!ID || split < 0 || split >= ID->numSplits() || !ShownGen(gen)) return false;
  const RGenValue& cur = ID->SplitIGENs[static_cast<size_t>(split)].Gens[gen];
  // Amounts are compared as raw 16-bit values, so a negative amount must be converted first: -1
  // becomes 65535 and then matches a stored -1.
  const uint16_t a = static_cast<uint16_t>(amount);
  if (cur.Defined && cur.Amount == a) return false;
  // The default goes by removing the split's own value, unless the global
  // split sets another one: then the split must say the default itself.
  const RGenValue& global = ID->SplitIGENs[0].Gens[gen];
  // Example with a default of 0: if the global split says 100 and the split is to get 0, removing
  // the split's value would make it play 100, so the 0 is stored. If the global split sets
  // nothing, the 0 is simply removed. The global split itself has nothing above it, hence split >
  // 0.
  const bool globalDiffers = split > 0 && global.Defined && global.Amount != a;
  if (a == static_cast<uint16_t>(GenTable[gen].Default) && !globalDiffers) return DelIGENValue(ID, split, gen);
  return SetIGENValue(ID, split, gen, static_cast<int16_t>(a));
}

namespace {

// Reads every typed value (splits' or layers' way); false with `r` telling
// which one was refused.
bool ReadTexts(const std::vector<TGenTextEdit>& edits, bool layers, std::vector<TGenTextValue>& values,
               TZoneEditResult& r) {
  for (size_t i = 0; i < edits.size(); ++i) {
    if (!ShownGen(edits[i].Gen)) {
      r.Status = TZoneEditStatus::BadTarget;
      r.FailedIndex = static_cast<int>(i);
      return false;
    }
    // One value is added per edit, so `values` and `edits` share their indexes; the apply loops
    // depend on that.
    values.push_back(layers ? LayerTextToAmount(edits[i].Gen, edits[i].Text)
                            : SplitTextToAmount(edits[i].Gen, edits[i].Text));
    if (RefuseText(values.back(), i, r)) return false;
  }
  return true;
}

}  // namespace

TZoneEditResult ApplySplitTexts(RInstData* ID, int split, const std::vector<TGenTextEdit>& edits) {
  TZoneEditResult r;
  std::vector<TGenTextValue> values;
  if (!ID || split < 0 || split >= ID->numSplits()) return {TZoneEditStatus::BadTarget};
  // All texts are read before the edit begins, so a bad third text cannot leave the first two
  // applied, and no undo state has to be taken back.
  if (!ReadTexts(edits, false, values, r)) return r;
  return EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult&) {
    for (size_t i = 0; i < edits.size(); ++i) {
      if (values[i].Result == TGenTextResult::Empty)
        DelIGENValue(ID, split, edits[i].Gen);
      else
        ApplyGenerator(ID, split, edits[i].Gen, values[i].Amount);
    }
  });
}

TZoneEditResult ApplyLayerTexts(RPresetData* PD, int layer, const std::vector<TGenTextEdit>& edits) {
  TZoneEditResult r;
  std::vector<TGenTextValue> values;
  if (!PD || !PD->Sf2 || layer < 0 || layer >= PD->numLayers()) return {TZoneEditStatus::BadTarget};
  // As for splits, all texts are read before the undo state is recorded.
  if (!ReadTexts(edits, true, values, r)) return r;
  return EditPreset(PD, [&](TZoneEditResult&) {
    for (size_t i = 0; i < edits.size(); ++i) {
      if (values[i].Result == TGenTextResult::Empty)
        DelPGENValue(PD, layer, edits[i].Gen);
      else
        SetPGENValue(PD, layer, edits[i].Gen, values[i].Amount);
    }
  });
}

TZoneEditResult ApplySplitAmounts(RInstData* ID, int split, const std::vector<TGenAmount>& amounts) {
  if (!ID || split < 0 || split >= ID->numSplits()) return {TZoneEditStatus::BadTarget};
  return EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult&) {
    for (const auto& a : amounts) {
      if (a.Remove)
        DelIGENValue(ID, split, a.Gen);
      else
        ApplyGenerator(ID, split, a.Gen, a.Amount);
    }
  });
}

TZoneEditResult ApplyToAllSplits(RInstData* ID, const std::vector<TGenAmount>& amounts) {
  if (!ID) return {TZoneEditStatus::BadTarget};
  return EditInstrument<TZoneEditResult>(ID, UndoEditInstr, [&](TZoneEditResult&) {
    // The global split is not written but still matters: where it sets a different value,
    // ApplyGenerator stores a default explicitly in each split.
    for (int s = 1; s < ID->numSplits(); ++s)
      for (const auto& a : amounts) {
        if (a.Remove)
          DelIGENValue(ID, s, a.Gen);
        else
          ApplyGenerator(ID, s, a.Gen, a.Amount);
      }
  });
}

TZoneEditResult SetSplitRange(RInstData* ID, int split, int gen, int lo, int hi) {
  if (!ID || split < 1 || split >= ID->numSplits() || (gen != gKeyRange && gen != gVelRange) || lo < 0 ||
      hi > 127 || lo > hi)
    return {TZoneEditStatus::BadTarget};
  return EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult&) {
    // The low key goes into the low byte and the high key into the high byte: 36..72 gives 36 +
    // 256 * 72 = 18468. With both at 127 at most the sum is 32639, which still fits a signed
    // 16-bit amount.
    const int amount = lo + 256 * hi;
    SetIGENValue(ID, split, gen, static_cast<int16_t>(amount));
    const RSampleData* sd = ID->SplitIGENs[static_cast<size_t>(split)].Sample;
    // The partner gets the same range so that both channels of a stereo pair keep sounding on the
    // same keys and velocities. An unlinked sample ends the edit here, with the split's own range
    // already set.
    if (!sd || !sd->SampleLink) return;
    for (int i = 1; i < ID->numSplits(); ++i)
      if (i != split && ID->SplitIGENs[static_cast<size_t>(i)].Sample == sd->SampleLink) {
        SetIGENValue(ID, i, gen, static_cast<int16_t>(amount));
        break;
      }
  });
}

TZoneEditResult ReassignSplitSample(RInstData* ID, int split, RSampleData* sample) {
  return ReplaceSplitSamples(ID, {{split, sample}});
}

TZoneEditResult ReplaceSplitSamples(RInstData* ID, const std::vector<std::pair<int, RSampleData*>>& choices) {
  if (!ID || !ID->Sf2) return {TZoneEditStatus::BadTarget};
  // Every pair is checked before any is applied. The sample must belong to this instrument's
  // document, since splits refer to it by pointer.
  for (const auto& [split, sample] : choices)
    if (!sample || split < 1 || split >= ID->numSplits() || ID->Sf2->IndexOfSample(sample) < 0)
      return {TZoneEditStatus::BadTarget};
  auto r = EditInstrument<TZoneEditResult>(ID, UndoEditInstr, [&](TZoneEditResult&) {
    // Pairs are applied in order, so when a split is listed twice the later sample wins.
    for (const auto& [split, sample] : choices) ID->SplitIGENs[static_cast<size_t>(split)].Sample = sample;
  });
  // Advanced only after a real change; choosing the sample a split already plays leaves it alone.
  if (r.Changed()) ++ID->Sf2->Generation;
  return r;
}

TZoneEditResult SaveSplitModulator(RInstData* ID, int split, int& index, const TModRec& rec) {
  if (!ID || split < 0 || split >= ID->numSplits()) return {TZoneEditStatus::BadTarget};
  // Stays -1 when the lambda never runs, for example because the undo state was refused, so the
  // caller's `index` is then left as it was.
  int at = -1;
  auto r = EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult& res) {
    at = SetSplitMod(ID->SplitIGENs[static_cast<size_t>(split)], index, rec);
    // Setting a refusal status makes EditZones put the splits back and drop the undo state.
    if (at < 0) {
      res.Status = TZoneEditStatus::BadTarget;
      res.Message = "Could not save modulator";
    }
  });
  // Also updated when the stored modulator was identical and the result is Unchanged, because the
  // position is valid then too.
  if (at >= 0) index = at;
  return r;
}

TZoneEditResult DeleteSplitModulator(RInstData* ID, int split, int index) {
  if (!ID || split < 0 || split >= ID->numSplits() || index < 0 ||
      index >= ID->SplitIGENs[static_cast<size_t>(split)].numMods())
    return {TZoneEditStatus::BadTarget};
  return EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult&) {
    DelIMOD(ID->SplitIGENs[static_cast<size_t>(split)], index);
  });
}

TZoneEditResult SaveLayerModulator(RPresetData* PD, int layer, int& index, const TModRec& rec) {
  if (!PD || layer < 0 || layer >= PD->numLayers()) return {TZoneEditStatus::BadTarget};
  int at = -1;
  auto r = EditPreset(PD, [&](TZoneEditResult& res) {
    at = SetLayerMod(PD->Layers[static_cast<size_t>(layer)], index, rec);
    if (at < 0) {
      res.Status = TZoneEditStatus::BadTarget;
      res.Message = "Could not save modulator";
    }
  });
  // As for splits, `index` moves only when the layer accepted the modulator.
  if (at >= 0) index = at;
  return r;
}

TZoneEditResult DeleteLayerModulator(RPresetData* PD, int layer, int index) {
  if (!PD || layer < 0 || layer >= PD->numLayers() || index < 0 ||
      index >= PD->Layers[static_cast<size_t>(layer)].numMods())
    return {TZoneEditStatus::BadTarget};
  return EditPreset(PD, [&](TZoneEditResult&) { DelPMOD(PD->Layers[static_cast<size_t>(layer)], index); });
}

const int kChangeAllGens[39] = {48, 17, 54, 58, 51, 52, 56, 8,  9,  33, 34, 35, 36, 37, 38, 39, 40, 25, 26, 27,
                                28, 29, 30, 7,  11, 31, 32, 21, 22, 5,  10, 13, 23, 24, 6,  57, 47, 15, 16};

TZoneEditResult ChangeParamForAllInstruments(TSf2Riff* doc, int gen, bool erase, int value) {
  if (!doc || !ShownGen(gen)) return {TZoneEditStatus::BadTarget};
  const bool docWasChanged = doc->FChanged;
  if (!AddUndoState(doc, UndoEditInsts)) return {TZoneEditStatus::UndoRefused};
  bool any = false;
  // When false, the generator is only removed. Storing the default in the global split would say
  // nothing that its absence does not.
  const bool set = !erase && static_cast<int16_t>(value) != GenTable[gen].Default;
  for (auto& inst : doc->AllInsts) {
    // The code below reads split 0, so an instrument without splits has to be passed over.
    if (inst->SplitIGENs.empty()) continue;
    // A global split that holds the value already, with no split setting
    // its own, is left as it was.
    const RGenValue oldGlobal = inst->SplitIGENs[0].Gens[gen];
    bool changed = false;
    // The delete call must stand to the left of ||. The other way round, it would be skipped for
    // all splits after the first one that changed.
    for (size_t s = 1; s < inst->SplitIGENs.size(); ++s) changed = DelIGEN(inst->SplitIGENs[s], gen) || changed;
    DelIGEN(inst->SplitIGENs[0], gen);
    if (set) SetIGEN(inst->SplitIGENs[0], gen, static_cast<int16_t>(value));
    const RGenValue& newGlobal = inst->SplitIGENs[0].Gens[gen];
    // The amounts are compared only when the generator is defined both before and after; the
    // amount of an undefined one means nothing.
    changed = changed || oldGlobal.Defined != newGlobal.Defined ||
              (newGlobal.Defined && oldGlobal.Amount != newGlobal.Amount);
    // Marks only the instruments that really changed, even though the undo state covers the whole
    // document.
    if (changed) inst->IChanged = true;
    any = any || changed;
  }
  if (!any) {
    DeleteLastUndoState(doc);
    doc->FChanged = docWasChanged;
    return {TZoneEditStatus::Unchanged};
  }
  doc->FChanged = true;
  return {TZoneEditStatus::Changed};
}

// --- split tools ---

TZoneEditResult EraseSplitValue(RInstData* ID, int split, int gen) {
  if (!ID || split < 0 || split >= ID->numSplits() || !ShownGen(gen)) return {TZoneEditStatus::BadTarget};
  return EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult&) { DelIGENValue(ID, split, gen); });
}

TZoneEditResult RemoveAllValues(RInstData* ID, int gen) {
  if (!ID || !ShownGen(gen)) return {TZoneEditStatus::BadTarget};
  return EditInstrument<TZoneEditResult>(ID, UndoEditInstr, [&](TZoneEditResult&) {
    for (int s = 0; s < ID->numSplits(); ++s) DelIGENValue(ID, s, gen);
  });
}

TZoneEditResult RemoveDefaultValues(RInstData* ID) {
  // A null instrument needs no check here: EditZones answers it with BadTarget.
  return EditInstrument<TZoneEditResult>(ID, UndoEditInstr, [&](TZoneEditResult&) { DelDefIGENValues(ID); });
}

TMoveToGlobalResult MoveToGlobal(RInstData* ID, int S, const std::vector<int>& gens) {
  if (!ID || S < 1 || S >= ID->numSplits()) {
    TMoveToGlobalResult r;
    r.Status = TZoneEditStatus::BadTarget;
    return r;
  }
  std::vector<int> rows = gens;
  // An empty list means the rows of the splits grid, starting at index 2.
  if (rows.empty())
    for (int i = 2; i < kNumSplitRows; ++i) rows.push_back(kSplitRowGens[i]);
  return EditInstrument<TMoveToGlobalResult>(ID, UndoEditSplit, [&](TMoveToGlobalResult& r) {
    auto& splits = ID->SplitIGENs;
    RInstGenList& global = splits[0];
    for (int g : rows) {
      if (!ShownGen(g)) continue;
      // Has to be a copy: the loop that drops the matching values also clears split S itself, and
      // a reference would then no longer hold the amount to compare with.
      const RGenValue own = splits[static_cast<size_t>(S)].Gens[g];
      bool all = true, any = false;
      for (size_t i = 1; i < splits.size(); ++i) {
        if (static_cast<int>(i) == S) continue;
        const RGenValue& v = splits[i].Gens[g];
        // Every other split must set the generator, since one without it would start to inherit
        // the moved value and sound different. With S as the only split beside the global one,
        // `any` stays false and nothing moves.
        if (!v.Defined) all = false;
        else if (own.Defined && v.Amount == own.Amount) any = true;
      }
      if (!(all && any)) {
        r.Reason = kNotEnoughSplits;
        continue;
      }
      // A value the global split already holds is never overwritten.
      if (global.Gens[g].Defined || !own.Defined) continue;
      SetIGEN(global, g, own.sAmount());
      // Example: splits 1, 2 and 3 hold 10, 10 and 25, and S is 1. The global split gets 10,
      // splits 1 and 2 drop theirs and inherit it, and split 3 keeps 25, which overrides the
      // global value.
      for (size_t i = 1; i < splits.size(); ++i)
        if (splits[i].Gens[g].Defined && splits[i].Gens[g].Amount == own.Amount) DelIGEN(splits[i], g);
      ++r.Moved;
    }
  });
}

TZoneEditResult SetRootKeyToKeyRange(RInstData* ID, int split) {
  // Zero is refused but a negative number is let through, as it stands for all splits from 1 on.
  if (!ID || split == 0 || split >= ID->numSplits()) {
    TZoneEditResult r{TZoneEditStatus::BadTarget};
    if (split == 0) r.Message = kGlobalSplitCannotChange;
    return r;
  }
  return EditInstrument<TZoneEditResult>(ID, UndoEditSplit, [&](TZoneEditResult&) {
    // With no split beside the global one, `to` is below `from`, the loop does not run and the
    // result is Unchanged.
    const int from = split < 0 ? 1 : split, to = split < 0 ? ID->numSplits() - 1 : split;
    for (int s = from; s <= to; ++s) {
      const RGenValue& kr = ID->SplitIGENs[static_cast<size_t>(s)].Gens[gKeyRange];
      // Integer division rounds down: 48..59 gives 107 / 2 = 53. Only the split's own range counts
      // here; one inherited from the global split is not looked at.
      const int root = kr.Defined ? (kr.Lo() + kr.Hi()) / 2 : 60;
      SetIGEN(ID->SplitIGENs[static_cast<size_t>(s)], gOverridingRootKey, root);
    }
  });
}

TZoneEditResult SortSplitsByKeyRange(RInstData* ID) {
  return EditInstrument<TZoneEditResult>(ID, UndoEditInstr, [&](TZoneEditResult&) {
    auto& splits = ID->SplitIGENs;
    // With fewer than three entries there is at most one split to sort beside the global one.
    if (splits.size() < 3) return;
    // This reference stays valid during the sort, because the global split at position 0 is
    // outside the sorted part.
    const RGenValue& gkr = splits[0].Gens[gKeyRange];
    auto range = [&](const RInstGenList& z) {
      const RGenValue& kr = z.Gens[gKeyRange].Defined ? z.Gens[gKeyRange] : gkr;
      // Pairs compare by low key first and then by high key, so 36..60 comes before 36..72, and
      // both before 40..50.
      return kr.Defined ? std::make_pair(SplitsKeyLo(kr), static_cast<int>(kr.Hi())) : std::make_pair(0, 127);
    };
    std::stable_sort(splits.begin() + 1, splits.end(),
                     [&](const RInstGenList& a, const RInstGenList& b) { return range(a) < range(b); });
  });
}

TZoneEditResult MoveSplit(RInstData* ID, int split, TSplitMove how, int& newIndex) {
  // Set before the checks, so the caller has a usable index even when the move is refused.
  newIndex = split;
  if (!ID || split < 1 || split >= ID->numSplits()) return {TZoneEditStatus::BadTarget};
  const int last = ID->numSplits() - 1;
  int to = split;
  switch (how) {
    // Moves stop at the ends: Left from split 1 and Right from the last split keep the position,
    // and the edit then ends as Unchanged.
    case TSplitMove::Left: to = std::max(1, split - 1); break;
    case TSplitMove::Right: to = std::min(last, split + 1); break;
    case TSplitMove::First: to = 1; break;
    case TSplitMove::Last: to = last; break;
  }
  auto r = EditInstrument<TZoneEditResult>(ID, UndoEditInstr, [&](TZoneEditResult&) {
    auto& v = ID->SplitIGENs;
    RInstGenList moved = std::move(v[static_cast<size_t>(split)]);
    v.erase(v.begin() + split);
    // `to` is the final position, counted after the removal. Moving split 1 to the right in a list
    // of four erases it, shifts the old split 2 to 1 and inserts at 2, just behind it; for the
    // last position the insertion point is the end of the shortened list.
    v.insert(v.begin() + to, std::move(moved));
  });
  // Trading places with an identical split counts as no change, so `newIndex` then keeps the old
  // position.
  if (r.Changed()) newIndex = to;
  return r;
}

}  // namespace zanit
