/*
 * Lists the MIDI sources of ALSA and JACK and keeps at most one of them open for the process. A
 * message runs from RtMidi's callback into a ring, and from there a dispatcher thread hands it to
 * MidiInProc, so slow work never holds up the callback. The ring has one writer and one reader and
 * needs no lock; mu_ guards only opening, closing and the queries about the port.
 */
#include "MidiInput.h"

#include <RtMidi.h>
#include <unistd.h>

#include <array>
#include <exception>
#include <semaphore>
#include <thread>

#include "AudioOutput.h"
#include "MidiInProc.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {
namespace {

constexpr size_t kNameLimit = 32;
const char kClientName[] = "Zanit";
const char kPortName[] = "MIDI in";

struct TSource {
  RtMidi::Api Api;
  unsigned Index;  // within its API
  std::string Name;
};

void LogRtMidi(RtMidiError::Type type, const std::string& text, void*) {
  Info("RtMidi (%d): %s", static_cast<int>(type), text.c_str());
}

// The sources of every API, in the order of ListMidiInputPorts.
std::vector<TSource> Sources() {
  QuietJackLibrary();  // RtMidi's JACK probe would print libjack's complaints
  std::vector<TSource> list;
  for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
    // Without the sequencer device ALSA would only complain on stderr.
    if (api == RtMidi::LINUX_ALSA && access("/dev/snd/seq", R_OK | W_OK) != 0) continue;
    // Nor would RtMidi keep quiet without a JACK server (it warns before its
    // error callback can be set).
    if (api == RtMidi::UNIX_JACK && !JackServerRunning()) continue;
    // An API that throws keeps the ports listed so far, and the other API is still asked.
    try {
      RtMidiIn probe(api, std::string(kClientName) + " list");
      probe.setErrorCallback(&LogRtMidi, nullptr);
      const unsigned n = probe.getPortCount();
      for (unsigned i = 0; i < n; ++i) {
        std::string name = probe.getPortName(i);
        // The cut can make two names equal; only their index then tells them apart.
        if (name.size() > kNameLimit) name.resize(kNameLimit);
        list.push_back({api, i, std::move(name)});
      }
    } catch (const std::exception& e) {
      Info("MIDI input ports (%s): %s", RtMidi::getApiName(api).c_str(), e.what());
    }
  }
  return list;
}

}  // namespace

std::vector<std::string> ListMidiInputPorts() {
  std::vector<std::string> names;
  for (TSource& s : Sources()) names.push_back(std::move(s.Name));
  return names;
}

int FindMidiInputPort(const std::string& name) {
  // An empty string is found in every name and would select the first port.
  if (name.empty()) return -1;
  const std::vector<std::string> names = ListMidiInputPorts();
  // A full pass for the exact name comes first, so that "Piano" isn't lost to a "Piano 2" listed
  // before it.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].find(name) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// An open port. RtMidi's callback only queues the message; the dispatcher
// thread takes it from there to MidiInProc, in order.
struct TMidiInput::TPort {
  // Head and Tail count up freely and wrap at 2^32. As the size divides 2^32, the slot index stays
  // continuous over the wrap, and Head - Tail is still the fill level.
  static constexpr uint32_t kRing = 1024;  // a power of two
  std::unique_ptr<RtMidiIn> In;
  std::string Name;
  std::array<uint32_t, kRing> Ring{};
  std::atomic<uint32_t> Head{0}, Tail{0};  // written by the callback / the dispatcher
  std::counting_semaphore<kRing + 1> Ready{0};  // + the wake-up at the end
  std::atomic<bool> Quit{false};
  std::thread Dispatcher;

  static void Callback(double, std::vector<unsigned char>* msg, void* user) {
    auto* self = static_cast<TPort*>(user);
    if (!msg || msg->empty()) return;
    const std::vector<unsigned char>& m = *msg;
    // Missing data bytes count as 0. The bytes 90 3C 64 become 0x643C90.
    const uint32_t packed = PackMidiMessage(m[0], m.size() > 1 ? m[1] : 0, m.size() > 2 ? m[2] : 0);
    const uint32_t head = self->Head.load(std::memory_order_relaxed);
    // A full queue drops the message: the dispatcher is far behind anyway.
    if (head - self->Tail.load(std::memory_order_acquire) >= kRing) return;
    self->Ring[head % kRing] = packed;
    self->Head.store(head + 1, std::memory_order_release);
    // The dispatcher never reads Head: this release both counts the message and makes its slot
    // visible, so it must follow the write to the ring.
    self->Ready.release();
  }

  void Dispatch() {
    for (;;) {
      Ready.acquire();
      // Checked before the slot is read, since the wake-up at the end has no message behind it.
      // Messages still queued at closing are dropped.
      if (Quit.load()) return;
      const uint32_t tail = Tail.load(std::memory_order_relaxed);
      const uint32_t msg = Ring[tail % kRing];
      // The message is copied by now, so its slot is freed before MidiInProc, which may wait for
      // an engine.
      Tail.store(tail + 1, std::memory_order_release);
      // An exception leaving the thread's function would end the whole program.
      try {
        MidiInProc(msg, kMidiFromDevice);
      } catch (const std::exception& e) {
        Info("MidiInProc: %s", e.what());
      }
    }
  }

  // The order matters: first the callbacks stop, then Quit is set, and only then is the dispatcher
  // woken, so that it sees the flag. The join waits for a message still being played. After a
  // failed open there is no thread to join.
  ~TPort() {
    In.reset();  // no callback after this
    Quit = true;
    Ready.release();
    if (Dispatcher.joinable()) Dispatcher.join();
  }
};

TMidiInput::TMidiInput() = default;

TMidiInput::~TMidiInput() {
  std::lock_guard<std::mutex> lock(mu_);
  port_.reset();
}

TMidiInput& TMidiInput::Instance() {
  static TMidiInput instance;
  return instance;
}

void TMidiInput::SetPortIconDisplay(std::function<void(bool)> display) {
  std::lock_guard<std::mutex> lock(mu_);
  icon_ = std::move(display);
}

// Runs with mu_ held, which is why a display that called back into this class would deadlock.
void TMidiInput::ShowIcon(bool open) {
  if (icon_) icon_(open);
}

bool TMidiInput::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return port_ != nullptr;
}

std::string TMidiInput::OpenPortName() const {
  std::lock_guard<std::mutex> lock(mu_);
  return port_ ? port_->Name : std::string();
}

bool TMidiInput::OpenMidiInPort(bool showIcon) {
  std::lock_guard<std::mutex> lock(mu_);
  // Read once, so that the range check and the index use the same value even if another thread
  // changes it.
  const int want = MidiInputPort.load();
  if (want < 0) {
    CloseLocked();
    return false;
  }
  const std::vector<TSource> sources = Sources();
  // An index out of range leaves a port that is already open untouched.
  if (want >= static_cast<int>(sources.size())) {
    Info("midiInOpen error: %d", static_cast<int>(RtMidiError::INVALID_PARAMETER));
    return false;
  }
  const TSource& src = sources[want];
  // Compared by name, because indices shift when devices come and go.
  if (port_ && port_->Name == src.Name) {
    if (showIcon) ShowIcon(true);
    return true;
  }
  // From here on a failure leaves no port open, as the old one is already gone.
  CloseLocked();
  auto port = std::make_unique<TPort>();
  port->Name = src.Name;
  try {
    port->In = std::make_unique<RtMidiIn>(src.Api, kClientName, 1);
    port->In->setErrorCallback(&LogRtMidi, nullptr);
    // Only short messages: no system exclusive, timing or active sensing.
    port->In->ignoreTypes(true, true, true);
    // The raw pointer stays valid when the port moves into port_ below: only the owner changes,
    // not the object.
    port->In->setCallback(&TPort::Callback, port.get());
    port->In->openPort(src.Index, kPortName);
  } catch (const RtMidiError& e) {
    Info("midiInOpen error: %d", static_cast<int>(e.getType()));
    Info("%s", e.what());
    return false;
  } catch (const std::exception& e) {
    Info("MidiIn: %s", e.what());
    UserIO().Error("There was i serious error when trying to open the input port #" + std::to_string(want) +
                   "\nYou may need to restart you computer to recover from it");
    Info_2("Could NOT open MidiIn port!");
    ShowIcon(false);
    return false;
  }
  // Messages that arrive between openPort and this line wait in the ring.
  port->Dispatcher = std::thread([p = port.get()] { p->Dispatch(); });
  port_ = std::move(port);
  Info_2("MidiIn port open");
  if (showIcon) ShowIcon(true);
  return true;
}

void TMidiInput::CloseMidiInPort() {
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();
}

// The caller holds mu_. With no port open the icon display isn't told again.
void TMidiInput::CloseLocked() {
  if (!port_) return;
  port_.reset();
  Info_2("MidiIn Closed");
  ShowIcon(false);
}

}  // namespace zanit
