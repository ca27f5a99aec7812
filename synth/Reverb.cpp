/*
 * Each frame's two channels are summed, scaled and sent through the parallel combs of both sides,
 * whose outputs are added up, crossed between the sides by the wet gains and mixed with the dry
 * signal. The setters turn whole-number settings into the gains that processing reads. The delay
 * lines keep their contents between calls, so a tail runs on into the next block.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zanit {

namespace {
// Zero and denormal values (all exponent bits clear) become 0, so decaying
// tails never fall into slow denormal arithmetic.
inline float Flush(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & 0x7F800000u) == 0 ? 0.0f : x;
}
}  // namespace

TComb::TComb(int32_t length) { SetBufferSize(length); }

void TComb::SetBufferSize(int32_t length) {
  fBufferSize = std::max<int32_t>(1, length);
  fBuffer.assign(static_cast<size_t>(fBufferSize), 0.0f);
  fBufferIndex = 0;
}

float TComb::Process(float input) {
  float& slot = fBuffer[static_cast<size_t>(fBufferIndex)];
  const float y = Flush(slot);
  // A one-pole low-pass in the feedback path: at damping 0.05 it takes 95% of the delayed sample
  // and 5% of its previous output, so high frequencies fade sooner.
  fFilterStore = Flush(y * fDampB + fFilterStore * fDampA);
  slot = fFilterStore * fFeedback + input;
  if (++fBufferIndex >= fBufferSize) fBufferIndex = 0;
  return y;
}

void TComb::Mute() { std::fill(fBuffer.begin(), fBuffer.end(), 0.0f); }

TfReeverb::TfReeverb() {
  for (size_t i = 0; i < fComb.size(); ++i) {
    fComb[i].Left.SetBufferSize(kCombLengths[i]);
    fComb[i].Right.SetBufferSize(kCombLengths[i] + kStereoSpread);
  }
  SetRoomSize(3);
  UpdateWet();
  Mute();
}

void TfReeverb::UpdateWet() {
  // The two gains add up to fWet at every width. Width 0 makes them equal, so both sides get the
  // same reverb; width 1 leaves no crossing. With wet 0.5 and width 0.8 they are 0.45 and 0.05.
  fWet1 = fWet * (fWidth / 2 + 0.5f);
  fWet2 = fWet * (1 - fWidth) / 2;
}

void TfReeverb::SetAmount(int percent) {
  fWet = static_cast<float>(std::clamp(percent, 0, 100)) / 100;
  fDry = 1 - fWet;
  fGain = fWet * 0.1f + 0.03f;
  UpdateWet();
}

void TfReeverb::SetWidth(int percent) {
  fWidth = static_cast<float>(std::clamp(percent, 0, 100)) / 100;
  UpdateWet();
}

void TfReeverb::SetRoomSize(int pos) {
  // Positions 0 to 5 give a feedback of 0.92 to 0.97; it must stay below 1 for the tails to decay.
  fRoomSize = static_cast<float>(std::clamp(pos, 0, 5)) / 100 + 0.92f;
  for (auto& pair : fComb) {
    pair.Left.fFeedback = pair.Right.fFeedback = fRoomSize;
    pair.Left.SetDamp(fDamp);
    pair.Right.SetDamp(fDamp);
  }
}

int TfReeverb::GetAmount() const { return static_cast<int>(std::nearbyint(fWet * 100)); }
int TfReeverb::GetWidth() const { return static_cast<int>(std::nearbyint(fWidth * 100)); }
int TfReeverb::GetRoom() const { return static_cast<int>(std::nearbyint((fRoomSize - 0.92f) / 0.01f)); }

void TfReeverb::Mute() {
  for (auto& pair : fComb) {
    pair.Left.Mute();
    pair.Right.Mute();
  }
}

void TfReeverb::Process(float* L, float* R, int32_t frames) {
  if (fWet == 0) return;
  for (int32_t i = 0; i < frames; ++i) {
    const float input = (L[i] + R[i]) * fGain;
    float outL = 0, outR = 0;
    for (auto& pair : fComb) {
      outL += pair.Left.Process(input);
      outR += pair.Right.Process(input);
    }
    const float l = L[i], r = R[i];
    L[i] = outL * fWet1 + outR * fWet2 + l * fDry;
    R[i] = outR * fWet1 + outL * fWet2 + r * fDry;
  }
}

}  // namespace zanit
