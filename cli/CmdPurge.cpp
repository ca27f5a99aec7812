// zanit-cli purge: removes instruments no preset uses and samples no
// instrument uses.
#include <cstdio>

#include "CliArgs.h"
#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "PresetTransfer.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kPurgeUsage[] =
    "Usage: zanit-cli purge IN OUT [--force]\n"
    "Removes the instruments that no preset uses, then the samples that no\n"
    "instrument uses (so samples of removed instruments go too), and writes the\n"
    "result to OUT as an SF2 file (not IN itself). Prints how many were removed.\n"
    "  --force   replace OUT even when it is read-only\n"
    "Exit status 0 on success, 1 when IN cannot be read, 2 on bad arguments or\n"
    "a refused OUT, otherwise the save's result code.\n";

// Works on the bank in memory and writes the result to OUT, leaving IN as it was. Each step
// returns early on failure, so OUT is written only after the purge is done.
int RunPurge(const TArgs& args) {
  TSaveOptions options;
  std::vector<std::string> files;
  if (!ParseFilesAndForce(args, "purge", files, options.Force)) return 2;
  if (files.size() != 2) {
    std::fputs(kPurgeUsage, stderr);
    return 2;
  }
  std::string out = files[1];
  // IN is passed as an input so that OUT can be refused when it is the same file.
  if (const int rc = CheckTarget("purge", out, TTargetKind::Sf2, {files[0]}, options.Force)) return rc;
  TCliUserIOScope ui;
  TSf2Riff doc(files[0], false);
  if (doc.FileType == 255) return 1;
  const TPurgeResult r = PurgeUnusedElements(&doc);
  // A purge that was not carried out ends here, before a message is printed or anything is saved.
  if (!r.Done) return 1;
  std::printf("%s\n", PurgeMessage(r).c_str());
  // Turns the save's result into the exit status, so a failed save can be told from a bank that
  // could not be read.
  return SaveExitStatus(SaveDocumentTo(doc, out, "purge", options));
}

}  // namespace zanit::cli
