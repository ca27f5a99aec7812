#pragma once
// The lists kept in the settings for finding banks again: the history of
// opened SoundFonts ("Sf2Pool"), the favourite folders ("FolderHistory SF2",
// "FolderHistory WAV") and the preset cache groups. Qt-free; GUI thread.
//
// Every list is written whole (the section erased first), so no old key can
// come back and no new key can land on an existing one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zanit {

class ConfigStore;

// File paths are compared exactly: Linux file names differ by case.
bool SamePath(const std::string& a, const std::string& b);
// ASCII letters compared ignoring case (names that become settings sections).
bool SameTextNoCase(const std::string& a, const std::string& b);
// Names the settings file would not read back as they were
// (IniValueReadsBack) are not put in the lists below.

// --- history ---------------------------------------------------------------

// One line of the history: path>bank:preset:layer>inst:split>sample>kind.
struct THistoryEntry {
  std::string Path;
  std::string PresetPos = "-";  // "bank:preset:layer" or "-"
  std::string InstPos = "-";    // "instrument:split" or "-"
  std::string SamplePos = "-";  // "sample" or "-"
  int NodeKind = 0;             // TNodeType of the tab's focused node, 0 for none
  bool operator==(const THistoryEntry&) const = default;
};

// Parsed from the right, so a path may hold ">" and "<". False when the value
// has no path.
bool ParseHistoryEntry(const std::string& value, THistoryEntry& e);
std::string FormatHistoryEntry(const THistoryEntry& e);

class TSf2History {
 public:
  static constexpr size_t kMaxEntries = 21;
  static constexpr const char* kSection = "Sf2Pool";

  // Keeps, in stored order, the entries whose file `usable` accepts, each
  // path once.
  void Read(const ConfigStore& cs, const std::function<bool(const std::string&)>& usable);
  bool IsThere(const std::string& path) const;
  // Replaces the entry of the same path where it stands, or inserts it at the
  // front, dropping the oldest beyond kMaxEntries. A path the settings
  // cannot hold is not kept.
  void Update(const THistoryEntry& e);
  bool Write(ConfigStore& cs) const;
  void Clear(ConfigStore& cs);
  const std::vector<THistoryEntry>& Entries() const { return entries_; }
  const THistoryEntry* Find(const std::string& path) const;

 private:
  std::vector<THistoryEntry> entries_;
};

// --- preset cache ----------------------------------------------------------

// path<bbb:ppp
struct TCacheEntry {
  std::string Path;
  int Bank = 0;
  int Preset = 0;
};

// The bank and preset are the last seven characters; a value without "<"
// is a path alone (bank and preset 0). False for a value whose tail after
// the last "<" is not of the form ddd:ddd.
bool ParseCacheEntry(const std::string& value, TCacheEntry& e);
std::string FormatCacheEntry(const TCacheEntry& e);
// "ddd:ddd" of an entry (the last seven characters).
std::string CacheEntryNumbers(const TCacheEntry& e);

// The groups and their pinned presets, read from and written to the store at
// once.
class TPresetCacheStore {
 public:
  static constexpr const char* kGroupsSection = "Zanit Preset Cache Groups";
  static std::string GroupSection(const std::string& group) { return "Zanit Preset Cache " + group; }

  explicit TPresetCacheStore(ConfigStore& cs) : cs_(cs) {}
  std::vector<std::string> Groups() const;
  // False (and nothing written) when the name is empty, a group has that
  // name ignoring case (the settings' section names ignore case), or the
  // group's section would be the group list's ("Groups").
  bool AddGroup(const std::string& name);
  void RemoveGroup(const std::string& name);
  // The stored values, in order (key i is entry i).
  std::vector<std::string> RawEntries(const std::string& group) const;
  // Appends; returns the entry's key number, or -1 (nothing written) for a
  // path the settings cannot hold.
  int AddEntry(const std::string& group, const TCacheEntry& e);
  // Removes entry `index`; the later ones move up one key.
  void RemoveEntry(const std::string& group, int index);

 private:
  ConfigStore& cs_;
};

// --- favourite folders -------------------------------------------------------

// The one owner of a favourite-folder list. The browse page and every file
// dialog of the same kind show this list and follow its changes.
class TFavouriteFolders {
 public:
  explicit TFavouriteFolders(std::string section) : section_(std::move(section)) {}

  // The program's list for a section ("FolderHistory SF2" or
  // "FolderHistory WAV"), loaded from ConfigStore on first use.
  static TFavouriteFolders& Shared(const std::string& section);

  const std::string& Section() const { return section_; }
  // Keys "0", "1", ... up to the first missing one; a repeated folder is kept
  // once. Folders that do not exist now stay in the list (their drive may be
  // unmounted); the views skip them.
  void Load(const ConfigStore& cs);
  const std::vector<std::string>& Folders() const { return folders_; }
  bool Contains(const std::string& folder) const;
  // Each writes the list at once and tells the listeners. Add returns false
  // when the folder is listed already or the settings cannot hold its name
  // (SetAll leaves those out).
  bool Add(ConfigStore& cs, const std::string& folder);
  bool Remove(ConfigStore& cs, const std::string& folder);
  void SetAll(ConfigStore& cs, const std::vector<std::string>& folders);

  int Subscribe(std::function<void()> onChange);
  void Unsubscribe(int id);

 private:
  void Changed();
  std::string section_;
  std::vector<std::string> folders_;
  std::map<int, std::function<void()>> listeners_;
  int nextId_ = 1;
};

// A folder path as the lists store it: no trailing "/" (except the root).
std::string NormalFolder(const std::string& folder);

}  // namespace zanit
