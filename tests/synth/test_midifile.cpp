// Standard MIDI File reading: tracks, tempo, running status, and broken
// lengths that must be refused without reading past the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SynthRender.h"

using namespace zanit;

namespace {

using Bytes = std::vector<uint8_t>;

void U32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Track(const Bytes& events) {
  Bytes b{'M', 'T', 'r', 'k'};
  U32(b, static_cast<uint32_t>(events.size()));
  b.insert(b.end(), events.begin(), events.end());
  return b;
}

Bytes File(int format, int division, const std::vector<Bytes>& tracks) {
  Bytes b{'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          0,
          static_cast<uint8_t>(format),
          0,
          static_cast<uint8_t>(tracks.size()),
          static_cast<uint8_t>(division >> 8),
          static_cast<uint8_t>(division)};
  for (const auto& t : tracks) {
    const Bytes tr = Track(t);
    b.insert(b.end(), tr.begin(), tr.end());
  }
  return b;
}

}  // namespace

TEST(MidiFile, TempoMapAcrossTracksAndRunningStatus) {
  // Track 0: tempo 250000 us per quarter from tick 480 on.
  const Bytes tempo{0x83, 0x60, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0};
  // Track 1: program 5 on channel 2, then note on / on (running status) / off.
  const Bytes notes{0x00, 0xC2, 5,    0x00, 0x92, 60, 100,  0x87, 0x40, 64,
                    90,   0x83, 0x60, 0x82, 60,   0,  0x00, 0xFF, 0x2F, 0};
  const Bytes f = File(1, 480, {tempo, notes});
  TMidiFile mf;
  std::string err;
  ASSERT_TRUE(ParseMidiFile(f.data(), f.size(), mf, err)) << err;
  EXPECT_EQ(mf.Format, 1);
  ASSERT_EQ(mf.Events.size(), 4u);
  EXPECT_EQ(mf.Events[0].Kind(), 0xC0);
  EXPECT_EQ(mf.Events[0].Channel(), 2);
  EXPECT_EQ(mf.Events[2].Status, 0x92);  // running status
  EXPECT_EQ(mf.Events[2].Data1, 64);
  // Tick 960: 480 ticks at 120 bpm, then 480 at 240 bpm.
  EXPECT_DOUBLE_EQ(mf.Events[2].Time, 0.75);
  EXPECT_DOUBLE_EQ(mf.Events[3].Time, 1.0);
  EXPECT_DOUBLE_EQ(mf.Duration, 1.0);
}

TEST(MidiFile, SmpteDivision) {
  const Bytes notes{0x00, 0x90, 60, 100, 0x81, 0x48, 0x80, 60, 0};
  const Bytes f = File(0, 0xE728, {notes});  // 25 fps, 40 ticks per frame
  TMidiFile mf;
  std::string err;
  ASSERT_TRUE(ParseMidiFile(f.data(), f.size(), mf, err)) << err;
  ASSERT_EQ(mf.Events.size(), 2u);
  EXPECT_DOUBLE_EQ(mf.Events[1].Time, 200.0 / 1000);
}

TEST(MidiFile, BrokenFilesAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not midi", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}},
      {"track longer than file",
       [] {
         Bytes b = File(0, 480, {{0x00, 0x90, 60, 100}});
         b[21] = 0x7F;
         return b;
       }()},
      {"meta length past the track", File(0, 480, {{0x00, 0xFF, 0x01, 0x40, 'a'}})},
      {"sysex length past the track", File(0, 480, {{0x00, 0xF0, 0x85, 0x00}})},
      {"endless delta", File(0, 480, {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}})},
      {"truncated note", File(0, 480, {{0x00, 0x90, 60}})},
      {"data without status", File(0, 480, {{0x00, 60, 100}})},
      {"zero division", File(0, 0, {{0x00, 0x90, 60, 100}})},
  };
  for (const auto& c : cases) {
    TMidiFile mf;
    std::string err;
    EXPECT_FALSE(ParseMidiFile(c.bytes.data(), c.bytes.size(), mf, err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

namespace {

// A 33-byte file whose one delta time is the largest a file can hold: it
// parses, and says how long it would play, so that a render can be refused
// before it starts (it would last 4660 hours).
TEST(MidiFile, HugeDeltaTimeIsMeasuredBeforeRendering) {
  const Bytes f = File(0, 1, {{0x8F, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}});
  ASSERT_EQ(f.size(), 33u);
  TMidiFile mf;
  std::string err;
  ASSERT_TRUE(ParseMidiFile(f.data(), f.size(), mf, err)) << err;
  EXPECT_GT(MidiRenderSeconds(mf, 2), 24.0 * 3600);
}

// The render goes to its sink a block at a time, nothing held beyond a
// block, and stops when the sink says so.
TEST(MidiFile, RenderIsStreamedInBlocks) {
  // One note of a second at 120 bpm, division 96.
  const Bytes f = File(0, 96, {{0x00, 0x90, 60, 100, 0x81, 0x40, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
  TMidiFile mf;
  std::string err;
  ASSERT_TRUE(ParseMidiFile(f.data(), f.size(), mf, err)) << err;
  ASSERT_DOUBLE_EQ(mf.Duration, 1.0);
  TSf2Riff doc("none.sf2", false, false, true);
  TSynth synth;
  uint64_t frames = 0;
  uint32_t largest = 0;
  ASSERT_TRUE(RenderMidiFile(synth, doc, mf, 0.5, [&](const TShortStereoSample*, uint32_t n) {
    frames += n;
    largest = std::max(largest, n);
    return true;
  }));
  EXPECT_EQ(frames, static_cast<uint64_t>(std::llround(1.5 * synth.SampleRate())));
  EXPECT_LE(largest, 4096u);
  int calls = 0;
  EXPECT_FALSE(RenderMidiFile(synth, doc, mf, 0.5, [&](const TShortStereoSample*, uint32_t) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
}

}  // namespace
