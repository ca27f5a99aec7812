#pragma once
// The checks every writing command makes on its output file before it reads
// or writes anything, so that a slip on the command line never costs a file:
// no empty name, "-", folder or device; never one of the command's own
// inputs (by device and inode, whatever the names); a read-only file only
// with --force; and a name that says what the file will hold.
#include <string>
#include <vector>

namespace zanit::cli {

enum class TTargetKind {
  Sf2,       // a bare name gets ".sf2"; ".sf3" (compressed) is allowed too
  Wav,       // a rendered or exported WAV file: never a name that says bank or snapshot
  Snapshot,  // ".snap" only, and only over another snapshot
  Text,      // a report: never a name that says bank, snapshot or WAV
};

// Checks `out` for `command`. `inputs` are the files the command reads, as
// given on the command line. On success returns 0 with `out` set to the name
// to write (absolute; ".sf2" added to a bare SF2 name). Otherwise prints why
// ("zanit-cli COMMAND: ...") and returns the exit status 2.
int CheckTarget(const char* command, std::string& out, TTargetKind kind, const std::vector<std::string>& inputs,
                bool force);

// The file the reader opens for `path`: the path as given when it exists,
// else with ".sf2" added when it has no extension.
std::string InputFileFor(const std::string& path);

}  // namespace zanit::cli
