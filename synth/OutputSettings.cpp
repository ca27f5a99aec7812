/*
 * Converts block lengths to times for the settings page and plays a sweep through a chosen output.
 * PlayTestTone wraps a TTestSweep in a render source, which the output pulls from while the
 * calling thread sleeps.
 */
#include "OutputSettings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "Sf2Model.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

int BlockMs(uint32_t frames, uint32_t rate) {
  // The product is formed in 64 bits so it cannot overflow; 1536 frames at 44100 give 34 ms.
  return rate ? static_cast<int>(uint64_t(frames) * 1000 / rate) : 0;
}

int LatencyMs(int blocks, uint32_t frames, uint32_t rate) {
  // Multiplies before truncating: 4 blocks of 1536 frames give 139 ms, not 4 · 34 = 136.
  return rate && blocks > 0 ? static_cast<int>(uint64_t(blocks) * frames * 1000 / rate) : 0;
}

std::string MsLabel(int ms) { return std::to_string(ms) + " ms"; }

int RescaleLatencyBlocks(int blocks, uint32_t oldFrames, uint32_t newFrames, uint32_t rate) {
  const int newMs = BlockMs(newFrames, rate);
  // Rounded (halves to even): 4 blocks of 34 ms become 3 of 46 ms, not 2.
  const int pos = newMs > 0 ? static_cast<int>(std::nearbyint(double(BlockMs(oldFrames, rate)) * blocks / newMs)) : blocks;
  // If the new block is shorter than 1 ms or the rate is 0, the old count is kept, though still
  // limited here.
  return std::clamp(pos, kMinLatencyBlocks, kMaxLatencyBlocks);
}

int16_t TTestSweep::Next() {
  const double v = std::nearbyint(std::sin(double(k_) / p_) * 5000);
  ++k_;
  p_ *= 0.99999;
  return static_cast<int16_t>(v);
}

void TTestSweep::Fill(TShortStereoSample* out, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = Next();
    out[i] = {v, v};
  }
}

namespace {

class TSweepSource final : public IRenderSource {
 public:
  void RenderShort(TShortStereoSample* out, uint32_t frames) override { sweep_.Fill(out, frames); }
  void RenderFloat(float* left, float* right, uint32_t frames) override {
    // Next advances the sweep, so it is called once per frame and its value shared by both
    // channels.
    for (uint32_t i = 0; i < frames; ++i) left[i] = right[i] = sweep_.Next() / 32767.0f;
  }

 private:
  TTestSweep sweep_;
};

}  // namespace

bool PlayTestTone(const TTestToneConfig& config) {
  if (config.BlockFrames == 0) {
    UserIO().Error("Invalid buffer size!");
    return false;
  }
  std::unique_ptr<IAudioOutput> out;
  if (config.Kind == TOutputKind::Jack) {
    out = MakeJackOutput("zanit-test-tone", true, config.Device, 0);
  } else if (config.Kind == TOutputKind::Null) {
    out = MakeNullOutput(44100, config.BlockFrames);
  } else {
    TBlockOutputConfig b;
    b.Kind = config.Kind;
    b.Device = config.Device;
    b.BlockFrames = config.BlockFrames;
    b.NumBlocks = config.NumBlocks;
    b.StreamName = "Zanit test tone";
    out = MakeBlockOutput(b);
  }
  TSweepSource src;
  std::string error;
  if (!out->Open(error) || !out->Start(src, error)) {
    Info("Test tone: %s", error.c_str());
    // Also reached when Open succeeded and Start failed, so the output is stopped before `src`
    // goes away.
    out->Stop();
    UserIO().Error("Can't open audio output!");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, config.Seconds)));
  // `src` is destroyed before `out`, so the output must have stopped pulling from it by the time
  // this function returns.
  out->Stop();
  return true;
}

}  // namespace zanit
