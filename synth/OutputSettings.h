#pragma once
// What the settings page shows and plays for the audio output: block and
// latency times, the latency slider's rescaling, and the test tone.
#include <array>
#include <cstdint>
#include <string>

#include "AudioOutput.h"

namespace zanit {

// The block lengths offered for the standard block output ("Samples /
// buffer", stored as the item index in "Small Buffer Size") and for the
// small-block output.
constexpr std::array<uint32_t, 4> kWaveBlockChoices{1024, 1536, 2048, 4096};
constexpr std::array<uint32_t, 4> kSmallBlockChoices{512, 1024, 1536, 2048};
// The latency slider's range: blocks queued ahead.
constexpr int kMinLatencyBlocks = 1, kMaxLatencyBlocks = 18;

// Milliseconds of `frames` frames, truncated (at 44100: frames · 10 / 441).
int BlockMs(uint32_t frames, uint32_t rate = 44100);
// Milliseconds of `blocks` queued blocks of `frames` frames.
int LatencyMs(int blocks, uint32_t frames, uint32_t rate = 44100);
// "%d ms".
std::string MsLabel(int ms);
// The slider position that keeps the queued time about the same when the
// block length changes from `oldFrames` to `newFrames`, within the range.
int RescaleLatencyBlocks(int blocks, uint32_t oldFrames, uint32_t newFrames, uint32_t rate = 44100);

// The test tone: a sine of amplitude 5000 whose period starts at 24 frames
// and shrinks by the factor 0.99999 after every frame (a rising sweep).
class TTestSweep {
 public:
  int16_t Next();
  void Fill(TShortStereoSample* out, uint32_t frames);

 private:
  uint64_t k_ = 0;
  double p_ = 24;
};

struct TTestToneConfig {
  TOutputKind Kind = TOutputKind::Alsa;
  int Device = -1;
  uint32_t BlockFrames = 1536;  // 0 is refused with "Invalid buffer size!"
  uint32_t NumBlocks = 4;
  double Seconds = 2;
};
// Plays the test tone through the chosen output and returns when it has
// ended. Failures are told to the user (UserIO); false then.
bool PlayTestTone(const TTestToneConfig& config);

}  // namespace zanit
