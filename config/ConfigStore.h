#pragma once
// The settings store: sections and keys with text, bool, integer and
// floating-point values. It is "Zanit.ini" beside the program or in the
// user's configuration folder; when neither folder can be written, the
// sections go into the per-user registry file under "Software\Zanit\".
// Each ConfigStore object reads the file when it is created and writes
// every change at once; nothing is cached between objects.
#include <string>
#include <vector>

#include "IniFile.h"

namespace zanit {

struct TConfigLocation {
  bool UseIniFile = true;
  std::string ConfigName;    // the INI file's path, or "Software\Zanit"
  std::string RegistryPath;  // the per-user file that plays the registry's role
};

// The user's configuration folder for Zanit: $XDG_CONFIG_HOME/Harmex/ (or
// ~/.config/Harmex/), with a trailing slash.
std::string DefaultDataFolder();

// True when a file can be created in `folder`. Probes with a uniquely named
// file that is removed again, so nothing there is touched.
bool CanUseFolder(const std::string& folder);

// Chooses the store as the program does at start-up: "Zanit.ini" beside the
// program when that folder is writable and the file exists; else the data
// folder's "Zanit.ini" (created on demand; a copy of the program folder's
// file is made only when the user has none); else the program folder's;
// else the registry file.
// `canUse` tells whether a folder can be written (CanUseFolder by default).
TConfigLocation LocateConfigStore(const std::string& exePath, const std::string& dataFolder,
                                  bool (*canUse)(const std::string&) = CanUseFolder);

// The location every ConfigStore() uses (set once at start-up).
void SetConfigLocation(const TConfigLocation& loc);
const TConfigLocation& GetConfigLocation();

class ConfigStore {
 public:
  ConfigStore();  // the program's store
  explicit ConfigStore(const TConfigLocation& loc);

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  double ReadFloat(const std::string& section, const std::string& key, double def) const;
  // Writes return false when the file could not be written.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteFloat(const std::string& section, const std::string& key, double value);

  std::vector<std::string> ReadSection(const std::string& section) const;        // key names, in order
  std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value" lines
  bool EraseSection(const std::string& section);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool ValueExists(const std::string& section, const std::string& key) const;

  // Writes a numbered list ("0", "1", ...) replacing the section.
  bool WriteList(const std::string& section, const std::vector<std::string>& items);
  std::vector<std::string> ReadList(const std::string& section) const;

  bool UsesIniFile() const { return useIni_; }

 private:
  std::string Sec(const std::string& section) const;
  TIniFile ini_;
  bool useIni_;
};

// The values kept in the registry's role whatever the store is: e.g.
// key "Software\Zanit\Window", value "Style".
class RegistryStore {
 public:
  RegistryStore();
  explicit RegistryStore(const std::string& path);
  std::string ReadString(const std::string& key, const std::string& name, const std::string& def) const;
  bool ReadBool(const std::string& key, const std::string& name, bool def) const;
  bool WriteString(const std::string& key, const std::string& name, const std::string& value);
  bool WriteBool(const std::string& key, const std::string& name, bool value);

 private:
  TIniFile ini_;
};

}  // namespace zanit
