#pragma once
// Texts in SoundFont files are 8-bit Windows-1252; the program works in UTF-8.
#include <string>

namespace zanit {

std::string Cp1252ToUtf8(const std::string& s);
// Characters without a Windows-1252 form become '?', and so does every
// byte that is not part of a well-formed UTF-8 sequence.
std::string Utf8ToCp1252(const std::string& s);
// A file name (UTF-8, as the system gives it) as a document text: Windows-
// 1252, at most `maxBytes` long. The cut falls between characters, as every
// character takes one byte there.
std::string FileNameToDocText(const std::string& fileName, size_t maxBytes);

}  // namespace zanit
