// zanit-cli purge: removes instruments no preset uses and samples no
// instrument uses.
#include <cstdio>

#include "CliSaveTo.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kPurgeUsage[] =
    "Usage: zanit-cli purge IN OUT\n"
    "Removes the instruments that no preset uses, then the samples that no\n"
    "instrument uses (so samples of removed instruments go too), and writes the\n"
    "result to OUT as an SF2 file. Prints how many were removed.\n"
    "Exit status 0 on success, 1 when IN cannot be read, otherwise the save's\n"
    "result code.\n";

int RunPurge(const TArgs& args) {
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli purge: unknown option %s\n", a.c_str());
      return 2;
    }
  if (args.size() != 2) {
    std::fputs(kPurgeUsage, stderr);
    return 2;
  }
  TCliUserIOScope ui;
  TSf2Riff doc(args[0], false);
  if (doc.FileType == 255) return 1;
  int insts = 0, samples = 0;
  PurgeUnused(&doc, insts, samples);
  std::printf("%d Instrument%s and %d Audio Sample%s were removed.\n", insts, insts == 1 ? "" : "s", samples,
              samples == 1 ? "" : "s");
  return SaveDocumentTo(doc, args[1], "purge");
}

}  // namespace zanit::cli
