/*
 * Filters a 16-bit sample through eight peaking bands in series, working in doubles so nothing is
 * clipped between bands. The filtering pass also gathers the levels before and after and the peak;
 * from these comes one factor for the whole sample, which a second pass applies. Presets are plain
 * text, handled apart from the filtering.
 */
#include "Equalizer.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace zanit {

const std::array<double, kEQBands> kEQCentres = {80, 200, 500, 1250, 2500, 5000, 10000, 15000};

void TPeakingFilter::Design(double sampleRate, double centre, double octaves, double gainDb) {
  const double w0 = 2 * M_PI * centre / sampleRate;
  // A is the square root of the linear gain, as the gain at the centre is A * A: +6 dB gives A =
  // 1.41 and doubles the level. At 0 dB the b and a coefficients match and the band changes
  // nothing.
  const double A = std::pow(10.0, gainDb / 40);
  const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * std::cos(w0 / 2) * w0 / std::sin(w0));
  const double a0 = A + alpha;
  b0_ = A * (1 + alpha * A) / a0;
  b1_ = a1_ = -2 * A * std::cos(w0) / a0;
  b2_ = A * (1 - alpha * A) / a0;
  a2_ = (A - alpha) / a0;
}

std::optional<std::vector<int16_t>> ApplyEQ(const std::vector<int16_t>& points, uint32_t sampleRate,
                                            const std::array<int, kEQBands>& gainsDb, TNormalize normalize) {
  if (sampleRate == 0) return std::nullopt;
  std::array<TPeakingFilter, kEQBands> bands;
  // At 8000 Hz the cap below is 3600 Hz, so the top three bands share that centre and their gains
  // add up.
  for (int b = 0; b < kEQBands; ++b) {
    // A band above the sample's Nyquist frequency has nothing to act on.
    const double centre = std::min(kEQCentres[static_cast<size_t>(b)], 0.45 * sampleRate);
    bands[static_cast<size_t>(b)].Design(sampleRate, centre, 2, gainsDb[static_cast<size_t>(b)]);
  }
  std::vector<double> y(points.size());
  double inSum = 0, outSum = 0, peak = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    double v = points[i];
    inSum += std::fabs(v);
    for (auto& f : bands) v = f.Process(v);
    y[i] = v;
    outSum += std::fabs(v);
    peak = std::max(peak, std::fabs(v));
  }
  double factor = 1;
  if (normalize == TNormalize::Mean) {
    if (outSum <= 0) return std::nullopt;
    factor = inSum / outSum;
  } else if (normalize == TNormalize::Maximum) {
    if (peak <= 0) return std::nullopt;
    factor = 32767 / peak;
  }
  std::vector<int16_t> out(points.size());
  for (size_t i = 0; i < y.size(); ++i) {
    const double v = y[i] * factor;
    // Clipped before the cast, because converting an out-of-range double to int16_t is undefined.
    out[i] = v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<int16_t>(std::nearbyint(v));
  }
  return out;
}

std::string FormatEQPreset(const std::array<int, kEQBands>& gains) {
  std::string s;
  for (int b = 0; b < kEQBands; ++b) s += (b ? "," : "") + std::to_string(gains[static_cast<size_t>(b)]);
  return s;
}

int ParseEQPreset(const std::string& text, std::array<int, kEQBands>& gains) {
  std::vector<std::string> items;
  std::stringstream ss(text);
  for (std::string item; std::getline(ss, item, ',');) items.push_back(item);
  // getline yields no item after a final comma. With it added, "0,0,0,0,0,0,0," has eight items
  // and returns 7, not 0.
  if (!text.empty() && text.back() == ',') items.push_back("");
  if (items.size() != kEQBands) return 0;
  for (int b = 0; b < kEQBands; ++b) {
    const std::string& it = items[static_cast<size_t>(b)];
    char* end = nullptr;
    const long v = std::strtol(it.c_str(), &end, 10);
    // A value outside -15 to 15 also stops the parse; gains before band b are already overwritten.
    if (it.empty() || *end != '\0' || v < -15 || v > 15) return b;
    gains[static_cast<size_t>(b)] = static_cast<int>(v);
  }
  return kEQBands;
}

}  // namespace zanit
