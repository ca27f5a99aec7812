// zanit-cli import-wav: WAV files into a bank, as samples and optionally one
// instrument with a split per file.
#include <cstdio>

#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

// ZANIT-style operand order matters here: BANK and OUT come first, and the text says why OUT must
// not end in .wav. A call that leaves out OUT would otherwise take the first WAV file as the
// output.
const char kImportWavUsage[] =
    "Usage: zanit-cli import-wav BANK OUT FILE.wav... [--instrument NAME] [--replace] [--force]\n"
    "Adds the WAV files to BANK as samples (a two-channel file becomes a linked\n"
    "left/right pair) and writes the result to OUT as an SF2 file. BANK may be\n"
    "\"new\" for an empty bank. OUT may not be BANK or one of the WAV files, and\n"
    "may not end in .wav (the output comes before the WAV files).\n"
    "  --instrument NAME  also create one instrument with a split per file\n"
    "  --replace          replace samples of the same name instead of adding\n"
    "  --force            replace OUT even when it is read-only\n"
    "Sample names are the file names in the bank's character set (Windows-1252;\n"
    "'?' for what it cannot hold), cut to 20 characters.\n"
    "Root key, tuning and loop come from the file's sampler chunk, cue points\n"
    "or a note name in the file name (Flute_A3.wav: A3 = key 69).\n"
    "Exit status 0 on success, 1 when a file is refused or OUT cannot be written,\n"
    "2 on bad arguments or a refused OUT.\n";

// Operands are collected in order: files[0] is the bank, files[1] the output and the rest are WAV
// files. OUT is checked before the bank is opened. A refused WAV file does not stop the loop, so
// each one gets its report, but a single refusal means that nothing is saved.
int RunImportWav(const TArgs& args) {
  std::vector<std::string> files;
  std::string instrument;
  bool replace = false;
  TSaveOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The name is taken only when an argument follows. As the last argument, --instrument falls
    // through to the unknown-option branch and ends with status 2.
    if (a == "--instrument" && i + 1 < args.size()) {
      instrument = args[++i];
    } else if (a == "--replace") {
      replace = true;
    } else if (a == "--force") {
      options.Force = true;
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
  std::string out = files[1];
  std::vector<std::string> inputs(files.begin() + 2, files.end());
  // The bank is read as well, so it joins the WAV files in the list that OUT is checked against.
  // The word "new" stands for no file and stays out.
  if (files[0] != "new") inputs.push_back(files[0]);
  if (const int rc = CheckTarget("import-wav", out, TTargetKind::Sf2, inputs, options.Force)) return rc;
  TCliUserIOScope ui;
  // This is the only way the --replace choice reaches ImportWaveFile, which has no parameter for
  // it, so it must be set before the import loop.
  ui.io.Preferred = replace ? TAnswer::YesToAll : TAnswer::No;
  std::unique_ptr<TSf2Riff> doc = files[0] == "new" ? std::make_unique<TSf2Riff>(out, false, false, true)
                                                    : std::make_unique<TSf2Riff>(files[0], false);
  if (doc->FileType == 255) return 1;
  // Made before the loop so that each imported file can append its splits in argument order.
  // Without a name inst stays null and the loop skips the split step.
  RInstData* inst = instrument.empty() ? nullptr : CreateNewInstrument(doc.get(), Utf8ToCp1252(instrument), true);
  int failed = 0;
  for (size_t i = 2; i < files.size(); ++i) {
    int ix = -1;
    // Compared with the size after the import to tell added samples from replaced ones.
    const size_t before = doc->AllSamples.size();
    // The result is 0 for a refused file and 2 for a stereo pair; ix receives the index of the
    // imported sample, and is read only when the result is not 0.
    const int r = ImportWaveFile(*doc, files[i], ix);
    if (r == 0) {
      ++failed;
      continue;
    }
    RSampleData* sd = doc->AllSamples[ix].get();
    const RSampleData* left = r == 2 && sd->SampleLink ? sd->SampleLink : nullptr;
    std::string names = "\"" + Cp1252ToUtf8(sd->SName) + "\"";
    if (left) names = "\"" + Cp1252ToUtf8(left->SName) + "\" and " + names;
    // No new sample: the import reused the ones of the same name.
    const bool replaced = doc->AllSamples.size() == before;
    const std::string what = std::string(r == 2 ? "stereo pair" : "mono sample") + (replaced ? " replacing " : " ") + names;
    std::printf("%s: %s\n", files[i].c_str(), what.c_str());
    if (!inst) continue;
    // A pair gives two splits, the linked sample first and then the one at ix; a mono file gives
    // one.
    if (r == 2 && sd->SampleLink) CreateNewSplit(inst, sd->SampleLink);
    CreateNewSplit(inst, sd);
  }
  // Leaves before the save, so OUT is not written from a partial import.
  if (failed) return 1;
  return SaveDocumentTo(*doc, out, "import-wav", options) == 0 ? 0 : 1;
}

}  // namespace zanit::cli
