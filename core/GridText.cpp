/*
 * Turns an instrument's splits or a preset's layers into a table of strings. The two builders at
 * the end walk a fixed list of generators, one row each, and fill a cell per zone through the cell
 * functions, which check zone and generator themselves and give empty text outside the range. Zone
 * 0 is the global one, so headers, implied ranges and the key span treat it apart.
 */
#include "GridText.h"

#include <algorithm>
#include <cstdio>

#include "GenText.h"
#include "Sf2Generators.h"

namespace zanit {

namespace {

std::string Numbered(int n, const std::string& name) {
  // Room enough for any int: "-2147483648: " and its terminator take 14 bytes.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d: ", n);
  return buf + name;
}

}  // namespace

std::string SplitHeader(const RInstData& ID, int split) {
  if (split == 0) return "Global";
  if (split < 0 || split >= ID.numSplits()) return "";
  const RSampleData* s = ID.SplitIGENs[static_cast<size_t>(split)].Sample;
  return Numbered(split, s ? s->SName : "MISSING SAMPLE");
}

std::string LayerHeader(const RPresetData& PD, int layer) {
  if (layer == 0) return "Global";
  if (layer < 0 || layer >= PD.numLayers()) return "";
  const RInstData* i = PD.Layers[static_cast<size_t>(layer)].Instrument;
  return i ? Numbered(layer, i->IName) : Numbered(layer, "Empty?");
}

std::string SplitCellText(const RInstData& ID, int split, int gen) {
  if (split < 0 || split >= ID.numSplits() || gen < 0 || gen >= kNumGens) return "";
  const RGenValue& v = ID.SplitIGENs[static_cast<size_t>(split)].Gens[gen];
  if (v.Defined) return GenToStr(gen, v.sAmount());
  if (split > 0 && (gen == gKeyRange || gen == gVelRange)) return "(0-127)";
  return "";
}

void InstrumentKeySpan(const RInstData& ID, int& lo, int& hi) {
  // Starts inverted so that the first range found sets both ends. Ranges 36-47 and 60-72 give
  // 36..72, with the gap between them not shown. If no split counts, lo stays above hi and the
  // test after the loop puts in the full keyboard.
  lo = 127;
  hi = 0;
  for (int s = 1; s < ID.numSplits(); ++s) {
    const RInstGenList& z = ID.SplitIGENs[static_cast<size_t>(s)];
    if (!z.Sample || !z.Gens[gKeyRange].Defined) continue;
    lo = std::min<int>(lo, z.Gens[gKeyRange].Lo());
    hi = std::max<int>(hi, z.Gens[gKeyRange].Hi());
  }
  if (lo > hi) {
    lo = 0;
    hi = 127;
  }
}

std::string LayerCellText(const RPresetData& PD, int layer, int gen) {
  if (layer < 0 || layer >= PD.numLayers() || gen < 0 || gen >= kNumGens) return "";
  const RPresetLayersData& L = PD.Layers[static_cast<size_t>(layer)];
  const RGenValue& v = L.Gens[gen];
  if (v.Defined) return GenToStrLayer(gen, v.sAmount());
  if (layer > 0 && gen == gKeyRange) {
    int lo = 0, hi = 127;
    if (L.Instrument) InstrumentKeySpan(*L.Instrument, lo, hi);
    // A range travels as one amount, low key in the low byte and high key in the high byte: 36..72
    // becomes 36 + 256 * 72 = 18468. Keys up to 127 keep it at 32639 or less, which fits int16_t.
    return "(" + GenToStr(gKeyRange, static_cast<int16_t>(lo + 256 * hi)) + ")";
  }
  return "";
}

std::string DefaultCellText(int gen) {
  if (gen == gKeyRange || gen == gVelRange || gen < 0 || gen >= kNumGens) return "";
  return GenToStr(gen, GenTable[gen].Default);
}

TGridText SplitsGridText(const RInstData& ID) {
  TGridText t;
  for (int s = 0; s < ID.numSplits(); ++s) t.Headers.push_back(SplitHeader(ID, s));
  for (int g : kSplitRowGens) {
    t.Gens.push_back(g);
    t.Labels.push_back(GenTable[g].Label);
    t.Defaults.push_back(DefaultCellText(g));
    // The reference holds only until Cells grows again, so the row is filled before the next one
    // is added.
    auto& row = t.Cells.emplace_back();
    for (int s = 0; s < ID.numSplits(); ++s) row.push_back(SplitCellText(ID, s, g));
  }
  return t;
}

TGridText LayersGridText(const RPresetData& PD) {
  TGridText t;
  for (int l = 0; l < PD.numLayers(); ++l) t.Headers.push_back(LayerHeader(PD, l));
  for (int g : kLayerRowGens) {
    t.Gens.push_back(g);
    t.Labels.push_back(LayerLabel(g));
    auto& row = t.Cells.emplace_back();
    for (int l = 0; l < PD.numLayers(); ++l) row.push_back(LayerCellText(PD, l, g));
  }
  return t;
}

}  // namespace zanit
