#pragma once
// The splits and layers grids as texts: column headers, row labels and cell
// texts exactly as the grids show them. The grids draw from it and
// `zanit-cli show` prints it.
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TGridText {
  std::vector<int> Gens;               // the generator of each row
  std::vector<std::string> Labels;     // row labels
  std::vector<std::string> Defaults;   // the defaults column (splits only)
  std::vector<std::string> Headers;    // one per zone column
  std::vector<std::vector<std::string>> Cells;  // [row][zone]
};

// "Global", "%d: <sample>" or "%d: MISSING SAMPLE".
std::string SplitHeader(const RInstData& ID, int split);
// "Global", "%d: <instrument>" or "%d: Empty?".
std::string LayerHeader(const RPresetData& PD, int layer);
// A split's cell: its own value's text; "(0-127)" for a range a split other
// than the global one does not set; else empty.
std::string SplitCellText(const RInstData& ID, int split, int gen);
// A layer's cell; a layer without its own key range shows its instrument's
// key span in parentheses.
std::string LayerCellText(const RPresetData& PD, int layer, int gen);
// The default of a splits row ("" for the two range rows).
std::string DefaultCellText(int gen);
// The lowest and highest key over the splits from 1 that have a sample and
// a key range (0..127 when there is none).
void InstrumentKeySpan(const RInstData& ID, int& lo, int& hi);

TGridText SplitsGridText(const RInstData& ID);
TGridText LayersGridText(const RPresetData& PD);

}  // namespace zanit
