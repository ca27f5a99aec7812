// zanit-cli copy-presets and rename: presets copied between banks and names
// changed, through the window's own operations.
#include <cstdio>
#include <sstream>

#include "CliArgs.h"
#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "PresetTransfer.h"
#include "Sf2File_IO_2.h"
#include "TextCodec.h"

namespace zanit::cli {

// Holds two commands with the same course: check the arguments and the target, open the banks,
// change one of them in memory and save it under another name. RunCopyPresets finds all the wanted
// presets in the source before it pastes the first one into the destination. RunRename picks a
// single sample, instrument or preset and passes it to the matching rename function. The input
// files themselves are not written to.
const char kCopyPresetsUsage[] =
    "Usage: zanit-cli copy-presets SRC DEST OUT --preset B:P[,B:P...] [--to B:P]\n"
    "                  [--instruments reuse|new] [--when-taken next-preset|next-bank] [--force]\n"
    "Copies presets of SRC, with their instruments and samples, into DEST and\n"
    "writes the result to OUT (not SRC or DEST themselves).\n"
    "  --preset B:P,...  the presets to copy (bank:preset), in this order\n"
    "  --to B:P          where the (single) preset goes; default its own bank:preset\n"
    "  --instruments     reuse: an equal instrument already in DEST is used (default);\n"
    "                    new: every instrument is copied under a new name\n"
    "  --when-taken      a bank:preset DEST holds already: the next free preset\n"
    "                    number (default) or the next free bank\n"
    "  --force           replace OUT even when it is read-only\n"
    "Prints where each preset went. Exit status 0 when every preset was copied,\n"
    "3 when some were not, 1 when SRC or DEST cannot be read, 2 on bad arguments\n"
    "or a refused OUT, otherwise the save's result code.\n";

const char kRenameUsage[] =
    "Usage: zanit-cli rename IN OUT (--sample NAME|#N | --instrument NAME|#N | --preset B:P)\n"
    "                  [--name TEXT] [--number B:P] [--force]\n"
    "Gives a sample, instrument or preset a new name (20 characters at most,\n"
    "blanks at both ends removed) and a preset also a new bank:preset, and\n"
    "writes the result to OUT (not IN itself).\n"
    "Exit status 0 on success, 1 when IN cannot be read, 2 on bad arguments, a\n"
    "taken bank:preset or a refused OUT, otherwise the save's result code.\n";

namespace {

// Appends the pairs in the order given, which is also the order of copying; a pair named twice
// stays in twice. "0:5,128:0" gives (0, 5) and (128, 0). An empty text yields no item and so
// fails, and on a bad item `out` keeps the pairs read before it.
bool ParsePresetList(const std::string& text, std::vector<std::pair<int, int>>& out) {
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    int b, p;
    if (!ParsePresetArg(item, b, p)) return false;
    out.emplace_back(b, p);
  }
  return !out.empty();
}

// "#N" or a name among `names`; -1 after saying why.
int FindByNameOrNumber(const std::string& arg, const std::vector<std::string>& names, const char* what,
                       const std::string& file) {
  // A leading # always means a position from 0, so with 10 names #9 is the last one accepted. A
  // name that starts with # can be chosen only by its number.
  if (!arg.empty() && arg[0] == '#') {
    int n;
    if (!ParseInt(arg.substr(1), 0, 1 << 30, n) || n >= static_cast<int>(names.size())) {
      std::fprintf(stderr, "zanit-cli rename: no %s %s in %s (it has %zu)\n", what, arg.c_str(), file.c_str(),
                   names.size());
      return -1;
    }
    return n;
  }
  // Converted to the code page of the bank's names before comparing. The first match wins when a
  // name occurs more than once.
  const std::string want = Utf8ToCp1252(arg);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == want) return static_cast<int>(i);
  std::fprintf(stderr, "zanit-cli rename: no %s named '%s' in %s\n", what, arg.c_str(), file.c_str());
  return -1;
}

}  // namespace

// Returns 3 when the save succeeded but not every preset was copied; an error of the save itself
// takes precedence over that.
int RunCopyPresets(const TArgs& args) {
  std::vector<std::string> files;
  std::string presetArg, toArg, instArg = "reuse", takenArg = "next-preset";
  TSaveOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    // The test for a value is part of each condition, so an option at the end of the line falls
    // through to the branch for unknown options.
    if (a == "--preset" && hasValue) presetArg = args[++i];
    else if (a == "--to" && hasValue) toArg = args[++i];
    else if (a == "--instruments" && hasValue) instArg = args[++i];
    else if (a == "--when-taken" && hasValue) takenArg = args[++i];
    else if (a == "--force") options.Force = true;
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli copy-presets: unknown option or missing value: %s\n%s", a.c_str(),
                   kCopyPresetsUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  std::vector<std::pair<int, int>> wanted;
  if (files.size() != 3 || presetArg.empty()) {
    std::fputs(kCopyPresetsUsage, stderr);
    return 2;
  }
  if (!ParsePresetList(presetArg, wanted)) {
    std::fprintf(stderr, "zanit-cli copy-presets: bad preset list '%s' (B:P[,B:P...])\n", presetArg.c_str());
    return 2;
  }
  // -1 means that no place was asked for; both values go to PastePresetInto unchanged in that
  // case.
  int toBank = -1, toPreset = -1;
  // One place cannot take several presets, so --to is refused unless the list has exactly one
  // entry.
  if (!toArg.empty() && (!ParsePresetArg(toArg, toBank, toPreset) || wanted.size() != 1)) {
    std::fprintf(stderr, "zanit-cli copy-presets: --to takes one B:P, for a single preset\n");
    return 2;
  }
  if ((instArg != "reuse" && instArg != "new") || (takenArg != "next-preset" && takenArg != "next-bank")) {
    std::fputs(kCopyPresetsUsage, stderr);
    return 2;
  }
  std::string out = files[2];
  // OUT is compared with both banks, since each of them is still only an input here.
  if (const int rc = CheckTarget("copy-presets", out, TTargetKind::Sf2, {files[0], files[1]}, options.Force))
    return rc;
  TCliUserIOScope ui;
  TSf2Riff src(files[0], false);
  if (src.FileType == 255) return 1;
  TSf2Riff dest(files[1], false);
  if (dest.FileType == 255) return 1;
  std::vector<RPresetData*> presets;
  // All presets are looked up before the destination is touched, so one missing preset ends the
  // run with nothing copied.
  for (auto [b, p] : wanted) {
    RPresetData* pd = FindPresetOrSay(src, b, p, "copy-presets", files[0]);
    if (!pd) return 2;
    presets.push_back(pd);
  }
  const TBankPolicy policy = takenArg == "next-bank" ? TBankPolicy::NextFreeBank : TBankPolicy::NextFreePreset;
  // One undo state covers the whole batch, so it is made before the loop and not for each preset.
  if (!AddUndoState(&dest, UndoPastePreset)) return 1;
  int count = 0;
  for (RPresetData* pd : presets) {
    // `count` is handed from call to call and not changed here; the exit status below depends on
    // it. Each paste sees the destination with the presets pasted before it, so their numbers are
    // already taken.
    RPresetData* np = PastePresetInto(&dest, pd, policy, count, instArg == "reuse", toBank, toPreset);
    // A null result is reported and the loop goes on, so one failed preset does not hold up the
    // rest.
    if (np)
      std::printf("%03d:%03d %s -> %03d:%03d\n", pd->Bank, pd->Preset, Cp1252ToUtf8(pd->PresetName).c_str(), np->Bank,
                  np->Preset);
    else
      std::printf("%03d:%03d %s: not copied\n", pd->Bank, pd->Preset, Cp1252ToUtf8(pd->PresetName).c_str());
  }
  dest.FChanged = true;
  // Saves even when some presets were not copied; OUT then holds those that were.
  const int r = SaveDocumentTo(dest, out, "copy-presets", options);
  if (r != 0) return SaveExitStatus(r);
  // With 3 presets asked for and 2 copied the status is 3.
  return count == static_cast<int>(presets.size()) ? 0 : 3;
}

// Changes exactly one object. Wrong combinations of options are refused before the bank is opened,
// while a name or number that is not in the bank can be refused only afterwards, also with 2.
int RunRename(const TArgs& args) {
  std::vector<std::string> files;
  std::string sampleArg, instArg, presetArg, nameArg, numberArg;
  // Tells a missing --name from an empty one: the first is fine together with --number, the second
  // is an error.
  bool nameGiven = false;
  TSaveOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--sample" && hasValue) sampleArg = args[++i];
    else if (a == "--instrument" && hasValue) instArg = args[++i];
    else if (a == "--preset" && hasValue) presetArg = args[++i];
    else if (a == "--name" && hasValue) {
      nameArg = args[++i];
      nameGiven = true;
    } else if (a == "--number" && hasValue) numberArg = args[++i];
    else if (a == "--force") options.Force = true;
    else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli rename: unknown option or missing value: %s\n%s", a.c_str(), kRenameUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  // Adds up three truth values, so 1 means that exactly one kind of object was named.
  const int chosen = !sampleArg.empty() + !instArg.empty() + !presetArg.empty();
  // Something has to change, so a name or a number is required, and a number makes sense only for
  // a preset.
  if (files.size() != 2 || chosen != 1 || (!nameGiven && numberArg.empty()) ||
      (!numberArg.empty() && presetArg.empty())) {
    std::fputs(kRenameUsage, stderr);
    return 2;
  }
  const std::string name = Utf8ToCp1252(nameArg);
  if (nameGiven && name.find_first_not_of(" \t") == std::string::npos) {
    std::fprintf(stderr, "zanit-cli rename: the name is empty\n");
    return 2;
  }
  std::string out = files[1];
  if (const int rc = CheckTarget("rename", out, TTargetKind::Sf2, {files[0]}, options.Force)) return rc;
  TCliUserIOScope ui;
  TSf2Riff doc(files[0], false);
  if (doc.FileType == 255) return 1;
  bool changed = false;
  if (!sampleArg.empty()) {
    std::vector<std::string> names;
    // The list is built in the order of AllSamples, so the index found in it is valid there too.
    for (auto& s : doc.AllSamples) names.push_back(s->SName);
    const int n = FindByNameOrNumber(sampleArg, names, "sample", files[0]);
    if (n < 0) return 2;
    changed = RenameSampleTo(&doc, doc.AllSamples[static_cast<size_t>(n)].get(), name);
  } else if (!instArg.empty()) {
    std::vector<std::string> names;
    for (auto& i : doc.AllInsts) names.push_back(i->IName);
    const int n = FindByNameOrNumber(instArg, names, "instrument", files[0]);
    if (n < 0) return 2;
    changed = RenameInstrumentTo(&doc, doc.AllInsts[static_cast<size_t>(n)].get(), name);
  } else {
    int bank, preset;
    if (!ParsePresetArg(presetArg, bank, preset)) {
      std::fprintf(stderr, "zanit-cli rename: bad preset '%s' (BANK:PRESET)\n", presetArg.c_str());
      return 2;
    }
    RPresetData* pd = FindPresetOrSay(doc, bank, preset, "rename", files[0]);
    if (!pd) return 2;
    // Start from the present numbers, so without --number the preset keeps its place.
    int nb = pd->Bank, np = pd->Preset;
    if (!numberArg.empty() && !ParsePresetArg(numberArg, nb, np)) {
      std::fprintf(stderr, "zanit-cli rename: bad number '%s' (BANK:PRESET)\n", numberArg.c_str());
      return 2;
    }
    // The preset's own numbers are exempt, or it would be found to be in its own way: giving 0:5
    // to the preset at 0:5 is allowed. Any other pair must be free.
    if ((nb != pd->Bank || np != pd->Preset) && doc.PresetExists(nb, np)) {
      std::fprintf(stderr, "zanit-cli rename: Bank:Preset combination already exists (%03d:%03d)\n", nb, np);
      return 2;
    }
    // With only --number given, the present name is passed on, so it does not become empty.
    changed = RenamePresetTo(&doc, pd, nb, np, nameGiven ? name : pd->PresetName);
  }
  std::printf(changed ? "renamed\n" : "nothing to change\n");
  // OUT is written even if nothing changed, so a successful run always leaves a file there.
  return SaveExitStatus(SaveDocumentTo(doc, out, "rename", options));
}

}  // namespace zanit::cli
