// The block loop of the renderer in its fast form. It performs the same
// per-frame steps with the same arithmetic as RenderVoiceReference (tests
// compare the two bit for bit), but keeps the voice state in locals, is
// specialised on the interpolation and on whether any modulation runs, and
// renders runs of frames in which the level and the pitch stay put (the
// envelope only counts down, no LFO reaches pitch, level or cutoff; the
// modulation envelope may still move the cutoff) with a tight loop of its
// own: no envelope or LFO work per frame, no loop or end tests while every
// interpolation tap lies inside the data, the filter and ramp choices fixed
// per loop, three-point sums four frames at a time and the band-limited sum
// as one vectorised dot product. A group of voices is interpolated voice by
// voice into rows, then filtered eight voices side by side (the filter's
// steps depend on each other from frame to frame, so one voice alone keeps
// the processor waiting) and added to the mix in voice order.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

#include <atomic>

#include "Modulators.h"
#include "VoiceRecompute.h"
#include "VoiceRender.h"

namespace zanit {

// The renderer as every x86-64 processor runs it.
namespace render_base {
#include "VoiceRenderFast.inc"
}  // namespace render_base

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The same code for processors with AVX2: the band-limited sums become one
// 256-bit dot product. The integer and single-precision steps are the same
// operations, so both give the same output bit for bit.
#define ZANIT_WIDE_RENDERER 1
#pragma GCC push_options
#pragma GCC target("avx2")
// (GCC does not set the instruction set macros for C++ under the target
// pragma: the included code asks for this one.)
#define ZANIT_RENDER_SSSE3 1
namespace render_avx2 {
#include "VoiceRenderFast.inc"
}  // namespace render_avx2
#undef ZANIT_RENDER_SSSE3
#pragma GCC pop_options
#endif

namespace {

bool ProcessorHasAvx2() {
#if defined(ZANIT_WIDE_RENDERER)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

const bool gHasAvx2 = ProcessorHasAvx2();
std::atomic<bool> gWide{gHasAvx2};

}  // namespace

bool WideRendererAvailable() { return gHasAvx2; }

void UseWideRenderer(bool on) { gWide.store(on && gHasAvx2, std::memory_order_relaxed); }

void RenderVoiceGroup(const TBlockContext& ctx, WNoteWaveRec* const* voices, const TKeyStates* keys, uint8_t* alive,
                      size_t count, TVoiceScratch& scratch) {
  assert(ctx.Frames <= scratch.Frames);
#if defined(ZANIT_WIDE_RENDERER)
  if (gWide.load(std::memory_order_relaxed))
    return render_avx2::RenderVoiceGroupImpl(ctx, voices, keys, alive, count, scratch);
#endif
  render_base::RenderVoiceGroupImpl(ctx, voices, keys, alive, count, scratch);
}

bool RenderVoice(const TBlockContext& ctx, WNoteWaveRec& v, TKeyStates key) {
  TVoiceScratch scratch(ctx.Frames);
  WNoteWaveRec* voice = &v;
  uint8_t alive = 0;
  RenderVoiceGroup(ctx, &voice, &key, &alive, 1, scratch);
  return alive != 0;
}

int64_t SincFilterDnInside(const TSincTables& S, const int16_t* d, int64_t Wf, int32_t p, int32_t h) {
#if defined(ZANIT_WIDE_RENDERER)
  if (gWide.load(std::memory_order_relaxed)) return render_avx2::SincFilterDnInsideImpl(S, d, Wf, p, h);
#endif
  return render_base::SincFilterDnInsideImpl(S, d, Wf, p, h);
}

}  // namespace zanit
