// zanit-cli listen: plays a preset from a MIDI input port in real time until
// the process is interrupted.
#include <signal.h>

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliOutput.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Render.h"
#include "MidiInput.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

// The output help is a macro pasted between string literals, so it has to expand to a string
// literal itself.
const char kListenUsage[] =
    "Usage: zanit-cli listen BANK --preset BANK:PRESET [options]\n"
    "       zanit-cli listen --list-ports\n"
    "Plays a preset from a MIDI input port (ALSA sequencer or JACK MIDI) in real\n"
    "time until interrupted (Ctrl+C or SIGTERM). Every channel plays the preset.\n"
    "  --preset B:P      the preset to play (bank 0..255, preset 0..127)\n"
    "  --midi-port NAME  the MIDI input port: its listed name or a part of it\n"
    "                    (default: the first port listed)\n" ZANIT_CLI_OUTPUT_HELP
    "  --list-ports      print the MIDI input ports, one a line, and exit\n"
    "Exit status 0 when interrupted, 1 when the bank, preset, MIDI port or audio\n"
    "output cannot be used, 2 on bad arguments.\n";

// Runs in a fixed order: parse, open the bank, pick the port, block the signals, start the engine,
// open MIDI, wait. Shutdown goes the other way, MIDI before engine. Argument errors return 2 and
// everything that fails afterwards returns 1.
int RunListen(const TArgs& args) {
  std::string bank, presetArg, portName;
  bool listPorts = false;
  TEngineConfig cfg;
  // The default output; ParseOutputArg writes to the same configuration when --output is given.
  cfg.Output = TOutputKind::Jack;
  // Prints the message and returns 2, so that an argument error can be handled in a single return
  // statement. Later failures have status 1 and do not use it.
  auto fail = [](const std::string& msg) {
    std::fprintf(stderr, "zanit-cli listen: %s\n", msg.c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--list-ports") {
      listPorts = true;
    } else if (a == "--preset" || a == "--midi-port" || a == "--output") {
      // The next argument is taken as the value whatever it looks like, even if it starts with
      // "--".
      if (i + 1 >= args.size()) return fail("missing value for " + a);
      const std::string& v = args[++i];
      if (a == "--preset")
        presetArg = v;
      else if (a == "--midi-port")
        portName = v;
      else if (!ParseOutputArg(v, cfg))
        return fail("bad output " + v + " (want jack, pulse, alsa or null)");
    } else if (a.rfind("--", 0) == 0) {
      return fail("unknown option " + a);
    } else if (bank.empty()) {
      bank = a;
    } else {
      return fail("unexpected argument " + a);
    }
  }
  // Handled before the check for BANK and --preset, because listing needs neither. It still comes
  // after the whole parse, so a bad argument is refused first.
  if (listPorts) {
    for (const std::string& p : ListMidiInputPorts()) std::printf("%s\n", p.c_str());
    return 0;
  }
  if (bank.empty() || presetArg.empty()) {
    std::fputs(kListenUsage, stderr);
    return 2;
  }
  int pb = 0, pp = 0;
  if (!ParsePresetArg(presetArg, pb, pp)) return fail("bad preset " + presetArg + " (want BANK:PRESET)");

  TCliUserIOScope ui;
  TSf2Riff doc(bank, false);
  if (doc.FileType == 255) return 1;
  RPresetData* pd = cli::FindPresetOrSay(doc, pb, pp, "listen", bank);
  if (!pd) return 1;
  const std::vector<std::string> ports = ListMidiInputPorts();
  // An index into the port list. Without --midi-port it is 0, the first port, or -1 when the list
  // is empty; any negative value ends the command below.
  const int port = portName.empty() ? (ports.empty() ? -1 : 0) : FindMidiInputPort(portName);
  if (port < 0) {
    std::fprintf(stderr, "zanit-cli listen: %s\n",
                 portName.empty() ? "no MIDI input port" : ("no MIDI input port " + portName).c_str());
    return 1;
  }

  // The signals are taken by sigwait below; every thread started from here
  // on (audio, MIDI) inherits the mask, so none of them is interrupted.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Has to stay ahead of TRender::Create and OpenMidiInPort, or their threads would start with the
  // signals unblocked. Unblocked, either signal would by default end the process at once, without
  // closing the port or stopping the engine.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  cfg.JackClientName = "zanit-cli";
  // The engine gets plain pointers to the preset and the document, so doc must outlive it.
  // Declaring doc first ensures that.
  cfg.Source.Preset = pd;
  cfg.Source.ActiveDoc = &doc;
  auto engine = TRender::Create(cfg);
  if (!engine) return 1;
  TMidiInput& midi = MidiInput();
  midi.MidiInputPort = port;
  if (!midi.OpenMidiInPort(false)) {
    std::fprintf(stderr, "zanit-cli listen: cannot open MIDI input port %s\n", ports[port].c_str());
    // The engine is already running at this point and is stopped before the error return.
    engine->Stop();
    return 1;
  }
  std::fprintf(stderr, "zanit-cli listen: playing %d:%d \"%s\" from \"%s\"; Ctrl+C stops\n", pb, pp,
               pd->PresetName.c_str(), midi.OpenPortName().c_str());
  int sig = 0;
  // The main thread sleeps here while the audio and MIDI threads do the work. A signal that came
  // in since the mask was set is still pending and ends the wait at once.
  sigwait(&stopSignals, &sig);
  // Closed before the engine stops, so that no MIDI event is delivered to a stopped engine.
  midi.CloseMidiInPort();
  engine->Stop();
  return 0;
}

}  // namespace zanit::cli
