#pragma once
// The global stereo reverberator: eight pairs of damped feedback combs.
#include <array>
#include <cstdint>
#include <vector>

namespace zanit {

class TComb {
 public:
  explicit TComb(int32_t length = 1);
  void SetBufferSize(int32_t length);
  void SetDamp(float d) {
    fDampA = d;
    fDampB = 1 - d;
  }
  // One step: returns the delayed sample and feeds `input` back in.
  float Process(float input);
  // Zeroes the delay line; the filter state is kept.
  void Mute();

  float fFeedback = 0;
  float fFilterStore = 0;
  float fDampA = 0;
  float fDampB = 1;
  std::vector<float> fBuffer;
  int32_t fBufferSize = 0;
  int32_t fBufferIndex = 0;
};

struct TCombArray {
  TComb Left;
  TComb Right;
};

class TfReeverb {
 public:
  // Left comb lengths of the eight pairs; each right comb is 23 longer.
  static constexpr std::array<int32_t, 8> kCombLengths = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr int32_t kStereoSpread = 23;

  TfReeverb();
  // Processes `sampleframes` frames of the two mix buffers in place.
  void Process(float* L, float* R) { Process(L, R, sampleframes); }
  void Process(float* L, float* R, int32_t frames);

  void SetAmount(int percent);  // 0..100
  void SetWidth(int percent);   // 0..100
  void SetRoomSize(int pos);    // 0..5
  int GetAmount() const;
  int GetWidth() const;
  int GetRoom() const;
  void Mute();

  float fGain = 0.05f;
  float fRoomSize = 0.95f;
  float fDamp = 0.05f;
  float fWet = 0.5f;
  float fWet1 = 0, fWet2 = 0;
  float fDry = 0.5f;
  float fWidth = 0.8f;
  std::array<TCombArray, 8> fComb;
  int32_t sampleframes = 0;

 private:
  void UpdateWet();
};

}  // namespace zanit
