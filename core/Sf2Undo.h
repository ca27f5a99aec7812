#pragma once
// Undo states of a document.
//
// A state keeps value copies of what a command may change, each beside the
// object it was taken from. Restoring writes the copies back into those
// same objects and puts objects that left the lists meanwhile back (they are
// kept retired, never freed, see Sf2Retired.h); objects added since leave
// the lists for the retired store. So no pointer held by another list, the
// program's selection or a playing voice ever dangles, and every reference
// recorded in a copy is right again after the restore.
//
// Sample data is not part of a state, except in the sample editor's kinds
// (UndoEditSample, UndoEditSamples), which keep the loaded buffers (shared,
// not copied) and put them back. Otherwise a restored sample keeps the data
// it has (changed, unsaved data included) and where it is read from; only
// its header comes back, with the length kept within the data it can reach.
// TSf2Riff::Generation is bumped by every restore.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

enum TUndoActions : uint8_t {
  UndoAll = 0,
  UndoPastePreset = 1,
  UndoNewPreset = 2,
  UndoPasteInstr = 3,
  UndoNewInstr = 4,
  UndoNewSamples = 5,
  UndoDelPreset = 6,
  UndoDelInstr = 7,
  UndoDelSample = 8,
  UndoPurgeUnused = 9,
  UndoEditInfo = 10,
  UndoEditPreset = 11,
  UndoEditInstr = 12,
  UndoEditSamples = 13,
  UndoEditSample = 14,
  UndoEditSplit = 15,
  UndoEditLayer = 16,
  UndoEditInsts = 17,  // every instrument's splits (a change made to all of them)
  UndoEditPresets = 18,  // every preset (names given to all of them)
};

// A value copy of an element and the element it belongs to.
template <class T>
struct TUndoCopy {
  T* Obj = nullptr;
  T Copy;
};

struct TSf2UndoRecord {
  TUndoActions UndoAction = UndoAll;
  std::string ISNG, INAM, ICOP, ICRD, ICMT, IENG;
  sfVersion ifil;
  int32_t numPresets = 0;  // count, or the current preset's position (11, 16)
  int32_t numInsts = 0;    // count, or the current instrument's position (12, 15)
  std::vector<TUndoCopy<RPresetData>> UPresets;
  std::vector<TUndoCopy<RInstData>> UInsts;
  std::vector<TUndoCopy<RSampleData>> UAllSamples;  // headers only, no data
  uint64_t SampleChunkSize = 0;
  uint32_t SampleFPos = 0;
  // The file the sample positions referred to when the state was made.
  std::shared_ptr<TFileStream> FS;
};

// The program's current selection, as the undo kinds need it.
struct TUndoSelection {
  RPresetData* CurrentPreset = nullptr;
  RInstData* CurrentInstrument = nullptr;
  RSampleData* CurrentSample = nullptr;
};

// Records a state of `kind`. False when the kind's selection is not in this
// document, or the copy could not be made.
bool AddUndoState(TSf2Riff* doc, TUndoActions kind, const TUndoSelection& sel = {});
// Restores the newest state and drops it. With `sel`, a current instrument
// that left the document is replaced by the one at its old position.
void RestoreUndoState(TSf2Riff* doc, TUndoSelection* sel = nullptr);
void DeleteLastUndoState(TSf2Riff* doc);

}  // namespace zanit
