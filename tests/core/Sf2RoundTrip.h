/*
 * Checks with gtest that two banks agree on three levels: the model, the sample points and the
 * audio FluidSynth renders. The first two take open documents; the render check takes bank paths
 * and writes a MIDI file and two WAV files into the caller's directory. List sizes are asserted
 * before elements are indexed, while field differences are mostly non-fatal, so one run can report
 * several. ASSERT and GTEST_SKIP return only from the helper they stand in, so a calling test goes
 * on after them.
 */
#pragma once
// Helpers of the round-trip tests: two documents hold the same bank, and
// render checks through FluidSynth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit::test {

// A name as SF2 files hold it: at most 19 characters.
inline std::string Written(const std::string& name) { return name.substr(0, 19); }

// The same presets, instruments, samples and INFO texts. Not compared: what
// the writer leaves out by design (IKEY, iver) and where sample data lies.
inline void ExpectSameModel(const TSf2Riff& a, const TSf2Riff& b) {
  // The order of the arguments matters: a is the source and b the document read back, because
  // names are cut and IROM is mapped on a's side only.
  EXPECT_EQ(a.INAM, b.INAM);
  EXPECT_EQ(a.ISNG, b.ISNG);
  EXPECT_EQ(a.IPRD, b.IPRD);
  EXPECT_EQ(a.ISFT, b.ISFT);
  EXPECT_EQ(a.ICOP, b.ICOP);
  // A source IROM of "NONE" must come back empty; other texts must come back unchanged.
  EXPECT_EQ(a.IROM == "NONE" ? std::string() : a.IROM, b.IROM);
  EXPECT_EQ(a.ICRD, b.ICRD);
  EXPECT_EQ(a.ICMT, b.ICMT);
  EXPECT_EQ(a.IENG, b.IENG);
  EXPECT_EQ(a.ifil, b.ifil);
  // Fatal, because the loops below index both documents by the sizes of a's lists.
  ASSERT_EQ(a.AllSamples.size(), b.AllSamples.size());
  ASSERT_EQ(a.AllInsts.size(), b.AllInsts.size());
  ASSERT_EQ(a.AllPresets.size(), b.AllPresets.size());
  for (size_t i = 0; i < a.AllSamples.size(); ++i) {
    const RSampleData& x = *a.AllSamples[i];
    const RSampleData& y = *b.AllSamples[i];
    // Adds the index and name to each failure raised within this pass of the loop.
    SCOPED_TRACE("sample " + std::to_string(i) + " " + x.SName);
    // Only the expected side is cut: a 25-character name in a must come back as its first 19
    // characters, and a longer name in b fails.
    EXPECT_EQ(Written(x.SName), y.SName);
    EXPECT_EQ(x.NumSamples, y.NumSamples);
    EXPECT_EQ(x.Startloop, y.Startloop);
    EXPECT_EQ(x.Endloop, y.Endloop);
    EXPECT_EQ(x.SampleRate, y.SampleRate);
    EXPECT_EQ(x.OriginalKey, y.OriginalKey);
    EXPECT_EQ(x.Correction, y.Correction);
    EXPECT_EQ(x.SampleType, y.SampleType);
    // Compares positions, since the pointers belong to different documents.
    EXPECT_EQ(a.IndexOfSample(x.SampleLink), b.IndexOfSample(y.SampleLink));
  }
  for (size_t i = 0; i < a.AllInsts.size(); ++i) {
    const RInstData& x = *a.AllInsts[i];
    const RInstData& y = *b.AllInsts[i];
    SCOPED_TRACE("instrument " + std::to_string(i) + " " + x.IName);
    EXPECT_EQ(Written(x.IName), y.IName);
    ASSERT_EQ(x.SplitIGENs.size(), y.SplitIGENs.size());
    for (size_t s = 0; s < x.SplitIGENs.size(); ++s) {
      const RInstGenList& p = x.SplitIGENs[s];
      const RInstGenList& q = y.SplitIGENs[s];
      EXPECT_EQ(p.Gens, q.Gens) << "split " << s;
      EXPECT_EQ(p.Mods, q.Mods) << "split " << s;
      EXPECT_EQ(p.numGens, q.numGens) << "split " << s;
      EXPECT_EQ(a.IndexOfSample(p.Sample), b.IndexOfSample(q.Sample)) << "split " << s;
      EXPECT_EQ(a.IndexOfSample(p.StereoSample), b.IndexOfSample(q.StereoSample)) << "split " << s;
    }
  }
  for (size_t i = 0; i < a.AllPresets.size(); ++i) {
    const RPresetData& x = *a.AllPresets[i];
    const RPresetData& y = *b.AllPresets[i];
    SCOPED_TRACE("preset " + std::to_string(i) + " " + x.PresetName);
    EXPECT_EQ(Written(x.PresetName), y.PresetName);
    EXPECT_EQ(x.Bank, y.Bank);
    EXPECT_EQ(x.Preset, y.Preset);
    ASSERT_EQ(x.Layers.size(), y.Layers.size());
    for (size_t l = 0; l < x.Layers.size(); ++l) {
      const RPresetLayersData& p = x.Layers[l];
      const RPresetLayersData& q = y.Layers[l];
      EXPECT_EQ(p.Gens, q.Gens) << "layer " << l;
      EXPECT_EQ(p.Mods, q.Mods) << "layer " << l;
      EXPECT_EQ(p.numGens, q.numGens) << "layer " << l;
      EXPECT_EQ(a.IndexOfInst(p.Instrument), b.IndexOfInst(q.Instrument)) << "layer " << l;
      // Joins the four bounds into one value, so a difference in one or several of them gives a
      // single failure.
      EXPECT_EQ(std::make_tuple(p.KeyLo, p.KeyHi, p.VelLo, p.VelHi), std::make_tuple(q.KeyLo, q.KeyHi, q.VelLo, q.VelHi));
    }
  }
}

// Every sample point (and 24-bit low byte) of `a` equals that of `b`. Loads
// one sample at a time and releases it again.
inline void ExpectSamePoints(TSf2Riff& a, TSf2Riff& b) {
  ASSERT_EQ(a.AllSamples.size(), b.AllSamples.size());
  size_t differing = 0;
  for (size_t i = 0; i < a.AllSamples.size(); ++i) {
    RSampleData* x = a.AllSamples[i].get();
    RSampleData* y = b.AllSamples[i].get();
    TWaveArr wx = a.GetWaveShared(x), wy = b.GetWaveShared(y);
    ASSERT_EQ(wx == nullptr, wy == nullptr) << i;
    // The order guards the dereferences: both sides must agree on having low bytes before they are
    // compared, so when a has them b has them too.
    const bool same = (!wx || *wx == *wy) && (a.GetWaveXShared(x) == nullptr) == (b.GetWaveXShared(y) == nullptr) &&
                      (!a.GetWaveXShared(x) || *a.GetWaveXShared(x) == *b.GetWaveXShared(y));
    // The increment runs only for a sample that differs, so each one is counted but only the first
    // five are named. The total is checked after the loop.
    if (!same && differing++ < 5) ADD_FAILURE() << "sample " << i << " " << x->SName << " differs";
    a.ReleaseWave(x);
    b.ReleaseWave(y);
  }
  EXPECT_EQ(differing, 0u);
}

// A MIDI file of a few notes on three melodic channels and the drum channel.
inline std::vector<uint8_t> FewNotesMidi() {
  struct TEv {
    uint32_t tick;
    std::vector<uint8_t> bytes;
  };
  // Ticks are absolute and must not decrease down the list, because the unsigned subtraction that
  // forms each delta time would wrap.
  const TEv evs[] = {
      {0, {0xC0, 0}},         {0, {0xC1, 24}},        {0, {0xC2, 40}},        {0, {0x90, 60, 100}},
      {0, {0x91, 52, 90}},    {0, {0x99, 36, 110}},   {480, {0x99, 38, 100}}, {960, {0x80, 60, 0}},
      {960, {0x92, 67, 100}}, {960, {0x99, 42, 100}}, {1440, {0x81, 52, 0}},  {1440, {0x82, 67, 0}},
  };
  std::vector<uint8_t> trk;
  // Writes a MIDI variable-length number: seven bits per byte, with the high bit set on all but
  // the last. The groups are collected lowest first and pushed in reverse, so 480 is stored as
  // 0x60, 0x83 and written as 0x83, 0x60. Five bytes are enough for 32 bits.
  auto vlq = [&](uint32_t v) {
    uint8_t b[5];
    int n = 0;
    b[n++] = v & 0x7F;
    while (v >>= 7) b[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (n) trk.push_back(b[--n]);
  };
  uint32_t t = 0;
  for (const auto& e : evs) {
    vlq(e.tick - t);
    t = e.tick;
    trk.insert(trk.end(), e.bytes.begin(), e.bytes.end());
  }
  // The end of track comes 480 ticks after the last event, at tick 1920, which leaves time for the
  // final notes to fade.
  vlq(480);
  trk.insert(trk.end(), {0xFF, 0x2F, 0x00});
  // Format 0, one track, 0x01E0 = 480 ticks per quarter note. Without a tempo event MIDI plays 120
  // quarter notes a minute, so the 1920 ticks last two seconds.
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const uint32_t n = static_cast<uint32_t>(trk.size());
  // The track length is big-endian, as MIDI files require.
  for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(n >> s));
  f.insert(f.end(), trk.begin(), trk.end());
  return f;
}

// The 16-bit samples FluidSynth renders from `bank` playing `midi`; empty
// when it cannot run.
inline std::vector<int16_t> RenderWithFluidSynth(const std::filesystem::path& bank, const std::filesystem::path& midi,
                                                 const std::filesystem::path& wav) {
  // The single quotes keep paths with spaces in one piece for the shell.
  const std::string cmd = "fluidsynth -ni -q -F '" + wav.string() + "' -r 44100 '" + bank.string() + "' '" +
                          midi.string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  const auto b = ReadBytes(wav);
  // Find the data chunk.
  for (size_t p = 12; p + 8 <= b.size();) {
    // The walk starts at 12, past the RIFF tag, the file size and the WAVE tag. The loop condition
    // ensures that the chunk's tag and size lie within the file.
    const uint32_t size = GetU32(&b[p + 4]);
    if (std::string(&b[p], &b[p] + 4) == "data") {
      // The stated size is limited to the bytes left after the chunk header, so a data chunk that
      // claims more than the file holds is not read past its end. Halving drops an odd last byte.
      std::vector<int16_t> s(std::min<size_t>(size, b.size() - p - 8) / 2);
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(GetU16(&b[p + 8 + 2 * i]));
      return s;
    }
    // RIFF chunks are padded to an even length: a chunk of size 5 moves p on by 8 + 5 + 1 = 14.
    p += 8 + size + (size & 1);
  }
  return {};
}

inline bool HaveFluidSynth() { return std::system("fluidsynth --version >/dev/null 2>&1") == 0; }

// FluidSynth renders the same notes from both banks alike.
inline void ExpectSameRender(const std::filesystem::path& original, const std::filesystem::path& saved,
                             const std::filesystem::path& dir) {
  if (!HaveFluidSynth()) GTEST_SKIP() << "fluidsynth is not installed";
  WriteBytes(dir / "notes.mid", FewNotesMidi());
  const auto a = RenderWithFluidSynth(original, dir / "notes.mid", dir / "a.wav");
  const auto b = RenderWithFluidSynth(saved, dir / "notes.mid", dir / "b.wav");
  // A failed render gives an empty vector and stops here.
  ASSERT_GT(a.size(), 44100u);
  ASSERT_EQ(a.size(), b.size());
  // Sums the energy of a and of the difference; the root of their ratio is the relative error. If
  // b were 1 percent louder throughout, 1010 against 1000, it would be exactly the 0.01 allowed.
  double sig = 0, diff = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    sig += static_cast<double>(a[i]) * a[i];
    // The cast makes the product a double; the square of a difference near 65535 would overflow an
    // int.
    diff += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
  }
  // Keeps the division below from having a zero divisor, and fails two silent renders that would
  // otherwise count as equal.
  ASSERT_GT(sig, 0.0) << "silent render";
  // Identical in practice; a small tolerance for generator values the reader
  // rounds to what the editors display.
  EXPECT_LE(std::sqrt(diff / sig), 0.01);
}

}  // namespace zanit::test
