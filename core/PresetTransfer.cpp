/*
 * Copies presets between documents, renames and numbers a document's elements, purges unused ones
 * and writes texts to disk. PastePresetInto does the copying for one preset and takes no undo
 * state itself; PastePresetsInto wraps it for a list under a single one. The other calls that
 * change a document also save an undo state after their checks and before the first change, and
 * change nothing when that fails. Names are set last, and the change flags follow.
 */
#include "PresetTransfer.h"

#include <cstdio>
#include <map>

#include "SafeFile.h"
#include "Sf2Retired.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

namespace {

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The first free slot from bank:preset on; false when the user gave it up
// or none is left.
bool FreeSlot(const TSf2Riff* doc, TBankPolicy policy, int& bank, int& preset) {
  // Kept for the move to other banks: when the presets run out at 127, the search resumes from
  // this number, not from 0.
  const int firstPreset = preset;
  while (doc->PresetExists(bank, preset)) {
    // Taken afresh on each round, so under Ask the user is asked again for every occupied slot.
    TBankPolicy step = policy;
    if (policy == TBankPolicy::Ask) {
      const TAnswer a = UserIO().AskCaptioned("Preset " + std::to_string(preset) + " already exists.",
                                              "Want to try next free Bank[Yes] or Preset[OK] or abort?",
                                              btnYes | btnOk | btnCancel);
      if (a == TAnswer::Yes) step = TBankPolicy::NextFreeBank;
      else if (a == TAnswer::Ok) step = TBankPolicy::NextFreePreset;
      else return false;
    }
    if (step == TBankPolicy::NextFreeBank) {
      if (bank > 254) {
        UserIO().Error("There are now more bank slots available!");
        return false;
      }
      ++bank;
    } else if (preset > 126) {
      if (UserIO().Ask("There are now more preset slots available! Want to use a bank? Press Abort to abort",
                       btnYes | btnCancel) != TAnswer::Yes)
        return false;
      // The bank is not raised here: the next round finds bank:firstPreset still occupied and
      // steps to the next bank. From 0:5 with 5..127 full, that leads to 1:5, then 2:5. The
      // changed policy also ends the questions for this preset.
      preset = firstPreset;
      policy = TBankPolicy::NextFreeBank;
    } else {
      ++preset;
    }
  }
  return true;
}

}  // namespace

RPresetData* PastePresetInto(TSf2Riff* doc, RPresetData* src, TBankPolicy policy, int& count,
                             bool reuseInstruments, int bank, int preset) {
  if (!doc || !src) return nullptr;
  // A slot out of range stands for the source preset's own bank and number.
  if (bank < 0 || bank > 255 || preset < 0 || preset > 127) {
    bank = src->Bank;
    preset = src->Preset;
  }
  // Must come before the preset is created: it may move bank and preset on, and giving up here
  // leaves the document as it was.
  if (!FreeSlot(doc, policy, bank, preset)) return nullptr;
  RPresetData* np = CreateNewPreset(doc, src->PresetName, bank, preset);
  if (!np) {
    Info_2("AddPreset returned nil");
    return nullptr;
  }
  // Layer 0 is the global layer, which takes the source's global values on the next line, so it
  // has to exist first.
  if (np->Layers.empty()) np->Layers.emplace_back();
  PasteLayerData(src, np, 0, 0);
  // Layers that play one source instrument share its copy.
  std::map<RInstData*, RInstData*> copies;
  for (int j = 1; j < src->numLayers(); ++j) {
    RInstData* from = src->Layers[static_cast<size_t>(j)].Instrument;
    if (!from) continue;
    // A reference into the map, so the copy made below is remembered for later layers. A failed
    // copy stays null and is tried again at the next layer that uses the same instrument.
    RInstData*& inst = copies[from];
    if (!inst) {
      bool found = false;
      inst = PasteInstrument(doc, from, reuseInstruments, found);
    }
    if (!inst) continue;
    // Index 0 belongs to the global layer, so a result of 0 means there is no new layer to fill.
    if (const int l = AddLayer(np, inst)) PasteLayerData(src, np, j, l);
  }
  ++count;
  return np;
}

std::vector<RPresetData*> PastePresetsInto(TSf2Riff* doc, const std::vector<RPresetData*>& presets,
                                           TBankPolicy policy, bool reuseInstruments) {
  std::vector<RPresetData*> pasted;
  // The undo state is tested last, so an empty list leaves none behind.
  if (!doc || presets.empty() || !AddUndoState(doc, UndoPastePreset)) return pasted;
  int count = 0;
  for (RPresetData* p : presets)
    if (RPresetData* np = PastePresetInto(doc, p, policy, count, reuseInstruments)) pasted.push_back(np);
  // Nothing was added, so the undo state taken above has nothing to restore and goes again.
  if (pasted.empty()) {
    DeleteLastUndoState(doc);
  } else {
    doc->FChanged = true;
  }
  return pasted;
}

bool RenameSampleTo(TSf2Riff* doc, RSampleData* sd, const std::string& name) {
  // Compared as it will be kept, so a longer name that only repeats the
  // current one is no change.
  const std::string n = Trimmed(name).substr(0, 20);
  // Checked before the undo state is taken, so a blank or unchanged name adds no undo step.
  if (!doc || !sd || n.empty() || n == sd->SName) return false;
  if (!AddUndoState(doc, UndoEditSample, {nullptr, nullptr, sd})) return false;
  RenameSample(doc, sd, n);
  return true;
}

bool RenameInstrumentTo(TSf2Riff* doc, RInstData* id, const std::string& name) {
  const std::string n = Trimmed(name).substr(0, 20);
  if (!doc || !id || n.empty() || n == id->IName) return false;
  if (!AddUndoState(doc, UndoEditInstr, {nullptr, id, nullptr})) return false;
  ChangeInstruName(n, id);
  return true;
}

bool RenamePresetTo(TSf2Riff* doc, RPresetData* pd, int bank, int preset, const std::string& name) {
  if (!doc || !pd || bank < 0 || bank > 255 || preset < 0 || preset > 127) return false;
  const std::string n = Trimmed(name).substr(0, 20);
  // Decides whether the slot is looked up at all: a preset that stays put would find its own slot
  // occupied and be refused a plain rename.
  const bool move = bank != pd->Bank || preset != pd->Preset;
  if (move && doc->PresetExists(bank, preset)) {
    UserIO().Error("Bank:Preset combination already exists");
    return false;
  }
  // An empty name means "keep the current one", so a preset can be moved without being renamed.
  const bool rename = !n.empty() && n != pd->PresetName;
  if (!move && !rename) return false;
  if (!AddUndoState(doc, UndoEditPreset, {pd, nullptr, nullptr})) return false;
  if (move) {
    // This very preset: another one may share its old bank:preset.
    pd->Bank = static_cast<uint8_t>(bank);
    pd->Preset = static_cast<uint8_t>(preset);
    Touch(doc);
  }
  if (rename) pd->PresetName = n;
  pd->PChanged = true;
  doc->FChanged = true;
  return true;
}

bool AutoNameSamples(TSf2Riff* doc) {
  if (!doc || doc->AllSamples.empty() || !AddUndoState(doc, UndoEditSamples)) return false;
  char buf[16];
  for (size_t i = 0; i < doc->AllSamples.size(); ++i) {
    // The name is the position in the list, counted from zero: the first sample becomes "000000",
    // the 42nd "000041".
    std::snprintf(buf, sizeof buf, "%.6d", static_cast<int>(i));
    RenameSample(doc, doc->AllSamples[i].get(), buf);
  }
  doc->FChanged = true;
  return true;
}

bool AutoNameInstruments(TSf2Riff* doc) {
  if (!doc || doc->AllInsts.empty() || !AddUndoState(doc, UndoEditInsts)) return false;
  char buf[16];
  for (size_t i = 0; i < doc->AllInsts.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.6d", static_cast<int>(i));
    ChangeInstruName(buf, doc->AllInsts[i].get());
  }
  doc->FChanged = true;
  return true;
}

bool AutoNamePresets(TSf2Riff* doc, bool keepOldName) {
  if (!doc || doc->AllPresets.empty() || !AddUndoState(doc, UndoEditPresets)) return false;
  for (auto& p : doc->AllPresets) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.3d:%.3d", static_cast<int>(p->Bank), static_cast<int>(p->Preset));
    std::string name = keepOldName ? std::string(buf) + " " + p->PresetName : std::string(buf);
    // The prefix "000:005 " takes 8 characters, which leaves 22 for the old name.
    p->PresetName = name.substr(0, 30);
    p->PChanged = true;
  }
  doc->FChanged = true;
  return true;
}

TPurgeResult PurgeUnusedElements(TSf2Riff* doc) {
  TPurgeResult r;
  if (!doc || !AddUndoState(doc, UndoPurgeUnused)) return r;
  PurgeUnused(doc, r.Instruments, r.Samples);
  if (r.Instruments || r.Samples) doc->FChanged = true;
  // Set even when nothing was unused; it stays false only when there is no document or no undo
  // state could be taken.
  r.Done = true;
  return r;
}

std::string PurgeMessage(const TPurgeResult& r) {
  // Only a count of exactly 1 is singular: "1 Instrument and 0 Audio Samples were removed."
  return std::to_string(r.Instruments) + " Instrument" + (r.Instruments == 1 ? "" : "s") + " and " +
         std::to_string(r.Samples) + " Audio Sample" + (r.Samples == 1 ? "" : "s") + " were removed.";
}

std::string UnpairedSamplesText(const TSampleNameList& notFound) {
  std::string text;
  // An entry without a sample shows its list key instead.
  for (const auto& [lower, sd] : notFound) text += (sd ? sd->SName : lower) + "\r\n";
  return text;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  TSafeFile f;
  // The order matters: the first step that fails skips the rest, so CommitTo is reached only after
  // the whole text was written and finished.
  if (!f.Create(path) || !f.Write(text.data(), text.size()) || !f.Finish() || !f.CommitTo(path)) {
    error = f.Error();
    return false;
  }
  return true;
}

}  // namespace zanit
