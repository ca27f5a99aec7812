#pragma once
// Pitch change of a sample: band-limited resampling with integer arithmetic
// (a Kaiser-windowed sinc in a table of 256 steps per input frame over six
// zero crossings, interpolated between steps), so that a new root key and
// correction keep every key sounding as before. Free of Qt.
#include <array>
#include <cstdint>
#include <vector>

#include "SampleOps.h"

namespace zanit {

constexpr int kImpSize = 1536;
// The filter's half wing (Imp) and the differences between its steps (ImpD).
const std::array<int32_t, kImpSize>& PitchFilter();
const std::array<int32_t, kImpSize>& PitchFilterD();

// Output frames per input frame for moving the root from `oldRoot` to
// `newRoot` with `correction` cents: 2^(-a/12) · 2^(-c/1200), single precision.
float PitchFactor(int newRoot, int oldRoot, int correction);
// The output capacity for an edited length L: round(L · p) + 5.
size_t PitchCapacity(uint32_t L, float p);

// Resamples `n` frames of `x` by factor `p` into at most `capacity` frames;
// the output ends where the input runs out.
std::vector<int16_t> ResampleFrames(const int16_t* x, size_t n, float p, size_t capacity);

// NoData: no wave data, or fewer than two frames (in the sample or the
// partner) to resample.
enum class TPitchResult { Done, NothingToDo, NoData, Refused };
// Resamples the shown sample (and with `withLink` its partner) into the
// document, after an undo state; loop points scale with p, the root key
// becomes `newRoot` and the correction 0. The work's copies start afresh.
TPitchResult ApplyPitchChange(TSampleWork& w, int newRoot, int correction, bool withLink,
                              const TUndoRecorder& recordUndo);

}  // namespace zanit
