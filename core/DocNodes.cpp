/*
 * Gives document nodes their texts, sort order and delete rule, reading the document without
 * changing it. Zone 0 of an instrument or preset is the global one: it reads "Global", is skipped
 * when looking for references and cannot be deleted. NodeCanBeDeleted builds on the two reference
 * scans, so a sample or instrument can go only once no split or layer points at it.
 */
#include "DocNodes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zanit {

const char* const kNodeCaptions[11] = {"None",   "Samples", "Instruments", "Presets", "Sample", "Instrument",
                                       "Preset", "Split",   "Layer",       "Folder",  "File"};

bool SampleIsUsed(const TSf2Riff& doc, const RSampleData* sd) {
  for (auto& id : doc.AllInsts)
    for (size_t s = 1; s < id->SplitIGENs.size(); ++s)
      if (id->SplitIGENs[s].Sample == sd) return true;
  return false;
}

bool InstrumentIsUsed(const TSf2Riff& doc, const RInstData* id) {
  for (auto& pd : doc.AllPresets)
    for (size_t l = 1; l < pd->Layers.size(); ++l)
      if (pd->Layers[l].Instrument == id) return true;
  return false;
}

std::string SampleNodeText(const RSampleData& sd) { return sd.SName; }
std::string InstrumentNodeText(const RInstData& id) { return id.IName; }

std::string SplitNodeText(const RInstData& id, int split) {
  if (split == 0) return "Global";
  // A node's default SLIndex of -1 ends here too, before it could be used as an index.
  if (split < 0 || split >= id.numSplits()) return "UNK?";
  const RSampleData* sd = id.SplitIGENs[split].Sample;
  return sd ? sd->SName : "UNK?";
}

std::string PresetNodeText(const RPresetData& pd) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3d:%.3d = ", pd.Bank, pd.Preset);
  return buf + pd.PresetName;
}

std::string LayerNodeText(const RPresetData& pd, int layer) {
  if (layer == 0) return "Global";
  if (layer < 0 || layer >= pd.numLayers() || !pd.Layers[layer].Instrument) return "Empty - remove!!";
  return pd.Layers[layer].Instrument->IName;
}

int CompareNodeTexts(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded: "Piano" and "PIANO" give 0, while bytes from 128 up compare
    // by their raw value.
    if (ca < 128) ca = std::tolower(ca);
    if (cb < 128) cb = std::tolower(cb);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With an equal start the shorter text comes first, so "Piano" sorts before "Piano 2".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool NodeCanBeDeleted(const TSf2Riff& doc, const TTreeData& node) {
  switch (node.iType) {
    case TNodeType::nSample: return node.SD && !SampleIsUsed(doc, node.SD);
    case TNodeType::nInstrument: return node.Inst && !InstrumentIsUsed(doc, node.Inst);
    case TNodeType::nPreset: return node.Prst != nullptr;
    case TNodeType::nSplit:
    case TNodeType::nLayer: return node.SLIndex > 0;
    default: return false;
  }
}

}  // namespace zanit
