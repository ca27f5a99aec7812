// zanit-cli edit: changes generator values of one split or layer through the
// grids' own reading and write rules, then saves the bank.
#include <cstdio>

#include "CliArgs.h"
#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "CliZones.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kEditUsage[] =
    "Usage: zanit-cli edit IN OUT (--instrument NAME|#N --split N | --preset B:P --layer N)\n"
    "                  --set \"LABEL=TEXT\" [--set ...] [--force]\n"
    "Sets values of one split of an instrument (N = 0 for the global split) or\n"
    "one layer of a preset, as if typed into the splits or layers grid, and\n"
    "writes the result to OUT (not IN itself). LABEL is the grid's row label\n"
    "(\"Attenuation (dB)\", \"Key Range\", ...; case and blanks ignored) or the\n"
    "generator's SoundFont name (initialAttenuation). TEXT is read as the grid\n"
    "reads it: seconds, dB, Hz, % or semitones as the label says, ranges as\n"
    "LO-HI, an empty TEXT removes the value; in a split a value equal to the\n"
    "default is removed.\n"
    "All values are applied together or, when one is refused, none.\n"
    "  --force   replace OUT even when it is read-only\n"
    "Exit status 0 on success, 1 when IN cannot be read, 2 for bad arguments,\n"
    "a refused value or a refused OUT, otherwise the save's result code.\n";

// Works in stages so that bad input costs nothing: arguments, row names and OUT are checked first,
// then the bank is loaded, the zone found and the values applied. The save is the last step, so a
// refused value leaves OUT untouched.
int RunEdit(const TArgs& args) {
  std::vector<std::string> files, sets;
  std::string inst, preset, zoneArg;
  bool splitGiven = false, layerGiven = false;
  TSaveOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Without a following argument an option fails this test and ends in the "--" branch as an
    // error. A following argument is taken as the value whatever it looks like, even if it starts
    // with "--".
    const bool hasValue = i + 1 < args.size();
    if (a == "--instrument" && hasValue) {
      inst = args[++i];
    } else if (a == "--preset" && hasValue) {
      preset = args[++i];
    } else if ((a == "--split" || a == "--layer") && hasValue) {
      (a == "--split" ? splitGiven : layerGiven) = true;
      // Both options share one string; giving both is refused below, so the number cannot be taken
      // for the wrong kind of zone.
      zoneArg = args[++i];
    } else if (a == "--set" && hasValue) {
      sets.push_back(args[++i]);
    } else if (a == "--force") {
      options.Force = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "zanit-cli edit: unknown option or missing value: %s\n%s", a.c_str(), kEditUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  // Equal flags mean neither or both of --split and --layer. Each needs its own kind of owner; an
  // extra owner of the other kind passes here and is refused by FindZoneOwner once the bank is
  // loaded.
  if (files.size() != 2 || sets.empty() || splitGiven == layerGiven || (splitGiven && inst.empty()) ||
      (layerGiven && preset.empty())) {
    std::fputs(kEditUsage, stderr);
    return 2;
  }
  int zone;
  if (!ParseInt(zoneArg, 0, 65535, zone)) {
    std::fprintf(stderr, "zanit-cli edit: bad %s number '%s'\n", splitGiven ? "split" : "layer", zoneArg.c_str());
    return 2;
  }
  std::vector<TGenTextEdit> edits;
  for (const auto& s : sets) {
    const size_t eq = s.find('=');
    // Only the first "=" separates: "Key Range=36-48" gives the row "Key Range" and the text
    // "36-48", and later "=" signs belong to the text. A missing "=" takes the same error path as
    // an unknown label.
    const int gen = eq == std::string::npos ? -1 : GenOfRowName(s.substr(0, eq), layerGiven);
    if (gen < 0) {
      std::fprintf(stderr, "zanit-cli edit: '%s' names no row of the %s grid (LABEL=TEXT)\n", s.c_str(),
                   layerGiven ? "layers" : "splits");
      return 2;
    }
    // Edits stay in the order of the --set options, so an index into this list also names the
    // option it came from. Nothing after the "=" gives an empty text.
    edits.push_back({gen, s.substr(eq + 1)});
  }

  std::string out = files[1];
  if (const int rc = CheckTarget("edit", out, TTargetKind::Sf2, {files[0]}, options.Force)) return rc;

  TCliUserIOScope ui;
  TSf2Riff doc(files[0], false);
  if (doc.FileType == 255) return 1;
  TZoneOwner owner;
  if (!FindZoneOwner(doc, inst, preset, "edit", files[0], owner)) return 2;
  // The count includes the global zone, which has index 0. With a count of 5, zones 0 to 4 are
  // accepted and zone 5 is refused with "there are 4 besides the global one".
  const int count = owner.Instrument ? owner.Instrument->numSplits() : owner.Preset->numLayers();
  if (zone >= count) {
    std::fprintf(stderr, "zanit-cli edit: no %s %d (there are %d besides the global one)\n",
                 splitGiven ? "split" : "layer", zone, count - 1);
    return 2;
  }
  // The edits go over in one call rather than one by one, which lets them be applied all together
  // or not at all.
  const TZoneEditResult r = owner.Instrument ? ApplySplitTexts(owner.Instrument, zone, edits)
                                             : ApplyLayerTexts(owner.Preset, zone, edits);
  // FailedIndex is used for this status only; it leads back to the row label and the text that was
  // typed.
  if (r.Status == TZoneEditStatus::BadText) {
    const TGenTextEdit& e = edits[static_cast<size_t>(r.FailedIndex)];
    std::fprintf(stderr, "zanit-cli edit: %s: %s (\"%s\")\n", GenTable[e.Gen].Label, r.Message.c_str(),
                 e.Text.c_str());
    return 2;
  }
  if (r.Status != TZoneEditStatus::Changed && r.Status != TZoneEditStatus::Unchanged) {
    std::fprintf(stderr, "zanit-cli edit: the values could not be changed\n");
    return 1;
  }
  // Having nothing to change is no failure: OUT is still written, so a script finds its output
  // file either way. Both formats take the same two arguments.
  std::printf(r.Changed() ? "%s %d changed\n" : "%s %d: nothing to change\n", splitGiven ? "split" : "layer", zone);
  return SaveExitStatus(SaveDocumentTo(doc, out, "edit", options));
}

}  // namespace zanit::cli
