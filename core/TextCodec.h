#pragma once
// Texts in SoundFont files are 8-bit Windows-1252; the program works in UTF-8.
#include <string>

namespace zanit {

std::string Cp1252ToUtf8(const std::string& s);
// Characters without a Windows-1252 form become '?'.
std::string Utf8ToCp1252(const std::string& s);

}  // namespace zanit
