#pragma once
// Generator values as the grids and the split editor show and read them:
// the row tables of the splits and layers grids, the value texts, typed
// text to amount, the arrow step rule and the filter's Hz conversions.
// Free of any window, so the grids, the split editor, zanit-cli and the
// tests share one definition.
#include <cstdint>
#include <string>

namespace zanit {

// --- the grids' rows ---
constexpr int kNumSplitRows = 41;
constexpr int kNumLayerRows = 38;
// Generator shown in row 1..41 of the splits grid (index row - 1).
extern const int kSplitRowGens[kNumSplitRows];
// Generator shown in row 1..38 of the layers grid (the splits rows without
// sampleModes, exclusiveClass and velocity).
extern const int kLayerRowGens[kNumLayerRows];
// The status bar text of a generator's row ("" for generators not shown).
const char* GenStatusText(int gen);
// The layers grid's label: the display name with its units made relative
// ("Attenuation (dB)" reads "Attenuation (+/-)").
std::string LayerLabel(int gen);
// Row index (1-based) of a generator in each grid, 0 when it has none.
int SplitRowOf(int gen);
int LayerRowOf(int gen);

// --- value texts ---
// Text of a split amount (absolute values).
std::string GenToStr(int gen, int16_t v);
// Text of a layer amount (relative values: factors and offsets).
std::string GenToStrLayer(int gen, int16_t v);

// --- typed text ---
enum class TGenTextResult {
  Amount,      // `Amount` is the value to write
  Empty,       // the text is empty: the generator is to be removed
  Unreadable,  // not a number: the grid is rebuilt, nothing changes
  Invalid,     // "Invalid number": out of range, nothing changes
};
struct TGenTextValue {
  TGenTextResult Result = TGenTextResult::Unreadable;
  int Amount = 0;
};
// The grids' message for TGenTextResult::Invalid.
extern const char kInvalidNumber[];
// A number typed into a grid cell: '.' and ',' both serve as the decimal
// separator; the whole trimmed text must be the number.
bool ReadGridNumber(const std::string& text, double& x);
// Typed text of a splits-grid cell as the amount of `gen`.
TGenTextValue SplitTextToAmount(int gen, const std::string& text);
// Typed text of a layers-grid cell (filter and LFO frequencies as factors).
TGenTextValue LayerTextToAmount(int gen, const std::string& text);

// --- arrow steps ---
// The step from amount `a`: 10, 50, 100 or 1000 by its size.
int GetUdIncrement(int a);
// One arrow step of `gen` from `a` in direction `dir` (+1/-1), held to the
// generator's limits. `fineSmall`: the finer step of 1 near zero that the
// level-like generators take.
int StepGenAmount(int gen, int a, int dir, bool fineSmall = true);

// --- filter cutoff ---
// Absolute cents of a cutoff in Hz: the default 13508 below 20 or above
// 20000 Hz.
int FilterHzToAmount(double hz);
// The cutoff in whole Hz the split editor shows (13508 outside 1500..13508).
int FilterAmountToHz(int amount);

}  // namespace zanit
