/*
 * Feeds an audio output that pulls blocks from it on the output's own thread. Start opens the
 * output, lets PrepareFor size the buffers for the real rate, and then starts the pulling through
 * RenderShort or RenderFloat. At equal rates both take blocks straight from RenderSource;
 * otherwise Resample draws single frames through TakeSourceFrame and NextSourceFrame, which render
 * ahead in blocks. Finished is raised by BlockRendered on the first path and by NextSourceFrame on
 * the second.
 */
#include "PlayAudio.h"

#include <algorithm>
#include <cmath>

#include "Sf2Model.h"

namespace zanit {

TPlayAudio::TPlayAudio(TPlaySnapshot snap) : s_(std::move(snap)) {}

// Stopping comes first because the members declared after out_, the render buffers among them,
// would otherwise be destroyed while the output could still call in.
TPlayAudio::~TPlayAudio() { Stop(); }

// Position 0 gives 1, and -100 gives 10^0.5, about 3.16.
float TPlayAudio::SliderGain(int position) { return std::pow(10.0f, -static_cast<float>(position) / 200.0f); }

bool TPlayAudio::Start(std::unique_ptr<IAudioOutput> out, std::string& error) {
  out_ = std::move(out);
  if (!out_ || !out_->Open(error)) {
    if (error.empty()) error = "Could not open wave out device";
    out_.reset();
    Finished = true;
    return false;
  }
  // Has to come before out_->Start: from then on the output may ask for blocks, which need the
  // buffers and the step.
  PrepareFor(out_->SampleRate(), out_->BufferFrames());
  if (!out_->Start(*this, error)) {
    out_->Stop();
    out_.reset();
    Finished = true;
    return false;
  }
  return true;
}

void TPlayAudio::PrepareFor(uint32_t rate, uint32_t blockFrames) {
  // At least one frame, because RenderShort advances by the buffer size and would not move with an
  // empty one.
  const uint32_t block = std::max<uint32_t>(blockFrames, 1);
  scratch_.resize(block);
  step_ = 1;
  if (rate == 0 || s_.SampleRate == 0 || rate == s_.SampleRate) return;
  // Source frames per output frame: a 22050 Hz sample on a 44100 Hz output gives 0.5.
  step_ = static_cast<double>(s_.SampleRate) / rate;
  source_.resize(block);
  sourceAfter_.resize(block);
  sourcePos_ = sourceValid_ = source_.size();  // nothing rendered ahead yet
  floatL_.resize(block);
  floatR_.resize(block);
  // Frames 2 and 3 of the history are the first two of the sample, and the
  // first step brings the first between 1 and 2, where it is played.
  std::fill(histL_, histL_ + 4, 0.0f);
  std::fill(histR_, histR_ + 4, 0.0f);
  std::fill(histAfter_, histAfter_ + 4, ShownPosition());
  // This already renders a block with the present controls, so the gain, loop and sine settings
  // belong before Start.
  for (int k = 0; k < 2; ++k) TakeSourceFrame();
  phase_ = 1;
}

void TPlayAudio::Stop() {
  if (out_) out_->Stop();
  out_.reset();
}

bool TPlayAudio::Next(const TWaveArr& w, int64_t len, int64_t ls, int64_t le, bool loop, int64_t& pos, float gain,
                      int16_t& v) {
  len = std::min<int64_t>(len, static_cast<int64_t>(w->size()));
  // The loop end is exclusive: with a loop of 100 to 200, frame 199 is followed by 100. A loop
  // that is empty or reaches past the data is ignored, and the sample then plays to its end.
  const bool looping = loop && ls < le && le <= len;
  if (looping && pos >= le) pos = ls;
  if (pos >= len) return false;
  float x = static_cast<float>((*w)[static_cast<size_t>(pos++)]) * gain;
  v = static_cast<int16_t>(std::clamp(std::nearbyint(x), -32768.0f, 32767.0f));
  return true;
}

uint32_t TPlayAudio::RenderSource(TShortStereoSample* out, uint32_t frames, int64_t* after) {
  const float gain = Gain.load(std::memory_order_relaxed);
  const bool loop = Looped.load(std::memory_order_relaxed);
  const bool sine = Sine.load(std::memory_order_relaxed), only = SineOnly.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < frames; ++i) out[i] = {0, 0};
  uint32_t i = 0;
  const bool over = sourceEnded_ || Finished.load(std::memory_order_relaxed) || !s_.First;
  for (; !over && i < frames; ++i) {
    int16_t a = 0, b = 0;
    // The first channel decides the length. When the second one runs out earlier, it falls silent
    // and playback goes on.
    if (!Next(s_.First, s_.Length1, s_.LoopStart1, s_.LoopEnd1, loop, pos1_, gain, a)) {
      sourceEnded_ = true;
      break;
    }
    if (s_.Second && !Next(s_.Second, s_.Length2, s_.LoopStart2, s_.LoopEnd2, loop, pos2_, gain, b)) b = 0;
    if (sine) {
      const int sv = static_cast<int>(std::nearbyint(std::sin(static_cast<double>(sineK_++) * s_.SineStep) * 32767));
      a = static_cast<int16_t>(std::clamp(only ? sv : a + sv, -32768, 32767));
      b = static_cast<int16_t>(std::clamp(only ? sv : b + sv, -32768, 32767));
    }
    out[i] = s_.Second ? TShortStereoSample{a, b} : TShortStereoSample{a, a};
    if (after) after[i] = ShownPosition();
  }
  if (after)
    std::fill(after + i, after + frames, ShownPosition());
  else
    Position.store(ShownPosition(), std::memory_order_relaxed);
  return i;
}

TShortStereoSample TPlayAudio::NextSourceFrame(int64_t& after) {
  if (sourcePos_ >= source_.size()) {
    sourceValid_ = RenderSource(source_.data(), static_cast<uint32_t>(source_.size()), sourceAfter_.data());
    sourcePos_ = 0;
  }
  // The end is reached when the sample's last frame has left the part of
  // the history that is played.
  if (sourcePos_ >= sourceValid_ && sourceEnded_ && ++pastEnd_ >= 3) Finished = true;
  after = sourceAfter_[sourcePos_];
  return source_[sourcePos_++];
}

void TPlayAudio::TakeSourceFrame() {
  int64_t after = 0;
  const TShortStereoSample f = NextSourceFrame(after);
  std::copy(histL_ + 1, histL_ + 4, histL_);
  std::copy(histR_ + 1, histR_ + 4, histR_);
  std::copy(histAfter_ + 1, histAfter_ + 4, histAfter_);
  histL_[3] = f.Le;
  histR_[3] = f.Ri;
  histAfter_[3] = after;
}

void TPlayAudio::Resample(float* left, float* right, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    // phase_ carries over from block to block. A step of 2 takes two source frames for an output
    // frame; a step of 0.5 takes one for every two.
    while (phase_ >= 1) {
      TakeSourceFrame();
      phase_ -= 1;
    }
    // Hermite through frames 0..3, between 1 and 2.
    const auto hermite = [t = static_cast<float>(phase_)](const float* y) {
      // The curve passes through the frames themselves: t = 0 gives y[1] and t = 1 gives y[2].
      const float c1 = 0.5f * (y[2] - y[0]);
      const float c2 = y[0] - 2.5f * y[1] + 2 * y[2] - 0.5f * y[3];
      const float c3 = 0.5f * (y[3] - y[0]) + 1.5f * (y[1] - y[2]);
      return ((c3 * t + c2) * t + c1) * t + y[1];
    };
    left[i] = hermite(histL_);
    right[i] = hermite(histR_);
    phase_ += step_;
  }
  // What is heard lies between history frames 1 and 2.
  Position.store(histAfter_[1], std::memory_order_relaxed);
}

void TPlayAudio::BlockRendered() {
  // The old count is compared: with QueuedBlocks 0 the block holding the end finishes at once,
  // with 3 the third block after it does.
  if (sourceEnded_ && blocksAfterEnd_++ >= QueuedBlocks) Finished = true;
}

void TPlayAudio::RenderShort(TShortStereoSample* out, uint32_t frames) {
  if (step_ == 1) {
    RenderSource(out, frames);
    BlockRendered();
    return;
  }
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(floatL_.size()));
    Resample(floatL_.data(), floatR_.data(), n);
    // The interpolation can overshoot its input, so the values are clamped before they become
    // 16-bit.
    for (uint32_t i = 0; i < n; ++i)
      out[done + i] = {static_cast<int16_t>(std::clamp(std::nearbyint(floatL_[i]), -32768.0f, 32767.0f)),
                       static_cast<int16_t>(std::clamp(std::nearbyint(floatR_[i]), -32768.0f, 32767.0f))};
    done += n;
  }
}

void TPlayAudio::RenderFloat(float* left, float* right, uint32_t frames) {
  if (step_ != 1) {
    // Resample writes straight into the caller's arrays, so this path has no limit on frames.
    Resample(left, right, frames);
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] /= 32768.0f;
      right[i] /= 32768.0f;
    }
    return;
  }
  if (scratch_.size() < frames) {
    // The output promised BufferFrames; a larger call is played in parts.
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(std::max<size_t>(scratch_.size(), 1)));
      RenderFloat(left + done, right + done, n);
      done += n;
    }
    return;
  }
  RenderSource(scratch_.data(), frames);
  BlockRendered();
  for (uint32_t i = 0; i < frames; ++i) {
    left[i] = scratch_[i].Le / 32768.0f;
    right[i] = scratch_[i].Ri / 32768.0f;
  }
}

}  // namespace zanit
