#pragma once
// What the main window shows, as plain functions of the document: the
// statistics, the document list, the caption, the File Info rows, the undo
// hint and snapshot names (node texts: DocNodes.h). Windows call these; tests call them without a window.
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DocNodes.h"
#include "Sf2File_IO_2.h"

namespace zanit {

// "%d: name [changed]" or "%d: empty" for tab `index` (0..3).
std::string DocumentListText(int index, const TSf2Riff* doc);

// "Zanit SoundFont Editor (ver) - file*" plus " (Snapshot: name)".
std::string WindowCaption(const std::string& version, const TSf2Riff* doc, const std::string& snapshotName);

struct TStatRow {
  std::string Key, Value;
};
// The statistics of the File Info page. `samplesAdded` / `instrumentsCreated`
// tell whether any were added since a document was last opened (then no
// " - PURGE!" advice is given).
std::vector<TStatRow> ComputeStatistics(TSf2Riff& doc, bool samplesAdded, bool instrumentsCreated);

struct TInfoRow {
  std::string Key, Value;
  bool Editable;
};
std::vector<TInfoRow> FileInfoRows(const TSf2Riff& doc);
// Applies edited rows (same order as FileInfoRows) to the document; true
// when anything changed. A text longer than the file can hold is cut to
// that length; the key of each such row and that length go to `cut`.
bool ApplyFileInfoRows(TSf2Riff& doc, const std::vector<TInfoRow>& rows,
                       std::vector<std::pair<std::string, size_t>>* cut = nullptr);

// "/bank:preset" from the command line; false when it is not of that form.
bool ParsePresetArgument(const std::string& arg, int& bank, int& preset);

// A start-up command line sorted out: the files to open (existing, of a
// kind Zanit opens), the ones that cannot be opened, with the reason, and
// the preset to select.
struct TStartArguments {
  std::vector<std::string> Files;
  std::vector<std::pair<std::string, std::string>> Refused;  // path, reason
  bool GotoPreset = false;
  int Bank = 0, Preset = 0;
};
TStartArguments SortStartArguments(const std::vector<std::string>& args);

// The Alt+letter of a button caption ("New Prese&t" gives 'T'; "&&" is a
// plain "&"), or 0 without one.
char MnemonicOf(const std::string& caption);

struct TWindowRect {
  int Top = 0, Left = 0, Width = 0, Height = 0;
};
// Parses "top,left,width,height" and fits it to the screen: a corner beyond
// the screen is moved back onto it, and a window wider or taller than what
// is left of the screen is cut to it. False when the text does not hold four
// numbers, or a width or height that is not above 0.
bool ParseWindowCoords(const std::string& text, int screenWidth, int screenHeight, TWindowRect& r);

// --- undo hint ---
// The line the undo hint shows for an undo kind ("new preset", ...).
std::string UndoActionText(int kind);
// "Undo actions:" and one line per state, newest first (at most six), then
// "  and %d more..." when more exist; empty without states.
std::string UndoHintText(const std::vector<int>& kindsOldestFirst);

// --- file names and snapshots ---
// A name that can stand as a file name: not empty, none of \ / : * ? " < > |
// and no control characters.
bool IsValidFileName(const std::string& name);
// `text` with every character that cannot stand in a file name replaced by "_".
std::string CleanFileNameText(const std::string& text);
// " (comment).snap" or ".snap"; the comment is cleaned first.
std::string SnapshotEnding(const std::string& comment);
// "[%d-%.2d-%.2d_%.2d;%.2d;%.2d]" of a local time.
std::string SnapshotStamp(const std::tm& t);
// base + stamp of `when` + ending; while `exists` reports the name taken,
// the stamp moves on by a second, so no snapshot is ever overwritten and no
// one waits.
std::string UniqueSnapshotName(const std::string& base, std::time_t when, const std::string& ending,
                               const std::function<bool(const std::string&)>& exists);
// The snapshots of a SoundFont: "*.snap" files of its folder whose names
// begin with its name (no extension) and "[" and that were not written
// from another SoundFont, sorted by name; with `newerOnly` only those
// written after the SoundFont.
std::vector<std::string> ListSnapshotFiles(const std::string& sf2Path, bool newerOnly);

}  // namespace zanit
