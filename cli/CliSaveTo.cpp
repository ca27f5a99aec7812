#include "CliSaveTo.h"

#include <cstdio>
#include <filesystem>

#include "Sf2Writer.h"

namespace zanit::cli {

int SaveDocumentTo(TSf2Riff& doc, const std::string& out, const char* command) {
  // An absolute name: a bare one would mean "let the user choose".
  std::string name = std::filesystem::absolute(out).string();
  bool snapshot = false;
  const int r = SaveSf2File(doc, name, doc.FileType != 1, true, false, false, snapshot);
  if (r != srOk) std::fprintf(stderr, "zanit-cli %s: %s was not written (result %d)\n", command, out.c_str(), r);
  return r;
}

}  // namespace zanit::cli
