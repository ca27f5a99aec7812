#pragma once
// The audition player: plays one sample (or a stereo pair) at its own rate
// on an audio output, looped or once, with a volume and a calibration sine.
// An output that runs at another rate (a JACK server's) gets the sample
// converted to its rate (four-point Hermite interpolation).
// It plays its own snapshot of the data, so the editor may replace its wave
// copy at any time; the controls are atomics read once per block, and the
// output's thread never waits for the editor.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "Sf2Model.h"

namespace zanit {

struct TPlaySnapshot {
  TWaveArr First;   // the channel heard left in stereo (the Left-typed sample), or the mono one
  TWaveArr Second;  // the right channel; null for mono
  uint32_t SampleRate = 44100;
  int64_t Length1 = 0, LoopStart1 = 0, LoopEnd1 = 0;
  int64_t Length2 = 0, LoopStart2 = 0, LoopEnd2 = 0;
  double SineStep = 0;  // radians per frame of the calibration sine
  bool ShownIsSecond = false;  // the editor shows Second: the position is its channel's
};

class TPlayAudio : public IRenderSource {
 public:
  explicit TPlayAudio(TPlaySnapshot snap);
  ~TPlayAudio() override;
  // Opens and starts `out`; false with `error` when it cannot.
  bool Start(std::unique_ptr<IAudioOutput> out, std::string& error);
  // Stops the output; returns after its last block.
  void Stop();

  // Controls, taken at the next block.
  std::atomic<float> Gain{1};
  std::atomic<bool> Looped{true};
  std::atomic<bool> Sine{false}, SineOnly{false};
  // Read by the editor: the play position of the shown channel and the end.
  std::atomic<int64_t> Position{0};
  std::atomic<bool> Finished{false};
  // Blocks the output holds ahead of what is heard (the queue of an ALSA or
  // PulseAudio device). After the block with the last frame this many more
  // (silent) blocks are rendered before Finished: stopping the output drops
  // its queue, and with it the sample's end.
  uint32_t QueuedBlocks = 0;

  // The gain of the volume slider: +10 dB at -100, -10 dB at 100.
  static float SliderGain(int position);

  void RenderShort(TShortStereoSample* out, uint32_t frames) override;
  void RenderFloat(float* left, float* right, uint32_t frames) override;
  // Gets ready for an output at `rate` that asks for up to `blockFrames`
  // frames at a time (Start does this once the output is open).
  void PrepareFor(uint32_t rate, uint32_t blockFrames);

 private:
  // Frames at the sample's own rate; returns those before the end (all of
  // them while it goes on), the rest are silence. With `after`, each
  // frame's play position (of the shown channel, just past it) goes there;
  // without it, the position after the last goes to Position.
  uint32_t RenderSource(TShortStereoSample* out, uint32_t frames, int64_t* after = nullptr);
  // The converted frames, as floats of full scale 32768.
  void Resample(float* left, float* right, uint32_t frames);
  // The next source frame and its play position.
  TShortStereoSample NextSourceFrame(int64_t& after);
  // Moves the next source frame into the history.
  void TakeSourceFrame();
  // The next value of a channel, advancing `pos`; false at its end.
  bool Next(const TWaveArr& w, int64_t len, int64_t ls, int64_t le, bool loop, int64_t& pos, float gain,
            int16_t& v);
  TPlaySnapshot s_;
  std::unique_ptr<IAudioOutput> out_;
  int64_t pos1_ = 0, pos2_ = 0;
  int64_t ShownPosition() const { return s_.ShownIsSecond && s_.Second ? pos2_ : pos1_; }
  uint64_t sineK_ = 0;
  std::vector<TShortStereoSample> scratch_;
  // Rate conversion: the step, the position between history frames 1 and
  // 2, the last four source frames, and the source frames rendered ahead.
  double step_ = 1, phase_ = 0;
  float histL_[4] = {}, histR_[4] = {};
  int64_t histAfter_[4] = {};  // the play positions of the history frames
  std::vector<TShortStereoSample> source_;
  std::vector<int64_t> sourceAfter_;
  size_t sourcePos_ = 0, sourceValid_ = 0;
  bool sourceEnded_ = false;
  int pastEnd_ = 0;  // silent frames taken after the end
  uint32_t blocksAfterEnd_ = 0;  // blocks rendered after the one with the last frame
  // After a block at the sample's own rate: Finished once the queue behind
  // the last frame has played.
  void BlockRendered();
  std::vector<float> floatL_, floatR_;
};

}  // namespace zanit
