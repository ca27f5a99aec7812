#include "ModulatorText.h"

#include "MidiControllers.h"
#include "Sf2Generators.h"
#include "Sf2Zones.h"

namespace zanit {

namespace {

std::vector<TModSourceItem> BuildSourceItems() {
  std::vector<TModSourceItem> v = {
      {"No control", 0, 0},          {"Note ON Velocity", 2, 0},     {"Note ON Key #", 3, 0},
      {"MIDI Poly pressure", 10, 0}, {"MIDI Channel pressure", 13, 0}, {"MIDI Pitch Wheel", 14, 0},
      {"MIDI Pitch Sensitivity", 16, 0},
  };
  v.push_back({"-------- MIDI Controllers --------", 0, 0, true});
  for (int n = 1; n <= 119; ++n) {
    if (n == 6 || n == 32 || n == 33 || n == 38 || n == 63 || (n >= 98 && n <= 101)) continue;
    v.push_back({MidiControllerCaption(n), n, 1});
  }
  return v;
}

const int kRealTimeTargets[] = {5,  6,  7,  8,  9,  10, 11, 13, 15, 16, 17, 21, 22, 23, 24, 25,
                                26, 27, 28, 29, 30, 33, 34, 35, 36, 37, 38, 39, 40, 48, 52};

}  // namespace

const std::vector<TModSourceItem>& ModSourceItems() {
  static const std::vector<TModSourceItem> items = BuildSourceItems();
  return items;
}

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
  if (item < 0 || item >= static_cast<int>(items.size()) || items[static_cast<size_t>(item)].Separator) return;
  source = items[static_cast<size_t>(item)].Source;
  ccFlag = items[static_cast<size_t>(item)].CCFlag;
}

std::vector<TModTargetItem> ModTargetItems(bool realTimeOnly) {
  std::vector<TModTargetItem> v{{"No operation", 59}};
  for (int g : kRealTimeTargets) v.push_back({GenTable[g].Label, g});
  if (realTimeOnly) return v;
  v.push_back({"=== NOT REAL TIME ===", 60});
  for (int g : {0, 1, 4, 12}) v.push_back({GenTable[g].Label, g});
  return v;
}

int TargetItemOf(const std::vector<TModTargetItem>& items, int gen) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Gen == gen) return static_cast<int>(i);
  return -1;
}

bool IsNonRealTimeTarget(int gen) { return gen == 0 || gen == 1 || gen == 4 || gen == 12; }

std::string GetFuncName(int type, int direction, int polarity) {
  std::string s = type == 0 ? "Linear" : type == 1 ? "Concave" : type == 2 ? "Convex" : "Switch";
  s += ": ";
  s += direction ? "Negative " : "Positive ";
  s += polarity ? "Bipolar" : "Unipolar";
  return s;
}

int CurveNumber(int type, int direction, int polarity) {
  if (type < 0 || type > 3) type = 0;
  return 4 * type + 2 * (polarity & 1) + (direction & 1);
}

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

}  // namespace zanit
