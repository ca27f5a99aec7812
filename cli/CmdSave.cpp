// zanit-cli save: opens a bank and writes it as an SF2 (or SF3) file.
#include <cstdio>
#include <cstdlib>

#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kSaveUsage[] =
    "Usage: zanit-cli save IN OUT [--backup] [--force] [--quality Q]\n"
    "Opens IN (any format Zanit reads) and writes it to OUT as an SF2 file\n"
    "(\".sf2\" is added to a name without extension), or as a compressed SF3\n"
    "file (Ogg Vorbis samples) when OUT ends in \".sf3\".\n"
    "OUT is replaced only once the new file is completely written; it may not\n"
    "be IN itself (under any name).\n"
    "  --backup   when OUT exists, keep the old file as OUT with the extension\n"
    "             replaced by .bak.sf2\n"
    "  --force    replace OUT even when it is read-only\n"
    "  --quality Q  Vorbis quality of the samples of an SF3 OUT, from -0.1\n"
    "             (smallest) to 1.0 (best); default 0.6. Samples an SF3 IN\n"
    "             holds unchanged keep their compressed data as it is.\n"
    "Pending preset volume changes are applied.\n"
    "Exit status 0 on success, 1 when IN or the data of any of its samples\n"
    "cannot be read (nothing is written then), 2 on bad arguments or a refused\n"
    "OUT, otherwise the save's result code (1 to 19), with its message on\n"
    "stderr.\n";

int RunSave(const TArgs& args) {
  std::vector<std::string> files;
  TSaveOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--quality") {
      char* end = nullptr;
      const std::string v = i + 1 < args.size() ? args[++i] : "";
      const double q = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(q >= -0.1 && q <= 1.0)) {
        std::fprintf(stderr, "zanit-cli save: --quality needs a number from -0.1 to 1.0\n");
        return 2;
      }
      options.Quality = static_cast<float>(q);
    } else if (a == "--backup") {
      options.Backup = true;
    } else if (a == "--force") {
      options.Force = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli save: unknown option %s\n", a.c_str());
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fputs(kSaveUsage, stderr);
    return 2;
  }
  std::string out = files[1];
  if (const int rc = CheckTarget("save", out, TTargetKind::Sf2, {files[0]}, options.Force)) return rc;
  TCliUserIOScope ui;
  // Every question (backup, pending volumes) is answered Yes: the backup
  // question is only asked with --backup.
  ui.io.Preferred = TAnswer::Yes;
  TSf2Riff doc(files[0], false);
  if (doc.FileType == 255) return 1;
  // A sample whose data cannot be read would be written as silence. Data
  // in other files is decoded first; points of the bank's own file are
  // read once, by the save, which writes nothing if any of them fails.
  options.RefuseUnreadable = true;
  if (const auto lost = doc.UnreadableSamples(); !lost.empty()) {
    std::fprintf(stderr, "zanit-cli save: the data of %zu sample(s) of %s cannot be read; nothing written:\n",
                 lost.size(), files[0].c_str());
    for (const auto& n : lost) std::fprintf(stderr, "  %s\n", Cp1252ToUtf8(n).c_str());
    return 1;
  }
  return SaveExitStatus(SaveDocumentTo(doc, out, "save", options));
}

}  // namespace zanit::cli
