// Offline rendering on several threads gives the same output, bit for bit,
// as on one: a dense MIDI stream on a real bank, voices starting, ending
// and being cut, controllers and the pitch wheel moving, with and without
// reverb, in both interpolation modes.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "Cores.h"
#include "MidiRender.h"
#include "RenderWorkers.h"
#include "ScriptedUserIO.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

const char kTimGM[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TMidiFile DenseStream() {
  TMidiFile mf;
  std::mt19937 rng(11);
  auto add = [&](double t, int status, int d1, int d2) {
    TMidiEvent e;
    e.Time = t;
    e.Status = static_cast<uint8_t>(status);
    e.Data1 = static_cast<uint8_t>(d1);
    e.Data2 = static_cast<uint8_t>(d2);
    mf.Events.push_back(e);
  };
  for (int c = 0; c < 16; ++c) add(0, 0xC0 | c, static_cast<int>(rng() % 128), 0);
  for (int i = 0; i < 240; ++i) {
    const double t = i * 0.008;
    const int c = static_cast<int>(rng() % 16), key = 30 + static_cast<int>(rng() % 70);
    add(t, 0x90 | c, key, 40 + static_cast<int>(rng() % 88));
    // The note off is added together with its note on, which leaves the list out of time order
    // until the sort below.
    add(t + 0.05 + (rng() % 100) / 100.0, 0x80 | c, key, 0);
    if (i % 9 == 0) add(t, 0xB0 | c, std::array<int, 4>{1, 7, 10, 64}[rng() % 4], static_cast<int>(rng() % 128));
    if (i % 13 == 0) add(t, 0xE0 | c, static_cast<int>(rng() % 128), static_cast<int>(rng() % 128));
  }
  // The sort has to be stable: the program changes and the first note all have time 0, and the
  // programs must stay in front.
  std::stable_sort(mf.Events.begin(), mf.Events.end(),
                   [](const TMidiEvent& a, const TMidiEvent& b) { return a.Time < b.Time; });
  mf.Duration = mf.Events.back().Time;
  return mf;
}

// Each call builds its own synth, so no voice or reverb state carries over from one run to the
// next. The voice peak is sampled once per block, when the sink is called.
std::vector<TShortStereoSample> Render(TSf2Riff& doc, const TMidiFile& mf, unsigned threads, TInterpolation interp,
                                       bool reverb, int& maxVoices) {
  TSynth synth(TSynthConfig{44100, 1024, 1024, 1024});
  synth.Interpolation = interp;
  synth.ReverbOn = reverb;
  synth.SetRenderThreads(threads);
  std::vector<TShortStereoSample> out;
  maxVoices = 0;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_TRUE(RenderMidiFile(synth, doc, mf, 0.5, [&](const TShortStereoSample* f, uint32_t n) {
    out.insert(out.end(), f, f + n);
    maxVoices = std::max(maxVoices, synth.NumVoices());
    return true;
  }));
  return out;
}

TEST(RenderThreads, OutputIsTheSameForAnyNumberOfThreads) {
  if (access(kTimGM, R_OK) != 0) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
  test::TUserIOScope ui;
  TSf2Riff doc(kTimGM, false);
  ASSERT_EQ(doc.FileType, 1);
  const TMidiFile mf = DenseStream();
  for (auto [interp, reverb] : {std::pair{TInterpolation::Normal, true}, std::pair{TInterpolation::Perfect, false}}) {
    int voices1 = 0, voicesN = 0;
    const auto one = Render(doc, mf, 1, interp, reverb, voices1);
    // More than 24 voices need at least four groups of eight, so there is work to divide between
    // threads.
    ASSERT_GT(voices1, 24) << "the stream should fill several mixing groups of eight voices";
    // Two silent renders would also compare equal, so the reference must contain sound.
    bool sound = false;
    for (const auto& f : one) sound = sound || f.Le != 0;
    EXPECT_TRUE(sound);
    for (unsigned threads : {2u, 5u}) {
      const auto many = Render(doc, mf, threads, interp, reverb, voicesN);
      ASSERT_EQ(many.size(), one.size());
      // The size of the output stands for "no difference". The loop stops at the first mismatch,
      // so a failure reports one frame index instead of one message per frame.
      size_t firstDiff = one.size();
      for (size_t i = 0; i < one.size() && firstDiff == one.size(); ++i)
        if (one[i].Le != many[i].Le || one[i].Ri != many[i].Ri) firstDiff = i;
      EXPECT_EQ(firstDiff, one.size()) << threads << " threads, interpolation " << static_cast<int>(interp);
      EXPECT_EQ(voicesN, voices1);
    }
  }
}

// Every item goes to exactly one worker, and the others take over the
// share of a worker that is held up.
TEST(RenderThreads, WorkSharesHandOutEveryItemOnce) {
  for (unsigned threads : {2u, 3u, 5u}) {
    TRenderWorkers workers(threads);
    TWorkShares shares(threads);
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(64)}) {
      // The same shares object serves all four sizes, so Reset must clear what the previous pass
      // left behind. With 0 items, Next has to return false at once.
      shares.Reset(n);
      std::vector<std::atomic<int>> taken(n);
      std::atomic<bool> helped{false};
      // Items below n / threads are taken as worker 0's share: with 64 items and 3 threads these
      // are 0 to 20. Another worker that gets one of them has helped out.
      const size_t share0 = n / threads;
      auto work = [&](unsigned w) {
        bool first = true;
        for (size_t i; shares.Next(w, i); first = false) {
          taken[i].fetch_add(1);
          if (w != 0 && i < share0) helped = true;
          // Worker 0 holds on to its first item until another worker has
          // taken one of its share.
          if (w == 0 && first && share0 > 1)
            for (int k = 0; k < 10000 && !helped; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      };
      // The work uses locals of this pass by reference and the counts are read right after, so Run
      // may return only when all workers are done.
      workers.Run(work);
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(taken[i].load(), 1) << "item " << i << " of " << n;
      // With a share of one, worker 0 may hold its only item and leave nothing to take over, as
      // with 7 items on 5 threads.
      if (share0 > 1) {
        EXPECT_TRUE(helped) << threads << " threads, " << n << " items";
      }
    }
  }
}

// The default number of threads is the number of CPUs the process may run
// on (taskset, a container's limit), not the machine's: threads beyond
// those only wait for each other, block after block.
TEST(RenderThreads, UsableCoresFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &saved)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&saved)));
}

}  // namespace
}  // namespace zanit
