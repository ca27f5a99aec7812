/*
 * Deletes the requested elements in the order presets, instruments, samples, with one undo state
 * recorded before each group. Items in use are filtered out and reported first, and a single split
 * or layer is considered only when no group is left. The caller's selection is adjusted along the
 * way, so that it does not keep pointing at a deleted element.
 */
#include "Sf2Delete.h"

#include "Sf2Edit.h"
#include "UserIO.h"

namespace zanit {

TDeleteResult DeleteElements(TSf2Riff* doc, const TDeleteRequest& req, TUndoSelection& sel, bool& purgeNoteOff) {
  TDeleteResult r;
  if (!doc) return r;
  const size_t statesBefore = doc->UndoStates.size();
  std::vector<RInstData*> insts;
  std::vector<RSampleData*> samples;
  // Use is judged before any preset goes, so an instrument used only by a preset in this same
  // request is refused too.
  for (RInstData* id : req.Instruments) {
    if (!id) continue;
    if (InstrumentInUse(id)) r.RefusedInstruments.push_back(id);
    else insts.push_back(id);
  }
  for (RSampleData* sd : req.Samples) {
    if (!sd) continue;
    if (SampleInUse(doc, sd)) r.RefusedSamples.push_back(sd);
    else samples.push_back(sd);
  }
  if (!r.RefusedInstruments.empty())
    UserIO().Information("Some instruments are used by presets and cannot be deleted now");
  if (!r.RefusedSamples.empty()) UserIO().Information("Some samples are used by instruments and cannot be deleted now");

  // A refused state stops the deletion there: nothing goes without its state.
  auto finish = [&]() {
    // Also runs after a refused undo state, so groups deleted before that point are still reported
    // and mark the document as changed.
    r.UndoStates = static_cast<int>(doc->UndoStates.size() - statesBefore);
    if (r.Changed()) doc->FChanged = true;
    return r;
  };
  if (!req.Presets.empty()) {
    if (!AddUndoState(doc, UndoDelPreset, sel)) return finish();
    for (RPresetData* pd : req.Presets) {
      // A preset listed twice is gone by its second turn, so its pointer must be looked up before
      // it is used.
      if (!pd || !doc->PresetDataExists(pd)) continue;
      if (pd == sel.CurrentPreset) {
        // The preset before it becomes current.
        RPresetData* before = nullptr;
        for (auto& p : doc->AllPresets) {
          if (p.get() == pd) break;
          before = p.get();
        }
        // Stays null when the deleted preset was the first one.
        sel.CurrentPreset = before;
      }
      DeletePreset(pd);
    }
    r.PresetsDeleted = true;
    if (!purgeNoteOff) {
      const TAnswer a = UserIO().Ask(
          "NOTE: You must separately remove all unused Instruments and Audio Samples\nlater using the \"Purge ...\" "
          "command in \"Edit\"",
          btnOk | btnYesToAll);
      if (a == TAnswer::YesToAll) purgeNoteOff = true;
    }
  }
  if (!insts.empty()) {
    if (!AddUndoState(doc, UndoDelInstr, sel)) return finish();
    for (RInstData* id : insts) {
      if (id == sel.CurrentInstrument) sel.CurrentInstrument = nullptr;
      DeleteInstrument(id);
    }
    r.InstrumentsChanged = true;
  }
  if (!samples.empty()) {
    if (!AddUndoState(doc, UndoDelSample, sel)) return finish();
    // Deleting one sample can take its partner along, so a later entry of the list may no longer
    // exist.
    for (RSampleData* sd : samples)
      if (doc->IndexOfSample(sd) >= 0) DeleteSample(doc, sd);
    // An unused stereo partner goes along with its sample.
    if (sel.CurrentSample && doc->IndexOfSample(sel.CurrentSample) < 0) sel.CurrentSample = nullptr;
    r.SamplesDeleted = true;
  }
  // The instrument and sample lists tested here are the filtered ones: a request whose instruments
  // were all refused can still reach the split or layer.
  if (req.Presets.empty() && insts.empty() && samples.empty()) {
    if (req.SplitOf) {
      sel.CurrentInstrument = req.SplitOf;
      if (req.Index == 0) {
        UserIO().Error("The Global split cannot be deleted!");
        return r;
      }
      // The index is tested before AddUndoState, so a bad index records no state.
      if (req.Index < 0 || req.Index >= req.SplitOf->numSplits() || !AddUndoState(doc, UndoEditInstr, sel)) return r;
      DeleteSplit(req.SplitOf, req.Index);
      r.InstrumentsChanged = true;
    } else if (req.LayerOf) {
      if (req.Index == 0) {
        UserIO().Error("The Global layer cannot be deleted!");
        return r;
      }
      sel.CurrentPreset = req.LayerOf;
      if (req.Index < 0 || req.Index >= req.LayerOf->numLayers() || !AddUndoState(doc, UndoEditPreset, sel)) return r;
      DeleteLayer(req.LayerOf, req.Index);
      r.LayerDeleted = true;
    }
  }
  return finish();
}

}  // namespace zanit
