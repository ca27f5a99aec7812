#pragma once
// Rendering voices for one block into the two mix buffers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SynthTables.h"
#include "SynthTypes.h"

namespace zanit {

enum class TInterpolation : int { Normal = 0, Perfect = 1 };

struct TBlockContext {
  const TSynthTables* T = nullptr;
  const TSincTables* S = nullptr;
  float* MixL = nullptr;
  float* MixR = nullptr;
  uint32_t Frames = 0;
  TInterpolation Interp = TInterpolation::Normal;
};

// Applies the voice's changed modulators, then renders it for the block.
// Returns false when the voice ended (its remaining frames are skipped).
// Allocates its working rows: the synthesizer renders through
// RenderVoiceGroup.
bool RenderVoice(const TBlockContext& ctx, WNoteWaveRec& v, TKeyStates key);

// The rows a group render works in, for blocks of up to `frames` frames;
// one per rendering thread.
struct TVoiceScratch {
  static constexpr size_t kLanes = 8;
  explicit TVoiceScratch(uint32_t frames)
      : Frames(frames), X(kLanes * frames), C(kLanes * frames), R(kLanes * frames) {}
  uint32_t Frames;
  // One row per lane (voice), `Frames` apart: the interpolated points at
  // their level; the filter coefficients of each frame where they change.
  std::vector<float> X, C, R;
};

// Renders `count` voices in their order into the mix: the same output and
// voice states as RenderVoice for each in turn. The voices are interpolated
// one by one, then filtered side by side and added to the mix in order;
// groups of TVoiceScratch::kLanes voices (or fewer) do best.
// alive[j]: whether voice j still sounds.
void RenderVoiceGroup(const TBlockContext& ctx, WNoteWaveRec* const* voices, const TKeyStates* keys, uint8_t* alive,
                      size_t count, TVoiceScratch& scratch);

// RenderVoice runs code built for AVX2 where the processor has it (the
// same output); tests switch between the two builds.
bool WideRendererAvailable();
void UseWideRenderer(bool on);

// The frame-by-frame form, step by step as documented; the fast path must
// produce the same output. Kept for tests and as the fallback.
bool RenderVoiceReference(const TBlockContext& ctx, WNoteWaveRec& v, TKeyStates key);

// A phase increment in 17.15 fixed point, rounded. Pitch modulation can
// take it past the 32-bit range (far above any audible pitch): it then
// stays at the largest value a float below 2^32 gives.
inline uint32_t FixedIncrement(float inc) {
  return static_cast<uint32_t>(std::nearbyint(std::min(inc * 32768.0f, 4294967040.0f)));
}

// Three-point interpolation at p + frac / 32768 (q: the point after p): the
// parabola through the points at p - 1 (p at 0), p and q, in 15-bit fixed
// point with truncating divisions.
inline int32_t InterpolateThreePoint(const int16_t* d, int32_t p, int32_t q, int32_t frac) {
  const int32_t f2 = frac * frac / 32768;
  const int32_t u = (f2 - frac) / 2;
  const int32_t w = (f2 + frac) / 2;
  const int32_t s0 = d[p > 0 ? p - 1 : 0], s1 = d[p], s2 = d[q];
  return (s0 * u - s1 * (f2 - 32768) + s2 * w + 16384) / 32768;
}

// Band-limited interpolation kernels, exposed for tests.
struct TLoopView {
  bool Loop;
  int32_t WSLoop, WELoop;
  uint32_t WSize;
};
int64_t SincFilterUp(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, const TLoopView& lv);
int64_t SincFilterDn(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, const TLoopView& lv,
                     int32_t h);
// SincFilterDn as the fast loop computes it, for a position p (q = p + 1)
// whose taps and 8 more points on each side lie inside the data.
int64_t SincFilterDnInside(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t h);
// The band-limited value at the position, with the step and scale chosen
// from the increment.
int32_t InterpolateSinc(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t q, const TLoopView& lv,
                        float inc);

}  // namespace zanit
