// zanit-cli snapshot: writes a bank's model as a snapshot file.
#include <cstdio>
#include <filesystem>

#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kSnapshotUsage[] =
    "Usage: zanit-cli snapshot IN OUT.snap\n"
    "Opens IN and writes its model as the snapshot OUT.snap, which refers to IN\n"
    "for sample data. Data that IN does not hold unchanged goes to OUT.swav.\n"
    "Exit status 0 on success, 1 when IN cannot be read or the snapshot cannot\n"
    "be written.\n";

int RunSnapshot(const TArgs& args) {
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli snapshot: unknown option %s\n", a.c_str());
      return 2;
    }
  if (args.size() != 2) {
    std::fputs(kSnapshotUsage, stderr);
    return 2;
  }
  TCliUserIOScope ui;
  // Absolute, so the snapshot names its SF2 file wherever it is opened from.
  TSf2Riff doc(std::filesystem::absolute(args[0]).string(), false);
  if (doc.FileType == 255) return 1;
  return WriteSnapshot(doc, std::filesystem::absolute(args[1]).string()) ? 0 : 1;
}

}  // namespace zanit::cli
