/*
 * Converts generator amounts to the text shown in the split and layer grids and back, and supplies
 * the grids' row order, labels and value steps. Split values are absolute (Hz, seconds), while
 * layer frequencies are factors on what the split sets, so each direction has a split and a layer
 * form. Both parsers share TextToAmount, which trims, reads the number, scales it to the
 * generator's unit, rounds, and checks the range before it converts to an integer.
 */
#include "GenText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "Sf2Generators.h"

namespace zanit {

const char kInvalidNumber[] = "Invalid number";

namespace {

// Ties a generator number to its status text; GenStatusText searches by the number, so it does not
// depend on the row order.
struct TRowInfo {
  int Gen;
  const char* Status;
};

const TRowInfo kSplitRows[kNumSplitRows] = {
    {43, "Key Range"},
    {44, "Velocity Range"},
    {48, "Attenuation - unit dB, initial Attenuation"},
    {17, "Pan - unit %, sets how much of the signal should be sent to left (-50%) or right (+50%)"},
    {54, "Sample Mode - no unit, 0=do not loop, 1=normal loop, 3=loop and play to end on key release"},
    {58, "Root Key - no unit, sets the overriding root key of the sample"},
    {51, "Tune, Coarse - unit semitone, sets the coarse tuning level"},
    {52, "Tune, Fine - unit cent, sets the fine tuning level"},
    {56, "Scale Tuning - unit cent/key, sets how much key number influences the scale"},
    {8, "Filter Frequency - unit Hz, sets the initial low pass filter frequency"},
    {9, "Filter Resonance - unit dB, sets the initial low pass filter resonance"},
    {33, "Vol Env Delay - unit s, sets the time of the delay for the Volume Envelope"},
    {34, "Vol Env Attack - unit s, sets the time of the attack for the Volume Envelope"},
    {35, "Vol Env Hold - unit s, sets the time of the hold for the Volume Envelope"},
    {36, "Vol Env Decay - unit s, sets the time of the decay for the Volume Envelope"},
    {37, "Vol Env Sustain - unit dB, sets the level (dB!) of sustain for the Volume Envelope"},
    {38, "Vol Env Release - unit s, sets the time of the release for the Volume Envelope"},
    {39, "Key to Vol Env hold - unit timecent/key, sets the hold time for the Volume Envelope based on key number"},
    {40, "Key to Vol Env decay - unit timecent/key, sets the decay time for the Volume Envelope based on key number"},
    {25, "Mod Env Delay - unit s, sets the time of the delay for the Modulation Envelope"},
    {26, "Mod Env Attack - unit s, sets the time of the attack for the Modulation Envelope"},
    {27, "Mod Env Hold - unit s, sets the time of the hold for the Modulation Envelope"},
    {28, "Mod Env Decay - unit s, sets the time of the decay for the Modulation Envelope"},
    {29, "Mod Env Sustain - unit %, sets the level (%!) of sustain for the Modulation Envelope"},
    {30, "Mod Env Release - unit s, sets the time of the release for the Modulation Envelope"},
    {7, "Mod Env to Pitch - unit cent, sets how much the Modulation Envelope influences pitch"},
    {11, "Mod Env to Filter - unit cent, sets how much the Modulation Envelope influences the LP filter frequency"},
    {31, "Key to Mod Env hold - unit timecent/key, sets the hold time for the Modulation Envelope based on key number"},
    {32,
     "Key to Mod Env decay - unit timecent/key, sets the decay time for the Modulation Envelope based on key number"},
    {21, "Mod LFO Delay - unit s, sets the time of the delay for the Modulation LFO"},
    {22, "Mod LFO Frequency - unit Hz, sets the frequenc of the Modulation LFO"},
    {5, "Mod LFO to Pitch - unit cent, sets how much the Modulation LFO influences pitch"},
    {10, "Mod LFO to Filter - unit cent, sets how much the Modulation LFO influences the LP filter frequency"},
    {13, "Mod LFO to Volume - unit dB, sets how much the Modulation LFO influences the Volume (or Attenuation)"},
    {23, "Vib LFO Delay - unit s, sets the time of the delay for the Vibrato LFO"},
    {24, "Vib LFO Frequency - unit Hz, sets the frequenc of the Vibrato LFO"},
    {6, "Vib LFO to Pitch - unit cent, sets how much the Vibrato LFO influences pitch"},
    {57, "Exclusive Class - no unit, splits belonging to the same class will turn each other off"},
    {47,
     "Velocity - no unit, 0-127, forces the MIDI velocity to effectively be interpreted as the value given. 0=not "
     "applied."},
    {15, "Chorus Send - unit %, sets how much of the signal should be sent to any Chorus effect"},
    {16, "Reverb Send - unit %, sets how much of the signal should be sent to any Reverb effect"},
};

constexpr double kCentFactor = 1.000577789;  // 2^(1/1200)
constexpr double kLowestHz = 8.176;          // absolute cent 0

// Amounts in tenths: the text shows the amount divided by 10, and typed text is multiplied by 10,
// so "12.5" is stored as 125.
bool IsCentibelGen(int g) { return g == 9 || g == 13 || g == 14 || g == 37 || g == 48; }
bool IsPermilleGen(int g) { return g == 15 || g == 16 || g == 29; }
// Generators whose split amounts are held to the limits in GenTable instead of the full 16-bit
// range.
bool IsKeySizedGen(int g) { return g == gVelocity || g == gExclusiveClass || g == gOverridingRootKey; }

// The format must hold exactly one conversion for a double; the overload below takes the int
// formats.
std::string Fmt(const char* f, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, x);
  return buf;
}
std::string Fmt(const char* f, int x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, x);
  return buf;
}

// Seconds of a timecent amount in the width the grids use.
std::string SecondsText(int16_t v) {
  // The largest amount stands for an endless time and has no number. Otherwise the decimals shrink
  // as the time grows: -1200 gives 0.500, 0 gives 1.00 and 1200 gives 2.00.
  if (v == 32767) return "INF";
  double t = std::pow(kCentFactor, v);
  if (t < 1) return Fmt("%6.3f", t);
  if (t < 10) return Fmt("%6.2f", t);
  if (t < 100) return Fmt("%6.1f", t);
  return Fmt("%6.0f", t);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Succeeds when the whole string is one finite number: "12abc", "inf" and an overflowing "1e999"
// are refused. errno is cleared first because strtod sets it on a range error but does not reset
// it on success. x may be overwritten even when the result is false.
bool ReadWhole(const std::string& s, double& x) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  x = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && errno == 0 && std::isfinite(x);
}

// "lo-hi" or a single key: lo + 256·hi. A part that is not a number counts
// as 0 (low) or 127 (high); a key above 127 is refused. A range typed high
// to low ("72-60") is put in order: stored as typed it would never play.
TGenTextValue RangeTextToAmount(const std::string& t) {
  TGenTextValue r;
  double lo, hi;
  // The first dash splits the text, so "-5" is not a negative key: its low part is empty and
  // counts as 0, giving 0-5. Likewise "60-" gives 60-127.
  size_t dash = t.find('-');
  auto part = [](const std::string& p, double fallback) {
    double x;
    return ReadWhole(Trim(p), x) ? std::nearbyint(x) : fallback;
  };
  if (dash == std::string::npos) {
    double x;
    if (!ReadWhole(t, x)) return r;
    lo = hi = std::nearbyint(x);
  } else {
    lo = part(t.substr(0, dash), 0);
    hi = part(t.substr(dash + 1, 9), 127);
  }
  // Checked before converting: a typed 1e10 is no int either.
  if (!(lo >= 0 && lo <= 127 && hi >= 0 && hi <= 127)) {
    r.Result = TGenTextResult::Invalid;
    return r;
  }
  // "72-60" becomes 60 and 72, stored as 60 + 256 * 72 = 18492. With both keys at most 127 the
  // amount stays within 32639 and fits a signed 16-bit value.
  if (lo > hi) std::swap(lo, hi);
  r.Result = TGenTextResult::Amount;
  r.Amount = static_cast<int>(lo) + 256 * static_cast<int>(hi);
  return r;
}

// `layer`: frequencies are factors (no 8.176 Hz base) and sampleModes keeps
// its 16-bit range check.
TGenTextValue TextToAmount(int gen, const std::string& text, bool layer) {
  TGenTextValue r;
  std::string t = Trim(text);
  if (t.empty()) {
    r.Result = TGenTextResult::Empty;
    return r;
  }
  // Ranges leave here because their text is two keys, not one number.
  if (gen == gKeyRange || gen == gVelRange) return RangeTextToAmount(t);
  double x;
  if (!ReadGridNumber(t, x)) return r;
  double a;
  if (gen == gPan || IsCentibelGen(gen) || IsPermilleGen(gen)) {
    a = 10 * x;
  } else if (IsTimecentGen(gen) || IsFreqGen(gen)) {
    // Times and frequencies are logarithmic: nothing at or below zero.
    if (x <= 0) {
      r.Result = TGenTextResult::Invalid;
      return r;
    }
    double base = (IsFreqGen(gen) && !layer) ? kLowestHz : 1.0;
    // The inverse of the power used for display. A split filter frequency of "440" gives about
    // 6899.96, rounded to 6900 below; a layer factor of "2" gives 1200. The check above keeps the
    // logarithm's argument positive.
    a = std::log(x / base) / std::log(kCentFactor);
  } else if (gen == gSampleModes && !layer) {
    a = std::fabs(x);
  } else {
    a = x;
  }
  // Rounded before the limit checks, so 32767.4 still passes as 32767.
  a = std::nearbyint(a);
  if (gen == gSampleModes && !layer) {
    // Only the low 16 bits are kept.
    if (a > 4294967295.0) {
      r.Result = TGenTextResult::Invalid;
      return r;
    }
    r.Result = TGenTextResult::Amount;
    r.Amount = static_cast<int>(static_cast<uint32_t>(a) & 0xFFFF);
    return r;
  }
  // A layer's sampleModes may go up to 65535 and is folded into a signed 16-bit value at the end,
  // so 65535 comes out as -1.
  double hiLimit = (gen == gSampleModes) ? 65535 : 32767;
  double loLimit = -32768;
  if (!layer && IsKeySizedGen(gen)) {
    // A split's root key, velocity or exclusive class beyond 0..127 names
    // no key: refused like a key range beyond 127 (the root key's default
    // -1, "none", stays allowed).
    loLimit = std::min<int>(GenTable[gen].Min, GenTable[gen].Default);
    hiLimit = GenTable[gen].Max;
  }
  // Tested while still a double, since converting a double that does not fit an int is undefined.
  if (a < loLimit || a > hiLimit) {
    r.Result = TGenTextResult::Invalid;
    return r;
  }
  r.Result = TGenTextResult::Amount;
  r.Amount = static_cast<int>(a);
  if (gen == gSampleModes) r.Amount = static_cast<int16_t>(static_cast<uint16_t>(r.Amount));
  return r;
}

}  // namespace

// The row order of the split grid; SplitRowOf turns a position here into a row number.
const int kSplitRowGens[kNumSplitRows] = {43, 44, 48, 17, 54, 58, 51, 52, 56, 8,  9,  33, 34, 35,
                                          36, 37, 38, 39, 40, 25, 26, 27, 28, 29, 30, 7,  11, 31,
                                          32, 21, 22, 5,  10, 13, 23, 24, 6,  57, 47, 15, 16};
// The split order without generators 54, 57 and 47, so the same generator can have different row
// numbers in the two grids.
const int kLayerRowGens[kNumLayerRows] = {43, 44, 48, 17, 58, 51, 52, 56, 8,  9,  33, 34, 35,
                                          36, 37, 38, 39, 40, 25, 26, 27, 28, 29, 30, 7,  11,
                                          31, 32, 21, 22, 5,  10, 13, 23, 24, 6,  15, 16};

const char* GenStatusText(int gen) {
  for (const auto& r : kSplitRows)
    if (r.Gen == gen) return r.Status;
  return "";
}

// Rows count from 1, and 0 means the generator has no row: 58 is row 6 here but row 5 in
// LayerRowOf, and 54 has no layer row.
int SplitRowOf(int gen) {
  for (int i = 0; i < kNumSplitRows; ++i)
    if (kSplitRowGens[i] == gen) return i + 1;
  return 0;
}

int LayerRowOf(int gen) {
  for (int i = 0; i < kNumLayerRows; ++i)
    if (kLayerRowGens[i] == gen) return i + 1;
  return 0;
}

// Layer amounts are relative, so the units in the label change: "(s)" becomes "(x)" for a factor
// and "(dB)" becomes "(+/-)" for an offset.
std::string LayerLabel(int gen) {
  if (gen < 0 || gen >= kNumGens) return "";
  std::string s = GenTable[gen].Label;
  static const char* const kSwaps[][2] = {{"Hz", "x"},     {"(s)", "(x)"},   {"(c)", "(x)"},
                                          {"(st)", "(x)"}, {"(%)", "(+/-)"}, {"(dB)", "(+/-)"}};
  for (const auto& sw : kSwaps) {
    std::string from = sw[0], to = sw[1];
    // The search goes on behind the inserted text, so a replacement is not scanned again.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  }
  return s;
}

std::string GenToStr(int gen, int16_t v) {
  if (gen == gPan) return Fmt("%6.1f", v / 10.0);
  if (gen == gKeyRange || gen == gVelRange) {
    char buf[16];
    // The low key is in the low byte and the high key in the high byte, so 18492 shows as "60-72".
    std::snprintf(buf, sizeof buf, "%2d-%2d", v & 0xFF, (static_cast<uint16_t>(v) >> 8) & 0xFF);
    return buf;
  }
  if (gen == 51 || gen == 52 || gen == 56 || gen == 57) return Fmt("%4d", static_cast<int>(v));
  if (IsCentibelGen(gen)) return Fmt("%6.1f", v / 10.0);
  if (IsPermilleGen(gen)) {
    if (v == 0) return "  0";
    // Read as unsigned, so a negative split amount shows as "100", like one of 1000 or more.
    if (static_cast<uint16_t>(v) > 999) return "100";
    return Fmt("%6.1f", v / 10.0);
  }
  if (IsTimecentGen(gen)) return SecondsText(v);
  // Absolute cents to Hz: 6900 shows as 440.
  if (gen == gInitialFilterFc) return Fmt("%4.0f", kLowestHz * std::pow(kCentFactor, v));
  if (gen == gFreqModLFO || gen == gFreqVibLFO) return Fmt("%4.1f", kLowestHz * std::pow(kCentFactor, v));
  if (gen == 5 || gen == 6 || gen == 7 || gen == 10 || gen == 11) return Fmt("%d", static_cast<int>(v));
  if (gen == gSampleModes) return Fmt("%4d", static_cast<int>(static_cast<uint16_t>(v)));
  return Fmt("%4d", static_cast<int>(v));
}

// Shows layer amounts as offsets or factors: a filter amount of 1200 reads "2.00", twice the
// split's frequency, with no base in Hz. Generators not handled here, ranges and sampleModes among
// them, look the same as in a split.
std::string GenToStrLayer(int gen, int16_t v) {
  if (gen == gPan) return Fmt("%6.1f", v / 10.0);
  if (IsCentibelGen(gen)) return Fmt("%4.2f", v / 10.0);
  if (IsPermilleGen(gen)) {
    if (v == 0) return "  0";
    // Compared as signed, unlike in GenToStr, because a layer may lower the value: -250 shows as
    // -25.0.
    if (v > 999) return "100";
    return Fmt("%6.1f", v / 10.0);
  }
  if (IsTimecentGen(gen)) return v == 32767 ? "INF" : Fmt("%6.2f", std::pow(kCentFactor, v));
  if (IsFreqGen(gen)) return Fmt("%4.2f", std::pow(kCentFactor, v));
  if (gen == gExclusiveClass) return Fmt("%4d", static_cast<int>(v));
  return GenToStr(gen, v);
}

// strtod accepts just the decimal point of the current locale, so the text is tried as typed and
// then with its first separator swapped. "1,5" and "1.5" both read as 1.5, while "1,234.5" fails
// both ways where the point is the decimal sign.
bool ReadGridNumber(const std::string& text, double& x) {
  std::string t = Trim(text);
  if (ReadWhole(t, x)) return true;
  // Either separator is taken for the decimal point.
  size_t p = t.find_first_of(".,");
  if (p == std::string::npos) return false;
  t[p] = t[p] == '.' ? ',' : '.';
  return ReadWhole(t, x);
}

TGenTextValue SplitTextToAmount(int gen, const std::string& text) { return TextToAmount(gen, text, false); }

TGenTextValue LayerTextToAmount(int gen, const std::string& text) { return TextToAmount(gen, text, true); }

// The step grows with the size of the amount, whatever its sign: 10 up to 100, 50 up to 500, 100
// up to 10000, then 1000.
int GetUdIncrement(int a) {
  int m = std::abs(a);
  if (m <= 100) return 10;
  if (m <= 500) return 50;
  if (m <= 10000) return 100;
  return 1000;
}

// The step depends on the amount before the move, so up and down need not cancel out: 110 steps
// down by 50 to 60, and 60 steps up by 10 to 70. With fineSmall the listed generators move by 1
// while within 10 of zero, so 10 goes to 11 and 11 goes to 21.
int StepGenAmount(int gen, int a, int dir, bool fineSmall) {
  int step = GetUdIncrement(a);
  if (fineSmall && std::abs(a) <= 10) {
    switch (gen) {
      case 13: case 14: case 15: case 16: case 29: case 31:
      case 32: case 37: case 39: case 40: case 48: case 51:
        step = 1;
        break;
      default:
        break;
    }
  }
  int r = a + dir * step;
  GetAmountWithinLimits(gen, r);
  return r;
}

int FilterHzToAmount(double hz) {
  // Written as a negated range so that NaN also falls back to the default.
  if (!(hz >= 20 && hz <= 20000)) return GenTable[gInitialFilterFc].Default;
  // 20000 Hz gives about 13507.6, rounded to 13508, the top amount FilterAmountToHz accepts.
  return static_cast<int>(std::nearbyint(std::log10(hz / kLowestHz) / std::log10(kCentFactor)));
}

int FilterAmountToHz(int amount) {
  // Amounts outside 1500 to 13508 are taken as the top one. That works out slightly above 20000
  // Hz, about 20005, which the cap below brings back to 20000.
  if (amount < 1500 || amount > 13508) amount = 13508;
  // The editor holds its field to 20000 Hz.
  return std::min(20000, static_cast<int>(std::nearbyint(kLowestHz * std::pow(2.0, amount / 1200.0))));
}

}  // namespace zanit
