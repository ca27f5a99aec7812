/*
 * Supplies the texts, list entries and curves with which modulators are shown and edited. The
 * source and target lists translate between a list index and the numbers stored in a record;
 * ModListText uses both lists to describe a whole record in one line. The table of default
 * modulators and ModCurveValue stand apart from the lists. The order of the source list is fixed,
 * as GetController searches it by position.
 */
#include "ModulatorText.h"

#include <cmath>

#include "MidiControllers.h"
#include "Sf2Generators.h"
#include "Sf2Zones.h"

namespace zanit {

namespace {

// Items 0..6 are the sources that aren't MIDI controllers, item 7 is the separator, and
// controllers start at item 8. GetController has these positions built in, so an entry added at
// the front must be matched there.
std::vector<TModSourceItem> BuildSourceItems() {
  std::vector<TModSourceItem> v = {
      {"No control", 0, 0},          {"Note ON Velocity", 2, 0},     {"Note ON Key #", 3, 0},
      {"MIDI Poly pressure", 10, 0}, {"MIDI Channel pressure", 13, 0}, {"MIDI Pitch Wheel", 14, 0},
      {"MIDI Pitch Sensitivity", 16, 0},
  };
  v.push_back({"-------- MIDI Controllers --------", 0, 0, true});
  for (int n = 1; n <= 119; ++n) {
    // Numbers left out here have no list entry: GetController returns -1 for them and ModListText
    // shows an empty name.
    if (n == 6 || n == 32 || n == 33 || n == 38 || n == 63 || (n >= 98 && n <= 101)) continue;
    v.push_back({MidiControllerCaption(n), n, 1});
  }
  return v;
}

// Generator numbers, used as indices into GenTable; their order here is the order in the list.
const int kRealTimeTargets[] = {5,  6,  7,  8,  9,  10, 11, 13, 15, 16, 17, 21, 22, 23, 24, 25,
                                26, 27, 28, 29, 30, 33, 34, 35, 36, 37, 38, 39, 40, 48, 52};

}  // namespace

const std::vector<TModSourceItem>& ModSourceItems() {
  // Built at the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<TModSourceItem> items = BuildSourceItems();
  return items;
}

// The flag decides what a number means: source 2 without it is the note-on velocity, item 1, and
// with it controller 2, item 9. Each search stays in its own part of the list. -1 when the source
// isn't offered.
int GetController(int source, int ccFlag) {
  const auto& items = ModSourceItems();
  if (ccFlag == 1) {
    for (size_t i = 8; i < items.size(); ++i)
      if (items[i].Source == source) return static_cast<int>(i);
    return -1;
  }
  for (int i = 0; i < 7; ++i)
    if (items[static_cast<size_t>(i)].Source == source) return i;
  return -1;
}

void GetSource(int item, int& source, int& ccFlag) {
  const auto& items = ModSourceItems();
  source = 0;
  ccFlag = 0;
  // The separator and any index outside the list count as "No control".
  if (item < 0 || item >= static_cast<int>(items.size()) || items[static_cast<size_t>(item)].Separator) return;
  source = items[static_cast<size_t>(item)].Source;
  ccFlag = items[static_cast<size_t>(item)].CCFlag;
}

std::vector<TModTargetItem> ModTargetItems(bool realTimeOnly) {
  std::vector<TModTargetItem> v{{"No operation", 59}};
  for (int g : kRealTimeTargets) v.push_back({GenTable[g].Label, g});
  if (realTimeOnly) return v;
  // The heading is an ordinary entry with a number of its own, 60, so a caller must expect it to
  // be selected or found like a target.
  v.push_back({"=== NOT REAL TIME ===", 60});
  for (int g : {0, 1, 4, 12}) v.push_back({GenTable[g].Label, g});
  return v;
}

int TargetItemOf(const std::vector<TModTargetItem>& items, int gen) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Gen == gen) return static_cast<int>(i);
  return -1;
}

// The same four generators that ModTargetItems puts below its heading; change both together.
bool IsNonRealTimeTarget(int gen) { return gen == 0 || gen == 1 || gen == 4 || gen == 12; }

std::string GetFuncName(int type, int direction, int polarity) {
  std::string s = type == 0 ? "Linear" : type == 1 ? "Concave" : type == 2 ? "Convex" : "Switch";
  s += ": ";
  s += direction ? "Negative " : "Positive ";
  s += polarity ? "Bipolar" : "Unipolar";
  return s;
}

// Gives each combination a number from 0 to 15. Concave, negative, unipolar is 4 * 1 + 2 * 0 + 1 =
// 5. An unknown type counts as linear.
int CurveNumber(int type, int direction, int polarity) {
  if (type < 0 || type > 3) type = 0;
  return 4 * type + 2 * (polarity & 1) + (direction & 1);
}

// A source or target missing from the lists leaves empty quotes, so the line keeps its form for
// any record.
std::string ModListText(const TModRec& r) {
  const auto& items = ModSourceItems();
  auto sourceText = [&](int source, int cc) {
    const int i = GetController(source, cc);
    return i < 0 ? std::string() : items[static_cast<size_t>(i)].Text;
  };
  const auto targets = ModTargetItems();
  const int t = TargetItemOf(targets, r.Target);
  std::string s = "'" + sourceText(r.Source1, r.CCFlag1) + "' to '" +
                  (t < 0 ? std::string() : targets[static_cast<size_t>(t)].Text) +
                  "', Amount=" + std::to_string(r.Amount);
  s += " SEC: '" + sourceText(r.Source2, r.CCFlag2) + "'";
  return s;
}

namespace {

// Target, source 1 (index, CC flag, type, direction, polarity), source 2
// likewise, amount.
constexpr TModRec Def(uint16_t target, uint16_t s1, uint8_t cc1, uint8_t t1, uint8_t d1, uint8_t p1, int16_t amount,
                      uint16_t s2 = 0, uint8_t cc2 = 0, uint8_t t2 = 0, uint8_t d2 = 0, uint8_t p2 = 0) {
  TModRec r;
  r.Target = target;
  r.Source1 = s1;
  r.CCFlag1 = cc1;
  r.FuncType1 = t1;
  r.DirMod1 = d1;
  r.Polar1 = p1;
  r.Source2 = s2;
  r.CCFlag2 = cc2;
  r.FuncType2 = t2;
  r.DirMod2 = d2;
  r.Polar2 = p2;
  r.Amount = amount;
  return r;
}

}  // namespace

// The arguments follow the order of Def. The second entry reads: target 8, source 2 without CC
// flag, linear, negative, unipolar, amount -2400, then source 2 again as a negative unipolar
// switch. The third differs from it only in having no second source.
const TDefaultModulator kDefaultModulators[11] = {
    {"Note on Velocity to initialAttenuation (Negative Unipolar Concave, Amount = 960 cB, No secondary controller)",
     Def(48, 2, 0, 1, 1, 0, 960)},
    {"Note on Velocity to initialFilterFc [V2.01]  (Negative Unipolar Linear, Amount = -2400 Cents, Secondary "
     "controller = Velocity, Negative Unipolar Switch)",
     Def(8, 2, 0, 0, 1, 0, -2400, 2, 0, 3, 1, 0)},
    {"Note on Velocity to initialFilterFc [V2.04]  (Negative Unipolar Linear, Amount = -2400 Cents, No secondary "
     "controller)",
     Def(8, 2, 0, 0, 1, 0, -2400)},
    {"Channel Pressure to vibLFOtoPitch (Positive Unipolar Linear, Amount = 50 Cents, No secondary controller)",
     Def(6, 13, 0, 0, 0, 0, 50)},
    {"Continuous Controller #1  to vibLFOtoPitch (Positive Unipolar Linear, Amount = 50 Cents , No secondary "
     "controller)",
     Def(6, 1, 1, 0, 0, 0, 50)},
    {"Continuous Controller #7 to initialAttenuation (Negative Unipolar Concave, Amount = 960 cB, No secondary "
     "controller)",
     Def(48, 7, 1, 1, 1, 0, 960)},
    {"Continuous Controller #10 to pan (Positive Bipolar Linear, Amount = 1000 permille, No secondary controller)",
     Def(17, 10, 1, 0, 0, 1, 1000)},
    {"Continuous Controller #11 to initialAttenuation (Negative Unipolar Concave, Amount = 960 cB, No secondary "
     "controller)",
     Def(48, 11, 1, 1, 1, 0, 960)},
    {"Continuous Controller #91 to reverbEffectsSend (Positive Unipolar Linear, Amount = 200 permille, No secondary "
     "controller)",
     Def(16, 91, 1, 0, 0, 0, 200)},
    {"Continuous Controller #93 to chorusEffectsSend (Positive Unipolar Linear, Amount = 200 permille, No secondary "
     "controller)",
     Def(15, 93, 1, 0, 0, 0, 200)},
    {"Pitch Wheel to Pitch (Positive Bipolar Linear, Amount = 12700 Cents, Secondary controller = Pitch Wheel "
     "Sensitivity, Positive Unipolar Linear)",
     Def(52, 14, 0, 0, 0, 1, 12700, 16, 0, 0, 0, 0)},
};

bool IsDefaultModulator(const TModRec& r) {
  for (const auto& d : kDefaultModulators) {
    TModRec a = d.Rec;
    // The amount is taken over before comparing, so a record with a changed amount still counts as
    // a default; every other field must match.
    a.Amount = r.Amount;
    if (a == r) return true;
  }
  return false;
}

// Expects x in 0..1 and returns a height in 0..1, for bipolar curves too. Dividing by sinh(k) or
// tanh(k) makes the curves reach exactly 1 at the end: concave positive at x = 0.5 is sinh(1.25) /
// sinh(2.5), about 0.26.
double ModCurveValue(int type, int direction, int polarity, double x) {
  const double k = 2.5;
  const bool neg = direction != 0;
  if (polarity == 0) {
    switch (type) {
      case 1: return neg ? std::sinh(k * (1 - x)) / std::sinh(k) : std::sinh(k * x) / std::sinh(k);
      case 2: return neg ? 1 - std::sinh(k * x) / std::sinh(k) : std::tanh(k * x) / std::tanh(k);
      // Positive is 0 below the middle and 1 from 0.5 on; negative is the reverse, so x = 0.5
      // itself gives 0.
      case 3: return (x < 0.5) != neg ? 0.0 : 1.0;
      default: return neg ? 1 - x : x;
    }
  }
  // Moves x to -1..1, where both functions are symmetric about 0, and mirrors it for a negative
  // direction; the results are then brought back to 0..1. Concave positive at x = 0.75 has u = 0.5
  // and gives (0.26 + 1) / 2, about 0.63.
  const double u = (neg ? -1 : 1) * (2 * x - 1);
  switch (type) {
    case 1: return (std::sinh(k * u) / std::sinh(k) + 1) / 2;
    case 2: return (std::tanh(k * u) / std::tanh(k) + 1) / 2;
    case 3: return (x < 0.5) != neg ? 0.0 : 1.0;
    default: return neg ? 1 - x : x;
  }
}

}  // namespace zanit
