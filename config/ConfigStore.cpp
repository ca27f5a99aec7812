/*
 * Decides where the settings are kept and reads and writes them as typed values on top of INI
 * files. LocateConfigStore chooses the place, and the choice is held in one process-wide variable
 * behind a mutex, worked out on first use if start-up has not set it. A ConfigStore takes its file
 * from that choice when it is constructed, so objects built earlier do not follow a later
 * SetConfigLocation. Typed writes become text and pass through WriteString, which saves the file;
 * reads fall back to the caller's default.
 */
#include "ConfigStore.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace zanit {

namespace fs = std::filesystem;

namespace {
const char kRegistryRoot[] = "Software\\Zanit";
const char kIniName[] = "Zanit.ini";
const char kRegistryFile[] = "ZanitRegistry.ini";

std::mutex gLocMutex;
TConfigLocation gLoc;
bool gLocSet = false;

// An empty path stays empty; adding a slash would turn it into the root folder.
std::string WithSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}
}  // namespace

// An empty variable counts as unset. XDG_CONFIG_HOME=/a gives /a/Harmex/; with neither variable
// set the result is /tmp/.config/Harmex/. The folder is not created here.
std::string DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return WithSlash(WithSlash(base) + "Harmex");
}

bool CanUseFolder(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  std::string tmpl = WithSlash(folder) + ".zanit-probe-XXXXXX";
  // mkstemp replaces the X characters in place, so tmpl holds the real file name afterwards and
  // unlink removes exactly that file.
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(tmpl.c_str());
  return true;
}

TConfigLocation LocateConfigStore(const std::string& exePathIn, const std::string& dataFolderIn,
                                  bool (*canUse)(const std::string&)) {
  const std::string exePath = WithSlash(exePathIn), dataFolder = WithSlash(dataFolderIn);
  TConfigLocation loc;
  loc.RegistryPath = dataFolder + kRegistryFile;
  std::error_code ec;
  // Probed once and remembered, because the answer is needed again for the fallback below.
  const bool exeUsable = canUse(exePath);
  const std::string exeIni = exePath + kIniName;
  if (exeUsable && fs::exists(exeIni, ec)) {
    loc.ConfigName = exeIni;
    return loc;
  }
  bool dataUsable = false;
  // Compares resolved paths, so one folder reached under two names, for instance through a
  // symbolic link, counts as the same. In that case the data folder is neither created nor probed,
  // and the program folder's result decides.
  if (fs::weakly_canonical(dataFolder, ec) != fs::weakly_canonical(exePath, ec)) {
    fs::create_directories(dataFolder, ec);
    dataUsable = canUse(dataFolder);
    if (dataUsable) {
      // If the program folder has an INI at this point, that folder is not writable; otherwise the
      // function would have returned above. A failed copy is ignored, and the location is returned
      // all the same.
      loc.ConfigName = dataFolder + kIniName;
      // A shipped INI seeds the user's settings once; it never replaces them.
      if (fs::exists(exeIni, ec) && !fs::exists(loc.ConfigName, ec))
        fs::copy_file(exeIni, loc.ConfigName, fs::copy_options::skip_existing, ec);
      return loc;
    }
  }
  // Reached when the data folder is unusable or is the program folder itself. No INI exists here
  // yet, so ConfigName names a file still to be written.
  if (exeUsable) {
    loc.ConfigName = exeIni;
    return loc;
  }
  // ConfigName is now a key name and not a path, so the file to open is RegistryPath; the
  // ConfigStore constructor makes that choice from UseIniFile.
  loc.UseIniFile = false;
  loc.ConfigName = kRegistryRoot;
  return loc;
}

void SetConfigLocation(const TConfigLocation& loc) {
  std::lock_guard<std::mutex> lock(gLocMutex);
  gLoc = loc;
  gLocSet = true;
}

const TConfigLocation& GetConfigLocation() {
  std::lock_guard<std::mutex> lock(gLocMutex);
  if (!gLocSet) {
    // Both arguments are the same folder, so the separate data-folder step is skipped: the result
    // is the INI there if the folder is writable, else the registry file.
    gLoc = LocateConfigStore(DefaultDataFolder(), DefaultDataFolder());
    gLocSet = true;
  }
  return gLoc;
}

ConfigStore::ConfigStore() : ConfigStore(GetConfigLocation()) {}

ConfigStore::ConfigStore(const TConfigLocation& loc)
    : ini_(loc.UseIniFile ? loc.ConfigName : loc.RegistryPath), useIni_(loc.UseIniFile) {}

// In the registry file the section "Window" becomes "Software\Zanit\Window", the full form that
// RegistryStore expects from its callers. INI sections keep their plain names.
std::string ConfigStore::Sec(const std::string& section) const {
  return useIni_ ? section : std::string(kRegistryRoot) + "\\" + section;
}

// The default stands in only for a missing key; a value stored as empty text comes back empty.
std::string ConfigStore::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  auto v = ini_.Get(Sec(section), key);
  return v ? *v : def;
}

bool ConfigStore::ReadBool(const std::string& section, const std::string& key, bool def) const {
  auto v = ini_.Get(Sec(section), key);
  if (!v || v->empty()) return def;
  if (SameName(*v, "true")) return true;
  if (SameName(*v, "false")) return false;
  // Only the leading number counts here, so "2x" reads as true and "0" as false. Text without a
  // leading number, or a number too large for long, gives the default.
  long n = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc()) return def;
  return n != 0;
}

int ConfigStore::ReadInteger(const std::string& section, const std::string& key, int def) const {
  auto v = ini_.Get(Sec(section), key);
  if (!v) return def;
  int n = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // The whole text must be a number: "12" gives 12, while "12x", " 12", "+12", empty text and
  // values outside int give the default.
  return ec == std::errc() && p == v->data() + v->size() ? n : def;
}

double ConfigStore::ReadFloat(const std::string& section, const std::string& key, double def) const {
  auto v = ini_.Get(Sec(section), key);
  if (!v) return def;
  double d = 0;
  auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), d);
  // from_chars ignores the locale, so the decimal sign is always a point; "1,5" stops at the comma
  // and gives the default.
  return ec == std::errc() && p == v->data() + v->size() ? d : def;
}

bool ConfigStore::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  return ini_.Set(Sec(section), key, value) && ini_.Save();
}

bool ConfigStore::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool ConfigStore::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool ConfigStore::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buf[64];
  // Without a precision to_chars writes the shortest text that reads back as the same double, so
  // 0.1 is stored as "0.1" and ReadFloat returns the identical value.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return WriteString(section, key, std::string(buf, ec == std::errc() ? p : buf));
}

std::vector<std::string> ConfigStore::ReadSection(const std::string& section) const { return ini_.Keys(Sec(section)); }

std::vector<std::string> ConfigStore::ReadSectionValues(const std::string& section) const {
  std::vector<std::string> r;
  for (auto& [k, v] : ini_.Values(Sec(section))) r.push_back(k + "=" + v);
  return r;
}

bool ConfigStore::EraseSection(const std::string& section) {
  ini_.EraseSection(Sec(section));
  return ini_.Save();
}

bool ConfigStore::DeleteKey(const std::string& section, const std::string& key) {
  // When there is nothing to delete, the call succeeds without writing the file.
  if (!ini_.DeleteKey(Sec(section), key)) return true;
  return ini_.Save();
}

bool ConfigStore::ValueExists(const std::string& section, const std::string& key) const {
  return ini_.Get(Sec(section), key).has_value();
}

bool ConfigStore::WriteList(const std::string& section, const std::vector<std::string>& items) {
  ini_.EraseSection(Sec(section));
  // An item that cannot be stored is left out; the numbers stay without gaps
  // (a list is read up to the first missing one).
  size_t n = 0;
  for (const std::string& item : items)
    if (ini_.Set(Sec(section), std::to_string(n), item)) ++n;
  // False also when an item was left out, although the rest has been saved: with the second of
  // three items refused, the keys are 0 and 1 and n is 2.
  return ini_.Save() && n == items.size();
}

std::vector<std::string> ConfigStore::ReadList(const std::string& section) const {
  std::vector<std::string> r;
  // Ends at the first missing number, so keys 0, 1 and 3 give two items.
  for (int i = 0;; ++i) {
    auto v = ini_.Get(Sec(section), std::to_string(i));
    if (!v) break;
    r.push_back(*v);
  }
  return r;
}

RegistryStore::RegistryStore() : RegistryStore(GetConfigLocation().RegistryPath) {}
RegistryStore::RegistryStore(const std::string& path) : ini_(path) {}

std::string RegistryStore::ReadString(const std::string& key, const std::string& name, const std::string& def) const {
  auto v = ini_.Get(key, name);
  return v ? *v : def;
}

bool RegistryStore::ReadBool(const std::string& key, const std::string& name, bool def) const {
  auto v = ini_.Get(key, name);
  if (!v || v->empty()) return def;
  // Looser than ConfigStore::ReadBool: whatever is not "0" or "false" is true, so "yes" is true
  // here but gives the default there.
  return *v != "0" && !SameName(*v, "false");
}

bool RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  std::error_code ec;
  // The folder may not exist yet, since LocateConfigStore can settle on the program folder without
  // creating the data folder. Errors here are not reported; the result comes from Set and Save.
  fs::create_directories(fs::path(ini_.Path()).parent_path(), ec);
  return ini_.Set(key, name, value) && ini_.Save();
}

bool RegistryStore::WriteBool(const std::string& key, const std::string& name, bool value) {
  return WriteString(key, name, value ? "1" : "0");
}

}  // namespace zanit
