/*
 * Reduces PCM frames of one to four bytes per point to signed 16-bit points. ConvertFrames derives
 * the point width from the frame size, then passes the first point of each frame to the matching
 * single conversion; 16-bit points are assembled in place from little-endian bytes.
 */
#include "SampleConvert.h"

#include <cmath>
#include <cstring>

namespace zanit {

// Unsigned 8-bit input is stretched over the full range: 0 gives -32768 and 255 gives 65535 -
// 32768 = 32767.
int16_t From8Bit(uint8_t b) { return static_cast<int16_t>(b * 257 - 32768); }

// The top 16 bits of the 24-bit value, sign kept.
int16_t From24Bit(const uint8_t* p) {
  // The three bytes go into the upper part of the word, so that their sign bit becomes the sign of
  // v.
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                         static_cast<uint32_t>(p[2]) << 24);
  return static_cast<int16_t>(v >> 16);
}

// The top 16 bits of the 32-bit value, sign kept.
int16_t From32BitInt(int32_t v) { return static_cast<int16_t>(v >> 16); }

int16_t From32BitFloat(float x) {
  // NaN passes both range checks below, and converting it to an integer would be undefined.
  if (std::isnan(x)) return 0;
  if (x > 1.0f) x = 1.0f;
  if (x < -1.0f) x = -1.0f;
  return static_cast<int16_t>(std::nearbyint(static_cast<double>(x) * 32767.0));
}

bool ConvertFrames(const uint8_t* src, size_t frames, unsigned smplSize, bool isStereo, unsigned sFormat,
                   int16_t* dst) {
  // A stereo frame of 6 bytes holds two 3-byte points, and p then addresses the first of them.
  const unsigned bytesPerPoint = isStereo ? smplSize / 2 : smplSize;
  if ((isStereo && smplSize % 2 != 0) || bytesPerPoint < 1 || bytesPerPoint > 4) {
    std::memset(dst, 0, frames * sizeof(int16_t));
    return false;
  }
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* p = src + i * smplSize;
    switch (bytesPerPoint) {
      case 1:
        dst[i] = From8Bit(p[0]);
        break;
      case 2:
        dst[i] = static_cast<int16_t>(p[0] | (p[1] << 8));
        break;
      case 3:
        dst[i] = From24Bit(p);
        break;
      case 4: {
        uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        // The format tag matters only at this width: any tag other than 1 is read as float.
        if (sFormat == 1) {
          dst[i] = From32BitInt(static_cast<int32_t>(u));
        } else {
          float f;
          std::memcpy(&f, &u, 4);
          dst[i] = From32BitFloat(f);
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace zanit
