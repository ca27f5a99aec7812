/*
 * Turns the start of a sample into a magnitude spectrum and reads one pitch out of it. CalcFFT
 * cuts the input to the length given by FFTLength, transforms it and calls FindPeak twice on a
 * scratch copy, so that the second call sees what the first one left. The chosen bin becomes a
 * frequency, NearestKey looks it up in the table of KeyFrequencies, and the remainder becomes
 * cents. FFTText words the result later from the stored fields alone.
 */
#include "Spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zanit {

namespace {

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct TPeak {
  float Level = 0, Area = 1;
  int Index = -1;
};

// One peak search: the strongest bin of 1 .. N/2 - 1 and the bins around it
// down to a tenth of it, which are averaged and then cleared.
TPeak FindPeak(std::vector<float>& w, int half) {
  TPeak p;
  // The comparison is strict: of equal bins the lowest wins, and an all-zero input leaves Index at
  // -1 and Area at 1.
  for (int j = 1; j <= half - 1; ++j)
    if (w[static_cast<size_t>(j)] > p.Level) {
      p.Level = w[static_cast<size_t>(j)];
      p.Index = j;
    }
  if (p.Index < 0) return p;
  const float threshold = p.Level / 10;
  float sum = 0;
  int count = 0;
  for (int j = p.Index; j <= half - 1 && w[static_cast<size_t>(j)] >= threshold; ++j) {
    sum += w[static_cast<size_t>(j)];
    ++count;
    w[static_cast<size_t>(j)] = 0;
  }
  // The downward walk may take in bin 0, which the search above skips.
  for (int j = p.Index - 1; j >= 0 && w[static_cast<size_t>(j)] >= threshold; --j) {
    sum += w[static_cast<size_t>(j)];
    ++count;
    w[static_cast<size_t>(j)] = 0;
  }
  p.Area = sum / count;
  return p;
}

// FFTW's planner is not reentrant.
std::mutex gPlanLock;

}  // namespace

const std::array<float, 128>& KeyFrequencies() {
  static const std::array<float, 128> t = [] {
    std::array<float, 128> a{};
    // Key 9 gives 13.75 Hz; key 69, five octaves higher, gives 13.75 * 32 = 440 Hz.
    for (int k = 0; k < 128; ++k) a[static_cast<size_t>(k)] = static_cast<float>(13.75 * std::pow(2.0, (k - 9) / 12.0));
    return a;
  }();
  return t;
}

int NearestKey(float hz) {
  const auto& t = KeyFrequencies();
  int best = 0;
  for (int k = 1; k < 128; ++k)
    if (std::fabs(t[static_cast<size_t>(k)] - hz) < std::fabs(t[static_cast<size_t>(best)] - hz)) best = k;
  return best;
}

int FFTLength(size_t points) {
  // With 1000 points n runs up to 1024, exceeds them and is halved to 512. The second loop
  // condition stops n at 131072 for longer input.
  size_t n = 2;
  while (n < points && 2 * n <= 131072) n *= 2;
  if (n > points) n /= 2;
  return n < 32 ? 0 : static_cast<int>(n);
}

TSpectrum CalcFFT(const int16_t* points, size_t count, uint32_t sampleRate, bool romSample) {
  TSpectrum s;
  if (!points || romSample || sampleRate == 0 || count == 0) return s;
  const int n = FFTLength(count);
  if (n == 0) return s;
  float level = 0;
  for (int i = 0; i < n; ++i) level += static_cast<float>(std::abs(points[i]));
  if (level < 5) return s;

  const int half = n / 2;
  float* in = fftwf_alloc_real(static_cast<size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(half + 1));
  fftwf_plan plan;
  {
    std::lock_guard<std::mutex> lock(gPlanLock);
    plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  }
  // Filled after planning: FFTW_ESTIMATE leaves the arrays alone, but the measuring planner flags
  // overwrite them.
  for (int i = 0; i < n; ++i) in[i] = points[i];
  fftwf_execute(plan);
  s.FSize = half;
  s.Magnitudes.resize(static_cast<size_t>(half + 1));
  for (int j = 0; j <= half; ++j) {
    // For real input the first and last bins have no imaginary part.
    const float re = out[j][0], im = (j == 0 || j == half) ? 0.0f : out[j][1];
    s.Magnitudes[static_cast<size_t>(j)] = std::sqrt(re * re + im * im);
  }
  {
    std::lock_guard<std::mutex> lock(gPlanLock);
    fftwf_destroy_plan(plan);
  }
  fftwf_free(in);
  fftwf_free(out);

  // FindPeak clears what it takes, so it works on a copy and Magnitudes stays whole for drawing.
  std::vector<float> work = s.Magnitudes;
  const TPeak p1 = FindPeak(work, half);
  const TPeak p2 = FindPeak(work, half);
  s.FMax1 = p1.Level;
  s.FMax1_area = p1.Area;
  s.FMax1_I = p1.Index;
  s.FMax2 = p2.Level;
  s.FMax2_area = p2.Area;
  s.FMax2_I = p2.Index;
  const auto& m = s.Magnitudes;
  if (s.FMax2_I > 1 && s.FMax2_I != s.FMax1_I) {
    const size_t i = static_cast<size_t>(s.FMax2_I);
    // A higher neighbour in the untouched magnitudes means that this is a shoulder of the cleared
    // peak, not a peak of its own. The index is at most half - 1, so i + 1 stays inside the
    // vector.
    if (m[i - 1] >= m[i] || m[i + 1] >= m[i]) {
      s.FMax2_I = s.FMax1_I;
      s.FMax2_area = s.FMax1_area;
    } else if (s.FMax2_I < s.FMax1_I && s.FMax1_area / 2 < s.FMax2_area) {
      // A strong peak below the strongest one is the fundamental.
      s.FMax1_I = s.FMax2_I;
      s.FMax1_area = s.FMax2_area;
    }
  }
  if (s.FMax1_I <= 0) {
    s.FFTFreq = 0;
    return s;
  }
  // Width of one bin in Hz: at 44100 Hz and N = 32768 about 1.35.
  const float w = (static_cast<float>(sampleRate) / 2) / static_cast<float>(half);
  s.FFTFreq = static_cast<float>(s.FMax1_I) * w;
  s.FFTRootKey = static_cast<uint8_t>(NearestKey(s.FFTFreq));
  if (s.FMax2_I != s.FMax1_I) {
    const float f2 = static_cast<float>(s.FMax2_I) / static_cast<float>(half) * (static_cast<float>(sampleRate) / 2);
    if (NearestKey(f2) == s.FFTRootKey) {
      s.FMax2_I = s.FMax1_I;
      s.FMax2_area = s.FMax1_area;
    }
  }
  const float x = 12.0f * std::log10(s.FFTFreq / 8.176f) / std::log10(2.0f);
  // The sign is turned round, since the correction has to undo the deviation: a peak at 445 Hz
  // lies about 20 cents above key 69 and gives -20.
  const float corr = -std::nearbyint((x - s.FFTRootKey) * 100.0f);
  if (!std::isfinite(corr) || std::fabs(corr) > 32767) {
    s.FFTFreq = 0;
    return s;
  }
  s.FFTCorr = static_cast<int16_t>(corr);
  return s;
}

std::string FFTText(const TSpectrum& s, bool middleCIsC3) {
  if (s.FFTFreq < 0) return "";
  if (s.FFTFreq == 0) return "Not found???";
  const int k = s.FFTRootKey;
  char buf[96];
  // k / 12 puts key 60 in octave 5; with middleCIsC3 it becomes 3.
  std::snprintf(buf, sizeof buf, "%d (%s%d=%.1fHz) + Correction %d cent", k, kNoteNames[k % 12],
                k / 12 - (middleCIsC3 ? 2 : 0), static_cast<double>(KeyFrequencies()[static_cast<size_t>(k)]),
                s.FFTCorr);
  return buf;
}

}  // namespace zanit
