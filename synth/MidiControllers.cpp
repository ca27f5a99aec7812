/*
 * Keeps a table of display names for the 128 MIDI controller numbers and answers lookups by
 * number. The table is built on the first valid lookup and then only read; the two public
 * functions check the range themselves, because the table access behind them does not.
 */
#include "MidiControllers.h"

#include <array>

namespace zanit {
namespace {

constexpr const char* kUndefined = "Undefined";

std::array<std::string, 128> BuildNames() {
  std::array<std::string, 128> t;
  // Filled first so that the numbers skipped below keep the placeholder: 14-15, 20-31, 85-87,
  // 89-90 and 102-119.
  t.fill(kUndefined);
  const char* coarse[] = {"Bank Select (coarse)", "Mod Wheel (coarse)",      "Breath control (coarse)",
                          "Undefined",            "Foot Pedal (coarse)",     "Portamento Time (coarse)",
                          "Data Entry (coarse)",  "Volume (coarse)",         "Balance (coarse)",
                          "Undefined",            "Pan position (coarse)",   "Expression (coarse)",
                          "Effect #1 (coarse)",   "Effect #2 (coarse)"};
  // The loop counts here and below are written out by hand and must match the array lengths when a
  // name is added or removed.
  for (int i = 0; i < 14; ++i) t[i] = coarse[i];
  for (int i = 0; i < 4; ++i) t[16 + i] = "General Slider " + std::to_string(i + 1);
  const char* fine[] = {"Bank Select (fine)", "Mod Wheel (fine)",      "Breath control (fine)",
                        "Control #3 (fine)",  "Foot Pedal (fine)",     "Portamento Time (fine)",
                        "Data Entry (fine)",  "Volume (fine)",         "Balance (fine)",
                        "Control #9 (fine)",  "Pan position (fine)",   "Expression (fine)",
                        "Effect #1 (fine)",   "Effect #2 (fine)",      "Control #14 (fine)",
                        "Control #15 (fine)"};
  // A fine controller sits 32 above its coarse partner: volume is 7 and 39.
  for (int i = 0; i < 16; ++i) t[32 + i] = fine[i];
  for (int i = 0; i < 4; ++i) t[48 + i] = "General Slider " + std::to_string(i + 1) + " (fine)";
  // Named after the coarse number, so 52 becomes "Control #20 (fine)".
  for (int n = 52; n <= 63; ++n) t[n] = "Control #" + std::to_string(n - 32) + " (fine)";
  const char* pedals[] = {"Hold Pedal",         "Portamento",          "Sustenuto Pedal",   "Soft Pedal",
                          "Legato Pedal",       "Hold 2 Pedal",        "Sound Variation",   "Sound Timbre",
                          "Sound Release Time", "Sound Attack Time",   "Sound Brightness",  "Sound Control 6",
                          "Sound Control 7",    "Sound Control 8",     "Sound Control 9",   "Sound Control 10",
                          "General Button 1",   "General Button 2",    "General Button 3",  "General Button 4",
                          "Portamento Control"};
  for (int i = 0; i < 21; ++i) t[64 + i] = pedals[i];
  t[88] = "High Res Vel Prefix";
  const char* levels[] = {"Effects Level", "Tremolo Level",    "Chorus Level",     "Celeste Level",
                          "Phaser Level",  "Data Button incr", "Data Button decr", "NRP (fine)",
                          "NRP (coarse)",  "RP (fine)",        "RP (coarse)"};
  for (int i = 0; i < 11; ++i) t[91 + i] = levels[i];
  const char* modes[] = {"All Sound Off", "Controllers Off", "Local Keyboard", "All Notes Off",
                         "Omni Mode Off", "Omni Mode On",    "Mono Operation", "Poly Operation"};
  for (int i = 0; i < 8; ++i) t[120 + i] = modes[i];
  return t;
}

const std::array<std::string, 128>& Names() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const std::array<std::string, 128> names = BuildNames();
  return names;
}

}  // namespace

// The pointer stays valid until the program's static objects are destroyed, since the table never
// changes. Out of range gives an empty string, not null.
const char* MidiControllerName(int n) { return n >= 0 && n < 128 ? Names()[n].c_str() : ""; }

// For example, 7 gives "#7 Volume (coarse)" and 20 gives "#20 Undefined".
std::string MidiControllerCaption(int n) {
  if (n < 0 || n >= 128) return {};
  return "#" + std::to_string(n) + " " + Names()[n];
}

}  // namespace zanit
