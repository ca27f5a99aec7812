// zanit-cli save: opens a bank and writes it as an SF2 file.
#include <cstdio>
#include <filesystem>

#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kSaveUsage[] =
    "Usage: zanit-cli save IN OUT [--backup]\n"
    "Opens IN (any format Zanit reads) and writes it to OUT as an SF2 file.\n"
    "OUT is replaced only once the new file is completely written.\n"
    "  --backup   when OUT exists, keep the old file as OUT with the extension\n"
    "             replaced by .bak.sf2\n"
    "Pending preset volume changes are applied.\n"
    "Exit status 0 on success, 1 when IN or the data of any of its samples\n"
    "cannot be read (nothing is written then), otherwise the save's\n"
    "result code (1 to 19), with its message on stderr.\n";

int RunSave(const TArgs& args) {
  std::vector<std::string> files;
  bool backup = false;
  for (const auto& a : args) {
    if (a == "--backup") {
      backup = true;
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
  TCliUserIOScope ui;
  // Every question (backup, pending volumes) is answered Yes: the backup
  // question is only asked with --backup.
  ui.io.Preferred = TAnswer::Yes;
  TSf2Riff doc(files[0], false);
  if (doc.FileType == 255) return 1;
  // A sample whose data cannot be read would be written as silence.
  if (const auto lost = doc.UnreadableSamples(); !lost.empty()) {
    std::fprintf(stderr, "zanit-cli save: the data of %zu sample(s) of %s cannot be read; nothing written:\n",
                 lost.size(), files[0].c_str());
    for (const auto& n : lost) std::fprintf(stderr, "  %s\n", Cp1252ToUtf8(n).c_str());
    return 1;
  }
  ResetBackupQuestion();
  // An absolute name: a name without a folder would count as "let the user
  // choose", which has no meaning here.
  std::string out = std::filesystem::absolute(files[1]).string();
  bool snapshot = false;
  // A bank converted from another format can only be written under a new name.
  const bool saveAs = doc.FileType != 1;
  const int r = SaveSf2File(doc, out, saveAs, true, false, backup, snapshot);
  if (r == srOk) {
    if (out != std::filesystem::absolute(files[1]).string()) std::printf("written to %s\n", out.c_str());
    return 0;
  }
  const char* what = "not written";
  switch (r) {
    case srCancelled: what = "cancelled"; break;
    case srNoLayout: what = "the samples do not fit into an SF2 file"; break;
    case srPresetTables: what = "the preset tables do not fit into an SF2 file"; break;
    case srInstTables: what = "the instrument tables do not fit into an SF2 file"; break;
    case srException: what = "writing failed"; break;
    case srNotMoved: what = "the written file could not be put in place"; break;
    case srSnapshotFailed: what = "the snapshot could not be written"; break;
    default: break;
  }
  std::fprintf(stderr, "zanit-cli save: result code %d: %s\n", r, what);
  return r > 0 ? r : 1;
}

}  // namespace zanit::cli
