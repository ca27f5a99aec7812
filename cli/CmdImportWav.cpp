// zanit-cli import-wav: WAV files into a bank, as samples and optionally one
// instrument with a split per file.
#include <cstdio>
#include <filesystem>

#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kImportWavUsage[] =
    "Usage: zanit-cli import-wav BANK OUT FILE.wav... [--instrument NAME] [--replace]\n"
    "Adds the WAV files to BANK as samples (a two-channel file becomes a linked\n"
    "left/right pair) and writes the result to OUT as an SF2 file. BANK may be\n"
    "\"new\" for an empty bank.\n"
    "  --instrument NAME  also create one instrument with a split per file\n"
    "  --replace          replace samples of the same name instead of adding\n"
    "Root key, tuning and loop come from the file's sampler chunk, cue points\n"
    "or a note name in the file name (Flute_A3.wav: A3 = key 69).\n"
    "Exit status 0 on success, 1 when a file is refused or OUT cannot be written.\n";

int RunImportWav(const TArgs& args) {
  std::vector<std::string> files;
  std::string instrument;
  bool replace = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--instrument" && i + 1 < args.size()) {
      instrument = args[++i];
    } else if (a == "--replace") {
      replace = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli import-wav: unknown option %s\n", a.c_str());
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() < 3) {
    std::fputs(kImportWavUsage, stderr);
    return 2;
  }
  TCliUserIOScope ui;
  ui.io.Preferred = replace ? TAnswer::YesToAll : TAnswer::No;
  const std::string out = std::filesystem::absolute(files[1]).string();
  std::unique_ptr<TSf2Riff> doc = files[0] == "new" ? std::make_unique<TSf2Riff>(out, false, false, true)
                                                    : std::make_unique<TSf2Riff>(files[0], false);
  if (doc->FileType == 255) return 1;
  RInstData* inst = instrument.empty() ? nullptr : CreateNewInstrument(doc.get(), Utf8ToCp1252(instrument), true);
  int failed = 0;
  for (size_t i = 2; i < files.size(); ++i) {
    int ix = -1;
    const int r = ImportWaveFile(*doc, files[i], ix);
    if (r == 0) {
      ++failed;
      continue;
    }
    std::printf("%s: %s\n", files[i].c_str(), r == 2 ? "stereo pair" : "mono sample");
    if (!inst) continue;
    RSampleData* sd = doc->AllSamples[ix].get();
    if (r == 2 && sd->SampleLink) CreateNewSplit(inst, sd->SampleLink);
    CreateNewSplit(inst, sd);
  }
  if (failed) return 1;
  std::string target = out;
  bool snapshot = false;
  const int r = SaveSf2File(*doc, target, doc->FileType != 1, true, false, false, snapshot);
  if (r != 0) {
    std::fprintf(stderr, "zanit-cli import-wav: %s not written (result code %d)\n", out.c_str(), r);
    return 1;
  }
  return 0;
}

}  // namespace zanit::cli
