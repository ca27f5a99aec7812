/*
 * Decides what the file dialogs do, working on strings and lists and leaving windows to the
 * callers. The button rules ask the disk through a TFileProbe and answer with a TDlgAction, a step
 * plus a path, which the dialog then carries out. Name filtering and the Save extension rest on
 * LowerExtOf, which gives one lower-case form to compare. Nothing is kept between calls, so a
 * result depends on the arguments and on what the probe, or the folder test passed in, reports at
 * that moment.
 */
#include "FileDialogRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "FileLists.h"
#include "ShellRules.h"

namespace fs = std::filesystem;

namespace zanit {

namespace {

std::string Lower(std::string s) {
  // The inner cast is needed because tolower is undefined for negative values, which bytes above
  // 127 give where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && SameTextNoCase(s.substr(0, prefix.size()), prefix);
}

// The text between the last "(" and the ")" after it.
std::string BetweenLastParens(const std::string& type) {
  const size_t open = type.rfind('(');
  if (open == std::string::npos) return {};
  const size_t close = type.find(')', open);
  // Without a ")" the rest of the text counts. "Old (x) (*.sf2)" gives "*.sf2", and a type without
  // "(" gives an empty text.
  return type.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

std::string LowerExtOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot in a folder name is no extension: in "/a.b/c" the last dot stands before the last slash.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  // A leading dot names a hidden file, not an extension.
  if (dot == 0 || (slash != std::string::npos && dot == slash + 1)) return {};
  return Lower(name.substr(dot));
}

bool MatchesListFilter(const std::string& name, const std::string& filterText) {
  const std::string ext = LowerExtOf(name);
  // A name ending in a bare dot has the extension ".", which is treated like none.
  if (ext.size() < 2) return false;
  // "*.sf2;*.dls": an extension is one of the patterns, not just any substring
  // (".sf" must not match "*.sf2").
  const std::string filter = Lower(filterText);
  size_t start = 0;
  while (start <= filter.size()) {
    // "Piano.DLS" against "*.sf2;*.dls": the first piece ends at 5 and fails, start becomes 6, and
    // the second piece equals "*" plus ".dls".
    size_t end = filter.find(';', start);
    if (end == std::string::npos) end = filter.size();
    std::string pat = filter.substr(start, end - start);
    while (!pat.empty() && pat.front() == ' ') pat.erase(pat.begin());
    while (!pat.empty() && pat.back() == ' ') pat.pop_back();
    if (pat.size() > 1 && pat[0] == '*' && pat.substr(1) == ext) return true;
    start = end + 1;
  }
  return false;
}

void AddListedFile(std::vector<std::string>& files, const std::string& name, const std::string& filterText) {
  if (!MatchesListFilter(name, filterText)) return;
  if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
}

bool HasOnlyPathChars(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<std::string> CompletionMatches(const std::vector<std::string>& files, const std::string& text) {
  std::vector<std::string> r;
  // An empty text is a prefix of any name, so without this test a cleared box would offer the
  // whole folder.
  if (text.empty() || !HasOnlyPathChars(text)) return r;
  for (const std::string& f : files)
    if (StartsWithNoCase(f, text)) r.push_back(f);
  return r;
}

std::string JoinFolder(const std::string& folder, const std::string& text) {
  if (!text.empty() && text.front() == '/') return text;
  if (folder.empty()) return text;
  // The root folder already ends in "/": "/" and "a" give "/a", not "//a".
  return folder.back() == '/' ? folder + text : folder + "/" + text;
}

TFileProbe TFileProbe::System() {
  TFileProbe p;
  p.Exists = [](const std::string& s) {
    std::error_code ec;
    return fs::exists(s, ec);
  };
  p.IsFolder = [](const std::string& s) {
    std::error_code ec;
    return fs::is_directory(s, ec);
  };
  p.Canonical = [](const std::string& s) {
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist, so a result here does
    // not mean that the file is there.
    const fs::path c = fs::weakly_canonical(s, ec);
    return ec ? std::string() : c.string();
  };
  return p;
}

TDlgAction OpenButtonAction(const std::string& folder, const std::string& text, const std::string& defExt,
                            const TFileProbe& fs) {
  if (text.empty()) return {};
  const std::string path = JoinFolder(folder, text);
  // A folder typed into the box is entered, never returned as the file.
  if (fs.IsFolder(path)) return {TDlgStep::ShowFolder, fs.Canonical(path).empty() ? path : fs.Canonical(path)};
  if (fs.Exists(path)) return {TDlgStep::Accept, path};
  // "piano" with ".sf2" finds "piano.sf2". The folder test keeps a folder of that name from being
  // accepted as a file.
  if (!defExt.empty() && fs.Exists(path + defExt) && !fs.IsFolder(path + defExt))
    return {TDlgStep::Accept, path + defExt};
  // A path can fail the direct folder test and still lead to a folder once resolved: "missing/.."
  // typed in "/a" comes back to "/a".
  const std::string canon = HasOnlyPathChars(text) ? fs.Canonical(path) : std::string();
  if (!canon.empty() && fs.IsFolder(canon)) return {TDlgStep::ShowFolder, canon};
  // Asked after the disk tests, so an existing file is accepted whatever IsValidFileName says
  // about its text.
  if (!IsValidFileName(text)) return {TDlgStep::InvalidName, {}};
  if (canon.empty()) return {};
  return {TDlgStep::NotExist, {}};
}

TDlgAction SaveButtonAction(const std::string& folder, const std::string& text, const std::vector<std::string>& exts,
                            const TFileProbe& fs) {
  if (text.empty()) return {};
  const std::string path = JoinFolder(folder, text);
  if (fs.IsFolder(path)) return {TDlgStep::ShowFolder, fs.Canonical(path).empty() ? path : fs.Canonical(path)};
  // A trailing "/" here means a folder that does not exist, since an existing one was handled
  // above.
  if (!HasOnlyPathChars(text) || text.back() == '/') return {TDlgStep::InvalidName, {}};
  // "X.SF2" is a SoundFont name already: no second extension.
  const std::string ext = LowerExtOf(text);
  std::string target = path;
  // "song.v2" has the extension ".v2", which is not in the list, so it becomes "song.v2.sf2" when
  // ".sf2" comes first. An empty list leaves the name as typed.
  if (!exts.empty() && std::find(exts.begin(), exts.end(), ext) == exts.end()) target += exts.front();
  if (fs.Exists(target)) return {TDlgStep::AskOverwrite, target};
  return {TDlgStep::Accept, target};
}

std::string FilterOfFileType(const std::string& type) { return BetweenLastParens(type); }

std::vector<std::string> ExtensionsOfFileType(const std::string& type) {
  std::vector<std::string> r;
  const std::string f = Lower(BetweenLastParens(type));
  size_t start = 0;
  while (start < f.size()) {
    // Semicolons and spaces both separate, so "*.sf2; *.dls" yields an empty piece in between,
    // which the length test drops.
    size_t end = f.find_first_of("; ", start);
    if (end == std::string::npos) end = f.size();
    const std::string pat = f.substr(start, end - start);
    if (pat.size() > 2 && pat[0] == '*' && pat[1] == '.') r.push_back(pat.substr(1));
    start = end + 1;
  }
  return r;
}

TFavMenu FavouritesMenu(const std::vector<std::string>& stored, const std::string& shownFolder,
                        const std::function<bool(const std::string&)>& folderExists) {
  TFavMenu m;
  const std::string shown = NormalFolder(shownFolder);
  for (const std::string& f : stored) {
    const bool same = SamePath(NormalFolder(f), shown);
    // Set before the existence test, so a stored folder that is missing now still counts as
    // already added.
    if (same) m.AddEnabled = false;
    if (!folderExists(f)) continue;
    m.Items.push_back({NormalFolder(f), same});
  }
  // The manage dialog also lists the hidden folders, so it is offered
  // whenever anything is stored.
  m.ShowRemove = !stored.empty();
  if (shown.empty()) m.AddEnabled = false;
  return m;
}

int NextFavourite(const TFavMenu& menu, int position) {
  const int n = static_cast<int>(menu.Items.size());
  if (n == 0) return -1;
  if (position < 0 || position >= n) return 0;
  // With three items, position 2 goes to 0. A position outside the list has already been sent to
  // 0.
  return (position + 1) % n;
}

int SelectionAfterRemove(int count, int removed) {
  const int left = count - 1;
  if (left <= 0) return -1;
  // The line that moves up into the gap is selected, or the new last one: removing 1 of 5 selects
  // 1, removing 4 of 5 selects 3.
  return std::min(removed, left - 1);
}

TPresetList PresetListLines(const std::vector<TBankPresetLine>& presets, bool sortByName) {
  TPresetList r;
  std::vector<TBankPresetLine> lines = presets;
  SortPresetLines(lines);
  r.SortEnabled = lines.size() > 2;
  // With two lines or fewer the result reports unchecked even when sorting was asked for, and the
  // dialog copies that into its check box.
  r.SortChecked = sortByName && r.SortEnabled;
  if (r.SortChecked) {
    // The sort is stable, so presets with equal names keep the order they had before it.
    std::stable_sort(lines.begin(), lines.end(), [](const TBankPresetLine& a, const TBankPresetLine& b) {
      return Lower(PresetLineName(a.Text)) < Lower(PresetLineName(b.Text));
    });
    for (const auto& l : lines) r.Lines.push_back(l.Text.substr(0, 7) + " = " + PresetLineName(l.Text));
  } else {
    std::stable_sort(lines.begin(), lines.end(), [](const TBankPresetLine& a, const TBankPresetLine& b) {
      return a.Bank != b.Bank ? a.Bank < b.Bank : a.Preset < b.Preset;
    });
    for (const auto& l : lines) r.Lines.push_back(l.Text);
  }
  return r;
}

void ParsePresetLine(const std::string& line, int& bank, int& preset) {
  auto number = [&](size_t at) {
    // A line too short for the field counts as 0: "000" has a bank, but its preset would need
    // seven characters.
    if (line.size() < at + 3) return 0;
    int v = 0;
    for (size_t i = at; i < at + 3; ++i) {
      const char c = line[i];
      // Leading spaces are padding: " 12" gives 12. A space after a nonzero digit fails the digit
      // test below, so "1 2" gives 0.
      if (c == ' ' && v == 0) continue;
      if (c < '0' || c > '9') return 0;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  bank = number(0);
  preset = number(4);
}

}  // namespace zanit
