// zanit-cli check-links: the stereo-pair check of a whole bank.
#include <cstdio>

#include "CliArgs.h"
#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "PresetTransfer.h"
#include "Sf2File_IO_2.h"
#include "TextCodec.h"

namespace zanit::cli {

const char kCheckLinksUsage[] =
    "Usage: zanit-cli check-links IN [OUT] [--report FILE] [--force]\n"
    "Checks the links of stereo sample pairs: a left/right pair is two samples\n"
    "of the same rate whose names differ only in one place, \"l\" against \"r\".\n"
    "Prints every pair it links (\"linked: LEFT - RIGHT\") and every stereo\n"
    "sample left without a partner (\"no partner: NAME\").\n"
    "  OUT       write the repaired bank to OUT (not IN itself) as an SF2 file\n"
    "  --report FILE  write the names of the samples without partner to FILE,\n"
    "            one a line (as the window's \"Save as text file\")\n"
    "  --force   replace OUT even when it is read-only\n"
    "Exit status 0 when every stereo sample has its partner (after repair),\n"
    "3 when some have none, 1 when IN cannot be read, 2 on bad arguments or a\n"
    "refused OUT, otherwise the save's result code.\n";

// Both output names are checked before the bank is loaded. The links are then repaired in memory,
// so without OUT the repairs are only listed and are gone when the command ends.
int RunCheckLinks(const TArgs& args) {
  TSaveOptions options;
  std::vector<std::string> files, rest;
  std::string report;
  for (size_t i = 0; i < args.size(); ++i) {
    // As the last argument, "--report" has no value and goes to `rest`, where ParseFilesAndForce
    // deals with it. When the option is repeated, the last FILE counts.
    if (args[i] == "--report" && i + 1 < args.size()) report = args[++i];
    else rest.push_back(args[i]);
  }
  if (!ParseFilesAndForce(rest, "check-links", files, options.Force)) return 2;
  if (files.empty() || files.size() > 2) {
    std::fputs(kCheckLinksUsage, stderr);
    return 2;
  }
  std::string out;
  if (files.size() == 2) {
    out = files[1];
    // On success `out` is now the absolute name with its extension, which is the form the report
    // name is compared with below.
    if (const int rc = CheckTarget("check-links", out, TTargetKind::Sf2, {files[0]}, options.Force)) return rc;
  }
  if (!report.empty()) {
    std::vector<std::string> inputs{files[0]};
    // OUT counts as an input here, so a report name that leads to an existing OUT, for example
    // through a link, is refused.
    if (!out.empty()) inputs.push_back(out);
    if (const int rc = CheckTarget("check-links", report, TTargetKind::Text, inputs, options.Force)) return rc;
  }
  // Installed before the document is built, so that messages raised while reading go to stderr;
  // declared first, it is also removed only after the document is destroyed.
  TCliUserIOScope ui;
  TSf2Riff doc(files[0], false);
  if (doc.FileType == 255) return 1;
  int count = 0;
  std::vector<std::string> found;
  TSampleNameList notFound;
  const bool ok = CheckStereoLinks(&doc, nullptr, count, &found, &notFound);
  // Names are kept in CP1252 and converted to UTF-8 for printing.
  for (const auto& line : found) std::printf("linked: %s\n", Cp1252ToUtf8(line).c_str());
  for (const auto& [name, sd] : notFound) std::printf("no partner: %s\n", Cp1252ToUtf8(sd->SName).c_str());
  std::printf("%d link%s repaired, %zu sample%s without partner\n", count, count == 1 ? "" : "s", notFound.size(),
              notFound.size() == 1 ? "" : "s");
  // Comes before the save: when the report cannot be written, the command ends with 1 and OUT is
  // not written.
  if (!report.empty()) {
    std::string error;
    if (!WriteTextFile(report, Cp1252ToUtf8(UnpairedSamplesText(notFound)), error)) {
      std::fprintf(stderr, "zanit-cli check-links: Could not write to file!\n%s\n%s\n", report.c_str(), error.c_str());
      return 1;
    }
  }
  // The bank is saved even when some samples have no partner. A failed save decides the exit
  // status and takes the place of the 3 below.
  if (!out.empty()) {
    const int r = SaveDocumentTo(doc, out, "check-links", options);
    if (r != 0) return SaveExitStatus(r);
  }
  return ok ? 0 : 3;
}

}  // namespace zanit::cli
