/*
 * Brings copied samples, instruments, presets, splits and layers into a document. PasteElements
 * drives it: it records one undo state per kind of item, then works through the items in order,
 * and drops those states again if nothing came in. Preset items first settle on a free bank:preset
 * and then go through PastePreset, which rebuilds the preset layer by layer; sample items go
 * through CopySamplesWithPartners, which keeps stereo pairs together. The undo states must be
 * recorded before the first change to the document.
 */
#include "Sf2Paste.h"

#include "Sf2Edit.h"
#include "UserIO.h"

namespace zanit {

// Looks at one direction only: the partner need not link back. A sample linked to itself is no
// pair.
bool IsStereoPair(const RSampleData* sd) {
  return sd && (sd->SampleType == stLeft || sd->SampleType == stRight) && sd->SampleLink && sd->SampleLink != sd;
}

// Does nothing for a null or for a sample paired with itself. The old partners are released first,
// while the previous links can still be read; SampleType stays as it is.
void LinkStereoPair(TSf2Riff* doc, RSampleData* a, RSampleData* b) {
  if (!a || !b || a == b) return;
  LetGoOfOldPartners(doc, a, b);
  a->SampleLink = b;
  b->SampleLink = a;
  a->Changed = b->Changed = true;
}

// The list is taken by value because entries are cleared while it is worked through. Stopping the
// progress keeps what was copied so far, and the count covers just that.
int CopySamplesWithPartners(TSf2Riff* doc, TSf2Riff* source, std::vector<RSampleData*> work, RInstData* target) {
  if (!doc || !source) return 0;
  int added = 0;
  const int total = static_cast<int>(work.size());
  const bool progress = total > 20;
  if (progress) UserIO().ProgressStart("Copying samples", "Copying samples", total);
  for (size_t i = 0; i < work.size(); ++i) {
    RSampleData* sd = work[i];
    if (!sd) continue;
    if (progress && UserIO().ProgressStep(static_cast<int>(i), "")) break;
    RSampleData* copy = nullptr;
    const bool copied = CopySampleToDocument(doc, source, sd, false, copy);
    // An equal sample already here is not copied again; for an instrument it
    // still stands in for the one asked for and gets its split.
    if (!copy || (!copied && !target)) continue;
    if (copied) ++added;
    RSampleData* newPartner = nullptr;  // the partner here gets its split too
    if (IsStereoPair(sd)) {
      RSampleData* partner = sd->SampleLink;
      // The partner travels with this sample, so its own later entry is cleared. With {L, R}, L at
      // 0 copies both, entry 1 becomes null and is skipped, and up to 2 are added.
      for (size_t j = i + 1; j < work.size(); ++j)
        if (work[j] == partner) work[j] = nullptr;
      RSampleData* pcopy = nullptr;
      const bool pcopied = CopySampleToDocument(doc, source, partner, false, pcopy);
      if (pcopied && pcopy) ++added;
      newPartner = pcopy;
      // Two samples that were both here already keep their links as they are.
      if (pcopy && (copied || pcopied)) LinkStereoPair(doc, copy, pcopy);
    }
    // The splits after the link, so that both get the pair's pan.
    if (target) {
      CreateNewSplit(target, copy);
      if (newPartner) CreateNewSplit(target, newPartner);
    }
  }
  if (progress) UserIO().ProgressEnd();
  return added;
}

RPresetData* PastePreset(TSf2Riff* doc, RPresetData* sp, int bank, int preset) {
  if (!doc || !sp) return nullptr;
  RPresetData* np = CreateNewPreset(doc, sp->PresetName, bank, preset);
  if (!np) return nullptr;
  // A layer without an instrument, or whose instrument cannot be pasted, is left out; the preset
  // is still returned with the others.
  for (int j = 0; j < sp->numLayers(); ++j) {
    if (j == 0) {
      if (np->Layers.empty()) np->Layers.emplace_back();
      PasteLayerData(sp, np, 0, 0);
      continue;
    }
    RInstData* src = sp->Layers[static_cast<size_t>(j)].Instrument;
    if (!src) continue;
    bool found = false;
    RInstData* inst = PasteInstrument(doc, src, true, found);
    if (!inst) continue;
    // The source number j and the new number l are kept apart, since a skipped layer can make them
    // differ. A 0 means there is no new layer to fill.
    if (const int l = AddLayer(np, inst)) PasteLayerData(sp, np, j, l);
  }
  return np;
}

namespace {

// The slot a pasted preset goes to: its own, or (when the user agrees) the
// next free one. False when it is not pasted.
bool PresetSlot(TSf2Riff* doc, int& bank, int& preset) {
  if (!doc->PresetExists(bank, preset)) return true;
  if (UserIO().Ask("Bank:Preset already exists.\nPick next free slot?", btnYes | btnCancel) != TAnswer::Yes)
    return false;
  // The search is handed bank 0, not the wanted bank: if 5:10 is taken, it gets 0:10. The caller's
  // numbers change only when a slot is found.
  uint8_t b = 0, p = static_cast<uint8_t>(preset);
  if (!FindFreePresetNumber(doc, b, p)) {
    UserIO().Error("No empty slot found!");
    return false;
  }
  bank = b;
  preset = p;
  return true;
}

}  // namespace

TPasteResult PasteElements(TSf2Riff* doc, const std::vector<TPasteItem>& items, const TPasteTarget& target,
                           const TUndoSelection& sel) {
  TPasteResult r;
  if (!doc || items.empty()) return r;
  // Indexed by TPasteKind, so a new kind needs a larger array here and a row in the states table
  // below.
  bool kinds[5] = {};
  for (const TPasteItem& it : items) kinds[static_cast<int>(it.Kind)] = true;
  RInstData* const targetInst = kinds[static_cast<int>(TPasteKind::Split)] ? target.Instrument : nullptr;
  RPresetData* const targetPreset = kinds[static_cast<int>(TPasteKind::Layer)] ? target.Preset : nullptr;
  // The targets replace the caller's selection, so that the edit states refer to the elements that
  // will change.
  TUndoSelection us = sel;
  if (targetInst) us.CurrentInstrument = targetInst;
  if (targetPreset) us.CurrentPreset = targetPreset;
  const size_t statesBefore = doc->UndoStates.size();
  const std::pair<TPasteKind, TUndoActions> states[] = {{TPasteKind::Sample, UndoNewSamples},
                                                        {TPasteKind::Instrument, UndoPasteInstr},
                                                        {TPasteKind::Preset, UndoPastePreset},
                                                        {TPasteKind::Split, UndoEditInstr},
                                                        {TPasteKind::Layer, UndoEditPreset}};
  // Two samples and a split with a target give two states, UndoNewSamples and UndoEditInstr. A
  // split or layer kind without a target gets none, as its items are passed over.
  for (const auto& [kind, undo] : states)
    if (kinds[static_cast<int>(kind)] && (kind != TPasteKind::Split || targetInst) &&
        (kind != TPasteKind::Layer || targetPreset) && !AddUndoState(doc, undo, us)) {
      // Refused (a target that is not in this document, or no memory):
      // nothing may change without its state.
      while (doc->UndoStates.size() > statesBefore) DeleteLastUndoState(doc);
      return r;
    }

  const int total = static_cast<int>(items.size());
  const bool progress = total > 20;
  if (progress) UserIO().ProgressStart("Paste", "Pasting", total);
  for (int n = 0; n < total; ++n) {
    // Items pasted before the stop stay, together with their undo states.
    if (progress && UserIO().ProgressStep(n, "")) {
      r.Aborted = true;
      break;
    }
    const TPasteItem& it = items[static_cast<size_t>(n)];
    switch (it.Kind) {
      case TPasteKind::Sample:
        // Counts items, not samples: a stereo pair adds two samples but raises Pasted by one. The
        // single-entry list also keeps the inner call below its own progress limit.
        if (it.Sample && CopySamplesWithPartners(doc, it.Source, {it.Sample}) > 0) ++r.Pasted;
        break;
      case TPasteKind::Instrument: {
        if (!it.Instrument) break;
        bool found = false;
        r.LastInstrument = PasteInstrument(doc, it.Instrument, false, found);
        if (r.LastInstrument) ++r.Pasted;
        break;
      }
      case TPasteKind::Preset: {
        RPresetData* sp = it.Preset;
        if (!sp || sp->numLayers() == 0) break;
        int bank = sp->Bank, preset = sp->Preset;
        // Declining the question skips this preset only; the remaining items still follow.
        if (!PresetSlot(doc, bank, preset)) break;
        if (RPresetData* np = PastePreset(doc, sp, bank, preset)) {
          r.LastPreset = np;
          ++r.Pasted;
        }
        break;
      }
      case TPasteKind::Split: {
        // Split 0 is the global one and is not pasted.
        if (it.Index < 1 || !targetInst || !it.Instrument) break;
        // The number of splits tells whether one was added, because a null result can also mean a
        // split that came in without its sample. That one still counts as pasted, after the
        // message.
        const int before = targetInst->numSplits();
        RSampleData* got = PasteSplit(it.Instrument, targetInst, it.Index);
        if (targetInst->numSplits() == before) break;  // the split is gone from its instrument
        if (!got) UserIO().Error("Could not find sample to paste!");
        targetInst->IChanged = true;
        ++r.Pasted;
        break;
      }
      case TPasteKind::Layer: {
        if (!targetPreset || !it.Instrument || !it.Preset) break;
        bool found = false;
        RInstData* inst = PasteInstrument(doc, it.Instrument, true, found);
        if (!inst) break;
        const int l = AddLayer(targetPreset, inst);
        if (l == 0) break;  // layer 0 is the global one: never pasted over
        PasteLayerData(it.Preset, targetPreset, it.Index, l);
        targetPreset->PChanged = true;
        ++r.Pasted;
        break;
      }
    }
  }
  if (progress) UserIO().ProgressEnd();
  if (r.Pasted == 0) {
    // Nothing came in: the states recorded for it go again.
    while (doc->UndoStates.size() > statesBefore) DeleteLastUndoState(doc);
  } else {
    doc->FChanged = true;
  }
  // Taken after the clean-up above, so it is 0 when nothing was pasted.
  r.UndoStates = static_cast<int>(doc->UndoStates.size() - statesBefore);
  return r;
}

}  // namespace zanit
