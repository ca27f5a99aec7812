// zanit-cli export-sfz: a bank's presets as SFZ instruments.
#include <cstdio>

#include "CliArgs.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"
#include "SfzExport.h"

namespace zanit::cli {

const char kExportSfzUsage[] =
    "Usage: zanit-cli export-sfz BANK OUTDIR [--preset B:P ...]\n"
    "Writes each preset of BANK (or each one named with --preset) as an SFZ\n"
    "file \"BBB-PPP name.sfz\" into OUTDIR, and the samples they play as WAV\n"
    "files (loops in a smpl chunk) into OUTDIR/samples, shared by all presets.\n"
    "Files of the same names are replaced. What SFZ cannot express (modulators,\n"
    "the modulation envelope and LFO, ...) is listed on stdout.\n"
    "Exit status 0 on success, 1 when BANK cannot be read or a file cannot be\n"
    "written, 2 on bad arguments or an unknown preset.\n";

// Options and preset numbers are checked before ExportSfz runs, so bad arguments leave OUTDIR
// untouched.
int RunExportSfz(const TArgs& args) {
  std::vector<std::string> files;
  std::vector<std::pair<int, int>> presets;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--preset") {
      int b = 0, p = 0;
      // The value is read ahead and the index moved only after it has parsed, so a missing and a
      // malformed value share one message. Each --preset takes a single pair; repeated options add
      // up in `presets`.
      if (i + 1 >= args.size() || !ParsePresetArg(args[i + 1], b, p)) {
        std::fprintf(stderr, "zanit-cli export-sfz: --preset needs BANK:PRESET (0-255:0-127)\n");
        return 2;
      }
      presets.emplace_back(b, p);
      ++i;
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli export-sfz: unknown option %s\n", args[i].c_str());
      return 2;
    } else {
      files.push_back(args[i]);
    }
  }
  // An empty folder name is refused too, before the bank is loaded.
  if (files.size() != 2 || files[1].empty()) {
    std::fputs(kExportSfzUsage, stderr);
    return 2;
  }
  TCliUserIOScope ui;
  // The name is resolved first, so BANK can be given without ".sf2".
  TSf2Riff doc(InputFileFor(files[0]), false);
  if (doc.FileType == 255) return 1;
  // The whole list is checked before the first file is written, so one unknown preset stops the
  // export of the others as well.
  for (const auto& [b, p] : presets)
    if (!doc.PresetExists(b, p)) {
      std::fprintf(stderr, "zanit-cli export-sfz: no preset %d:%d in %s\n", b, p, files[0].c_str());
      return 2;
    }
  TSfzExport r;
  // An empty `presets` stands for the whole bank.
  const bool ok = ExportSfz(doc, files[1], presets, r);
  // The report and the totals are printed before `ok` is tested, so a failed export still tells
  // what had been recorded by then. The reason for the failure follows on stderr.
  for (const auto& line : r.Report) std::printf("not exported: %s\n", line.c_str());
  std::printf("%zu SFZ file(s) and %zu sample(s) written to %s\n", r.SfzFiles.size(), r.SampleFiles.size(),
              files[1].c_str());
  if (!ok) {
    std::fprintf(stderr, "zanit-cli export-sfz: %s\n", r.Error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace zanit::cli
