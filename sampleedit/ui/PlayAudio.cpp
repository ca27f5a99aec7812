#include "PlayAudio.h"

#include <algorithm>
#include <cmath>

#include "Sf2Model.h"

namespace zanit {

TPlayAudio::TPlayAudio(TPlaySnapshot snap) : s_(std::move(snap)) {}

TPlayAudio::~TPlayAudio() { Stop(); }

float TPlayAudio::SliderGain(int position) { return std::pow(10.0f, -static_cast<float>(position) / 200.0f); }

bool TPlayAudio::Start(std::unique_ptr<IAudioOutput> out, std::string& error) {
  out_ = std::move(out);
  if (!out_ || !out_->Open(error)) {
    if (error.empty()) error = "Could not open wave out device";
    out_.reset();
    Finished = true;
    return false;
  }
  scratch_.resize(std::max<uint32_t>(out_->BufferFrames(), 1));
  if (!out_->Start(*this, error)) {
    out_->Stop();
    out_.reset();
    Finished = true;
    return false;
  }
  return true;
}

void TPlayAudio::Stop() {
  if (out_) out_->Stop();
  out_.reset();
}

bool TPlayAudio::Next(const TWaveArr& w, int64_t len, int64_t ls, int64_t le, bool loop, int64_t& pos, float gain,
                      int16_t& v) {
  len = std::min<int64_t>(len, static_cast<int64_t>(w->size()));
  const bool looping = loop && ls < le && le <= len;
  if (looping && pos >= le) pos = ls;
  if (pos >= len) return false;
  float x = static_cast<float>((*w)[static_cast<size_t>(pos++)]) * gain;
  v = static_cast<int16_t>(std::clamp(std::nearbyint(x), -32768.0f, 32767.0f));
  return true;
}

void TPlayAudio::RenderShort(TShortStereoSample* out, uint32_t frames) {
  const float gain = Gain.load(std::memory_order_relaxed);
  const bool loop = Looped.load(std::memory_order_relaxed);
  const bool sine = Sine.load(std::memory_order_relaxed), only = SineOnly.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < frames; ++i) out[i] = {0, 0};
  if (Finished.load(std::memory_order_relaxed) || !s_.First) return;
  for (uint32_t i = 0; i < frames; ++i) {
    int16_t a = 0, b = 0;
    if (!Next(s_.First, s_.Length1, s_.LoopStart1, s_.LoopEnd1, loop, pos1_, gain, a)) {
      Finished = true;
      break;
    }
    if (s_.Second && !Next(s_.Second, s_.Length2, s_.LoopStart2, s_.LoopEnd2, loop, pos2_, gain, b)) b = 0;
    if (sine) {
      const int sv = static_cast<int>(std::nearbyint(std::sin(static_cast<double>(sineK_++) * s_.SineStep) * 32767));
      a = static_cast<int16_t>(std::clamp(only ? sv : a + sv, -32768, 32767));
      b = static_cast<int16_t>(std::clamp(only ? sv : b + sv, -32768, 32767));
    }
    out[i] = s_.Second ? TShortStereoSample{a, b} : TShortStereoSample{a, a};
  }
  Position.store(pos1_, std::memory_order_relaxed);
}

void TPlayAudio::RenderFloat(float* left, float* right, uint32_t frames) {
  if (scratch_.size() < frames) {
    // The output promised BufferFrames; a larger call is played in parts.
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(std::max<size_t>(scratch_.size(), 1)));
      RenderFloat(left + done, right + done, n);
      done += n;
    }
    return;
  }
  RenderShort(scratch_.data(), frames);
  for (uint32_t i = 0; i < frames; ++i) {
    left[i] = scratch_[i].Le / 32768.0f;
    right[i] = scratch_[i].Ri / 32768.0f;
  }
}

}  // namespace zanit
