#pragma once
// Delete: a set of presets, instruments and samples, or one split or layer.
// Plain inputs and a result; the operation records its own undo states and
// tells its refusals and its note through UserIO.
#include <vector>

#include "Sf2Model.h"
#include "Sf2Undo.h"

namespace zanit {

struct TDeleteRequest {
  std::vector<RPresetData*> Presets;
  std::vector<RInstData*> Instruments;  // those used by a preset are refused
  std::vector<RSampleData*> Samples;    // those used by an instrument are refused
  // Deleted only when none of the lists above has anything left to delete:
  // split `Index` of `SplitOf`, else layer `Index` of `LayerOf` (never 0,
  // the global one).
  RInstData* SplitOf = nullptr;
  RPresetData* LayerOf = nullptr;
  int Index = -1;
};

struct TDeleteResult {
  std::vector<RInstData*> RefusedInstruments;
  std::vector<RSampleData*> RefusedSamples;
  bool PresetsDeleted = false;
  bool InstrumentsChanged = false;  // instruments deleted, or a split
  bool SamplesDeleted = false;
  bool LayerDeleted = false;
  int UndoStates = 0;
  bool Changed() const { return PresetsDeleted || InstrumentsChanged || SamplesDeleted || LayerDeleted; }
};

// Deletes what `req` names from `doc`. `sel` is the program's selection: it
// is recorded with the undo states and kept valid (a deleted current preset
// gives way to the one before it, a deleted instrument or sample to none; a
// split or layer makes its instrument or preset current). After deleting
// presets the note about purging unused elements is shown unless
// `purgeNoteOff` is set; "Yes to All" sets it. Refused items change nothing:
// a request with nothing else to do leaves the document as it was.
TDeleteResult DeleteElements(TSf2Riff* doc, const TDeleteRequest& req, TUndoSelection& sel, bool& purgeNoteOff);

}  // namespace zanit
