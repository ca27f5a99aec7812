/*
 * Finds the zones a note can sound, through a preset's layers or directly in an instrument, and
 * has the document load their samples. A missing preset, instrument or document loads nothing.
 */
#include "NoteWaves.h"

namespace zanit {
namespace {

// A zone without a defined range takes all values; the limits themselves are inside.
bool InRange(const RGenValue& g, int value) { return !g.Defined || (value >= g.Lo() && value <= g.Hi()); }

void LoadSplits(TSf2Riff* doc, const RInstData& inst, int onlySplit, int key, int vel) {
  if (!doc) return;
  const int n = inst.numSplits();
  for (int si = 1; si < n; ++si) {
    // 0 stands for all splits; index 0 itself is never visited.
    if (onlySplit >= 1 && si != onlySplit) continue;
    const RInstGenList& split = inst.SplitIGENs[si];
    if (!split.Sample || IsRomType(split.Sample->SampleType)) continue;
    if (!InRange(split.Gens[gKeyRange], key) || !InRange(split.Gens[gVelRange], vel)) continue;
    doc->GetWaveShared(split.Sample);
    if (split.StereoSample) doc->GetWaveShared(split.StereoSample);
  }
}

}  // namespace

void LoadNoteWaves(const TPlaySource& src, int key, int vel) {
  const int k = src.SelectedZone;
  const bool one = k >= 1 && !src.PlayAllZones;
  if (RPresetData* pd = src.Preset) {
    TSf2Riff* doc = pd->Sf2 ? pd->Sf2 : src.ActiveDoc;
    const int n = pd->numLayers();
    for (int li = 1; li < n; ++li) {
      // With a preset, the selected zone picks a layer, and all matching splits of its instrument
      // are loaded.
      if (one && li != k) continue;
      const RPresetLayersData& layer = pd->Layers[li];
      if (!InRange(layer.Gens[gKeyRange], key) || !InRange(layer.Gens[gVelRange], vel)) continue;
      if (layer.Instrument) LoadSplits(doc, *layer.Instrument, 0, key, vel);
    }
  } else if (RInstData* inst = src.Instrument) {
    LoadSplits(inst->Sf2 ? inst->Sf2 : src.ActiveDoc, *inst, one ? k : 0, key, vel);
  }
}

}  // namespace zanit
