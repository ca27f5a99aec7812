/*
 * Reads an INI file into memory in the constructor and answers lookups and edits from there; the
 * disk changes when Save rewrites the whole file. Sections sit in a vector in file order, each
 * with its entries in order and an index from folded key to position, which Put and DeleteKey keep
 * in step with the entries. Comments, blank lines and lines without "=" are dropped on reading, so
 * Save does not write them back.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zanit {

// Bytes of 128 and up are compared exactly, so "É" and "é" in UTF-8 are different names.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto la = static_cast<unsigned char>(a[i]), lb = static_cast<unsigned char>(b[i]);
    if (la < 128) la = static_cast<unsigned char>(std::tolower(la));
    if (lb < 128) lb = static_cast<unsigned char>(std::tolower(lb));
    if (la != lb) return false;
  }
  return true;
}

bool IniValueReadsBack(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return value.empty() || (!blank(value.front()) && !blank(value.back()));
}

namespace {
// Case-folded as SameName compares.
std::string Fold(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Also removes the \r that getline leaves on a CRLF line; blanks inside stay.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}
}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::ifstream f(path_, std::ios::binary);
  if (!f) return;
  std::string line;
  TSection* cur = nullptr;
  bool firstLine = true;
  while (std::getline(f, line)) {
    // A UTF-8 byte-order mark (some editors write one) is not part of the
    // first section's header.
    if (firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    firstLine = false;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    // A lone "[" fails this test, so t has at least two characters here and size() - 2 cannot
    // wrap.
    if (t.front() == '[' && t.back() == ']') {
      const std::string name = t.substr(1, t.size() - 2);
      // A header seen again reopens the earlier section, and its keys join those already there.
      cur = Find(name);
      if (!cur) {
        sections_.push_back({name, {}});
        cur = &sections_.back();
      }
      continue;
    }
    // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c". Lines before the first
    // header belong to no section and are skipped.
    const size_t eq = t.find('=');
    if (!cur || eq == std::string::npos) continue;
    const std::string key = Trim(t.substr(0, eq));
    cur->Put(key, Trim(t.substr(eq + 1)));
  }
}

std::pair<std::string, std::string>* TIniFile::TSection::Entry(const std::string& key) {
  const auto it = Index.find(Fold(key));
  return it == Index.end() ? nullptr : &Entries[it->second];
}

const std::pair<std::string, std::string>* TIniFile::TSection::Entry(const std::string& key) const {
  const auto it = Index.find(Fold(key));
  return it == Index.end() ? nullptr : &Entries[it->second];
}

// The index takes the entry count before the append, which is the position the new entry gets. For
// a known key emplace changes nothing and the value is replaced in place: "A=1" then "a=2" leaves
// one entry "A" with "2".
void TIniFile::TSection::Put(const std::string& key, const std::string& value) {
  const auto [it, added] = Index.emplace(Fold(key), Entries.size());
  if (added) Entries.emplace_back(key, value);
  else Entries[it->second].second = value;
}

TIniFile::TSection* TIniFile::Find(const std::string& section) {
  for (auto& s : sections_)
    if (SameName(s.Name, section)) return &s;
  return nullptr;
}

const TIniFile::TSection* TIniFile::Find(const std::string& section) const {
  for (auto& s : sections_)
    if (SameName(s.Name, section)) return &s;
  return nullptr;
}

std::optional<std::string> TIniFile::Get(const std::string& section, const std::string& key) const {
  if (const TSection* s = Find(section))
    if (const auto* kv = s->Entry(key)) return kv->second;
  return std::nullopt;
}

bool TIniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  for (const std::string* t : {&section, &key, &value})
    if (t->find_first_of("\r\n") != std::string::npos) return false;
  // Nor a key that would read back as another key, a comment or a section.
  if (key.find('=') != std::string::npos) return false;
  // Leading blanks are skipped because reading trims them: " ;x" would come back as a comment.
  const size_t first = key.find_first_not_of(" \t");
  if (first != std::string::npos && (key[first] == ';' || key[first] == '#' || key[first] == '[')) return false;
  TSection* s = Find(section);
  if (!s) {
    sections_.push_back({section, {}});
    s = &sections_.back();
  }
  s->Put(key, value);
  return true;
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TSection* s = Find(section);
  if (!s) return false;
  const auto at = s->Index.find(Fold(key));
  if (at == s->Index.end()) return false;
  // Copied before the index node goes, because the entries behind it move down by one: with a, b,
  // c at 0, 1, 2, deleting b leaves c at 1.
  const size_t k = at->second;
  s->Entries.erase(s->Entries.begin() + static_cast<std::ptrdiff_t>(k));
  s->Index.erase(at);
  for (auto& [name, i] : s->Index)
    if (i > k) --i;
  return true;
}

bool TIniFile::EraseSection(const std::string& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (SameName(it->Name, section)) {
      sections_.erase(it);
      return true;
    }
  return false;
}

bool TIniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

std::vector<std::string> TIniFile::Keys(const std::string& section) const {
  std::vector<std::string> r;
  if (const TSection* s = Find(section))
    for (auto& kv : s->Entries) r.push_back(kv.first);
  return r;
}

std::vector<std::pair<std::string, std::string>> TIniFile::Values(const std::string& section) const {
  if (const TSection* s = Find(section)) return s->Entries;
  return {};
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> r;
  for (auto& s : sections_) r.push_back(s.Name);
  return r;
}

bool TIniFile::Save() const {
  std::ostringstream out;
  bool first = true;
  for (auto& s : sections_) {
    if (!first) out << "\n";
    first = false;
    out << "[" << s.Name << "]\n";
    for (auto& kv : s.Entries) out << kv.first << "=" << kv.second << "\n";
  }
  const std::string text = out.str();
  namespace fs = std::filesystem;
  const fs::path target(path_);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // The temporary file lies in the target's folder because rename cannot cross file systems.
  // mkstemp writes the chosen name over the X's, so tmpl names the real file afterwards.
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  // Keep the mode an existing file had; a new one is readable by all.
  std::error_code ec;
  const auto perms = fs::status(target, ec).permissions();
  ::fchmod(fd, ec || perms == fs::perms::unknown ? 0644 : static_cast<mode_t>(perms) & 07777);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The call stands left of "&& ok" so that it runs after a failed write too; for close, below,
  // this keeps the descriptor from leaking. Syncing comes before the rename so that the old file
  // is not replaced by data that never reached the disk.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmpl.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(tmpl.c_str());
  return ok;
}

}  // namespace zanit
