#pragma once
// Program-wide values set once at start-up.
#include <string>

namespace zanit {

// The version text (project() in CMake), e.g. "0.994".
std::string VersionString();
// The folder of the program file, with a trailing slash.
std::string ExePath();
void SetExePath(const std::string& path);
// Name of the visual theme in use.
std::string CurrentStyle();
void SetCurrentStyle(const std::string& name);

}  // namespace zanit
