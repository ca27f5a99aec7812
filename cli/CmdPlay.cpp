// zanit-cli play: plays a note of a preset, or a MIDI file, live through the
// engine on a JACK server (or the null output, for machines without sound).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "CliArgs.h"
#include "CliOutput.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Render.h"
#include "Sf2File_IO_2.h"
#include "SynthRender.h"

namespace zanit::cli {

const char kPlayUsage[] =
    "Usage: zanit-cli play BANK --preset BANK:PRESET --note KEY [options]\n"
    "       zanit-cli play BANK --midi FILE.mid [options]\n"
    "Plays one note of a preset, or a Standard MIDI File, in real time.\n"
    "  --preset B:P      the preset to play (bank 0..255, preset 0..127)\n"
    "  --note KEY        MIDI key 0..127\n"
    "  --velocity V      1..127 (default 100)\n"
    "  --midi FILE       play this MIDI file (program and bank changes choose the\n"
    "                    presets; channel 10 plays bank 128)\n" ZANIT_CLI_OUTPUT_HELP
    "  --hold SECONDS    time until the key is released, or time after the MIDI\n"
    "                    file's last event (default 1)\n"
    "Exit status 0 on success, 1 when the bank, preset, MIDI file or audio output\n"
    "cannot be used, 2 on bad arguments.\n";

namespace {

// Waits until every released note has died away (at most `limit`).
void WaitForSilence(TRender& e, std::chrono::seconds limit) {
  // A steady clock keeps the limit right even if the system time is changed while waiting.
  const auto end = std::chrono::steady_clock::now() + limit;
  // -1 asks about any note rather than one key. The state is polled every 10 milliseconds, and the
  // time limit ends the wait if a note does not stop.
  while (e.IsNotePlaying(-1) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Plays in one of two modes, a single note or a MIDI file, chosen by whether note.Midi is set.
// Bank, MIDI file and preset are all checked before the engine is created, so a bad input is
// reported without opening the audio output.
int RunPlay(const TArgs& args) {
  std::string bank;
  TNoteOptions note;
  TEngineConfig cfg;
  cfg.Output = TOutputKind::Jack;
  auto fail = [](const std::string& msg) {
    std::fprintf(stderr, "zanit-cli play: %s\n", msg.c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // All these options take a value, so the check for a missing one is shared.
    if (IsNoteOption(a) || a == "--output") {
      if (i + 1 >= args.size()) return fail("missing value for " + a);
      const std::string& v = args[++i];
      std::string error;
      if (IsNoteOption(a)) {
        if (!TakeNoteOption(a, v, note, error)) return fail(error);
      } else if (!ParseOutputArg(v, cfg)) {
        return fail("bad output " + v + " (want jack, pulse, alsa or null)");
      }
    } else if (a.rfind("--", 0) == 0) {
      return fail("unknown option " + a);
    } else if (bank.empty()) {
      bank = a;
    } else {
      return fail("unexpected argument " + a);
    }
  }
  int pb = 0, pp = 0;
  // Fills pb and pp from the preset argument; a status other than 0 ends the command with that
  // status.
  if (const int rc = CheckNoteOrMidiArgs("play", kPlayUsage, !bank.empty(), note, pb, pp)) return rc;

  TCliUserIOScope ui;
  TSf2Riff doc(bank, false);
  if (doc.FileType == 255) return 1;
  TMidiFile mf;
  if (!note.Midi.empty()) {
    std::string err;
    if (!ReadMidiFile(note.Midi, mf, err)) {
      std::fprintf(stderr, "zanit-cli play: %s: %s\n", note.Midi.c_str(), err.c_str());
      return 1;
    }
  }
  // Stays null in MIDI mode, where the program and bank changes in the file choose the presets.
  RPresetData* pd = nullptr;
  if (note.Midi.empty()) {
    pd = cli::FindPresetOrSay(doc, pb, pp, "play", bank);
    if (!pd) return 1;
  }

  cfg.JackClientName = "zanit-cli";
  // Created after doc and therefore destroyed before it, which matters because the engine works
  // with pointers into the document.
  auto engine = TRender::Create(cfg);
  if (!engine) return 1;

  using clock = std::chrono::steady_clock;
  // The hold time may be a fraction of a second; it is converted to the clock's own ticks, so 0.25
  // becomes 250 milliseconds.
  const auto holdTime = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(note.Hold));
  if (note.Midi.empty()) {
    TPlaySource src;
    src.Preset = pd;
    src.ActiveDoc = &doc;
    // Has to come before PlayOneNote, since the engine was created without a preset.
    engine->SetSource(src);
    // No voice, for example when no split covers the key, is reported but is not an error: the
    // command goes on and returns 0.
    if (engine->PlayOneNote(note.Key, note.Velocity) == 0)
      std::fprintf(stderr, "zanit-cli play: note %d plays no voice in %d:%d\n", note.Key, pb, pp);
    std::this_thread::sleep_for(holdTime);
    engine->KeyOff(note.Key);
  } else {
    TMidiChannels channels(doc);
    const auto start = clock::now();
    for (const auto& ev : mf.Events) {
      // Sleeps until a point counted from the start, not for the gap between two events, so small
      // delays do not add up. An event at 1.5 seconds is sent 1.5 seconds after the start, and one
      // whose time has passed goes out at once.
      std::this_thread::sleep_until(start + std::chrono::duration_cast<clock::duration>(
                                                std::chrono::duration<double>(ev.Time)));
      // Gives up the remaining events once the engine reports a stop.
      if (engine->StopFlag()) break;
      channels.Send(*engine, ev);
    }
    std::this_thread::sleep_for(holdTime);
    // Releases keys that the file left held, which would otherwise sound until the time limit
    // below.
    engine->AllLiveKeysOff(false);
  }
  // Gives released notes up to 10 seconds to fade; stopping straight away would cut them off.
  WaitForSilence(*engine, std::chrono::seconds(10));
  engine->Stop();
  return 0;
}

}  // namespace zanit::cli
