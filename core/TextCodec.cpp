/*
 * Converts text between UTF-8 and the 8-bit Windows-1252 of SoundFont files. Both directions share
 * one table for the bytes 0x80 to 0x9F, the range where Windows-1252 departs from Latin-1; other
 * values equal their code points. File names are converted first and cut afterwards, so the limit
 * counts converted bytes.
 */
#include "TextCodec.h"

#include <cstdint>

namespace zanit {

namespace {
// Code points of 0x80..0x9F in Windows-1252 (0 = undefined there).
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are the longest form needed, as the table and U+FFFD stay below 0x10000. U+20AC
// gives E2 82 AC.
void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    uint32_t cp = c;
    // The five bytes without a table entry become U+FFFD, which Utf8ToCp1252 turns into '?', so
    // they do not survive a round trip.
    if (c >= 0x80 && c < 0xA0) cp = kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD;
    PutUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    bool wellFormed = i + len <= s.size();
    for (size_t k = 1; k < len && wellFormed; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      wellFormed = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Only the lead byte is given up, so a valid character behind a broken sequence is kept: C3 41
    // gives "?A".
    if (!wellFormed) { out += '?'; ++i; continue; }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp && cp != 0) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

std::string FileNameToDocText(const std::string& fileName, size_t maxBytes) {
  std::string t = Utf8ToCp1252(fileName);
  if (t.size() > maxBytes) t.resize(maxBytes);
  return t;
}

}  // namespace zanit
