// The audio output's settings texts, the test tone, and outputs that cannot
// be opened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "OutputSettings.h"
#include "Render.h"
#include "ScriptedUserIO.h"
#include "Sf2Model.h"

using namespace zanit;
using namespace zanit::test;

namespace {

TEST(OutputSettings, BlockAndLatencyTimes) {
  // Block labels for every choice, at 44100 Hz: frames * 10 / 441.
  const std::pair<uint32_t, const char*> blocks[] = {{512, "11 ms"},  {1024, "23 ms"}, {1536, "34 ms"},
                                                     {2048, "46 ms"}, {4096, "92 ms"}};
  for (auto [frames, want] : blocks) EXPECT_EQ(MsLabel(BlockMs(frames)), want) << frames;
  EXPECT_EQ(MsLabel(LatencyMs(4, 1536)), "139 ms");
  EXPECT_EQ(MsLabel(LatencyMs(18, 4096)), "1671 ms");
  EXPECT_EQ(LatencyMs(4, 1536, 48000), 128);
  EXPECT_EQ(LatencyMs(4, 1536, 0), 0);
  // Changing the block length keeps the queued time, within 1..18 blocks.
  EXPECT_EQ(RescaleLatencyBlocks(4, 1536, 1024), 6);  // 34 * 4 / 23 = 5.9, rounded
  EXPECT_EQ(RescaleLatencyBlocks(4, 1536, 4096), 1);
  EXPECT_EQ(RescaleLatencyBlocks(18, 1024, 512), 18);
  EXPECT_EQ(RescaleLatencyBlocks(1, 4096, 1024), 4);
}

TEST(OutputSettings, TestToneIsARisingSweep) {
  std::vector<TShortStereoSample> buf(88200);
  TTestSweep sweep;
  sweep.Fill(buf.data(), 1000);
  sweep.Fill(buf.data() + 1000, 87200);  // continues where it stopped
  double p = 24;
  int maxDiff = 0, peak = 0;
  for (size_t k = 0; k < buf.size(); ++k) {
    EXPECT_EQ(buf[k].Le, buf[k].Ri);
    maxDiff = std::max(maxDiff, std::abs(buf[k].Le - static_cast<int>(std::nearbyint(std::sin(k / p) * 5000))));
    peak = std::max(peak, std::abs(static_cast<int>(buf[k].Le)));
    p *= 0.99999;
  }
  EXPECT_EQ(maxDiff, 0);
  EXPECT_EQ(peak, 5000);
  // Upward zero crossings: more of them in the last quarter than the first.
  auto crossings = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += buf[i - 1].Le < 0 && buf[i].Le >= 0;
    return n;
  };
  EXPECT_GT(crossings(66150, 88200), crossings(0, 22050) * 3 / 2);
}

TEST(OutputSettings, UnusableOutputsAreReportedNotCrashed) {
  setenv("JACK_DEFAULT_SERVER", "zanit-test-no-such-server", 1);
  EXPECT_TRUE(ListOutputDevices(TOutputKind::Jack).empty());
  EXPECT_TRUE(ListJackChannelPairs().empty());
  EXPECT_TRUE(ListOutputDevices(TOutputKind::Null).empty());
  {
    TUserIOScope ui;
    TTestToneConfig c;
    c.BlockFrames = 0;
    EXPECT_FALSE(PlayTestTone(c));
    EXPECT_TRUE(ui.io.Saw("error", "Invalid buffer size!"));
  }
  {
    TUserIOScope ui;
    TTestToneConfig c;
    c.Kind = TOutputKind::Jack;
    EXPECT_FALSE(PlayTestTone(c));
    EXPECT_TRUE(ui.io.Saw("error", "Can't open audio output!"));
  }
  // Without a sound card the block outputs refuse to start, with the
  // device's message before the engine's.
  for (TOutputKind kind : {TOutputKind::Alsa, TOutputKind::Pulse}) {
    if (!ListOutputDevices(kind).empty()) continue;
    TUserIOScope ui;
    TEngineConfig c;
    c.Output = kind;
    EXPECT_FALSE(TRender::Create(c));
    EXPECT_EQ(RenderEngine(), nullptr);
    EXPECT_EQ(ui.io.Of("error"),
              (std::vector<std::string>{"Could not open wave out device", "Could not start rendering engine!"}));
  }
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
