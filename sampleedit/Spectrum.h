#pragma once
// Pitch detection of a sample: a real FFT of its first points (up to 2^17),
// the strongest spectral peak and a second one, one of them taken as the
// fundamental, and from it the frequency, the nearest key and the
// correction in cents. Free of Qt; the sample editor draws the magnitudes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanit {

struct TSpectrum {
  int FSize = 0;  // bins (N/2); 0 = no spectrum
  float FMax1 = 0, FMax2 = 0;
  float FMax1_area = 0, FMax2_area = 0;
  int FMax1_I = -1, FMax2_I = -1;
  float FFTFreq = -1;  // -1 not run, 0 failed
  uint8_t FFTRootKey = 0;
  int16_t FFTCorr = 0;
  std::vector<float> Magnitudes;  // bins 0 .. N/2
};

// T[k] = 13.75 · 2^((k - 9)/12) Hz (T[69] = 440), in single precision.
const std::array<float, 128>& KeyFrequencies();
// The key whose frequency is nearest to `hz` (the lower one on a tie).
int NearestKey(float hz);
// The largest power of two not above `points`, at most 131072; 0 below 32.
int FFTLength(size_t points);

// Detection on `count` points at `sampleRate`. No spectrum (FSize 0) for a
// ROM sample, rate 0, fewer than 32 points or a near-silent start.
TSpectrum CalcFFT(const int16_t* points, size_t count, uint32_t sampleRate, bool romSample = false);

// "69 (A5=440.0Hz) + Correction 0 cent", "Not found???" after a failed
// detection, "" when none ran.
std::string FFTText(const TSpectrum& s, bool middleCIsC3);

}  // namespace zanit
