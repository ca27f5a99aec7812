#pragma once
// The MIDI input port: one port of the ALSA sequencer or of JACK MIDI, open
// for the whole process at a time. Its messages go to MidiInProc on a
// thread of its own, never on the port's callback: for JACK that is the
// real-time process cycle, which must not wait for the engine's lock, for
// sample data or for an engine to start.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zanit {

// Names of the MIDI sources that can be opened, the ALSA sequencer's ports
// first, then JACK's; at most 32 characters each. The index of a name is
// what MidiInputPort holds. Empty without a sequencer or server.
std::vector<std::string> ListMidiInputPorts();
// The index of the port named `name` in ListMidiInputPorts, else of the
// first port whose name contains it; -1 when none does.
int FindMidiInputPort(const std::string& name);

class TMidiInput {
 public:
  // The process-wide port.
  static TMidiInput& Instance();
  ~TMidiInput();
  TMidiInput(const TMidiInput&) = delete;
  TMidiInput& operator=(const TMidiInput&) = delete;

  // Index in ListMidiInputPorts of the port to open; -1: none.
  std::atomic<int> MidiInputPort{-1};

  // Opens port MidiInputPort. Already open on that port: kept as it is. Open
  // on another port: that one is closed first. With -1 an open port is
  // closed and nothing else happens. Failures are logged, not shown (as the
  // port may be wanted by another program), except an unexpected one.
  // `showIcon`: the icon display is told the port is open.
  bool OpenMidiInPort(bool showIcon);
  void CloseMidiInPort();
  bool IsOpen() const;
  // The name the open port was listed under; empty when closed.
  std::string OpenPortName() const;

  // Told (on the thread that opens or closes) whether the Input button shows
  // the port as open or closed. It must not call back into TMidiInput.
  void SetPortIconDisplay(std::function<void(bool open)> display);

 private:
  TMidiInput();
  struct TPort;
  void CloseLocked();
  void ShowIcon(bool open);

  mutable std::mutex mu_;
  std::unique_ptr<TPort> port_;
  std::function<void(bool)> icon_;
};

inline TMidiInput& MidiInput() { return TMidiInput::Instance(); }

}  // namespace zanit
