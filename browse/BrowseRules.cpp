/*
 * Holds the decisions of the browse pages as functions without shared state: which buttons are on,
 * how paths are split and joined, and how a history entry is written and read back. The button
 * functions take the present state by value and return a changed copy, so a flag they don't touch
 * carries over. MakeHistoryEntry writes the colon-joined fields that HistoryPosition later checks
 * and parses.
 */
#include "BrowseRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zanit {

TBrowseButtons PageButtons(TBrowsePage page, bool cacheFocused, TBrowseButtons b) {
  const bool folders = page == TBrowsePage::Folders;
  b.AddGroup = !folders;
  // Going to the cache page turns this off, and coming back doesn't restore it. The same holds for
  // the pin, copy and remove-folder flags cleared below: they stay off until the next click in the
  // folders tree.
  b.OpenInEditor = folders ? b.OpenInEditor : false;
  b.AddFolder = folders;
  if (folders) {
    b.RemoveCached = false;
  } else {
    b.PinPreset = false;
    b.RemoveCached = cacheFocused;
    b.RemoveFolder = false;
    b.CopyPreset = false;
  }
  return b;
}

TBrowseButtons FolderClickButtons(TFolderLevel level, TBrowseButtons b) {
  b.CopyPreset = level == TFolderLevel::Preset;
  // A case sets only the flags it decides. A file click after a folder click therefore leaves
  // RemoveFolder on, and a preset click keeps OpenInEditor as it was.
  switch (level) {
    case TFolderLevel::Folder:
      b.RemoveFolder = true;
      b.PinPreset = false;
      break;
    case TFolderLevel::File:
      b.OpenInEditor = true;
      b.PinPreset = false;
      break;
    case TFolderLevel::Preset:
      b.PinPreset = true;
      break;
    case TFolderLevel::None:
      break;
  }
  return b;
}

TBrowseButtons CacheClickButtons(bool isPreset, TBrowseButtons b) {
  b.RemoveCached = isPreset;
  b.OpenInEditor = isPreset;
  return b;
}

std::string BrowseFilePath(const std::string& folder, const std::string& file) {
  if (folder.empty()) return file;
  // The test avoids a double slash for the root: "/" and "a.sf2" give "/a.sf2", while "/b" and
  // "a.sf2" give "/b/a.sf2".
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

std::string FileNameOnly(const std::string& path) {
  const size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t p = path.rfind('/');
  if (p == std::string::npos) return {};
  // A file directly in the root keeps "/" as its folder; cutting at position 0 would give an empty
  // string, which means no folder.
  return p == 0 ? "/" : path.substr(0, p);
}

std::vector<std::string> ListSf2Files(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  // The error code forms don't throw: an unreadable folder gives an empty list, and a failure
  // midway ends the loop with the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate code, so one entry that can't be examined, such as a broken link, is skipped
    // without ending the listing.
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;  // follows links: a linked bank is listed
    std::string ext = it->path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".sf2") files.push_back(it->path().filename().string());
  }
  // Plain byte order, so "Z.sf2" comes before "a.sf2".
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> FoldersOfDocuments(const std::vector<std::string>& files) {
  std::vector<std::string> folders;
  for (const std::string& f : files) {
    if (f.empty()) continue;
    const std::string d = FolderOf(f);
    if (d.empty()) continue;
    // SamePath decides what counts as the same folder, and the spelling met first is the one kept.
    if (std::none_of(folders.begin(), folders.end(), [&](const std::string& x) { return SamePath(x, d); }))
      folders.push_back(d);
  }
  return folders;
}

std::string CachedPresetText(const TCacheEntry& e, const std::string& presetName) {
  return FileNameOnly(e.Path) + " - " + CacheEntryNumbers(e) + " = " + presetName;
}

std::string MenuCaption(const std::string& text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text) {
    // Qt menus take a single & as the accelerator mark and show && as one, so "R&B" becomes
    // "R&&B".
    if (c == '&') r += '&';
    r += c;
  }
  return r;
}

namespace {
// Numbers joined by ':' (exactly `count` of them, each 0..max).
bool Numbers(const std::string& s, int count, int max, int* out) {
  int n = 0;
  size_t i = 0;
  while (n < count) {
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      v = v * 10 + (s[i] - '0');
      // Checked after each digit, so v can't overflow however long the digits run. Leading zeros
      // pass: "007" gives 7.
      if (v > max) return false;
      ++i;
    }
    out[n++] = static_cast<int>(v);
    if (n < count) {
      if (i >= s.size() || s[i] != ':') return false;
      ++i;
    }
  }
  // Anything left over fails: for two numbers "3:12" gives 3 and 12, but "3:12:1" and "3:12x" are
  // refused.
  return i == s.size();
}
}  // namespace

bool HistoryPosition(const THistoryEntry& e, THistoryPosition& pos) {
  // Cleared first, so nothing of an earlier entry survives. After a false return the fields parsed
  // before the failure may still be set, so pos should be used only on true.
  pos = THistoryPosition{};
  constexpr int kMax = 65535;
  if (e.PresetPos != "-") {
    int v[3];
    if (!Numbers(e.PresetPos, 3, kMax, v)) return false;
    pos.HasPreset = true;
    pos.Bank = v[0];
    pos.Preset = v[1];
    pos.Layer = v[2];
  }
  if (e.InstPos != "-") {
    int v[2];
    if (!Numbers(e.InstPos, 2, kMax, v)) return false;
    pos.HasInstrument = true;
    pos.Instrument = v[0];
    pos.Split = v[1];
  }
  if (e.SamplePos != "-") {
    int v[1];
    if (!Numbers(e.SamplePos, 1, kMax, v)) return false;
    pos.HasSample = true;
    pos.Sample = v[0];
  }
  if (e.NodeKind < 0 || e.NodeKind > 10) return false;
  pos.NodeKind = e.NodeKind;
  return pos.HasPreset || pos.HasInstrument || pos.HasSample || pos.NodeKind != 0;
}

THistoryEntry MakeHistoryEntry(const std::string& path, int bank, int preset, int layer, int instrument, int split,
                               int sample, int nodeKind) {
  THistoryEntry e;
  e.Path = path;
  // Bank and preset are needed together, while a negative layer counts as 0: bank 0, preset 5,
  // layer -1 give "0:5:0".
  if (bank >= 0 && preset >= 0)
    e.PresetPos = std::to_string(bank) + ":" + std::to_string(preset) + ":" + std::to_string(std::max(layer, 0));
  if (instrument >= 0) e.InstPos = std::to_string(instrument) + ":" + std::to_string(std::max(split, 0));
  if (sample >= 0) e.SamplePos = std::to_string(sample);
  // Stored unchecked; HistoryPosition refuses values outside 0 to 10 when reading.
  e.NodeKind = nodeKind;
  return e;
}

}  // namespace zanit
