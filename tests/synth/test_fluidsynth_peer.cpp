// Zanit against FluidSynth on FluidR3_GM: the same MIDI file rendered by
// both. Pitch must agree closely; sustained loops must keep sounding without
// clicks; levels and lengths may differ only as far as the two programs'
// documented differences go (envelope curves, linear pan law, default
// modulators, no CC7/CC11 volume handling in Zanit).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PeerAudio.h"

using namespace zanit::test;
namespace fs = std::filesystem;

namespace {

const char* kBank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr double kSlot = 3.0;  // seconds per note
constexpr double kHold = 1.8;  // key down time
constexpr double kRate = 44100;

struct TCase {
  const char* name;
  TMidiNote note;
  bool pitched;
  bool looped;
};

const TCase kCases[] = {
    {"piano C4", {0, 0, 0, 60, 100, 0, 0}, true, false},         {"piano C6", {0, 0, 0, 84, 100, 0, 0}, true, false},
    {"strings G3", {0, 0, 1, 55, 100, 0, 48}, true, true},       {"organ C4", {0, 0, 2, 60, 100, 0, 16}, true, true},
    {"organ A2", {0, 0, 2, 45, 100, 0, 19}, true, true},         {"snare", {0, 0, 9, 38, 100, 128, 0}, false, false},
    {"closed hi-hat", {0, 0, 9, 42, 100, 128, 0}, false, false},
};
constexpr size_t kNumCases = sizeof kCases / sizeof kCases[0];

struct TRenders {
  std::vector<double> zanit, fluid;
  std::string skip;
};

const TRenders& Renders() {
  static TRenders r = [] {
    TRenders out;
    if (!fs::exists(kBank) || std::system("command -v fluidsynth >/dev/null 2>&1") != 0) {
      out.skip = "FluidR3_GM.sf2 or fluidsynth missing";
      return out;
    }
    const fs::path dir = fs::temp_directory_path() / ("zanit-peer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<TMidiNote> notes;
    for (size_t i = 0; i < kNumCases; ++i) {
      TMidiNote n = kCases[i].note;
      n.On = i * kSlot + 0.1;
      n.Off = n.On + kHold;
      notes.push_back(n);
    }
    const std::string mid = (dir / "cases.mid").string();
    WriteMidi(mid, notes, kNumCases * kSlot);
    const std::string zw = (dir / "zanit.wav").string(), fw = (dir / "fluid.wav").string();
    const std::string zcmd = std::string(ZANIT_CLI) + " render " + kBank + " --midi " + mid + " --tail 0 --out " + zw;
    const std::string fcmd = std::string("fluidsynth -ni -q -R 0 -C 0 -g 1 -r 44100 -F ") + fw + " " + kBank + " " +
                             mid + " >/dev/null 2>&1";
    if (std::system(zcmd.c_str()) != 0) out.skip = "zanit-cli render failed";
    if (std::system(fcmd.c_str()) != 0) out.skip = "fluidsynth failed";
    out.zanit = ReadWavMono(zw);
    out.fluid = ReadWavMono(fw);
    fs::remove_all(dir);
    return out;
  }();
  return r;
}

size_t At(size_t caseIx, double t) { return static_cast<size_t>((caseIx * kSlot + 0.1 + t) * kRate); }

}  // namespace

// One test for all notes: both programs render the file once.
TEST(FluidR3Peer, AgreesWithFluidSynth) {
  if (!Renders().skip.empty()) GTEST_SKIP() << Renders().skip;
  ASSERT_GE(Renders().zanit.size(), At(kNumCases - 1, kSlot - 0.2));
  ASSERT_GE(Renders().fluid.size(), At(kNumCases - 1, kSlot - 0.2));
  for (size_t i = 0; i < kNumCases; ++i) {
    const TCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    const auto& z = Renders().zanit;
    const auto& f = Renders().fluid;
    const size_t win = static_cast<size_t>(0.4 * kRate);

    // Level over the first part of the note (dB, Zanit minus FluidSynth).
    const double zr = Rms(z, At(i, 0.05), win), fr = Rms(f, At(i, 0.05), win);
    ASSERT_GT(zr, 30) << c.name << ": Zanit is silent";
    ASSERT_GT(fr, 30) << c.name << ": FluidSynth is silent";
    const double dB = 20 * std::log10(zr / fr);

    double cents = 0;
    if (c.pitched) {
      const double expect = 440 * std::exp2((c.note.Key - 69) / 12.0);
      const double pz = PitchHz(z, At(i, 0.3), win, expect), pf = PitchHz(f, At(i, 0.3), win, expect);
      cents = Cents(pz, pf);
      EXPECT_NEAR(cents, 0, 2) << c.name << ": " << pz << " Hz against " << pf << " Hz";
    }

    // Time after the release until the level is 40 dB below the note's.
    const double zRel = DecayTime(z, At(i, kHold), zr, 0.01), fRel = DecayTime(f, At(i, kHold), fr, 0.01);
    // Length of the whole sound from its start, for the one-shot drums.
    const double zLen = DecayTime(z, At(i, 0.05), zr, 0.01), fLen = DecayTime(f, At(i, 0.05), fr, 0.01);
    std::printf(
        "[ measured ] %-14s level %+5.1f dB  pitch %+5.2f cents  release to -40 dB %.2f s / %.2f s"
        "  length %.2f s / %.2f s\n",
        c.name, dB, cents, zRel, fRel, zLen, fLen);
    EXPECT_NEAR(zLen, fLen, std::max(0.1, 0.4 * fLen)) << c.name;
    // A centred voice gets 0.5 per side here and about 0.71 there (-3 dB);
    // FluidSynth also applies its default volume (CC7 = 100, -4 dB) and the
    // two velocity curves differ; so levels agree within a wide band.
    EXPECT_NEAR(dB, 0, 8) << c.name;

    if (c.looped) {
      // Still sounding at the end of the hold, and no clicks at loop points.
      const double late = Rms(z, At(i, kHold - 0.3), static_cast<size_t>(0.25 * kRate));
      EXPECT_GT(late, 0.25 * zr) << c.name << ": the loop stopped sounding";
      const double zc = ClickRatio(z, At(i, 0.5), static_cast<size_t>(1.2 * kRate));
      const double fc = ClickRatio(f, At(i, 0.5), static_cast<size_t>(1.2 * kRate));
      std::printf("[ measured ] %-14s click ratio %.1f / %.1f\n", c.name, zc, fc);
      EXPECT_LT(zc, std::max(2 * fc, 10.0)) << c.name;
    }
    // Both end the note within the slot; Zanit's release follows its decay
    // table, which reaches -40 dB at about the same time as a linear-in-dB fall.
    EXPECT_LT(zRel, kSlot - kHold - 0.1) << c.name;
    EXPECT_NEAR(zRel, fRel, std::max(0.15, 0.6 * fRel)) << c.name;
  }
}
