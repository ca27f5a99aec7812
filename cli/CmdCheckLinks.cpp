// zanit-cli check-links: the stereo-pair check of a whole bank.
#include <cstdio>

#include "CliSaveTo.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kCheckLinksUsage[] =
    "Usage: zanit-cli check-links IN [OUT]\n"
    "Checks the links of stereo sample pairs: a left/right pair is two samples\n"
    "of the same rate whose names differ only in one place, \"l\" against \"r\".\n"
    "Prints every pair it links (\"linked: LEFT - RIGHT\") and every stereo\n"
    "sample left without a partner (\"no partner: NAME\").\n"
    "  OUT   write the repaired bank to OUT as an SF2 file\n"
    "Exit status 0 when every stereo sample has its partner (after repair),\n"
    "3 when some have none, 1 when IN cannot be read, otherwise the save's\n"
    "result code.\n";

int RunCheckLinks(const TArgs& args) {
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli check-links: unknown option %s\n", a.c_str());
      return 2;
    }
  if (args.empty() || args.size() > 2) {
    std::fputs(kCheckLinksUsage, stderr);
    return 2;
  }
  TCliUserIOScope ui;
  TSf2Riff doc(args[0], false);
  if (doc.FileType == 255) return 1;
  int count = 0;
  std::vector<std::string> found;
  TSampleNameList notFound;
  const bool ok = CheckStereoLinks(&doc, nullptr, count, &found, &notFound);
  for (const auto& line : found) std::printf("linked: %s\n", Cp1252ToUtf8(line).c_str());
  for (const auto& [name, sd] : notFound) std::printf("no partner: %s\n", Cp1252ToUtf8(sd->SName).c_str());
  std::printf("%d link%s repaired, %zu sample%s without partner\n", count, count == 1 ? "" : "s", notFound.size(),
              notFound.size() == 1 ? "" : "s");
  if (args.size() == 2) {
    const int r = SaveDocumentTo(doc, args[1], "check-links");
    if (r != 0) return r;
  }
  return ok ? 0 : 3;
}

}  // namespace zanit::cli
