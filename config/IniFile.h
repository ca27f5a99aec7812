#pragma once
// A plain INI file: sections and keys keep the order they were written in,
// keys may hold spaces, values are raw text (commas, quotes and '=' are
// kept as they are). Section and key names compare without regard to case,
// as INI files always have.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zanit {

class TIniFile {
 public:
  // Reads `path`; a missing or unreadable file gives an empty INI.
  explicit TIniFile(std::string path);

  const std::string& Path() const { return path_; }
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  // Sets a value (appended at the end of its section, or replaced in place).
  // A section, key or value with a line break is refused (false, nothing
  // set): written out, the rest would become lines of their own. So is a key
  // with "=" or one that begins with ";", "#" or "[": it would read back as
  // another key, a comment or a section.
  bool Set(const std::string& section, const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool EraseSection(const std::string& section);
  bool SectionExists(const std::string& section) const;
  std::vector<std::string> Keys(const std::string& section) const;
  std::vector<std::pair<std::string, std::string>> Values(const std::string& section) const;
  std::vector<std::string> Sections() const;

  // Writes the whole file through a temporary file and a rename. False when
  // the folder cannot be written.
  bool Save() const;

 private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
    // Entry of each key, by its case-folded name: long lists (the file
    // pool) are read and written key by key.
    std::unordered_map<std::string, size_t> Index;
    std::pair<std::string, std::string>* Entry(const std::string& key);
    const std::pair<std::string, std::string>* Entry(const std::string& key) const;
    void Put(const std::string& key, const std::string& value);
  };
  TSection* Find(const std::string& section);
  const TSection* Find(const std::string& section) const;
  std::string path_;
  std::vector<TSection> sections_;
};

bool SameName(const std::string& a, const std::string& b);
// Whether a value reads back exactly as written: not with a line break (a
// value is kept on one line; Set refuses it) nor with a blank at either end
// (dropped on reading).
bool IniValueReadsBack(const std::string& value);

}  // namespace zanit
