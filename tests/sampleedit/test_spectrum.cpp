// Pitch detection: FFT length, the worked bin values, the peak rules, and
// real recordings whose root keys are known.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "Spectrum.h"

namespace zanit {
namespace {

std::vector<int16_t> Sine(size_t n, double cyclesPerPoint, double amp = 10000) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * cyclesPerPoint * i)));
  return v;
}

TEST(Spectrum, FFTLength) {
  EXPECT_EQ(FFTLength(31), 0);
  EXPECT_EQ(FFTLength(32), 32);
  EXPECT_EQ(FFTLength(1000), 512);
  EXPECT_EQ(FFTLength(200000), 131072);
  EXPECT_EQ(FFTLength(131072), 131072);
}

TEST(Spectrum, WorkedBins) {
  const size_t n = 65536;
  auto a = Sine(n, 654.0 / n);
  TSpectrum s = CalcFFT(a.data(), a.size(), 44100);
  EXPECT_EQ(s.FSize, 32768);
  EXPECT_EQ(s.FMax1_I, 654);
  EXPECT_NEAR(s.FFTFreq, 440.0848, 1e-3);
  EXPECT_EQ(s.FFTRootKey, 69);
  EXPECT_EQ(s.FFTCorr, 0);
  EXPECT_EQ(FFTText(s, true), "69 (A3=440.0Hz) + Correction 0 cent");
  EXPECT_EQ(FFTText(s, false), "69 (A5=440.0Hz) + Correction 0 cent");
  auto b = Sine(n, 700.0 / n);
  s = CalcFFT(b.data(), b.size(), 44100);
  EXPECT_NEAR(s.FFTFreq, 471.0388, 1e-3);
  EXPECT_EQ(s.FFTRootKey, 70);
  EXPECT_EQ(s.FFTCorr, -18);
}

TEST(Spectrum, NoSpectrum) {
  std::vector<int16_t> silent(4096, 0), quiet(4096, 0), shortOne = Sine(31, 0.1);
  quiet[0] = 4;  // the absolute values sum to less than 5
  EXPECT_EQ(CalcFFT(silent.data(), silent.size(), 44100).FSize, 0);
  EXPECT_EQ(CalcFFT(quiet.data(), quiet.size(), 44100).FSize, 0);
  EXPECT_EQ(CalcFFT(shortOne.data(), shortOne.size(), 44100).FSize, 0);
  auto tone = Sine(4096, 0.01);
  EXPECT_EQ(CalcFFT(tone.data(), tone.size(), 0).FSize, 0);
  EXPECT_EQ(CalcFFT(tone.data(), tone.size(), 44100, true).FSize, 0);
  EXPECT_EQ(FFTText(TSpectrum{}, false), "");
}

TEST(Spectrum, NearestKeyAndTheFundamental) {
  const auto& t = KeyFrequencies();
  EXPECT_FLOAT_EQ(t[69], 440.0f);
  EXPECT_EQ(NearestKey(440), 69);
  EXPECT_EQ(NearestKey(t[60] * 1.02f), 60);
  EXPECT_EQ(NearestKey(t[60] * 1.04f), 61);
  EXPECT_EQ(NearestKey(1e6f), 127);
  // A strong lower partial with more than half the strongest peak's area
  // level is the fundamental.
  const size_t n = 8192;
  std::vector<int16_t> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = static_cast<int16_t>(std::lround(6000 * std::sin(2 * M_PI * 100.0 * i / n) +
                                            9000 * std::sin(2 * M_PI * 200.0 * i / n)));
  TSpectrum s = CalcFFT(x.data(), n, 44100);
  EXPECT_EQ(s.FMax1_I, 100);
  // A weak one is not.
  for (size_t i = 0; i < n; ++i)
    x[i] = static_cast<int16_t>(std::lround(2000 * std::sin(2 * M_PI * 100.0 * i / n) +
                                            9000 * std::sin(2 * M_PI * 200.0 * i / n)));
  s = CalcFFT(x.data(), n, 44100);
  EXPECT_EQ(s.FMax1_I, 200);
}

// The 16-bit mono points of a WAV file.
std::vector<int16_t> WavPoints(const std::filesystem::path& p, uint32_t& rate) {
  std::ifstream f(p, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  for (size_t pos = 12; pos + 8 <= b.size();) {
    const std::string id(b.begin() + pos, b.begin() + pos + 4);
    const uint32_t len = u32(pos + 4);
    if (id == "fmt ") rate = u32(pos + 12);
    if (id == "data")
      for (size_t i = 0; i + 1 < len && pos + 8 + i + 1 < b.size(); i += 2)
        out.push_back(static_cast<int16_t>(b[pos + 8 + i] | b[pos + 9 + i] << 8));
    pos += 8 + len + (len & 1);
  }
  return out;
}

TEST(Spectrum, RealRecordings) {
  const auto dir = test::PeerSuiteDir(ZANIT_SOURCE_DIR) / "interpolation" / "samples";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "peer material missing";
  uint32_t rate = 0;
  auto ep = WavPoints(dir / "FM_EP_84_2.wav", rate);
  TSpectrum s = CalcFFT(ep.data(), ep.size(), rate);
  EXPECT_EQ(s.FFTRootKey, 84);  // its sampler loop names key 84
  const char* bank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(bank)) return;
  // The flute splits of a real bank: the detected key is the key the split
  // plays its sample at (its root key override, else the sample's). Reed
  // instruments are left out: their strongest partial is not the first.
  TSf2Riff doc(bank, false);
  int checked = 0, matched = 0;
  for (auto& id : doc.AllInsts)
    for (int i = 1; i < id->numSplits(); ++i) {
      const RInstGenList& z = id->SplitIGENs[static_cast<size_t>(i)];
      if (!z.Sample || z.Sample->SName.rfind("Flute", 0) != 0) continue;
      const int root = z.Gens[gOverridingRootKey].Defined ? z.Gens[gOverridingRootKey].sAmount() : z.Sample->OriginalKey;
      TWaveArr w = doc.GetWaveShared(z.Sample);
      ASSERT_TRUE(w);
      const TSpectrum r = CalcFFT(w->data(), std::min<size_t>(z.Sample->NumSamples, w->size()), z.Sample->SampleRate);
      ++checked;
      matched += r.FFTRootKey == root;
    }
  ASSERT_GT(checked, 10);
  EXPECT_EQ(matched, checked);
}

}  // namespace
}  // namespace zanit
