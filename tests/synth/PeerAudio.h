#pragma once
// Helpers for comparing renders with another synthesizer: writing small
// MIDI files, reading 16-bit WAV files, and measuring pitch, level and
// discontinuities of a stretch of sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zanit::test {

struct TMidiNote {
  double On, Off;
  int Chnl, Key, Vel, Bank, Program;
};

// Format 0, 480 ticks per quarter at 120 bpm (960 ticks per second). Each
// note is preceded by its channel's bank select and program change.
inline void WriteMidi(const std::string& path, const std::vector<TMidiNote>& notes, double end) {
  struct Ev {
    uint32_t tick;
    int order;
    std::vector<uint8_t> bytes;
  };
  std::vector<Ev> evs;
  int order = 0;
  auto tick = [](double s) { return static_cast<uint32_t>(std::lround(s * 960)); };
  for (const auto& n : notes) {
    const auto c = static_cast<uint8_t>(n.Chnl);
    evs.push_back({tick(n.On), order++, {static_cast<uint8_t>(0xB0 | c), 0, static_cast<uint8_t>(n.Bank & 127)}});
    evs.push_back({tick(n.On), order++, {static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(n.Program)}});
    evs.push_back({tick(n.On),
                   order++,
                   {static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(n.Key), static_cast<uint8_t>(n.Vel)}});
    evs.push_back({tick(n.Off), order++, {static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(n.Key), 0}});
  }
  evs.push_back({tick(end), order++, {0xFF, 0x2F, 0}});
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
  std::vector<uint8_t> trk;
  uint32_t last = 0;
  for (const auto& e : evs) {
    uint32_t d = e.tick - last;
    last = e.tick;
    uint8_t buf[5];
    int n = 0;
    buf[n++] = d & 0x7F;
    while (d >>= 7) buf[n++] = static_cast<uint8_t>((d & 0x7F) | 0x80);
    while (n) trk.push_back(buf[--n]);
    trk.insert(trk.end(), e.bytes.begin(), e.bytes.end());
  }
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) f.put(static_cast<char>(v >> (8 * i)));
  };
  f.write("MThd", 4);
  u32(6);
  const uint8_t hdr[] = {0, 0, 0, 1, 0x01, 0xE0};
  f.write(reinterpret_cast<const char*>(hdr), 6);
  f.write("MTrk", 4);
  u32(static_cast<uint32_t>(trk.size()));
  f.write(reinterpret_cast<const char*>(trk.data()), static_cast<std::streamsize>(trk.size()));
}

// The left+right sum of a 16-bit stereo WAV file; empty when unreadable.
inline std::vector<double> ReadWavMono(const std::string& path, uint32_t* rate = nullptr) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<double> out;
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return out;
  auto u32 = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  size_t pos = 12;
  uint16_t channels = 2;
  while (pos + 8 <= b.size()) {
    const std::string id(b.begin() + pos, b.begin() + pos + 4);
    const uint32_t len = u32(pos + 4);
    if (pos + 8 + len > b.size()) break;
    if (id == "fmt " && len >= 16) {
      channels = static_cast<uint16_t>(b[pos + 10] | b[pos + 11] << 8);
      if (rate) *rate = u32(pos + 12);
    } else if (id == "data") {
      const size_t frames = len / (2 * channels);
      out.resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        double s = 0;
        for (int c = 0; c < channels; ++c) {
          const size_t at = pos + 8 + (i * channels + c) * 2;
          s += static_cast<int16_t>(b[at] | b[at + 1] << 8);
        }
        out[i] = s;
      }
      return out;
    }
    pos += 8 + len + (len & 1);
  }
  return out;
}

inline double Rms(const std::vector<double>& x, size_t from, size_t n) {
  double s = 0;
  for (size_t i = from; i < from + n && i < x.size(); ++i) s += x[i] * x[i];
  return std::sqrt(s / double(n));
}

// Fundamental frequency near `expectHz` by autocorrelation over `n` frames
// from `from`, measured at the lag of several periods for precision.
inline double PitchHz(const std::vector<double>& x, size_t from, size_t n, double expectHz, double rate = 44100) {
  const double period = rate / expectHz;
  const int periods = std::max(1, static_cast<int>(2000 / period));
  const double centre = period * periods;
  const int lo = static_cast<int>(centre * 0.97), hi = static_cast<int>(centre * 1.03) + 1;
  auto r = [&](int lag) {
    double s = 0;
    for (size_t i = from; i < from + n && i + lag < x.size(); ++i) s += x[i] * x[i + lag];
    return s;
  };
  int best = lo;
  double bestR = -1e300;
  std::vector<double> rs(hi - lo + 3);
  for (int lag = lo - 1; lag <= hi + 1; ++lag) rs[lag - lo + 1] = r(lag);
  for (int lag = lo; lag <= hi; ++lag)
    if (rs[lag - lo + 1] > bestR) {
      bestR = rs[lag - lo + 1];
      best = lag;
    }
  const double a = rs[best - lo], b = rs[best - lo + 1], c = rs[best - lo + 2];
  const double shift = (a - c) / (2 * (a - 2 * b + c));
  return rate * periods / (best + (std::isfinite(shift) ? shift : 0));
}

inline double Cents(double a, double b) { return 1200 * std::log2(a / b); }

// The largest second difference relative to its RMS: a click at a loop
// point stands out from the smooth waveform around it.
inline double ClickRatio(const std::vector<double>& x, size_t from, size_t n) {
  double mx = 0, s = 0;
  for (size_t i = from + 2; i < from + n && i < x.size(); ++i) {
    const double d = x[i] - 2 * x[i - 1] + x[i - 2];
    mx = std::max(mx, std::abs(d));
    s += d * d;
  }
  return mx / std::sqrt(s / double(n));
}

// Seconds after `from` until the 10 ms RMS falls below `fraction` of `ref`.
inline double DecayTime(const std::vector<double>& x, size_t from, double ref, double fraction, double rate = 44100) {
  const size_t w = static_cast<size_t>(rate / 100);
  for (size_t i = from; i + w < x.size(); i += w)
    if (Rms(x, i, w) < ref * fraction) return double(i - from) / rate;
  return double(x.size() - from) / rate;
}

}  // namespace zanit::test
