// zanit-cli export-presets and list-presets: presets saved as files of their
// own and the preset list text, through the window's own operations.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "CliArgs.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "PresetExport.h"
#include "PresetTransfer.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kExportPresetsUsage[] =
    "Usage: zanit-cli export-presets BANK DIR [--preset B:P[,B:P...]]... [--overwrite]\n"
    "Saves presets of BANK as SF2 files of their own in the folder DIR, each\n"
    "holding only the preset, its instruments and their samples, named\n"
    "BBB-PPP-NAME.sf2 (characters \\ / * ? \" < > | : in the name become _).\n"
    "Presets that would share a file name get NAME (2).sf2, NAME (3).sf2, ...\n"
    "  --preset B:P,...  the presets to save (may be repeated); default every preset\n"
    "  --overwrite       replace files that exist already (default: leave them)\n"
    "Prints each file written. Shows progress on stderr when it is a terminal.\n"
    "Exit status 0 when every preset was saved, 3 when some were not (a file\n"
    "existed, or the preset plays no sample), 1 when BANK cannot be read or a\n"
    "file cannot be written, 2 on bad arguments.\n";

const char kListPresetsUsage[] =
    "Usage: zanit-cli list-presets BANK [--out FILE]\n"
    "Writes the bank's INFO texts and its presets (\"BBB:PPP = name\", sorted\n"
    "without regard to case) as text with CR LF line ends, to stdout or FILE.\n"
    "Exit status 0 on success, 1 when BANK cannot be read or FILE cannot be\n"
    "written, 2 on bad arguments or a refused FILE.\n";

namespace {

namespace fs = std::filesystem;

// Answers overwrite questions from --overwrite and shows progress on a
// terminal.
class TExportUserIO : public TCliUserIO {
 public:
  bool Terminal = false;
  int Max = 0;
  void ProgressStart(const std::string&, const std::string&, int max) override { Max = max; }
  // position counts from 0, so position 2 with a Max of 12 prints [3/12]. The carriage return and
  // the erase sequence remove what a longer label left on the line.
  bool ProgressStep(int position, const std::string& label) override {
    if (Terminal) std::fprintf(stderr, "\r\033[K[%d/%d] %s", position + 1, Max, label.c_str());
    return false;
  }
  void ProgressEnd() override {
    // Clears the last progress line so that the next message on stderr starts on an empty one.
    if (Terminal) std::fputs("\r\033[K", stderr);
  }
};

// Installs io for its lifetime and puts the previous interface back on every way out.
// TCliUserIOScope holds a plain TCliUserIO, whose progress methods do nothing, hence a scope of
// its own.
class TExportUserIOScope {
 public:
  TExportUserIOScope() { prev_ = SetUserIO(&io); }
  ~TExportUserIOScope() { SetUserIO(prev_); }
  TExportUserIO io;

 private:
  IUserIO* prev_;
};

// Appends the pairs of a comma-separated list: "0:1,0:5" adds (0,1) and (0,5). Empty text yields
// no item and so gives false, while one trailing comma passes, as getline returns no empty last
// item. Pairs before a bad item are already in out, so the caller has to give up on false.
bool AddPresetList(const std::string& text, std::vector<std::pair<int, int>>& out) {
  std::stringstream ss(text);
  std::string item;
  bool any = false;
  while (std::getline(ss, item, ',')) {
    int b, p;
    if (!ParsePresetArg(item, b, p)) return false;
    out.emplace_back(b, p);
    any = true;
  }
  return any;
}

}  // namespace

int RunExportPresets(const TArgs& args) {
  std::vector<std::string> files;
  std::vector<std::pair<int, int>> wanted;
  bool overwrite = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // As the last argument --preset has no value; it then falls through to the branch for unknown
    // options, whose message covers both cases.
    if (a == "--preset" && i + 1 < args.size()) {
      if (!AddPresetList(args[++i], wanted)) {
        std::fprintf(stderr, "zanit-cli export-presets: bad preset list '%s' (B:P[,B:P...])\n", args[i].c_str());
        return 2;
      }
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli export-presets: unknown option or missing value: %s\n%s", a.c_str(),
                   kExportPresetsUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fputs(kExportPresetsUsage, stderr);
    return 2;
  }
  const std::string& dir = files[1];
  std::error_code ec;
  // Tested before the bank is read, so a mistyped folder is reported without loading anything.
  // Through ec an error counts as "not a folder" instead of throwing.
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "zanit-cli export-presets: %s is not a folder\n", dir.c_str());
    return 2;
  }
  // Installed before the bank is read, so that messages raised while loading also go to stderr.
  TExportUserIOScope ui;
  ui.io.Terminal = ::isatty(2) != 0;
  // The "to all" answers settle the question for existing files without a prompt: replace them
  // with --overwrite, otherwise leave them.
  ui.io.Preferred = overwrite ? TAnswer::YesToAll : TAnswer::NoToAll;
  TSf2Riff doc(InputFileFor(files[0]), false);
  if (doc.FileType == 255) return 1;
  std::vector<RPresetData*> presets;
  if (wanted.empty()) {
    for (auto& p : doc.AllPresets) presets.push_back(p.get());
  } else {
    // Presets keep the order of the command line. One that the bank lacks ends the run here,
    // before any file is written.
    for (auto [b, p] : wanted) {
      RPresetData* pd = FindPresetOrSay(doc, b, p, "export-presets", files[0]);
      if (!pd) return 2;
      presets.push_back(pd);
    }
  }
  const TPresetExportResult r = SavePresetsAsFiles(&doc, presets, dir);
  // Only the names of written files go to stdout; counts and messages go to stderr, so the output
  // can be piped.
  for (const std::string& f : r.Files) std::printf("%s\n", f.c_str());
  if (r.Skipped > 0)
    std::fprintf(stderr, "zanit-cli export-presets: %d existing file%s left alone%s\n", r.Skipped,
                 r.Skipped == 1 ? "" : "s", overwrite ? "" : " (--overwrite replaces them)");
  std::fprintf(stderr, "%s\n", PresetsDoneText(r.Saved).c_str());
  // A failure outranks skipped presets. Without one, 4 saved out of 5 requested gives 3, and all 5
  // saved gives 0.
  if (r.Failed) return 1;
  return r.Saved == static_cast<int>(presets.size()) ? 0 : 3;
}

int RunListPresets(const TArgs& args) {
  std::vector<std::string> files;
  std::string out;
  // Kept apart from out because --out with an empty value must reach CheckTarget and be refused
  // there, not be taken for output to stdout.
  bool toFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--out" && i + 1 < args.size()) {
      out = args[++i];
      toFile = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli list-presets: unknown option or missing value: %s\n%s", a.c_str(),
                   kListPresetsUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) {
    std::fputs(kListPresetsUsage, stderr);
    return 2;
  }
  // Done before the bank is opened. The bank is passed as an input so that the list cannot replace
  // it, and CheckTarget may change out to the name really written.
  if (toFile)
    if (const int rc = CheckTarget("list-presets", out, TTargetKind::Text, {files[0]}, false)) return rc;
  TCliUserIOScope ui;
  TSf2Riff doc(InputFileFor(files[0]), false);
  if (doc.FileType == 255) return 1;
  const std::string text = PresetListText(doc);
  if (!toFile) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Text may still sit in the stdio buffer; flushing here lets a failure to write it out show in
    // the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::string error;
  if (!WriteTextFile(out, text, error)) {
    std::fprintf(stderr, "zanit-cli list-presets: cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace zanit::cli
