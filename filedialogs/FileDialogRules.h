#pragma once
// What the program's own file dialogs decide, as plain functions a test can
// call without a window: name completion, the Open and Save button steps,
// the favourites menu, the preview's preset list. Qt-free.
#include <functional>
#include <string>
#include <vector>

#include "BankSummary.h"

namespace zanit {

// --- listing and completion ---------------------------------------------------

// True when `name` is a file (not a folder) whose lower-case extension occurs
// in the filter text (e.g. "*.sf2;*.dls").
bool MatchesListFilter(const std::string& name, const std::string& filterText);
// Adds a listed file to `files` (once, the first spelling kept).
void AddListedFile(std::vector<std::string>& files, const std::string& name, const std::string& filterText);
// The names of `files` that begin with `text`, ignoring case, in list order;
// none for an empty text or one with characters not valid in a path.
std::vector<std::string> CompletionMatches(const std::vector<std::string>& files, const std::string& text);

// Characters a path may hold ("/" included). Whether a name can stand as a
// file name is IsValidFileName (ShellRules.h), as for every name the program
// asks for.
bool HasOnlyPathChars(const std::string& text);
// The extension of a name with its dot, in lower case ("" for none).
std::string LowerExtOf(const std::string& name);

// `folder` + "/" + `text` (`text` as it stands when it is absolute).
std::string JoinFolder(const std::string& folder, const std::string& text);

// What the file system answers about a path (tests give their own).
struct TFileProbe {
  std::function<bool(const std::string&)> Exists;    // file or folder
  std::function<bool(const std::string&)> IsFolder;
  // The canonical form of a path; "" when it cannot be made.
  std::function<std::string(const std::string&)> Canonical;
  static TFileProbe System();
};

// --- the Open and Save buttons -------------------------------------------------

enum class TDlgStep {
  Nothing,        // empty box, or a path that cannot be made canonical
  Accept,         // close with OK; Path is the chosen file
  ShowFolder,     // show the folder Path and empty the box
  InvalidName,    // error "Invalid file name"
  NotExist,       // error "File does not exist"
  AskOverwrite,   // ask "Overwrite existing file?" about Path, then Accept
};

struct TDlgAction {
  TDlgStep Step = TDlgStep::Nothing;
  std::string Path;
};

// The Open button: the shown folder plus the box's text; `defExt` ("." first)
// is tried when the path itself does not exist.
TDlgAction OpenButtonAction(const std::string& folder, const std::string& text, const std::string& defExt,
                            const TFileProbe& fs);

// The Save button. `exts` are the extensions the chosen file type accepts
// (lower case, dot first; the first one is added to a name that has none of
// them, compared ignoring case). A folder typed into the box is shown; any
// existing target is asked about before it is written over.
TDlgAction SaveButtonAction(const std::string& folder, const std::string& text, const std::vector<std::string>& exts,
                            const TFileProbe& fs);

// "SoundFont files (*.sf2)" -> {".sf2"}; "All supported files (*.sf2;*.dls)"
// -> {".sf2", ".dls"}; the patterns between the last parentheses.
std::vector<std::string> ExtensionsOfFileType(const std::string& type);
// "*.sf2;*.dls" of a file type (the text between its last parentheses).
std::string FilterOfFileType(const std::string& type);

// --- favourites -----------------------------------------------------------------

struct TFavItem {
  std::string Folder;  // as stored, no trailing "/"
  bool Checked = false;
};

struct TFavMenu {
  bool AddEnabled = true;              // "Add current folder to favorites list"
  std::vector<TFavItem> Items;         // the folders shown (missing ones hidden)
  bool ShowRemove = false;             // separator + "Remove folders from the favorites list"
};

// The favourites menu as it opens for the shown folder. Folders that do not
// exist now are hidden but stay stored (a drive may be unmounted). Paths are
// compared exactly: Linux file names differ by case.
TFavMenu FavouritesMenu(const std::vector<std::string>& stored, const std::string& shownFolder,
                        const std::function<bool(const std::string&)>& folderExists);

// The favourites button: the next shown favourite after `position` (wrapping);
// -1 when none is shown.
int NextFavourite(const TFavMenu& menu, int position);

// The manage dialog's "Remove folder from list": the line to select after
// line `removed` of `count` lines was deleted (-1 when none is left).
int SelectionAfterRemove(int count, int removed);

// --- the preview's preset list ---------------------------------------------------

struct TPresetList {
  std::vector<std::string> Lines;  // as shown
  bool SortEnabled = false;        // "Sort by name"
  bool SortChecked = false;
};

// The preset lines of a bank ("bbb:ppp = name", sorted, once each) as the
// list shows them: in bank:preset order, or by name with "Sort by name"
// (only offered for more than two lines).
TPresetList PresetListLines(const std::vector<TBankPresetLine>& presets, bool sortByName);

// Bank from characters 1 to 3, preset from 5 to 7 (0 where not a number).
void ParsePresetLine(const std::string& line, int& bank, int& preset);

}  // namespace zanit
