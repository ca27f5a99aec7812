#pragma once
// Presets out of a document: each preset saved as an SF2 file of its own
// that holds only what the preset plays, and the list of a document's
// presets as a text file. Shared by the window's commands and zanit-cli;
// questions and progress go through UserIO.
#include <memory>
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

// "bbb-ppp-name.sf2" for a preset: bank and number with three digits, and
// the name with every \ / * ? " < > | : turned into "_".
std::string PresetFileName(int bank, int preset, const std::string& name);
std::string PresetFileName(const RPresetData* pd);

// A new document named `fileName` holding the INFO texts of `src` and a copy
// of `pd` (of `src`) with its global layer, its instruments and their
// samples, nothing else. Null when it could not be made.
std::unique_ptr<TSf2Riff> PresetAsDocument(TSf2Riff* src, RPresetData* pd, const std::string& fileName);

struct TPresetExportResult {
  int Saved = 0;                    // files written
  int Skipped = 0;                  // existing files left alone (No to All, or the source itself)
  bool Stopped = false;             // the user stopped the progress, or cancelled an overwrite question
  bool Failed = false;              // a file could not be made or written; the error was shown
  std::vector<std::string> Files;   // the files written, in order
};

// Saves each of `presets` (of `doc`) as folder/PresetFileName; a preset whose
// name is that of an earlier one of this call gets "NAME (2).sf2", "NAME
// (3).sf2", ... so that no file of the export replaces another. An existing
// file is replaced only after "Overwrite existing file? (NAME) " was
// answered Yes to All (then no more questions); No to All leaves it and
// every later existing file alone; Cancel ends. The document's own file is
// never replaced (an error says so and the preset is passed over). Progress ("Saving files...",
// "Processing NAME") is stepped before each preset: an abort there ends the
// work before that preset, and the files written so far stay. Every file is
// written through a temporary file beside it.
TPresetExportResult SavePresetsAsFiles(TSf2Riff* doc, const std::vector<RPresetData*>& presets,
                                       const std::string& folder);

// "Done processing N presets!"
std::string PresetsDoneText(int saved);

// The text of "Save list of Presets (as text)": the INFO header and one
// "bbb:ppp = name" line per preset, sorted as text without regard to case;
// every line ends in CR LF. Texts are the document's own 8-bit ones.
std::string PresetListText(const TSf2Riff& doc);

}  // namespace zanit
