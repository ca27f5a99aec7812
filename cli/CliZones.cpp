/*
 * Resolves names typed on the command line to an instrument or preset of a loaded bank and to
 * generator numbers. FindZoneOwner sets one pointer of the owner and leaves the other alone, so
 * the caller passes in a fresh one. The pointers refer to objects held by the document and must
 * not outlive it. GenOfRowName needs no bank; it searches the row table of the chosen grid.
 */
#include "CliZones.h"

#include <cctype>
#include <cstdio>

#include "CliArgs.h"
#include "GenText.h"
#include "Sf2Generators.h"
#include "TextCodec.h"

namespace zanit::cli {

namespace {

// "Key Range" and "keyrange" both become "keyrange". The unsigned loop variable keeps the
// arguments of isspace and tolower in their valid range.
std::string Folded(const std::string& s) {
  std::string r;
  for (unsigned char c : s)
    if (!std::isspace(c)) r += static_cast<char>(std::tolower(c));
  return r;
}

}  // namespace

bool FindZoneOwner(TSf2Riff& doc, const std::string& instArg, const std::string& presetArg, const char* command,
                   const std::string& file, TZoneOwner& owner) {
  // Equal emptiness means that both or neither were given; an option with an empty value counts as
  // not given. After the preset branch instArg therefore has a first character to read.
  if (instArg.empty() == presetArg.empty()) {
    std::fprintf(stderr, "zanit-cli %s: give either --instrument NAME|#N or --preset B:P\n", command);
    return false;
  }
  if (!presetArg.empty()) {
    int bank, preset;
    if (!ParsePresetArg(presetArg, bank, preset)) {
      std::fprintf(stderr, "zanit-cli %s: bad preset '%s' (BANK:PRESET)\n", command, presetArg.c_str());
      return false;
    }
    owner.Preset = FindPresetOrSay(doc, bank, preset, command, file);
    return owner.Preset != nullptr;
  }
  // A leading "#" is read as a number, so an instrument whose own name starts with "#" can be
  // reached by its number only. Numbers start at 0.
  if (instArg[0] == '#') {
    int n;
    if (!ParseInt(instArg.substr(1), 0, 65535, n)) {
      std::fprintf(stderr, "zanit-cli %s: bad instrument number '%s'\n", command, instArg.c_str());
      return false;
    }
    if (n >= static_cast<int>(doc.AllInsts.size())) {
      std::fprintf(stderr, "zanit-cli %s: no instrument #%d in %s (it has %zu)\n", command, n, file.c_str(),
                   doc.AllInsts.size());
      return false;
    }
    owner.Instrument = doc.AllInsts[static_cast<size_t>(n)].get();
    return true;
  }
  // Converted once because the names in the bank are compared as CP1252 bytes. Case matters here,
  // and among instruments of the same name the first one wins.
  const std::string name = Utf8ToCp1252(instArg);
  for (auto& i : doc.AllInsts)
    if (i->IName == name) {
      owner.Instrument = i.get();
      return true;
    }
  std::fprintf(stderr, "zanit-cli %s: no instrument named '%s' in %s\n", command, instArg.c_str(), file.c_str());
  return false;
}

int GenOfRowName(const std::string& name, bool layers) {
  const std::string want = Folded(name);
  // Only rows of the chosen grid are searched, so a generator that has no row there gives -1 even
  // if its name is spelled correctly.
  const int* gens = layers ? kLayerRowGens : kSplitRowGens;
  const int n = layers ? kNumLayerRows : kNumSplitRows;
  for (int i = 0; i < n; ++i) {
    const int g = gens[i];
    if (Folded(GenTable[g].Label) == want || Folded(GenTable[g].SF2Name) == want) return g;
    // Layer rows can also be named by their own label, next to the general one.
    if (layers && Folded(LayerLabel(g)) == want) return g;
  }
  return -1;
}

}  // namespace zanit::cli
