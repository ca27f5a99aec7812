/*
 * Keeps the program folder and theme name in two file-local strings, both empty until their
 * setters run, beside the fixed version text.
 */
#include "AppInfo.h"

#include "ZanitVersion.h"

namespace zanit {

namespace {
std::string gExePath;
std::string gStyle;
}  // namespace

std::string VersionString() { return ZANIT_VERSION; }
std::string ExePath() { return gExePath; }
void SetExePath(const std::string& path) {
  gExePath = path;
  // An empty path stays empty instead of becoming the root folder "/".
  if (!gExePath.empty() && gExePath.back() != '/') gExePath += '/';
}
std::string CurrentStyle() { return gStyle; }
void SetCurrentStyle(const std::string& name) { gStyle = name; }

}  // namespace zanit
