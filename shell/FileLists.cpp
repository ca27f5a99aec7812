/*
 * Converts between lists in the settings file and their form in memory: recent files with their
 * positions, groups of presets and favourite folders. The history changes in memory only and
 * reaches the settings when Write is called, while the preset store keeps no copy: it reads a list
 * from the settings, changes it and writes it back whole. A favourites list holds its folders in
 * memory, writes them at each edit and then tells its listeners. Entries, unlike group names, are
 * stored only when IniValueReadsBack accepts their text.
 */
#include "FileLists.h"

#include <algorithm>
#include <cctype>

#include "ConfigStore.h"
#include "IniFile.h"

namespace zanit {

// Compares exactly, case included; "/a" and "/a/" differ, so folders go through NormalFolder
// first.
bool SamePath(const std::string& a, const std::string& b) { return a == b; }

bool SameTextNoCase(const std::string& a, const std::string& b) {
  // The sizes must be compared first, since std::equal reads as many characters from b as a has.
  // The casts keep negative char values away from tolower, which is undefined for them.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string NormalFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// --- history ---------------------------------------------------------------

bool ParseHistoryEntry(const std::string& value, THistoryEntry& e) {
  e = THistoryEntry{};
  // The last four fields never hold ">", so they are cut off from the right;
  // what is left is the path, whatever it contains. A value with fewer
  // fields (an older or hand-written entry) is a path alone.
  std::string fields[4];
  std::string rest = value;
  int n = 0;
  for (; n < 4; ++n) {
    const size_t p = rest.rfind('>');
    if (p == std::string::npos) break;
    // For "/x/a>b.sf2>5>->->2" the cuts yield "2", "-", "-" and "5", filling the fields from last
    // to first and leaving "/x/a>b.sf2" as the path.
    fields[3 - n] = rest.substr(p + 1);
    rest.erase(p);
  }
  if (n < 4) {
    // The loop may already have cut pieces off, so the whole value is taken again; the positions
    // keep their defaults.
    rest = value;
  } else {
    e.PresetPos = fields[0].empty() ? "-" : fields[0];
    e.InstPos = fields[1].empty() ? "-" : fields[1];
    e.SamplePos = fields[2].empty() ? "-" : fields[2];
    // stoi throws on text that is no number or is out of range; the entry is then kept with kind
    // 0.
    try {
      e.NodeKind = std::stoi(fields[3]);
    } catch (...) {
      e.NodeKind = 0;
    }
  }
  e.Path = rest;
  return !e.Path.empty();
}

std::string FormatHistoryEntry(const THistoryEntry& e) {
  return e.Path + ">" + e.PresetPos + ">" + e.InstPos + ">" + e.SamplePos + ">" + std::to_string(e.NodeKind);
}

// Replaces the list. The first of several entries for one path wins, and an empty `usable` accepts
// every path. Skipped entries do not count towards kMaxEntries.
void TSf2History::Read(const ConfigStore& cs, const std::function<bool(const std::string&)>& usable) {
  entries_.clear();
  for (const std::string& v : cs.ReadList(kSection)) {
    THistoryEntry e;
    if (!ParseHistoryEntry(v, e)) continue;
    if (usable && !usable(e.Path)) continue;
    if (IsThere(e.Path)) continue;
    entries_.push_back(e);
    if (entries_.size() == kMaxEntries) break;
  }
}

const THistoryEntry* TSf2History::Find(const std::string& path) const {
  for (auto& e : entries_)
    if (SamePath(e.Path, path)) return &e;
  return nullptr;
}

bool TSf2History::IsThere(const std::string& path) const { return Find(path) != nullptr; }

// A known path is replaced where it stands, so it does not move up. A new one goes to the front,
// after the last entries have made room for it.
void TSf2History::Update(const THistoryEntry& e) {
  if (!IniValueReadsBack(FormatHistoryEntry(e))) return;
  for (auto& old : entries_)
    if (SamePath(old.Path, e.Path)) {
      old = e;
      return;
    }
  while (entries_.size() >= kMaxEntries) entries_.pop_back();
  entries_.insert(entries_.begin(), e);
}

bool TSf2History::Write(ConfigStore& cs) const {
  std::vector<std::string> values;
  values.reserve(entries_.size());
  for (auto& e : entries_) values.push_back(FormatHistoryEntry(e));
  return cs.WriteList(kSection, values);
}

void TSf2History::Clear(ConfigStore& cs) {
  entries_.clear();
  cs.EraseSection(kSection);
}

// --- preset cache ----------------------------------------------------------

namespace {
bool ThreeDigits(const std::string& s, size_t at, int& v) {
  // Checked before any character is read; on failure `v` may hold a partial number.
  if (at + 3 > s.size()) return false;
  v = 0;
  for (size_t i = at; i < at + 3; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}
}  // namespace

bool ParseCacheEntry(const std::string& value, TCacheEntry& e) {
  e = TCacheEntry{};
  const size_t p = value.rfind('<');
  if (p == std::string::npos) {
    e.Path = value;
    return !e.Path.empty();
  }
  // "<ddd:ddd" closes the value; a "<" inside the path is left alone.
  if (value.size() - p != 8 || value[p + 4] != ':' || !ThreeDigits(value, p + 1, e.Bank) ||
      !ThreeDigits(value, p + 5, e.Preset))
    return false;
  e.Path = value.substr(0, p);
  return !e.Path.empty();
}

std::string CacheEntryNumbers(const TCacheEntry& e) {
  char buf[16];
  // Pads to the three digits ParseCacheEntry insists on: bank 5, preset 12 gives "005:012". Both
  // numbers must lie in 0 to 999 to be read again.
  std::snprintf(buf, sizeof buf, "%.3d:%.3d", e.Bank, e.Preset);
  return buf;
}

std::string FormatCacheEntry(const TCacheEntry& e) { return e.Path + "<" + CacheEntryNumbers(e); }

std::vector<std::string> TPresetCacheStore::Groups() const { return cs_.ReadList(kGroupsSection); }

bool TPresetCacheStore::AddGroup(const std::string& name) {
  if (name.empty()) return false;
  auto groups = Groups();
  // Section names of the settings file ignore case, so two groups whose
  // names differ only in case would share (and erase) one section.
  if (std::any_of(groups.begin(), groups.end(), [&](const std::string& g) { return SameTextNoCase(g, name); }))
    return false;
  // "Groups" would give the group the section of the group list itself.
  if (SameTextNoCase(GroupSection(name), kGroupsSection)) return false;
  groups.push_back(name);
  return cs_.WriteList(kGroupsSection, groups);
}

void TPresetCacheStore::RemoveGroup(const std::string& name) {
  // A group name that maps to the section of the group list must not erase it, or the names of all
  // groups would go too.
  if (!SameTextNoCase(GroupSection(name), kGroupsSection)) cs_.EraseSection(GroupSection(name));
  auto groups = Groups();
  groups.erase(std::remove(groups.begin(), groups.end(), name), groups.end());
  cs_.WriteList(kGroupsSection, groups);
}

// Returns the values unparsed, so that a position here is the index RemoveEntry expects, even when
// some values do not parse.
std::vector<std::string> TPresetCacheStore::RawEntries(const std::string& group) const {
  return cs_.ReadList(GroupSection(group));
}

// Returns the index of the new last entry, or -1 when its text cannot be stored. Duplicates are
// accepted.
int TPresetCacheStore::AddEntry(const std::string& group, const TCacheEntry& e) {
  if (!IniValueReadsBack(FormatCacheEntry(e))) return -1;
  auto values = RawEntries(group);
  values.push_back(FormatCacheEntry(e));
  cs_.WriteList(GroupSection(group), values);
  return static_cast<int>(values.size()) - 1;
}

void TPresetCacheStore::RemoveEntry(const std::string& group, int index) {
  auto values = RawEntries(group);
  if (index < 0 || index >= static_cast<int>(values.size())) return;
  values.erase(values.begin() + index);
  cs_.WriteList(GroupSection(group), values);
}

// --- favourite folders -------------------------------------------------------

TFavouriteFolders& TFavouriteFolders::Shared(const std::string& section) {
  // One object per section lives until the program ends, so all callers see the same folders and
  // hear of each other's edits. The unique_ptr keeps returned references valid as the map grows.
  static std::map<std::string, std::unique_ptr<TFavouriteFolders>> lists;
  auto& slot = lists[section];
  if (!slot) {
    slot = std::make_unique<TFavouriteFolders>(section);
    slot->Load(ConfigStore());
  }
  return *slot;
}

void TFavouriteFolders::Load(const ConfigStore& cs) {
  folders_.clear();
  for (const std::string& v : cs.ReadList(section_)) {
    const std::string f = NormalFolder(v);
    if (!f.empty() && !Contains(f)) folders_.push_back(f);
  }
  Changed();
}

bool TFavouriteFolders::Contains(const std::string& folder) const {
  const std::string f = NormalFolder(folder);
  return std::any_of(folders_.begin(), folders_.end(), [&](const std::string& x) { return SamePath(x, f); });
}

bool TFavouriteFolders::Add(ConfigStore& cs, const std::string& folder) {
  const std::string f = NormalFolder(folder);
  // Contains compares normalised paths, so "/a/" is refused when "/a" is listed.
  if (f.empty() || !IniValueReadsBack(f) || Contains(f)) return false;
  folders_.push_back(f);
  cs.WriteList(section_, folders_);
  Changed();
  return true;
}

bool TFavouriteFolders::Remove(ConfigStore& cs, const std::string& folder) {
  const std::string f = NormalFolder(folder);
  const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const std::string& x) { return SamePath(x, f); });
  if (it == folders_.end()) return false;
  folders_.erase(it);
  cs.WriteList(section_, folders_);
  Changed();
  return true;
}

void TFavouriteFolders::SetAll(ConfigStore& cs, const std::vector<std::string>& folders) {
  folders_.clear();
  for (auto& x : folders) {
    const std::string f = NormalFolder(x);
    if (!f.empty() && IniValueReadsBack(f) && !Contains(f)) folders_.push_back(f);
  }
  // Writes and notifies once for the whole list, even when nothing changed.
  cs.WriteList(section_, folders_);
  Changed();
}

int TFavouriteFolders::Subscribe(std::function<void()> onChange) {
  const int id = nextId_++;
  listeners_[id] = std::move(onChange);
  return id;
}

void TFavouriteFolders::Unsubscribe(int id) { listeners_.erase(id); }

void TFavouriteFolders::Changed() {
  // A listener may unsubscribe itself while being told.
  auto copy = listeners_;
  // The lookup in the live map skips a listener that an earlier one removed during this round. One
  // added meanwhile is not in the copy and hears only of the next change.
  for (auto& [id, fn] : copy)
    if (listeners_.count(id) && fn) fn();
}

}  // namespace zanit
