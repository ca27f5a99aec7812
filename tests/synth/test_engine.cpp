// The live engine: start and stop on the null output, notes from other
// threads, and real audio through a JACK server with its dummy driver.
#include <array>
#include <mutex>
#include <random>

#include <jack/midiport.h>

#include "EngineFixture.h"
#include "MidiInProc.h"
#include "MidiInput.h"
#include "ScriptedUserIO.h"

using namespace zanit;
using namespace zanit::test;
using namespace std::chrono_literals;

namespace {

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

// The callers answer "is this key down" from their own book of the notes
// they sent; after any mix of notes, releases, the hold pedal, cuts and
// exclusive classes it must say what the synthesizer itself says.
TEST(EngineNull, KeyBookAgreesWithTheSynthesizer) {
  TBank b;
  TGenSlots excl;
  SetGen(excl, gSampleModes, 1);
  SetGen(excl, gExclusiveClass, 3);
  TPlaySource exclusive;
  exclusive.Instrument = b.d.Instrument({{b.d.Sample(Sine(4000, 100), 44100, 60, 100, 3900), excl}});
  auto e = TRender::Create(NullConfig(32));
  ASSERT_TRUE(e);
  std::mt19937 rng(5);
  for (int step = 0; step < 600; ++step) {
    const int ch = static_cast<int>(rng() % 3), key = 60 + static_cast<int>(rng() % 6);
    switch (rng() % 9) {
      case 0: case 1: e->NoteOn(ch, key, 1 + static_cast<int>(rng() % 127), b.Source()); break;
      case 2: e->NoteOn(ch, key, 90, exclusive); break;
      case 3: e->NoteOff(ch, key); break;
      case 4: e->KeyOff(key); break;
      case 5: e->ApplyController(ch, 64, rng() % 2 ? 127 : 0); break;
      case 6: if (rng() % 8 == 0) e->ApplyController(ch, rng() % 2 ? 120 : 123, 0); break;
      case 7: if (rng() % 8 == 0) e->AllLiveKeysOff(rng() % 2 == 0); break;
      default: e->PlayOneNote(key, 100); break;
    }
    std::array<int, 128> vel{};
    bool any = false;
    e->InspectSynth([&](const TSynth& s) {
      any = !s.Events().empty();
      for (const EventRec* n : s.Events())
        if (n->WKeyState == TKeyStates::KEY_DOWN) vel[n->Note] = n->Vel;
    });
    // Ended notes may still be in the book until it is next read; the
    // synthesizer has them no longer. The book never forgets a live one.
    if (any) {
      ASSERT_TRUE(e->IsNotePlaying(-1)) << step;
    }
    for (int k = 60; k < 66; ++k) {
      ASSERT_EQ(e->IsNotePlaying(k), vel[k] != 0) << "step " << step << " key " << k;
      ASSERT_EQ(e->DownVelocity(k), vel[k]) << "step " << step << " key " << k;
    }
  }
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
  // Everything a MIDI port delivers, through the decoding entry.
  std::thread midi([&] {
    std::mt19937 rng(1);
    for (int i = 0; i < 4000; ++i) {
      const int ch = static_cast<int>(rng() % 16), key = 40 + static_cast<int>(rng() % 48);
      const int kinds[] = {0x90, 0x80, 0xB0, 0xE0, 0xC0, 0xA0};
      const int kind = kinds[rng() % 6];
      const int d1 = kind == 0xB0 ? static_cast<int>(rng() % 128) : key, d2 = static_cast<int>(rng() % 128);
      MidiInProc(PackMidiMessage(kind | ch, d1, d2));
      if (i % 7 == 0) e->PitchBend(ch, static_cast<int>(rng() % 16384));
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

// MIDI input reaches whichever engine exists while engines come and go:
// none is used after it is destroyed.
TEST(EngineNull, MidiInputMeetsEnginesComingAndGoing) {
  TBank b;
  std::atomic<bool> go{true};
  std::atomic<int> played{0};
  std::thread midi([&] {
    for (int i = 0; go; ++i) {
      const int ch = i % 4, key = 60 + i % 12;
      if (MidiInProc(PackMidiMessage(0x90 | ch, key, 100)) > 0) ++played;
      MidiInProc(PackMidiMessage(0xB0 | ch, 64, (i * 13) % 128));
      MidiInProc(PackMidiMessage(0x80 | ch, key, 0));
    }
  });
  for (int i = 0; i < 10; ++i) {
    TEngineConfig c = NullConfig(32);
    c.Source = b.Source();
    auto e = TRender::Create(c);
    EXPECT_TRUE(e);
    if (!e) break;
    EXPECT_TRUE(WaitFor([&] { return e->FramesRendered() > 256; }));
    e.reset();
  }
  go = false;
  midi.join();
  EXPECT_GT(played.load(), 0);
}

// ---- JACK ----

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

// A JACK client with a MIDI output port that sends short messages queued
// by the test, one per process cycle.
class TJackMidiSender {
 public:
  bool Open() {
    jack_status_t st;
    c_ = jack_client_open("zanit-midi-sender", JackNoStartServer, &st);
    if (!c_) return false;
    out_ = jack_port_register(c_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(c_, &TJackMidiSender::Process, this);
    return out_ && jack_activate(c_) == 0;
  }
  ~TJackMidiSender() {
    if (c_) jack_client_close(c_);
  }
  bool Connected() const { return jack_port_connected(out_) > 0; }
  void Send(uint8_t status, uint8_t d1, uint8_t d2) {
    const size_t n = queued_.load();
    ASSERT_LT(n, msgs_.size());
    msgs_[n] = {status, d1, d2};
    queued_ = n + 1;
    ASSERT_TRUE(WaitFor([&] { return sent_.load() == n + 1; }));
  }

 private:
  static int Process(jack_nframes_t n, void* arg) {
    auto* self = static_cast<TJackMidiSender*>(arg);
    void* buf = jack_port_get_buffer(self->out_, n);
    jack_midi_clear_buffer(buf);
    const size_t s = self->sent_.load();
    if (s < self->queued_.load()) {
      jack_midi_event_write(buf, 0, self->msgs_[s].data(), 3);
      self->sent_ = s + 1;
    }
    return 0;
  }

  jack_client_t* c_ = nullptr;
  jack_port_t* out_ = nullptr;
  std::array<std::array<uint8_t, 3>, 16> msgs_{};
  std::atomic<size_t> queued_{0}, sent_{0};
};

// A note from a JACK MIDI client reaches the engine through the MIDI input
// port and sounds; a second open keeps the port, [NONE] closes it.
TEST_F(EngineJack, MidiInputPortPlaysNotes) {
  TJackMidiSender sender;
  ASSERT_TRUE(sender.Open());
  auto e = StartEngine();
  ASSERT_TRUE(e);
  std::mutex mu;
  std::vector<std::array<int, 3>> shown;
  std::vector<bool> icons;
  SetMidiNoteDisplay([&](int c, int k, int v) {
    std::lock_guard<std::mutex> lock(mu);
    shown.push_back({c, k, v});
  });
  TMidiInput& in = MidiInput();
  in.SetPortIconDisplay([&](bool open) { icons.push_back(open); });
  const int port = FindMidiInputPort("zanit-midi-sender:out");
  ASSERT_GE(port, 0);
  in.MidiInputPort = port;
  ASSERT_TRUE(in.OpenMidiInPort(true));
  EXPECT_EQ(in.OpenPortName(), "zanit-midi-sender:out");
  EXPECT_TRUE(in.OpenMidiInPort(true));  // the same port again: kept
  EXPECT_TRUE(in.IsOpen());

  sender.Send(0x90, 60, 127);
  ASSERT_TRUE(WaitFor([&] { return e->IsNotePlaying(60); }));
  std::vector<float> l, r;
  ASSERT_TRUE(reader_.Capture(8192, l, r));
  EXPECT_GT(Rms(l), 0.05);
  EXPECT_NEAR(Frequency(l, reader_.Rate()), 441.0, 4.41);
  sender.Send(0x90, 60, 0);  // note-on with velocity 0 releases
  EXPECT_TRUE(WaitFor([&] { return !e->IsNotePlaying(-1); }));
  ExpectSilence();

  in.MidiInputPort = -1;
  EXPECT_FALSE(in.OpenMidiInPort(true));
  EXPECT_FALSE(in.IsOpen());
  SetMidiNoteDisplay(nullptr);
  in.SetPortIconDisplay(nullptr);
  EXPECT_EQ(icons, (std::vector<bool>{true, true, false}));
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(shown, (std::vector<std::array<int, 3>>{{0, 60, 127}, {0, 60, 0}}));
}

// zanit-cli listen plays from a MIDI port until SIGTERM, then stops cleanly.
TEST_F(EngineJack, ListenCommandRunsUntilTerminated) {
  const std::string bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (access(bank.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << bank;
  TJackMidiSender sender;
  ASSERT_TRUE(sender.Open());
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stderr);
    execl(ZANIT_CLI, ZANIT_CLI, "listen", bank.c_str(), "--preset", "0:0", "--midi-port", "zanit-midi-sender",
          "--output", "null", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const bool connected = WaitFor([&] { return sender.Connected(); });
  if (connected) {
    sender.Send(0x90, 60, 100);
    sender.Send(0xB0, 64, 127);
    sender.Send(0x80, 60, 0);
  }
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(connected);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The playback channels are offered in pairs; the engine connects to the
// pair chosen.
TEST_F(EngineJack, OutputGoesToTheChosenChannelPair) {
  // The recording client's inputs are a device too.
  const std::vector<std::string> devices = ListOutputDevices(TOutputKind::Jack);
  ASSERT_FALSE(devices.empty());
  EXPECT_EQ(devices.front(), "system");
  EXPECT_EQ(ListJackChannelPairs(),
            (std::vector<std::string>{"system:playback_1 / system:playback_2", "system:playback_3 / system:playback_4"}));
  TEngineConfig c;
  c.Output = TOutputKind::Jack;
  c.JackClientName = "zanit-pair";
  c.JackChannelPair = 1;
  auto e = TRender::Create(c);
  ASSERT_TRUE(e);
  jack_status_t st;
  jack_client_t* probe = jack_client_open("zanit-probe", JackNoStartServer, &st);
  ASSERT_TRUE(probe);
  auto connectedTo = [&](const char* port) {
    const char** links = jack_port_get_all_connections(probe, jack_port_by_name(probe, port));
    std::vector<std::string> v;
    for (int i = 0; links && links[i]; ++i) v.push_back(links[i]);
    if (links) jack_free(links);
    return v;
  };
  EXPECT_TRUE(connectedTo("system:playback_1").empty());
  EXPECT_EQ(connectedTo("system:playback_3").size(), 1u);
  EXPECT_EQ(connectedTo("system:playback_4").size(), 1u);
  jack_client_close(probe);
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
  // Without a sound card ALSA output is an error, not a crash.
  const int alsaStatus = ListOutputDevices(TOutputKind::Alsa).empty() ? 1 : 0;
  struct TCase {
    std::string Command, Args;
    int Status;
  };
  for (const TCase& c : std::vector<TCase>{
           {"play", "--preset 0:0 --note 60 --output null --hold 0.1", 0},
           {"play", "--preset 0:0 --note 60 --output jack --hold 0.1", 1},
           {"play", "--preset 99:0 --note 60 --output null", 1},
           {"play", "--preset 0:0 --output null", 2},
           {"play", "--preset 0:0 --note 60 --output wave", 2},
           {"play", "--preset 0:0 --note 60 --output alsa --hold 0.1", alsaStatus},
           {"listen", "--preset 0:0 --output null --midi-port zanit-no-such-port", 1},
           {"listen", "--preset 0:0 --output wave", 2},
           {"listen", "--preset 0:0 --velocity 3", 2},
           {"listen", "--list-ports", 0},
       }) {
    const std::string cmd = "JACK_DEFAULT_SERVER=zanit-test-no-such-server " + cli + " " + c.Command + " " + bank +
                            " " + c.Args + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.Command << " " << c.Args;
    EXPECT_EQ(WEXITSTATUS(rc), c.Status) << c.Command << " " << c.Args;
  }
}

}  // namespace
