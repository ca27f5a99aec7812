// zanit-cli snapshot: writes a bank's model as a snapshot file.
#include <cstdio>
#include <filesystem>

#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

// Loads a bank and hands its model to WriteSnapshot, after CheckTarget has accepted the output
// name.
const char kSnapshotUsage[] =
    "Usage: zanit-cli snapshot IN OUT.snap [--force]\n"
    "Opens IN and writes its model as the snapshot OUT.snap, which refers to IN\n"
    "for sample data. Data that IN does not hold unchanged goes to OUT.swav.\n"
    "OUT must end in .snap; an existing OUT is replaced only when it is a\n"
    "snapshot.\n"
    "  --force   replace OUT even when it is read-only\n"
    "Exit status 0 on success, 1 when IN cannot be read or the snapshot cannot\n"
    "be written, 2 on bad arguments or a refused OUT.\n";

// Options may stand anywhere among the arguments; the two remaining names are IN and OUT in that
// order. Errors in them return 2 before the bank is opened.
int RunSnapshot(const TArgs& args) {
  bool force = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    if (a == "--force") {
      force = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli snapshot: unknown option %s\n", a.c_str());
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fputs(kSnapshotUsage, stderr);
    return 2;
  }
  std::string out = files[1];
  // IN is passed along so that the snapshot cannot replace the bank whose sample data it refers
  // to. --force matters only to this check.
  if (const int rc = CheckTarget("snapshot", out, TTargetKind::Snapshot, {files[0]}, force)) return rc;
  TCliUserIOScope ui;
  // Absolute, so the snapshot names its SF2 file wherever it is opened from.
  TSf2Riff doc(std::filesystem::absolute(InputFileFor(files[0])).string(), false);
  if (doc.FileType == 255) return 1;
  // WriteSnapshot returns true on success, so its result is turned round into an exit status.
  return WriteSnapshot(doc, out) ? 0 : 1;
}

}  // namespace zanit::cli
