// The live engine under load: a private JACK server at 64-frame blocks, a
// MIDI storm on all 16 channels, and meanwhile the bank's sample data
// replaced and loaded again. The audio thread must never give way (no
// silent block) and never allocate or free (this binary's operator new
// aborts inside a block); the server's xruns and the engine's late blocks
// are reported (their goal is 0, but they depend on the machine's load).
#include <jack/jack.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "EngineFixture.h"
#include "MidiFile.h"
#include "MidiRender.h"
#include "ScriptedUserIO.h"

using namespace zanit;
using namespace zanit::test;
using namespace std::chrono_literals;

// ThreadSanitizer brings its own operator new.
#if !defined(__SANITIZE_THREAD__)
namespace {
void RefuseInAudioBlock(const char* what) {
  if (!InAudioBlock()) return;
  static const char msg[] = "memory allocated or freed while rendering a block: ";
  (void)!::write(2, msg, sizeof msg - 1);
  (void)!::write(2, what, std::strlen(what));
  (void)!::write(2, "\n", 1);
  std::abort();
}
void* Allocate(std::size_t n) {
  RefuseInAudioBlock("new");
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  RefuseInAudioBlock("new");
  const auto al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void Release(void* p) {
  if (p) RefuseInAudioBlock("delete");
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
#endif

namespace {

const char kTimGM[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A JACK client that only counts the server's xruns.
class TXrunCounter {
 public:
  bool Open() {
    jack_status_t st;
    c_ = jack_client_open("zanit-xruns", JackNoStartServer, &st);
    if (!c_) return false;
    jack_set_xrun_callback(
        c_,
        [](void* arg) {
          static_cast<std::atomic<int>*>(arg)->fetch_add(1);
          return 0;
        },
        &xruns_);
    jack_set_process_callback(c_, [](jack_nframes_t, void*) { return 0; }, nullptr);
    return jack_activate(c_) == 0;
  }
  ~TXrunCounter() {
    if (c_) jack_client_close(c_);
  }
  int Xruns() const { return xruns_.load(); }
  uint32_t BufferSize() const { return jack_get_buffer_size(c_); }

 private:
  jack_client_t* c_ = nullptr;
  std::atomic<int> xruns_{0};
};

TEST(EngineStress, MidiStormWhileSamplesAreReplacedAndLoaded) {
  if (!HaveJackd()) GTEST_SKIP() << "jackd is not installed";
  if (access(kTimGM, R_OK) != 0) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
  TUserIOScope ui;
  // Real-time scheduling where the machine grants it, as a live server
  // runs: without it any busy thread can hold the audio threads back. Not
  // under ThreadSanitizer, whose slowed audio threads would then keep a
  // core to themselves.
#if defined(__SANITIZE_THREAD__)
  const bool realtime = false;
#else
  const bool realtime = TJackServer::RealtimeGranted();
#endif
  TJackServer server;
  ASSERT_TRUE(server.Start(64, realtime)) << "the JACK server did not come up";
  TXrunCounter counter;
  ASSERT_TRUE(counter.Open());
  EXPECT_EQ(counter.BufferSize(), 64u);

  TSf2Riff doc(kTimGM, false);
  ASSERT_EQ(doc.FileType, 1);
  TEngineConfig c;
  c.Output = TOutputKind::Jack;
  c.JackClientName = "zanit-stress";
  c.JackAutoConnect = false;
  c.MaxVoices = 256;
  c.MaxNotes = 256;
  c.ReverbOn = true;
  auto e = TRender::Create(c);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->BlockLength(), 64u);
  // What the machine alone causes: two seconds with the engine idle. The
  // dummy driver counts a timer that wakes it a few microseconds late as an
  // xrun, so a virtual machine has some even without any client.
  const int xrunsStart = counter.Xruns();
  const uint64_t lateStart = e->LateBlocks();
  std::this_thread::sleep_for(2s);
  const int idleXruns = counter.Xruns() - xrunsStart;
  const uint64_t idleLate = e->LateBlocks() - lateStart;
  const int xrunsBefore = counter.Xruns();
  const uint64_t lateBefore = e->LateBlocks();
  const double idleLongest = e->LongestBlock();
  e->ResetLongestBlock();

  std::atomic<bool> go{true};
  // The storm: every kind of channel message on all channels, about as
  // fast as a MIDI cable carries them (one message per 0.3 ms), through
  // the same path as a MIDI file player.
  std::thread storm([&] {
    TMidiChannels channels(doc);
    std::mt19937 rng(7);
    for (int i = 0; go; ++i) {
      TMidiEvent ev;
      const int ch = static_cast<int>(rng() % 16);
      const int kinds[] = {0x90, 0x90, 0x80, 0x80, 0xB0, 0xE0, 0xC0};
      const int kind = kinds[rng() % 7];
      ev.Status = static_cast<uint8_t>(kind | ch);
      ev.Data1 = static_cast<uint8_t>(kind == 0xB0 ? std::array<int, 6>{1, 7, 10, 11, 64, 74}[rng() % 6]
                                                    : 36 + static_cast<int>(rng() % 60));
      ev.Data2 = static_cast<uint8_t>(rng() % 128);
      channels.Send(*e, ev);
      if (i % 500 == 0) e->AllLiveKeysOff(false);
      std::this_thread::sleep_for(300us);
    }
  });
  // A second input: the on-screen keyboard, with its questions.
  std::thread keys([&] {
    for (int i = 0; go; ++i) {
      e->NoteOn(0, 48 + i % 24, 100, [&] {
        TPlaySource s;
        s.Preset = doc.AllPresets[static_cast<size_t>(i) % doc.AllPresets.size()].get();
        s.ActiveDoc = &doc;
        return s;
      }());
      e->IsNotePlaying(48 + i % 24);
      std::this_thread::sleep_for(2ms);
      e->KeyOff(48 + i % 24);
    }
  });
  // The document changes under the notes: sample data replaced by edited
  // copies, and dropped so that the next notes load it from the file again.
  std::thread editor([&] {
    std::mt19937 rng(3);
    for (int i = 0; go; ++i) {
      RSampleData* sd = doc.AllSamples[rng() % doc.AllSamples.size()].get();
      if (i % 2 == 0) {
        if (TWaveArr w = doc.GetWaveShared(sd)) {
          auto edited = std::make_shared<TWaveData>(*w);
          for (auto& p : *edited) p = static_cast<int16_t>(p / 2);
          doc.SetWave(sd, std::move(edited), nullptr);
        }
      } else {
        doc.ReleaseWave(sd);
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  std::this_thread::sleep_for(3s);
  go = false;
  storm.join();
  keys.join();
  editor.join();
  const uint64_t frames = e->FramesRendered();
  const double longest = e->LongestBlock();
  e->Stop();
  const int xruns = counter.Xruns() - xrunsBefore;
  const auto late = static_cast<unsigned long long>(e->LateBlocks() - lateBefore);
  std::printf("stress (%s scheduling): 3 s storm: %d server xruns, %llu late blocks, %llu silent blocks (idle 2 s "
              "before: %d xruns, %llu late blocks)\n",
              realtime ? "real-time" : "normal", xruns, late, static_cast<unsigned long long>(e->SkippedBlocks()),
              idleXruns, static_cast<unsigned long long>(idleLate));
  std::printf("stress: longest block %.3f ms in the storm, %.3f ms idle, of %.3f ms\n", longest * 1e3,
              idleLongest * 1e3, 64e3 / e->SampleRate());
  RecordProperty("xruns", xruns);
  RecordProperty("late_blocks", static_cast<int>(late));
  EXPECT_GT(frames, 44100u);
  // The audio thread never had to give way to another thread.
  EXPECT_EQ(e->SkippedBlocks(), 0u);
  EXPECT_FALSE(e->IsNotePlaying(-1));
}

}  // namespace
