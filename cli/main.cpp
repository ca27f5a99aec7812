// zanit-cli: the SoundFont core on the command line.
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "SafeFile.h"
#include "ZanitVersion.h"

namespace zanit::cli {

// Looks at every argument, not just the first, so "info bank.sf2 --help" counts as a request for
// help. An operand spelled exactly "-h" counts too.
bool WantsHelp(const TArgs& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

namespace {

// The row order is the order of the printed command list. A new command needs its function and
// usage text declared in Commands.h and a row here; the dispatch loop and the usage text both read
// this table.
const TCommand kCommands[] = {
    {"info", "show a bank's INFO texts, presets, instruments and samples", kInfoUsage, RunInfo},
    {"save", "open a bank and write it as an SF2 (or compressed SF3) file", kSaveUsage, RunSave},
    {"make-demo", "write the demo SoundFont", kMakeDemoUsage, RunMakeDemo},
    {"render", "play a note or a MIDI file through the synthesizer into a WAV file", kRenderUsage, RunRender},
    {"play", "play a note or a MIDI file live (JACK, PulseAudio, ALSA or null)", kPlayUsage, RunPlay},
    {"listen", "play a preset from a MIDI input port until interrupted", kListenUsage, RunListen},
    {"purge", "remove unused instruments and samples", kPurgeUsage, RunPurge},
    {"copy-presets", "copy presets with their instruments and samples into another bank", kCopyPresetsUsage,
     RunCopyPresets},
    {"rename", "give a sample, instrument or preset a new name (or bank:preset)", kRenameUsage, RunRename},
    {"check-links", "check (and with OUT repair) the links of stereo sample pairs", kCheckLinksUsage, RunCheckLinks},
    {"snapshot", "write a bank's model as a snapshot file", kSnapshotUsage, RunSnapshot},
    {"show", "print an instrument's splits grid or a preset's layers grid", kShowUsage, RunShow},
    {"edit", "change values of a split or layer as typed into the grids", kEditUsage, RunEdit},
    {"export-sfz", "write presets as SFZ files with their samples as WAV files", kExportSfzUsage, RunExportSfz},
    {"import-wav", "add WAV files to a bank as samples (and an instrument)", kImportWavUsage, RunImportWav},
    {"sample", "edit one sample: loop, smoothing, trim, silence, pitch, equalizer, detection", kSampleUsage,
     RunSample},
    {"export-presets", "save presets as SF2 files of their own", kExportPresetsUsage, RunExportPresets},
    {"list-presets", "write the list of a bank's presets as text", kListPresetsUsage, RunListPresets},
};

void PrintUsage(FILE* out) {
  std::fprintf(out, "Usage: zanit-cli COMMAND [ARGS...]\n       zanit-cli --help | --version\n\nCommands:\n");
  // The width of 14 fits the longest name, "export-presets", exactly.
  for (const auto& c : kCommands) std::fprintf(out, "  %-14s %s\n", c.Name, c.Summary);
  std::fprintf(out,
               "\nzanit-cli COMMAND --help shows a command's options.\n"
               "Exit status 2 on bad arguments (every command); see each command's help.\n");
}

// Ctrl+C or SIGTERM in the middle of a save: the temporary file beside the
// target goes too, then the signal does what it would have done.
void OnStopSignal(int sig) {
  // Has to come before the default action is restored and raised, which ends the process. It runs
  // inside a signal handler, so it must keep to async-signal-safe calls. The signal stays blocked
  // until the handler returns, and the raised copy is delivered then.
  RemoveOpenTempFiles();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void RemoveTempFilesOnStop() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  // With an empty mask only the signal being handled is blocked; another of the three can still
  // interrupt the handler.
  sigemptyset(&sa.sa_mask);
  // The current action is queried first, so that a SIGHUP ignored by nohup, for example, does not
  // start ending the program.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller chose to ignore stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace
}  // namespace zanit::cli

int main(int argc, char** argv) {
  using namespace zanit::cli;
  // Keeps '.' as the decimal separator in printf-style output, such as the "%.6g" in
  // TJsonWriter::Number.
  std::setlocale(LC_ALL, "C");
  // Installed before any command is dispatched, so that a save is covered from its start.
  RemoveTempFilesOnStop();
  if (argc >= 2 && (!std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "-V"))) {
    std::printf("zanit-cli %s\n", ZANIT_VERSION);
    return 0;
  }
  // Help that was asked for goes to stdout with status 0. A missing command is an error: the same
  // text goes to stderr with status 2.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  // argc is at least 2 here, so argv + 2 is at most the end of the array, and a command without
  // arguments gets an empty list.
  TArgs args(argv + 2, argv + argc);
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.Name) != 0) continue;
    // Tested before Run, so help works even when the other arguments would be rejected.
    if (WantsHelp(args)) {
      std::fputs(c.Usage, stdout);
      return 0;
    }
    return c.Run(args);
  }
  std::fprintf(stderr, "zanit-cli: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
