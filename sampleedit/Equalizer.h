#pragma once
// The sample editor's eight-band equalizer: peaking biquads at fixed centre
// frequencies, two octaves wide, run over a whole sample with an optional
// normalization; and its stored presets ("Equalizer" section: name =
// eight gains in dB, comma-separated). Free of Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zanit {

constexpr int kEQBands = 8;
extern const std::array<double, kEQBands> kEQCentres;  // 80 Hz ... 15000 Hz

// A peaking filter (Audio EQ Cookbook form, bandwidth in octaves),
// transposed direct form II.
class TPeakingFilter {
 public:
  void Design(double sampleRate, double centre, double octaves, double gainDb);
  double Process(double x) {
    const double y = b0_ * x + s1_;
    s1_ = b1_ * x - a1_ * y + s2_;
    s2_ = b2_ * x - a2_ * y;
    return y;
  }
  void Reset() { s1_ = s2_ = 0; }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, s1_ = 0, s2_ = 0;
};

enum class TNormalize { None, Mean, Maximum };

// The sample through the eight bands (gains in dB, band order), designed for
// the sample's own rate, each pass from a clean filter state. Empty when
// the normalization has nothing to scale (a silent result).
std::optional<std::vector<int16_t>> ApplyEQ(const std::vector<int16_t>& points, uint32_t sampleRate,
                                            const std::array<int, kEQBands>& gainsDb, TNormalize normalize);

// "3,0,-2,0,0,0,0,0" and back. Parsing stops at the first item that is not
// a whole number: `count` tells how many bands it read; a value that is not
// eight items reads nothing.
std::string FormatEQPreset(const std::array<int, kEQBands>& gains);
int ParseEQPreset(const std::string& text, std::array<int, kEQBands>& gains);

}  // namespace zanit
