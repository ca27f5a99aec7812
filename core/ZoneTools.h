#pragma once
// Edits of an instrument's splits and a preset's layers as the grids and the
// split editor make them: typed values, erasing, moving values to the global
// split, root keys from key ranges, removing defaults, sorting and moving
// splits; and the key range groups and key range suggestion they show.
//
// Every operation that changes a document records one undo state first
// (none is left behind when nothing changed), marks the element and the
// document changed, and answers what happened. Questions stay with the
// caller: these functions never ask.
#include <string>
#include <vector>

#include "GenText.h"
#include "Sf2Model.h"

namespace zanit {

// --- key range groups ---
struct TKeyRangeGroup {
  int Lo = 0, Hi = 127;
  std::vector<int> Splits;  // split indexes with exactly this range
};
struct TKeyRangeGroups {
  std::vector<TKeyRangeGroup> Groups;  // at most 127, in order of appearance
  int loKey = 0, hiKey = 127;          // the instrument's key span
};
// Splits (the global one first) that set a key range, grouped by range.
// Without any key range: one group 0..127.
TKeyRangeGroups BuildKeyRangeGroups(const RInstData& ID);

// A key range for split `s` around its root key that leaves the other
// splits' ranges free (and halves the distance to neighbouring roots).
// `sample` is the split's sample; without it, or without splits, 0..127.
void SuggestKeyRange(const RInstData& ID, int s, const RSampleData* sample, int& low, int& high);

// The root key a split's key range region is drawn with: its root key
// generator, else its sample's, else 60.
int SplitRootKey(const RInstData& ID, int split);
// A split's root key: its overriding root key generator where that names a
// key (from 0 on; -1, the generator's default, which files may also store,
// means "none"), else its sample's root key, else `fallback`.
int RootKeyOf(const RInstGenList& split, int fallback);

// --- results ---
enum class TZoneEditStatus {
  Changed,     // the document was changed; one undo state recorded
  Unchanged,   // nothing to do; no undo state left behind
  BadText,     // a typed value was refused (see Message); nothing changed
  UndoRefused, // the undo state could not be recorded; nothing changed
  BadTarget,   // no such split or layer, or the operation does not apply
};
struct TZoneEditResult {
  TZoneEditStatus Status = TZoneEditStatus::Unchanged;
  std::string Message;  // for BadText/BadTarget: what to tell the user
  int FailedIndex = -1; // for BadText: which of the typed values
  bool Changed() const { return Status == TZoneEditStatus::Changed; }
};

// A value typed into a grid cell for generator `Gen`.
struct TGenTextEdit {
  int Gen = 0;
  std::string Text;
};

// Typed values for split `split` (0 = global) of `ID`, as the splits grid
// writes them: an empty text or the generator's default removes the
// generator, anything else sets it. All or nothing: when one text is
// refused, nothing changes. One undo state for the whole batch.
TZoneEditResult ApplySplitTexts(RInstData* ID, int split, const std::vector<TGenTextEdit>& edits);
// The same for layer `layer` of `PD`: layers keep a value equal to the
// default (it is an offset), only an empty text removes it.
TZoneEditResult ApplyLayerTexts(RPresetData* PD, int layer, const std::vector<TGenTextEdit>& edits);
// Writes one amount as the split editor does: nothing when the split has it
// already, a default removes it, anything else sets it. No undo state (the
// caller's apply action records one for all its generators).
bool ApplyGenerator(RInstData* ID, int split, int gen, int amount);

// Amounts for one split as the split editor's apply actions write them
// (each through ApplyGenerator; `Remove` clears the generator). One undo
// state for all of them.
struct TGenAmount {
  int Gen = 0;
  int Amount = 0;
  bool Remove = false;
};
TZoneEditResult ApplySplitAmounts(RInstData* ID, int split, const std::vector<TGenAmount>& amounts);
// The same amounts written to every split from 1 on, in one undo state.
TZoneEditResult ApplyToAllSplits(RInstData* ID, const std::vector<TGenAmount>& amounts);
// Key range (43) or velocity range (44) of split `split` := lo..hi, always
// stored (even 0..127), and the same on the first split from 1 that plays
// the sample's stereo partner.
TZoneEditResult SetSplitRange(RInstData* ID, int split, int gen, int lo, int hi);
// Split `split` plays `sample` from now on.
TZoneEditResult ReassignSplitSample(RInstData* ID, int split, RSampleData* sample);
// "Replace samples": each (split, sample) pair at once, one undo state.
TZoneEditResult ReplaceSplitSamples(RInstData* ID, const std::vector<std::pair<int, RSampleData*>>& choices);
// Adds (index < 0) or overwrites modulator `index` of split `split`; `index`
// becomes the modulator's position. BadTarget when the list refuses it.
TZoneEditResult SaveSplitModulator(RInstData* ID, int split, int& index, const TModRec& rec);
TZoneEditResult DeleteSplitModulator(RInstData* ID, int split, int index);

// The same for a layer; a layer keeps one modulator per destination and
// primary source, so saving a duplicate of another one is refused.
TZoneEditResult SaveLayerModulator(RPresetData* PD, int layer, int& index, const TModRec& rec);
TZoneEditResult DeleteLayerModulator(RPresetData* PD, int layer, int index);

// "Change parameter for all Instruments": generator `gen` leaves every split
// of every instrument; unless `erase`, or `value` is the default, every
// global split then gets `value`. One undo state for the document.
TZoneEditResult ChangeParamForAllInstruments(TSf2Riff* doc, int gen, bool erase, int value);
// The generators the change-for-all dialog offers, in its order.
extern const int kChangeAllGens[39];

// Clears generator `gen` in split `split` (the grid's "Erase value").
TZoneEditResult EraseSplitValue(RInstData* ID, int split, int gen);
// Clears generator `gen` in every split, the global one included.
TZoneEditResult RemoveAllValues(RInstData* ID, int gen);
// Clears, in every split from 1 on, the values that restate the default.
TZoneEditResult RemoveDefaultValues(RInstData* ID);

// "Move values to the global split" for split `S` (>= 1): `gens` are the
// generators considered (empty: every row of the splits grid from row 3).
// A value moves when every other split from 1 sets the generator, at least
// one of them with S's amount, and the global split does not set it: the
// global split takes it and the splits with that amount drop theirs.
struct TMoveToGlobalResult : TZoneEditResult {
  int Moved = 0;       // generators moved
  std::string Reason;  // why the last generator that did not move stayed
};
TMoveToGlobalResult MoveToGlobal(RInstData* ID, int S, const std::vector<int>& gens);
extern const char kNotEnoughSplits[];  // the reason text

// Root key := the middle of the key range (60 without one) for split `split`,
// or for every split from 1 when `split` is negative.
TZoneEditResult SetRootKeyToKeyRange(RInstData* ID, int split);
extern const char kGlobalSplitCannotChange[];

// Splits from 1 in increasing key range order (low key, then high key);
// equal ranges keep their order. A split without a key range counts as the
// global split's range (0..127 without one).
TZoneEditResult SortSplitsByKeyRange(RInstData* ID);

enum class TSplitMove { Left, Right, First, Last };
// Moves split `split` (>= 1) among the splits from 1; `newIndex` is where it
// ends up.
TZoneEditResult MoveSplit(RInstData* ID, int split, TSplitMove how, int& newIndex);

}  // namespace zanit
