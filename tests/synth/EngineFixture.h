#pragma once
// Shared by the live engine's tests: a bank that sounds steadily, waiting
// without timing checks, and a private JACK server (dummy driver) with a
// client that records what the engine plays.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Render.h"
#include "SynthFixture.h"

namespace zanit::test {

using namespace std::chrono_literals;

// Waits for `cond` with a generous deadline (never a timing check).
template <class F>
inline bool WaitFor(F cond, std::chrono::milliseconds limit = 10s) {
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

inline TEngineConfig NullConfig(uint32_t block = 64) {
  TEngineConfig c;
  c.Output = TOutputKind::Null;
  c.NullBlockLength = block;
  c.MaxVoices = 256;
  c.MaxNotes = 256;
  return c;
}

inline bool HaveJackd() { return std::system("command -v jackd >/dev/null 2>&1") == 0; }

// A JACK server of its own (dummy driver, 44100 Hz and 256 frames unless
// told, four playback channels) for this
// test process; JACK_DEFAULT_SERVER makes every client use it. With
// `realtime` the server and its clients' process threads run with
// real-time priority, as on a live system, where the machine allows it
// (RealtimeGranted tells).
class TJackServer {
 public:
  bool Start(int periodFrames = 256, bool realtime = false, int rate = 44100) {
    // The probes below fail until the server is up; keep them quiet.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    name_ = "zanit-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    const std::string period = std::to_string(periodFrames), rateText = std::to_string(rate);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A test killed by its time limit takes its server with it (which
      // then removes its files in /dev/shm).
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execlp("jackd", "jackd", realtime ? "--realtime" : "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r",
             rateText.c_str(), "-p", period.c_str(), "-P", "4", static_cast<char*>(nullptr));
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
  // Whether this process may use real-time scheduling, which the clients'
  // process threads of a real-time server need.
  static bool RealtimeGranted() {
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_attr_t a;
    pthread_attr_init(&a);
    pthread_attr_setinheritsched(&a, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&a, SCHED_FIFO);
    pthread_attr_setschedparam(&a, &p);
    pthread_t t;
    const bool ok = pthread_create(&t, &a, [](void*) -> void* { return nullptr; }, nullptr) == 0;
    if (ok) pthread_join(t, nullptr);
    pthread_attr_destroy(&a);
    return ok;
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

inline double Rms(const std::vector<float>& v) {
  double s = 0;
  for (float x : v) s += double(x) * x;
  return v.empty() ? 0 : std::sqrt(s / v.size());
}

// Frequency from upward zero crossings, first to last.
inline double Frequency(const std::vector<float>& v, double rate) {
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

}  // namespace zanit::test
