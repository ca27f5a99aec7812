// The live engine: start and stop on the null output, notes from other
// threads, and real audio through a JACK server with its dummy driver.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "ScriptedUserIO.h"
#include "SynthFixture.h"

using namespace zanit;
using namespace zanit::test;
using namespace std::chrono_literals;

namespace {

// Waits for `cond` with a generous deadline (never a timing check).
template <class F>
bool WaitFor(F cond, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A looped 441 Hz sine at key 60 (44100 Hz, period 100 frames).
struct TBank {
  TSynthDoc d;
  RInstData* inst;
  TBank() {
    TGenSlots gens;
    SetGen(gens, gSampleModes, 1);
    inst = d.Instrument({{d.Sample(Sine(4000, 100), 44100, 60, 100, 3900), gens}});
  }
  TPlaySource Source() const {
    TPlaySource s;
    s.Instrument = inst;
    return s;
  }
};

TEngineConfig NullConfig(uint32_t block = 64) {
  TEngineConfig c;
  c.Output = TOutputKind::Null;
  c.NullBlockLength = block;
  c.MaxVoices = 256;
  c.MaxNotes = 256;
  return c;
}

TEST(EngineNull, StartsAndStopsRepeatedlyAndStopWaits) {
  TBank b;
  for (int i = 0; i < 20; ++i) {
    auto e = TRender::Create(NullConfig());
    ASSERT_TRUE(e);
    EXPECT_EQ(RenderEngine(), e.get());
    EXPECT_TRUE(e->EngineRunning());
    // Only one engine at a time.
    EXPECT_FALSE(TRender::Create(NullConfig()));
    e->SetSource(b.Source());
    EXPECT_GT(e->PlayOneNote(60 + i, 100), 0);
    EXPECT_TRUE(e->IsNotePlaying(60 + i));
    ASSERT_TRUE(WaitFor([&] { return e->FramesRendered() > 0; }));
    e->Stop();
    EXPECT_FALSE(e->EngineRunning());
    EXPECT_FALSE(e->IsNotePlaying(-1));
    // Nothing renders once Stop has returned; notes are refused.
    const uint64_t frames = e->FramesRendered();
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(e->FramesRendered(), frames);
    EXPECT_EQ(e->PlayOneNote(60, 100), 0);
    e->Stop();  // a second stop is harmless
    e.reset();
    EXPECT_EQ(RenderEngine(), nullptr);
  }
}

TEST(EngineNull, KeyStatesAndLiveKeysOff) {
  TBank b;
  auto e = TRender::Create(NullConfig());
  ASSERT_TRUE(e);
  e->SetSource(b.Source());
  EXPECT_FALSE(e->IsNotePlaying(-1));
  e->KeyOff(61);  // not down: nothing
  ASSERT_GT(e->PlayOneNote(60, 100), 0);
  e->KeyOff(61);
  EXPECT_TRUE(e->IsNotePlaying(60));
  e->KeyOff(60);
  EXPECT_FALSE(e->IsNotePlaying(60));
  // The released note leaves the list once its release has rendered.
  EXPECT_TRUE(WaitFor([&] { return !e->IsNotePlaying(-1); }));
  ASSERT_GT(e->PlayOneNote(62, 100), 0);
  ASSERT_GT(e->PlayOneNote(64, 100), 0);
  e->AllLiveKeysOff(true);
  EXPECT_FALSE(e->IsNotePlaying(62));
  EXPECT_FALSE(e->IsNotePlaying(64));
  EXPECT_TRUE(WaitFor([&] { return !e->IsNotePlaying(-1); }));
  // Bad channel, key or controller values are refused, not passed on.
  EXPECT_EQ(e->NoteOn(16, 60, 100), 0);
  EXPECT_EQ(e->NoteOn(0, 128, 100), 0);
  EXPECT_FALSE(e->ApplyController(0, 128, 0));
  EXPECT_FALSE(e->IsNotePlaying(-1));
}

TEST(EngineNull, VolumeIsClampedAndApplied) {
  for (auto [db, want] : std::vector<std::pair<int, float>>{{0, 1.0f}, {-12, 0.2511886f}, {20, 3.9810717f}}) {
    auto c = NullConfig();
    c.OutputVolumeDb = db;
    auto e = TRender::Create(c);
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->MainVolume(), want, 1e-5) << db;
  }
}

// Notes and controllers from several threads while the output renders.
TEST(EngineNull, StressNotesControllersAndStopFromOtherThreads) {
  TBank b;
  auto e = TRender::Create(NullConfig(32));
  ASSERT_TRUE(e);
  e->SetSource(b.Source());
  std::atomic<bool> go{true};
  std::thread midi([&] {
    std::mt19937 rng(1);
    for (int i = 0; i < 4000; ++i) {
      const int ch = static_cast<int>(rng() % 16), key = 40 + static_cast<int>(rng() % 48);
      switch (rng() % 4) {
        case 0: e->NoteOn(ch, key, 1 + static_cast<int>(rng() % 127)); break;
        case 1: e->NoteOff(ch, key); break;
        case 2: e->ApplyController(ch, static_cast<int>(rng() % 128), static_cast<int>(rng() % 128)); break;
        default: e->PitchBend(ch, static_cast<int>(rng() % 16384)); break;
      }
    }
  });
  std::thread keys([&] {
    for (int i = 0; go; ++i) {
      e->PlayOneNote(60 + i % 12, 100);
      e->IsNotePlaying(-1);
      e->KeyOff(60 + i % 12);
      if (i % 50 == 0) e->AllLiveKeysOff(i % 100 == 0);
      if (i % 200 == 0) e->SetInterpolation(i % 400 ? TInterpolation::Perfect : TInterpolation::Normal);
    }
  });
  midi.join();
  go = false;
  keys.join();
  EXPECT_GT(e->FramesRendered(), 0u);
  // A stop while other threads still send notes.
  std::atomic<bool> sending{true};
  std::thread late([&] {
    while (sending) e->PlayOneNote(70, 90);
  });
  e->Stop();
  sending = false;
  late.join();
  EXPECT_FALSE(e->IsNotePlaying(-1));
}

// ---- JACK ----

bool HaveJackd() { return std::system("command -v jackd >/dev/null 2>&1") == 0; }

// A JACK server of its own (dummy driver, 44100 Hz, 256 frames) for this
// test process; JACK_DEFAULT_SERVER makes every client use it.
class TJackServer {
 public:
  bool Start() {
    // The probes below fail until the server is up; keep them quiet.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    name_ = "zanit-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execlp("jackd", "jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", "44100", "-p", "256",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return false;
    return WaitFor([] {
      jack_status_t st;
      jack_client_t* c = jack_client_open("zanit-probe", JackNoStartServer, &st);
      if (!c) return false;
      jack_client_close(c);
      return true;
    });
  }
  ~TJackServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("JACK_DEFAULT_SERVER");
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

// A JACK client that records what arrives at its two input ports.
class TJackReader {
 public:
  bool Open() {
    jack_status_t st;
    c_ = jack_client_open("zanit-reader", JackNoStartServer, &st);
    if (!c_) return false;
    in_[0] = jack_port_register(c_, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    in_[1] = jack_port_register(c_, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    buf_[0].assign(44100, 0.0f);
    buf_[1].assign(44100, 0.0f);
    jack_set_process_callback(c_, &TJackReader::Process, this);
    return in_[0] && in_[1] && jack_activate(c_) == 0;
  }
  ~TJackReader() {
    if (c_) jack_client_close(c_);
  }
  // Links the engine's two output ports to ours.
  bool ConnectFrom(const std::string& client) {
    const char** ports = jack_get_ports(c_, ("^" + client + ":").c_str(), nullptr, JackPortIsOutput);
    if (!ports) return false;
    int n = 0;
    bool ok = true;
    for (; ports[n] && n < 2; ++n) ok = ok && jack_connect(c_, ports[n], jack_port_name(in_[n])) == 0;
    jack_free(ports);
    return ok && n == 2;
  }
  // Records `frames` frames from now on (left channel, right channel).
  bool Capture(size_t frames, std::vector<float>& l, std::vector<float>& r) {
    want_ = std::min(frames, buf_[0].size());
    pos_ = 0;
    capture_ = true;
    const bool ok = WaitFor([&] { return pos_.load() >= want_; });
    capture_ = false;
    l.assign(buf_[0].begin(), buf_[0].begin() + static_cast<long>(want_));
    r.assign(buf_[1].begin(), buf_[1].begin() + static_cast<long>(want_));
    return ok;
  }
  jack_nframes_t Rate() const { return jack_get_sample_rate(c_); }

 private:
  static int Process(jack_nframes_t n, void* arg) {
    auto* self = static_cast<TJackReader*>(arg);
    if (!self->capture_) return 0;
    const size_t pos = self->pos_.load();
    const size_t k = std::min<size_t>(n, self->want_ - pos);
    for (int ch = 0; ch < 2; ++ch) {
      auto* src = static_cast<const float*>(jack_port_get_buffer(self->in_[ch], n));
      std::copy(src, src + k, self->buf_[ch].begin() + static_cast<long>(pos));
    }
    self->pos_ = pos + k;
    return 0;
  }

  jack_client_t* c_ = nullptr;
  jack_port_t* in_[2] = {nullptr, nullptr};
  std::vector<float> buf_[2];
  std::atomic<bool> capture_{false};
  std::atomic<size_t> pos_{0};
  size_t want_ = 0;
};

double Rms(const std::vector<float>& v) {
  double s = 0;
  for (float x : v) s += double(x) * x;
  return v.empty() ? 0 : std::sqrt(s / v.size());
}

// Frequency from upward zero crossings, first to last.
double Frequency(const std::vector<float>& v, double rate) {
  long first = -1, last = -1, count = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] < 0 && v[i] >= 0) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
      ++count;
    }
  return count < 2 ? 0 : (count - 1) * rate / double(last - first);
}

class EngineJack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveJackd()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start()) << "the JACK server did not come up";
    ASSERT_TRUE(reader_.Open());
  }
  std::unique_ptr<TRender> StartEngine(int volumeDb = 0) {
    TEngineConfig c;
    c.Output = TOutputKind::Jack;
    c.JackClientName = "zanit-engine";
    c.JackAutoConnect = false;
    c.OutputVolumeDb = volumeDb;
    auto e = TRender::Create(c);
    if (e) {
      e->SetSource(bank_.Source());
      EXPECT_TRUE(reader_.ConnectFrom("zanit-engine"));
    }
    return e;
  }
  // The reader may still get the period in which the last note ended:
  // only what follows the first two periods must be silent.
  void ExpectSilence() {
    std::vector<float> l, r;
    ASSERT_TRUE(reader_.Capture(2560, l, r));
    l.erase(l.begin(), l.begin() + 512);
    r.erase(r.begin(), r.begin() + 512);
    EXPECT_EQ(Rms(l) + Rms(r), 0.0);
  }

  TJackServer server_;
  TJackReader reader_;
  TBank bank_;
};

TEST_F(EngineJack, NoteSoundsAtItsPitchAndDecaysAfterKeyOff) {
  auto e = StartEngine();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SampleRate(), 44100u);
  EXPECT_EQ(e->BlockLength(), 256u);
  ExpectSilence();
  for (auto [key, hz] : std::vector<std::pair<int, double>>{{60, 441.0}, {72, 882.0}}) {
    ASSERT_GT(e->PlayOneNote(key, 127), 0);
    std::vector<float> l, r;
    ASSERT_TRUE(reader_.Capture(8192, l, r));
    EXPECT_GT(Rms(l), 0.05) << key;
    EXPECT_GT(Rms(r), 0.05) << key;
    EXPECT_NEAR(Frequency(l, reader_.Rate()), hz, hz * 0.01) << key;
    e->KeyOff(key);
    EXPECT_TRUE(WaitFor([&] { return !e->IsNotePlaying(-1); })) << key;
    ExpectSilence();
  }
}

TEST_F(EngineJack, HoldPedalKeepsTheNoteUntilReleased) {
  auto e = StartEngine();
  ASSERT_TRUE(e);
  e->ApplyController(0, 64, 127);
  ASSERT_GT(e->PlayOneNote(67, 127), 0);
  e->KeyOff(67);
  std::vector<float> l, r;
  ASSERT_TRUE(reader_.Capture(4096, l, r));  // long after the short release
  EXPECT_GT(Rms(l), 0.05);
  EXPECT_TRUE(e->IsNotePlaying(-1));
  e->ApplyController(0, 64, 0);
  EXPECT_TRUE(WaitFor([&] { return !e->IsNotePlaying(-1); }));
  ExpectSilence();
}

TEST_F(EngineJack, OutputVolumeScalesTheMix) {
  double level[2];
  int i = 0;
  for (int db : {0, -12}) {
    auto e = StartEngine(db);
    ASSERT_TRUE(e);
    ASSERT_GT(e->PlayOneNote(60, 127), 0);
    std::vector<float> l, r;
    ASSERT_TRUE(reader_.Capture(2048, l, r));  // skip the attack
    ASSERT_TRUE(reader_.Capture(4096, l, r));
    level[i++] = Rms(l);
  }
  EXPECT_NEAR(level[1] / level[0], std::pow(10.0, -12 / 20.0), 0.01);
}

TEST(EngineJackMissing, NoServerIsAnErrorNotACrash) {
  TUserIOScope ui;
  setenv("JACK_DEFAULT_SERVER", "zanit-test-no-such-server", 1);
  TEngineConfig c;
  c.Output = TOutputKind::Jack;
  auto e = TRender::Create(c);
  unsetenv("JACK_DEFAULT_SERVER");
  EXPECT_FALSE(e);
  EXPECT_EQ(RenderEngine(), nullptr);
  EXPECT_TRUE(ui.io.Saw("error", "Could not start rendering engine!"));
  EXPECT_EQ(ui.io.Of("error").size(), 2u);
}

}  // namespace

namespace {

// zanit-cli play on the null output, and with no JACK server.
TEST(EnginePlayCommand, PlaysOnNullOutputAndFailsCleanlyWithoutJack) {
  const std::string bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (access(bank.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << bank;
  const std::string cli = ZANIT_CLI;
  struct TCase {
    std::string Args;
    int Status;
  };
  for (const TCase& c : std::vector<TCase>{
           {"--preset 0:0 --note 60 --output null --hold 0.1", 0},
           {"--preset 0:0 --note 60 --output jack --hold 0.1", 1},
           {"--preset 99:0 --note 60 --output null", 1},
           {"--preset 0:0 --output null", 2},
           {"--preset 0:0 --note 60 --output alsa", 2},
       }) {
    const std::string cmd = "JACK_DEFAULT_SERVER=zanit-test-no-such-server " + cli + " play " + bank + " " + c.Args +
                            " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.Args;
    EXPECT_EQ(WEXITSTATUS(rc), c.Status) << c.Args;
  }
}

}  // namespace
