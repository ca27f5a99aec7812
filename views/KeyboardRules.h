#pragma once
// The arithmetic behind the on-screen keyboard and the key-range maps: key
// geometry and hit tests, velocity from the pointer, the hover and zone
// texts, the region marks, and the keyboard's settings. Free of Qt, so the
// views, the dialogs and the tests share one definition.
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

// The keyboard picture is 75 white keys over the control's width. Black
// keys are placed on a reference width of 964 units: octave o starts at
// 90·o units, its black keys at the offsets below, each 8 units wide.
constexpr int kNumWhiteKeys = 75;
constexpr int kKeyboardRefWidth = 964;
constexpr int kOctaveRefWidth = 90;
constexpr int kBlackKeyRefWidth = 8;
extern const int kBlackKeyRefStart[5];  // C#, D#, F#, G#, A#

// PC keys: "AWSEDFTGYHUJKOLP" play the menu tags 36..51 (plus LiveOctave).
extern const char kPCKeyLetters[17];
constexpr int kFirstPCKeyTag = 36;
constexpr int kNumPCKeys = 16;
// LiveOctave for "Octave 1" .. "Octave 9" (digits 1..9).
extern const int kOctaveOffsets[9];
constexpr int kInitialLiveOctave = 12;
constexpr int kInitialVelocity = 100;
constexpr int kPCKeyVelocity = 100;

bool isBlackKey(int key);
// White key n (0..74) as a key number, at most 127.
int GetWhiteKey(int n);

// Pixel extents in a keyboard `W` pixels wide. A black key's span is false
// for white keys and for keys the picture has no black key for.
bool BlackKeySpan(int key, double W, double& left, double& right);
void WhiteKeySpan(int n, double W, double& left, double& right);
// The y below which black keys lie: round(31·H/50).
int BlackKeyHeight(int H);

struct TKeyHit {
  int Key = 0;
  bool Black = false;
};
// The key under (x, y) in a W×H keyboard; x is clamped at 0 and keys stop
// at 127 on the right.
TKeyHit KeyAt(int x, int y, int W, int H);
// Velocity from the pointer's height on the hit key: deeper is louder,
// 1..127. The top row gives 1, not 0, which would be a note-off.
int VelocityAt(const TKeyHit& hit, int y, int H);

// The PC key letter for `key` with that LiveOctave, or 0 outside the 16 keys.
char PCKeyLetter(int key, int liveOctave);
// ", PC key = A" or "".
std::string PCKeyText(int key, int liveOctave);
// Index 0..15 of a letter (either case) in "AWSEDFTGYHUJKOLP", or -1.
int PCKeyIndex(char letter);

// Status bar text while hovering: "Key# 60 = C, Vel = 100, PC key = K".
std::string HoverStatusText(int key, int velocity, int liveOctave);

// The zones from 1 on whose key range holds `key` and whose velocity
// range holds `vel`; a velocity outside 0..127 is not tested. Ranges not
// set mean 0..127, and a low key of 255 counts as 0.
std::vector<int> ZonesAtKey(const RPresetData* pd, int key, int vel);
std::vector<int> ZonesAtKey(const RInstData* id, int key, int vel);
// Whether a note of `key` at `vel` reaches a split whose sample lies in ROM
// (such splits stay silent): through the instrument, or through the
// preset's layers when no instrument is given.
bool KeyPlaysRomSample(const RPresetData* pd, const RInstData* id, int key, int vel);
// "C5[#60][Vel=100] (Splits:1 + 3)"; layers say "Layers". No zone gives
// "Nothing found for this key/velocity!" as the list.
std::string KeyInfoText(int key, int vel, bool middleCIsC3, bool splits, const std::vector<int>& zones);
// The octave shown beside a note name: key div 12, less 2 for middle C as C3.
int OctaveOf(int key, bool middleCIsC3);

// What DrawRegion paints on a W×H keyboard.
struct TRegionMarks {
  bool HasRange = false;
  int X0 = 0, X1 = 0, Height = 0;  // outline x0..x1 × 0..Height
  bool Purple = false;             // rootkey -2
  bool HasRoot = false;
  int RootX = 0, RootY = 0;  // the diamond's base point
  bool RootBlack = false;    // yellow near the top, else green at the bottom
  int BarX0 = 0, BarX1 = 0, BarY = 0;  // the keys the PC keyboard plays
};
TRegionMarks ComputeRegionMarks(int keylo, int keyhi, int rootkey, int liveOctave, int W, int H);

struct TOctaveLabel {
  int X = 0;
  std::string Text;  // UTF-8
};
// The eleven octave numbers written along the bottom of the keyboard.
std::vector<TOctaveLabel> OctaveLabels(bool middleCIsC3, int W);

// Settings, section "Keyboard".
enum class TVelocityControl { VerticalPosition = 0, MouseWheel = 1 };
struct TKeyboardSettings {
  TVelocityControl VelocityControl = TVelocityControl::VerticalPosition;
  bool ShowHint = true;
};
TKeyboardSettings ReadKeyboardSettings();
void WriteVelocityControl(TVelocityControl v);
void WriteShowHint(bool on);
extern const char kKeyboardHint[];

}  // namespace zanit
