#pragma once
// The modulator editors' texts and tables: the source and target choices
// with the SoundFont source numbers they stand for, curve names and
// numbers, and the line a modulator list shows. Shared by the split
// editor's Modulators page and the layer editor.
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TModSourceItem {
  std::string Text;
  int Source = 0;     // SoundFont source index (0 for the separator)
  int CCFlag = 0;     // 1 for a MIDI controller
  bool Separator = false;
};
// "No control", the six general sources, the separator line, then "#n name"
// for each MIDI controller a modulator may use.
const std::vector<TModSourceItem>& ModSourceItems();
// The item of a stored source (-1 when none matches).
int GetController(int source, int ccFlag);
// The source of an item; item 0, -1 and the separator give no source.
void GetSource(int item, int& source, int& ccFlag);

struct TModTargetItem {
  std::string Text;
  int Gen = 0;  // 59: no operation, 60: the not-real-time separator
};
// "No operation", the real-time targets by number, "=== NOT REAL TIME ===",
// then the sample offsets. `realTimeOnly` leaves out the last two parts.
std::vector<TModTargetItem> ModTargetItems(bool realTimeOnly = false);
// The item carrying generator `gen`, -1 when none.
int TargetItemOf(const std::vector<TModTargetItem>& items, int gen);
bool IsNonRealTimeTarget(int gen);

// "Linear: Positive Unipolar" and the like.
std::string GetFuncName(int type, int direction, int polarity);
// 4·type + 2·polarity + direction; type above 3 counts as 0.
int CurveNumber(int type, int direction, int polarity);

// A list line: "'<source>' to '<target>', Amount=<n>" and, with an amount
// source, " SEC: '<source>'".
std::string ModListText(const TModRec& r);

// The SoundFont default modulators as the default modulators dialog lists
// them.
struct TDefaultModulator {
  const char* Text;
  TModRec Rec;
};
extern const TDefaultModulator kDefaultModulators[11];
// True when `r` equals a default modulator in destination and both source
// operators (the amount is not compared).
bool IsDefaultModulator(const TModRec& r);

// The response (0..1) of curve type/direction/polarity at controller
// position x (0..1), as the curve pictures draw it.
double ModCurveValue(int type, int direction, int polarity, double x);

}  // namespace zanit
