#pragma once
// Conversion of foreign PCM frames (WAV files, other banks) to the 16-bit
// points the model keeps. Only the first channel of a frame is used.
#include <cstddef>
#include <cstdint>

namespace zanit {

// Converts `frames` frames of `smplSize` bytes (all channels together) at
// `src` into `dst`. `isStereo` says a frame holds two channels; `sFormat`
// is the WAVE format tag (1 integer PCM, 3 float). Frame sizes that fit no
// known layout leave the points at 0. Returns false in that case.
bool ConvertFrames(const uint8_t* src, size_t frames, unsigned smplSize, bool isStereo, unsigned sFormat,
                   int16_t* dst);

// Single conversions, exposed for tests and the WAV reader.
int16_t From8Bit(uint8_t b);
int16_t From24Bit(const uint8_t* p);
int16_t From32BitInt(int32_t v);
int16_t From32BitFloat(float x);

}  // namespace zanit
