#pragma once
// What the "Folders, Files" and "Preset Cache" pages show and enable, and how
// a history entry becomes a position in a document: plain functions a test
// calls without a window. Qt-free.
#include <string>
#include <vector>

#include "FileLists.h"

namespace zanit {

// The bottom tool bar's buttons, by what they do.
struct TBrowseButtons {
  bool AddFolder = false;     // "Add a folder to list"
  bool RemoveFolder = false;  // "Remove folder from list"
  bool CopyPreset = false;    // "Copy preset"
  bool OpenInEditor = false;  // "Open in editor"
  bool PinPreset = false;     // "Pin preset in cache"
  bool RemoveCached = false;  // "Remove cached preset" (and the menu's "Remove preset")
  bool AddGroup = false;      // "Add cache group"
  bool operator==(const TBrowseButtons&) const = default;
};

enum class TBrowsePage { Folders = 0, Cache = 1 };

// Levels of the folders tree.
enum class TFolderLevel { None = -1, Folder = 0, File = 1, Preset = 2 };

// The buttons after a change of page; `cacheFocused`: the cache tree has a
// focused node. `now` is what the buttons showed before.
TBrowseButtons PageButtons(TBrowsePage page, bool cacheFocused, TBrowseButtons now);
// The buttons after a click in the folders tree on a node of `level`.
TBrowseButtons FolderClickButtons(TFolderLevel level, TBrowseButtons now);
// The buttons after a click in the cache tree; `isPreset`: a cached preset
// (not a group).
TBrowseButtons CacheClickButtons(bool isPreset, TBrowseButtons now);

// A file node's path: its folder node's text and the file name.
std::string BrowseFilePath(const std::string& folder, const std::string& file);
// The file name without its folder.
std::string FileNameOnly(const std::string& path);
// The folder of a file, as the folders tree lists it.
std::string FolderOf(const std::string& path);

// The ".sf2" files directly in `folder` (any letter case of the extension,
// no subfolders), sorted by name so the list does not depend on the file
// system's order. Empty when the folder cannot be read.
std::vector<std::string> ListSf2Files(const std::string& folder);

// The folders the page shows without favourites: those of the open
// documents, each once, in tab order.
std::vector<std::string> FoldersOfDocuments(const std::vector<std::string>& files);

// "file - bbb:ppp = name" of a cached preset.
std::string CachedPresetText(const TCacheEntry& e, const std::string& presetName);

// A caption for a menu item that shows `text` as it is (no accelerator).
std::string MenuCaption(const std::string& text);

// Where a document was when it was last closed, read from its history entry.
struct THistoryPosition {
  bool HasPreset = false;
  int Bank = 0, Preset = 0, Layer = 0;
  bool HasInstrument = false;
  int Instrument = 0, Split = 0;
  bool HasSample = false;
  int Sample = 0;
  int NodeKind = 0;  // TNodeType of the node to show; 0: none
};
// False when the entry gives no position: a field that is neither "-" nor
// the numbers it should hold, or a bank or preset above 65535. An entry
// read with fewer than five fields holds only "-" and gives none either.
bool HistoryPosition(const THistoryEntry& e, THistoryPosition& pos);

// The entry of a document: each field "-" when its value is negative.
THistoryEntry MakeHistoryEntry(const std::string& path, int bank, int preset, int layer, int instrument, int split,
                               int sample, int nodeKind);

}  // namespace zanit
