#pragma once
// Presets copied between documents, names given by hand or by rule, and the
// clean-up of unused elements: the operations behind the preset transfer,
// rename, auto-name and purge commands of the window and of zanit-cli. Each
// records its undo state first; questions and messages go through UserIO.
#include <string>
#include <vector>

#include "Sf2Edit.h"
#include "Sf2Model.h"
#include "Sf2Undo.h"

namespace zanit {

// Where a pasted preset goes when its bank:preset is taken.
enum class TBankPolicy { NextFreePreset, NextFreeBank, Ask };

// Pastes `src` (of another document) into `doc`, at its own bank:preset or
// the next free one by `policy`, with its global layer and every layer's
// instrument (with `reuseInstruments`, an equal instrument already in `doc`
// is used; layers sharing one source instrument share its copy). The new
// preset, or null when the user gave it up or no slot was left; `count`
// counts the presets pasted. Records no undo state (the caller records one
// for all of them).
// `bank`/`preset` at 0 or above: the slot to try first instead of the
// source's own.
RPresetData* PastePresetInto(TSf2Riff* doc, RPresetData* src, TBankPolicy policy, int& count,
                             bool reuseInstruments, int bank = -1, int preset = -1);

// Pastes the presets in order (one UndoPastePreset state for all; dropped
// again when none was pasted). The presets pasted.
std::vector<RPresetData*> PastePresetsInto(TSf2Riff* doc, const std::vector<RPresetData*>& presets,
                                           TBankPolicy policy, bool reuseInstruments);

// --- renaming ---
// Names are trimmed of leading and trailing blanks. Each returns false when
// nothing was changed (the reason was shown through UserIO, or the name was
// the same).
bool RenameSampleTo(TSf2Riff* doc, RSampleData* sd, const std::string& name);
bool RenameInstrumentTo(TSf2Riff* doc, RInstData* id, const std::string& name);
// A bank:preset that another preset holds is refused with "Bank:Preset
// combination already exists".
bool RenamePresetTo(TSf2Riff* doc, RPresetData* pd, int bank, int preset, const std::string& name);

// --- names by rule (one undo state each) ---
// "%.6d" of each sample's or instrument's index.
bool AutoNameSamples(TSf2Riff* doc);
bool AutoNameInstruments(TSf2Riff* doc);
// "%.3d:%.3d" of bank and preset, or with `keepOldName` that and the old
// name ("001:010 Strings"); 30 characters at most.
bool AutoNamePresets(TSf2Riff* doc, bool keepOldName);

// --- purge ---
struct TPurgeResult {
  bool Done = false;  // false: the undo state was refused, nothing removed
  int Instruments = 0, Samples = 0;
};
// Removes instruments no preset uses and samples no split uses, after an
// UndoPurgeUnused state.
TPurgeResult PurgeUnusedElements(TSf2Riff* doc);
// "%d Instrument%s and %d Audio Sample%s were removed."
std::string PurgeMessage(const TPurgeResult& r);

// --- stereo pairs ---
// The analysis text as "Save as text file" writes it: the names of the
// samples whose partner was not found, one a line.
std::string UnpairedSamplesText(const TSampleNameList& notFound);

// Writes `text` as the file `path` through a temporary file (the old file
// stays whole on failure); false with the system's reason in `error`.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace zanit
