#pragma once
// Paste: copied presets, layers, instruments, splits and samples into a
// document. Plain inputs (each element already found in its source document)
// and a result; the operation records its own undo states, asks its one
// question ("Pick next free slot?") through UserIO and reports progress there.
#include <vector>

#include "Sf2Model.h"
#include "Sf2Undo.h"

namespace zanit {

enum class TPasteKind { Sample, Instrument, Preset, Split, Layer };

// One copied element in the document it was copied from (which may be the
// target itself). Split and layer items name their instrument or preset and
// the split or layer number.
struct TPasteItem {
  TPasteKind Kind = TPasteKind::Sample;
  TSf2Riff* Source = nullptr;
  RSampleData* Sample = nullptr;
  RInstData* Instrument = nullptr;
  RPresetData* Preset = nullptr;
  int Index = -1;
};

// Where splits and layers go: the instrument or preset in focus.
struct TPasteTarget {
  RInstData* Instrument = nullptr;
  RPresetData* Preset = nullptr;
};

struct TPasteResult {
  int Pasted = 0;
  int UndoStates = 0;  // recorded by this paste (none when nothing came in)
  RInstData* LastInstrument = nullptr;
  RPresetData* LastPreset = nullptr;
  bool Aborted = false;  // the user stopped the progress
};

// Pastes `items` into `doc` in their order. States are recorded first, one
// per kind present (new samples, pasted instrument, pasted preset, edited
// instrument, edited preset) with `sel` plus the target as selection; they
// are dropped again when nothing was pasted. When one is refused (a target
// that is not in `doc`), nothing is pasted. A preset whose bank:preset is
// taken goes to the next free slot when the user agrees. Split and layer
// items without a target are passed over.
TPasteResult PasteElements(TSf2Riff* doc, const std::vector<TPasteItem>& items, const TPasteTarget& target,
                           const TUndoSelection& sel = {});

// A preset with its layers, their instruments (equal ones are shared) and
// samples, into `doc` as bank:preset. The new preset, or null.
RPresetData* PastePreset(TSf2Riff* doc, RPresetData* src, int bank, int preset);

// Samples of `source` copied into `doc` (each stereo partner goes along and
// is linked to the copy); with `target`, a split for each is added to it,
// on the equal sample `doc` already holds when there is one. Progress is
// shown for more than 20. The number of samples added.
int CopySamplesWithPartners(TSf2Riff* doc, TSf2Riff* source, std::vector<RSampleData*> samples,
                            RInstData* target = nullptr);

// A left or right sample linked to another one.
bool IsStereoPair(const RSampleData* sd);
// Links `a` and `b` of `doc` as each other's partner; samples linked to
// either before let go (LetGoOfOldPartners).
void LinkStereoPair(TSf2Riff* doc, RSampleData* a, RSampleData* b);

}  // namespace zanit
