#pragma once
// The one entry for note and controller messages, from a MIDI input port
// and from the program itself (on-screen keyboards, editors). It decodes a
// short message and hands it to the running engine.
#include <cstdint>
#include <functional>

namespace zanit {

// Who sends a message to MidiInProc.
constexpr int kMidiFromDevice = 0;
constexpr int kMidiFromEditors = 100;
// A device's message handed on by the relay (see SetMidiDeviceRelay): shown
// like a device's, but it never asks for an engine.
constexpr int kMidiRelayed = 1;

// Status in the low byte, then the first and the second data byte.
constexpr uint32_t PackMidiMessage(int status, int data1, int data2) {
  return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0xFF) << 8 |
         static_cast<uint32_t>(data2 & 0xFF) << 16;
}

// Asked (on the MIDI thread) when a note or controller message of the first
// channel arrives while no engine runs. The GUI queues the engine start to
// itself and returns at once, true when a start is coming; MidiInProc then
// waits up to 6 x 50 ms for the engine. False or empty: nobody starts one
// and the message is dropped without waiting.
void SetMidiEngineStartRequest(std::function<bool()> request);
// Told every note a device plays, for the keyboard display: velocity above
// 0 for a note that sounds, 0 for a release. Called on the MIDI thread, so
// the GUI queues it; notes of the editors are not reported.
void SetMidiNoteDisplay(std::function<void(int chnl, int key, int vel)> display);

// With a relay, a device's messages are handed to it, in their order, and
// not played on the MIDI thread: the window passes them on to its own
// thread, where the documents the notes are built from are edited, and
// plays them there with kMidiRelayed (after starting an engine itself
// where MidiMessageWakesEngine says so). Empty: played where they arrive.
void SetMidiDeviceRelay(std::function<void(uint32_t message)> relay);
// Whether a device's message asks for an engine when none runs (notes and
// controllers of the first channel).
bool MidiMessageWakesEngine(uint32_t message);

// Decodes `message` (PackMidiMessage) and hands it to the engine: note-off,
// note-on (velocity 0 is a note-off) and controllers; every other message
// is ignored, as is everything while no engine runs. `instance` is
// kMidiFromDevice, kMidiRelayed or kMidiFromEditors. Returns the voices a
// note-on started, else 0 (also for a message given to the relay).
int MidiInProc(uint32_t message, int instance = kMidiFromDevice);

}  // namespace zanit
