#include "MidiInProc.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Render.h"

namespace zanit {
namespace {

std::mutex gHooksMu;
std::function<bool()> gStartRequest;
std::function<void(int, int, int)> gNoteDisplay;
std::function<void(uint32_t)> gRelay;

template <class F>
F Hook(const F& f) {
  std::lock_guard<std::mutex> lock(gHooksMu);
  return f;
}

// Asks the GUI for an engine and waits a little for it to appear.
void RequestEngine() {
  const auto request = Hook(gStartRequest);
  // The GUI says when no start is coming (nothing to play, or starting just
  // failed): then the message is dropped at once instead of every message
  // waiting 300 ms and the port's queue overflowing.
  if (!request || !request()) return;
  for (int i = 0; i < 6 && !RenderEngine(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

void SetMidiEngineStartRequest(std::function<bool()> request) {
  std::lock_guard<std::mutex> lock(gHooksMu);
  gStartRequest = std::move(request);
}

void SetMidiDeviceRelay(std::function<void(uint32_t)> relay) {
  std::lock_guard<std::mutex> lock(gHooksMu);
  gRelay = std::move(relay);
}

bool MidiMessageWakesEngine(uint32_t message) {
  const int status = static_cast<int>(message & 0xFF);
  return status == 0x80 || status == 0x90 || status == 0xB0;
}

void SetMidiNoteDisplay(std::function<void(int, int, int)> display) {
  std::lock_guard<std::mutex> lock(gHooksMu);
  gNoteDisplay = std::move(display);
}

int MidiInProc(uint32_t message, int instance) {
  const int status = static_cast<int>(message & 0xFF);
  const int key = static_cast<int>((message >> 8) & 0xFF);
  const int vel = static_cast<int>((message >> 16) & 0xFF);
  // Data bytes have bit 7 clear; anything else is not a message we know.
  if (key > 127 || vel > 127) return 0;
  const bool device = instance != kMidiFromEditors;
  if (instance == kMidiFromDevice)
    if (const auto relay = Hook(gRelay)) {
      relay(message);
      return 0;
    }
  // Only the first channel wakes the engine; the editors start it
  // themselves, and so does the relay's receiver.
  if (instance == kMidiFromDevice && MidiMessageWakesEngine(message) && !RenderEngine()) RequestEngine();

  const int kind = status & 0xF0, chnl = status & 0x0F;
  if (kind != 0x80 && kind != 0x90 && kind != 0xB0) return 0;
  int voices = 0;
  bool shown = false;
  const bool reached = WithRenderEngine([&](TRender& e) {
    if (kind == 0xB0) {
      e.ApplyController(chnl, key, vel);
    } else if (kind == 0x90 && vel > 0) {
      voices = e.NoteOn(chnl, key, vel);
      shown = voices > 0;
    } else {
      e.NoteOff(chnl, key);
      shown = true;
    }
  });
  if (reached && shown && device)
    if (const auto display = Hook(gNoteDisplay)) display(chnl, key, voices > 0 ? vel : 0);
  return voices;
}

}  // namespace zanit
