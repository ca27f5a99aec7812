/*
 * Works out, for a given widget size, where keys, labels and region marks lie and which key and
 * velocity a point means; it also finds the zones a key reaches and builds the texts shown for
 * them. Painting and hit testing share the same black key spans, so they cannot drift apart.
 * Nothing is kept between calls, and settings go straight to the ConfigStore.
 */
#include "KeyboardRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ConfigStore.h"
#include "Sf2Generators.h"

namespace zanit {

// Left edges of the black keys within one octave of the reference picture, in the order BlackIndex
// returns; BlackKeySpan scales them to the real width.
const int kBlackKeyRefStart[5] = {6, 22, 45, 60, 75};
// A letter's position is its distance in semitones from the lowest PC key, so the order sets the
// pitch.
const char kPCKeyLetters[17] = "AWSEDFTGYHUJKOLP";
const int kOctaveOffsets[9] = {-24, -12, 0, 12, 24, 36, 48, 60, 72};
const char kKeyboardHint[] =
    "Click/draw to sound notes - or use your external keyboard!\r\nPress right mouse button for a menu with options.";

namespace {

constexpr int kWhiteOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
// Position of a black pitch class (1, 3, 6, 8, 10) among kBlackKeyRefStart.
int BlackIndex(int pitchClass) {
  switch (pitchClass) {
    case 1: return 0;
    case 3: return 1;
    case 6: return 2;
    case 8: return 3;
    case 10: return 4;
    default: return -1;
  }
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

struct TRange {
  int Lo, Hi;
};
TRange ZoneRange(const RGenValue& g) {
  if (!g.Defined) return {0, 127};
  return {g.Lo(), g.Hi()};
}

// A low key of 255 counts as 0, and a velocity outside 0..127 matches on the key alone.
bool Matches(const TGenSlots& gens, int key, int vel) {
  TRange k = ZoneRange(gens[gKeyRange]);
  if (k.Lo == 255) k.Lo = 0;
  if (key < k.Lo || key > k.Hi) return false;
  if (vel < 0 || vel > 127) return true;
  const TRange v = ZoneRange(gens[gVelRange]);
  return vel >= v.Lo && vel <= v.Hi;
}

}  // namespace

bool isBlackKey(int key) { return key >= 0 && BlackIndex(key % 12) >= 0; }

// White key 8 is the second of octave 1: 12 + 2 gives key 14.
int GetWhiteKey(int n) {
  n = std::clamp(n, 0, kNumWhiteKeys - 1);
  return std::min(127, (n / 7) * 12 + kWhiteOffsets[n % 7]);
}

// For white or out-of-range keys this returns false and leaves left and right untouched.
bool BlackKeySpan(int key, double W, double& left, double& right) {
  if (key < 0 || key > 127) return false;
  const int idx = BlackIndex(key % 12);
  if (idx < 0) return false;
  const double s = W / kKeyboardRefWidth;
  left = (kOctaveRefWidth * (key / 12) + kBlackKeyRefStart[idx]) * s;
  right = left + kBlackKeyRefWidth * s;
  return true;
}

void WhiteKeySpan(int n, double W, double& left, double& right) {
  const double w = W / kNumWhiteKeys;
  left = n * w;
  right = (n + 1) * w;
}

int BlackKeyHeight(int H) { return Round(31.0 * H / 50.0); }

TKeyHit KeyAt(int x, int y, int W, int H) {
  x = std::max(x, 0);
  if (W <= 0) return {0, false};
  // Black keys overlap the white ones, so they are tried first; a point exactly on their edge
  // falls to the white key.
  if (y < BlackKeyHeight(H)) {
    // Octave 10 ends at key 127: only its C#, D# and F# exist.
    for (int key = 1; key <= 127; ++key) {
      double l, r;
      if (BlackKeySpan(key, W, l, r) && x > l && x < r) return {key, true};
    }
  }
  // Subtracting a half before rounding picks the key the point lies in: with keys 10 wide, x 27
  // gives 2.2 and so 2. The cap keeps the cast in range.
  const double n = std::nearbyint(x / (static_cast<double>(W) / kNumWhiteKeys) - 0.5);
  return {GetWhiteKey(static_cast<int>(std::min(n, 1000.0))), false};
}

// Lower on the key is louder. At H 50 and y 20 a white key gives 20 * 127 / 47 = 54, a black one
// 20 * 127 / 25 = 101.
int VelocityAt(const TKeyHit& hit, int y, int H) {
  const int span = std::max(1, hit.Black ? H / 2 : H - 3);
  return std::clamp(y * 127 / span, 1, 127);
}

char PCKeyLetter(int key, int liveOctave) {
  const int i = key - liveOctave - kFirstPCKeyTag;
  return i >= 0 && i < kNumPCKeys ? kPCKeyLetters[i] : 0;
}

std::string PCKeyText(int key, int liveOctave) {
  const char c = PCKeyLetter(key, liveOctave);
  return c ? std::string(", PC key = ") + c : std::string();
}

int PCKeyIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  // strchr would match the terminator for a zero letter, hence the test.
  const char* p = letter ? std::strchr(kPCKeyLetters, letter) : nullptr;
  return p ? static_cast<int>(p - kPCKeyLetters) : -1;
}

std::string HoverStatusText(int key, int velocity, int liveOctave) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "Key# %d = %s, Vel = %d%s", key, NoteName(key).c_str(), velocity,
                PCKeyText(key, liveOctave).c_str());
  return buf;
}

// Entry 0 is skipped, and the result ascends, so its front is the lowest match.
std::vector<int> ZonesAtKey(const RPresetData* pd, int key, int vel) {
  std::vector<int> out;
  if (!pd) return out;
  for (int i = 1; i < pd->numLayers(); ++i)
    if (Matches(pd->Layers[i].Gens, key, vel)) out.push_back(i);
  return out;
}

std::vector<int> ZonesAtKey(const RInstData* id, int key, int vel) {
  std::vector<int> out;
  if (!id) return out;
  for (int i = 1; i < id->numSplits(); ++i)
    if (Matches(id->SplitIGENs[i].Gens, key, vel)) out.push_back(i);
  return out;
}

// An instrument takes precedence over a preset; for a preset, every matching layer's instrument is
// searched with the same key and velocity.
bool KeyPlaysRomSample(const RPresetData* pd, const RInstData* id, int key, int vel) {
  auto instHasRom = [&](const RInstData* inst) {
    for (int z : ZonesAtKey(inst, key, vel))
      if (const RSampleData* sd = inst->SplitIGENs[static_cast<size_t>(z)].Sample; sd && IsRomType(sd->SampleType))
        return true;
    return false;
  };
  if (id) return instHasRom(id);
  if (!pd) return false;
  for (int l : ZonesAtKey(pd, key, vel))
    if (const RInstData* inst = pd->Layers[static_cast<size_t>(l)].Instrument; inst && instHasRom(inst)) return true;
  return false;
}

// Key 60 is in octave 3 when middle C is C3, otherwise 5.
int OctaveOf(int key, bool middleCIsC3) { return key / 12 - (middleCIsC3 ? 2 : 0); }

std::string KeyInfoText(int key, int vel, bool middleCIsC3, bool splits, const std::vector<int>& zones) {
  std::string list;
  for (int z : zones) list += (list.empty() ? "" : " + ") + std::to_string(z);
  if (list.empty()) list = "Nothing found for this key/velocity!";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%d[#%d][Vel=%d] (%s:", NoteName(key).c_str(), OctaveOf(key, middleCIsC3), key,
                vel, splits ? "Splits" : "Layers");
  return buf + list + ")";
}

TRegionMarks ComputeRegionMarks(int keylo, int keyhi, int rootkey, int liveOctave, int W, int H) {
  TRegionMarks m;
  const double k = W / 128.0;
  m.Height = keylo == keyhi && isBlackKey(keylo) ? Round(0.65 * H) : H;
  m.Purple = rootkey == -2;
  // 255 at either end or a high key of 0 means no range. At W 640 keys 60..71 span x 299 to 360.
  if (keylo != 255 && keyhi != 255 && keyhi != 0) {
    m.HasRange = true;
    m.X0 = std::max(0, Round(keylo * k) - 1);
    m.X1 = std::min(W, Round((keyhi + 1) * k));
  }
  // Root keys above 127 (unpitched samples) have no place on the keyboard.
  if (rootkey > 0 && rootkey <= 127) {
    const std::string name = NoteName(rootkey);
    // Moves the mark away from the side without a black key: at W 1280, C 60 lands at 600 + 7 =
    // 607.
    double f = 0.5;
    if (name == "B" || name == "E") f = 0.3;
    if (name == "C" || name == "F") f = 0.7;
    m.HasRoot = true;
    m.RootX = Round(rootkey * k + f * k);
    m.RootBlack = name.size() == 2;
    m.RootY = m.RootBlack ? 15 : H - 2;
  }
  m.BarY = H - 2;
  // Covers tags 36 to 51 shifted by the octave: at W 640 with offset 12, x 240 to 320.
  m.BarX0 = Round((liveOctave + 36) * k);
  m.BarX1 = std::min(W, Round((liveOctave + 52) * k));
  return m;
}

std::vector<TOctaveLabel> OctaveLabels(bool middleCIsC3, int W) {
  const int c = middleCIsC3 ? 2 : 0;
  const double s = static_cast<double>(W) / kKeyboardRefWidth;
  std::vector<TOctaveLabel> out;
  for (int i = 0; i <= 9; ++i) out.push_back({Round((kOctaveRefWidth * i + 3) * s), std::to_string(i - c)});
  // Two digits would not fit under the last octave.
  out.push_back({Round(903 * s), c == 2 ? "8" : "\xC3\x98"});
  return out;
}

TKeyboardSettings ReadKeyboardSettings() {
  ConfigStore cs;
  TKeyboardSettings s;
  // Any stored value other than 1 means vertical position.
  s.VelocityControl = cs.ReadInteger("Keyboard", "Velocity control", 0) == 1 ? TVelocityControl::MouseWheel
                                                                              : TVelocityControl::VerticalPosition;
  s.ShowHint = cs.ReadBool("Keyboard", "Show hint", true);
  return s;
}

void WriteVelocityControl(TVelocityControl v) {
  ConfigStore().WriteInteger("Keyboard", "Velocity control", v == TVelocityControl::MouseWheel ? 1 : 0);
}

void WriteShowHint(bool on) { ConfigStore().WriteBool("Keyboard", "Show hint", on); }

}  // namespace zanit
