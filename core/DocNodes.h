#pragma once
// The nodes a document is shown as in the trees and lists: their kinds, the
// record behind each node, their texts and their order. Plain functions, so
// that every view and test shares one rule.
#include <string>

#include "Sf2Model.h"

namespace zanit {

enum class TNodeType {
  nNone,
  nSamples,
  nInstruments,
  nPresets,
  nSample,
  nInstrument,
  nPreset,
  nSplit,
  nLayer,
  nFolder,
  nSf2File
};
extern const char* const kNodeCaptions[11];

// The record behind every node of the document trees.
struct TTreeData {
  TNodeType iType = TNodeType::nNone;
  std::string Name;
  int SLIndex = -1;  // sample index, split number or layer number; -1 otherwise
  RSampleData* SD = nullptr;
  RInstData* Inst = nullptr;
  RPresetData* Prst = nullptr;
};

bool SampleIsUsed(const TSf2Riff& doc, const RSampleData* sd);
bool InstrumentIsUsed(const TSf2Riff& doc, const RInstData* id);
// Whether Delete applies to the node: an unused sample or instrument, a
// preset, a split or layer above 0 (never a root or a global zone).
bool NodeCanBeDeleted(const TSf2Riff& doc, const TTreeData& node);

std::string SampleNodeText(const RSampleData& sd);
std::string InstrumentNodeText(const RInstData& id);
// "Global" for split 0, else the sample's name, or "UNK?" without one.
std::string SplitNodeText(const RInstData& id, int split);
// "%.3d:%.3d = %s"
std::string PresetNodeText(const RPresetData& pd);
// "Global" for layer 0, else the instrument's name or "Empty - remove!!".
std::string LayerNodeText(const RPresetData& pd, int layer);

// Node comparison for sorting: case-insensitive text order.
int CompareNodeTexts(const std::string& a, const std::string& b);

}  // namespace zanit
