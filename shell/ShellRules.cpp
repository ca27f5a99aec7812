/*
 * Turns a document into the texts the main window shows, and turns text from users, the command
 * line and the settings back into checked values. Info rows go out through FileInfoRows and come
 * back to ApplyFileInfoRows, matched by position alone. Snapshot names are put together from a
 * base, a time stamp and an ending; ListSnapshotFiles finds them again by the "[" that opens the
 * stamp and by ".snap", so these forms must change together. No function keeps state between
 * calls, and malformed text is answered with false, an empty result or a refusal.
 */
#include "ShellRules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "Sf2InfoLimits.h"
#include "Snapshot.h"

namespace zanit {

// Index 0 with a changed "/a/Piano.sf2" gives "1: Piano [changed]".
std::string DocumentListText(int index, const TSf2Riff* doc) {
  std::string s = std::to_string(index + 1) + ": ";
  if (!doc) return s + "empty";
  s += std::filesystem::path(doc->FileName).stem().string();
  if (doc->FChanged) s += " [changed]";
  return s;
}

// Without a document the snapshot name is left out too, even when one is given.
std::string WindowCaption(const std::string& version, const TSf2Riff* doc, const std::string& snapshotName) {
  std::string c = "Zanit SoundFont Editor (" + version + ")";
  if (doc) {
    c += " - " + doc->FileName;
    if (doc->FChanged) c += "*";
    if (!snapshotName.empty()) c += " (Snapshot: " + snapshotName + ")";
  }
  return c;
}

// The purge advice needs at least two unused items; a single one is counted but draws no advice.
// Samples and instruments are judged separately, each with its own flag.
std::vector<TStatRow> ComputeStatistics(TSf2Riff& doc, bool samplesAdded, bool instrumentsCreated) {
  int unusedSamples = 0, unusedInsts = 0;
  for (auto& s : doc.AllSamples) unusedSamples += SampleIsUsed(doc, s.get()) ? 0 : 1;
  for (auto& i : doc.AllInsts) unusedInsts += InstrumentIsUsed(doc, i.get()) ? 0 : 1;
  long igens = 0, pgens = 0;
  for (auto& i : doc.AllInsts) igens += GetNumIGENS(i.get());
  for (size_t p = 0; p < doc.AllPresets.size(); ++p) pgens += doc.GetNumPGENS(p);
  std::vector<TStatRow> r;
  r.push_back({"Nr of samples", std::to_string(doc.AllSamples.size())});
  r.push_back({"Nr of samples not used",
               std::to_string(unusedSamples) + (unusedSamples >= 2 && !samplesAdded ? " - PURGE!" : "")});
  r.push_back({"Nr of instruments", std::to_string(doc.AllInsts.size())});
  r.push_back({"Nr of instruments not used",
               std::to_string(unusedInsts) + (unusedInsts >= 2 && !instrumentsCreated ? " - PURGE!" : "")});
  r.push_back({"Nr of  presets", std::to_string(doc.AllPresets.size())});
  r.push_back({"Nr of instrument generators", std::to_string(igens) + " (<=65536)"});
  r.push_back({"Nr of preset generators", std::to_string(pgens) + " (<=65536)"});
  return r;
}

// ApplyFileInfoRows reads these rows by index, so a row moved or inserted here needs the same
// change there.
std::vector<TInfoRow> FileInfoRows(const TSf2Riff& doc) {
  const std::filesystem::path p(doc.FileName);
  char ver[32];
  std::snprintf(ver, sizeof ver, "%d.%d", doc.ifil.wMajor, doc.ifil.wMinor);
  return {
      {"Folder", p.parent_path().string(), false}, {"File name", p.filename().string(), false},
      {"Internal name", doc.INAM, true},           {"Version", ver, false},
      {"Date", doc.ICRD, true},                    {"Designer", doc.IENG, true},
      {"Copyright", doc.ICOP, true},               {"Comments", doc.ICMT, true},
      {"Target Engine", doc.ISNG, false},
  };
}

bool ApplyFileInfoRows(TSf2Riff& doc, const std::vector<TInfoRow>& rows,
                       std::vector<std::pair<std::string, size_t>>* cut) {
  if (rows.size() < 9) return false;
  bool changed = false;
  const std::string& v = rows[3].Value;
  // Only a one-digit major number is taken: "2.04" gives 2 and 4, while "10.1" leaves the version
  // as it was.
  if (v.size() > 1 && v.find('.') == 1) {
    // A part that is empty, not all digits or above 65535 keeps its old number, so "2." changes
    // only the major one. The limit of five digits also keeps std::stol from overflowing.
    auto num = [](const std::string& s, uint16_t old) -> uint16_t {
      if (s.empty() || s.size() > 5) return old;
      for (char c : s)
        if (c < '0' || c > '9') return old;
      const long n = std::stol(s);
      return n <= 65535 ? static_cast<uint16_t>(n) : old;
    };
    const sfVersion nv{num(v.substr(0, 1), doc.ifil.wMajor), num(v.substr(2), doc.ifil.wMinor)};
    if (!(nv == doc.ifil)) {
      doc.ifil = nv;
      changed = true;
    }
  }
  // The two arrays run in parallel: fields[k] takes its text from row rowOf[k]. Rows 0 and 1,
  // folder and file name, are not applied, and row 3 was handled above.
  std::string* fields[] = {&doc.INAM, &doc.ICRD, &doc.IENG, &doc.ICOP, &doc.ICMT, &doc.ISNG};
  const int rowOf[] = {2, 4, 5, 6, 7, 8};
  for (int k = 0; k < 6; ++k) {
    std::string text = rows[rowOf[k]].Value;
    const size_t max = fields[k] == &doc.ICMT ? kInfoCommentMax : kInfoTextMax;
    // Cutting comes before the comparison, so a long text whose cut form equals the stored one is
    // reported in `cut` but does not count as a change.
    if (text.size() > max) {
      text.resize(max);
      if (cut) cut->emplace_back(rows[rowOf[k]].Key, max);
    }
    if (*fields[k] != text) {
      *fields[k] = std::move(text);
      changed = true;
    }
  }
  return changed;
}

// "/0:12" gives bank 0 and preset 12. The outputs may be written even when the result is false:
// "/3:x" sets bank to 3 before the second number fails, so callers must use them only after true.
bool ParsePresetArgument(const std::string& arg, int& bank, int& preset) {
  if (arg.size() < 2 || arg[0] != '/') return false;
  const std::string rest = arg.substr(1);
  const size_t colon = rest.find(':');
  if (colon == std::string::npos || rest.find(':', colon + 1) != std::string::npos) return false;
  try {
    size_t u1 = 0, u2 = 0;
    bank = std::stoi(rest.substr(0, colon), &u1);
    preset = std::stoi(rest.substr(colon + 1), &u2);
    // std::stoi stops at the first character that is no digit; comparing the used lengths rejects
    // leftovers such as "/1a:2".
    return u1 == colon && u2 == rest.size() - colon - 1;
  } catch (...) {
    return false;
  }
}

bool ParseWindowCoords(const std::string& text, int screenWidth, int screenHeight, TWindowRect& r) {
  long long v[4];
  char tail;
  // The extra %c catches text after the fourth number: "1,2,3,4x" converts five items and is
  // refused.
  if (std::sscanf(text.c_str(), "%lld,%lld,%lld,%lld%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
  for (long long n : v)
    if (n < INT_MIN || n > INT_MAX) return false;
  // A window without a size is no window to restore.
  if (v[2] <= 0 || v[3] <= 0) return false;
  // One corner beyond the screen (saved on a screen that is not there any
  // more, or edited by hand): the window is moved back onto it.
  auto place = [](long long pos, long long size, long long screen) {
    // On a screen 1920 wide, a window 800 wide saved at 2000 moves to 1120; one wider than the
    // screen starts at 0 and is cut below.
    if (pos <= 0) return 0LL;
    return pos >= screen ? std::max(0LL, screen - size) : pos;
  };
  const long long top = place(v[0], v[3], screenHeight), left = place(v[1], v[2], screenWidth);
  r.Top = static_cast<int>(top);
  r.Left = static_cast<int>(left);
  // With left at 1500 and a width of 800 on a 1920 screen, 420 remain.
  r.Width = static_cast<int>(left + v[2] > screenWidth ? screenWidth - left : v[2]);
  r.Height = static_cast<int>(top + v[3] > screenHeight ? screenHeight - top : v[3]);
  return true;
}


// ---------------------------------------------------------------- undo hint

std::string UndoActionText(int kind) {
  // The position in this table is the undo kind, so entries must not be reordered; a kind outside
  // 0..18 gives an empty text.
  static const char* const texts[] = {"new preset",  "paste preset",  "new preset",      "paste instrument",
                                      "new instrument", "new sample", "delete preset",   "delete instrument",
                                      "delete sample", "purge unused", "edit info",      "edit preset",
                                      "edit instrument", "edit samples", "edit sample",  "edit split",
                                      "edit layer", "edit instruments", "edit presets"};
  return kind >= 0 && kind < static_cast<int>(std::size(texts)) ? texts[kind] : "";
}

std::string UndoHintText(const std::vector<int>& kindsOldestFirst) {
  if (kindsOldestFirst.empty()) return {};
  std::string s = "Undo actions:";
  const int n = static_cast<int>(kindsOldestFirst.size());
  const int shown = std::min(n, 6);
  // Newest is last in the vector, so this counts back from the end: with eight states it shows
  // indexes 7 to 2, then "and 2 more...".
  for (int i = 0; i < shown; ++i) s += "\n" + UndoActionText(kindsOldestFirst[n - 1 - i]);
  if (n > shown) s += "\n  and " + std::to_string(n - shown) + " more...";
  return s;
}

// ---------------------------------------------------------------- file names and snapshots

namespace {
// The argument must be unsigned: as a negative char, a byte from 128 up (UTF-8 letters) would
// count as below 32.
bool BadFileNameChar(unsigned char c) {
  return c < 32 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
         c == '|';
}
}  // namespace

bool IsValidFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return BadFileNameChar(static_cast<unsigned char>(c)); });
}

std::string CleanFileNameText(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (BadFileNameChar(static_cast<unsigned char>(c))) c = '_';
  return s;
}

std::string SnapshotEnding(const std::string& comment) {
  return comment.empty() ? ".snap" : " (" + CleanFileNameText(comment) + ").snap";
}

// Semicolons stand between the time parts because a colon is refused in file names. Zero padding
// makes sorting by name follow time.
std::string SnapshotStamp(const std::tm& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%d-%.2d-%.2d_%.2d;%.2d;%.2d]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return buf;
}

std::string UniqueSnapshotName(const std::string& base, std::time_t when, const std::string& ending,
                               const std::function<bool(const std::string&)>& exists) {
  // Ends only when `exists` answers false; without that function the first name is returned
  // unchecked.
  for (;; ++when) {
    std::tm t{};
    localtime_r(&when, &t);
    std::string name = base + SnapshotStamp(t) + ending;
    if (!exists || !exists(name)) return name;
  }
}

std::vector<std::string> ListSnapshotFiles(const std::string& sf2Path, bool newerOnly) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path p(sf2Path);
  const std::string prefix = p.stem().string() + "[";
  fs::file_time_type age{};
  // Only here must the SoundFont itself exist; without its time nothing can be compared and the
  // list is empty.
  if (newerOnly) {
    age = fs::last_write_time(p, ec);
    if (ec) return out;
  }
  fs::path dir = p.parent_path();
  if (dir.empty()) dir = ".";
  // The increment overwrites any error left by the body, so one unreadable file is skipped without
  // ending the listing.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path f = it->path();
    const std::string name = f.filename().string();
    if (f.extension() != ".snap" || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!it->is_regular_file(ec)) continue;
    // "Piano[old].sf2"'s snapshots begin with "Piano[" too: one that names
    // another SoundFont is not this one's.
    const std::string of = GetSnapshotSF2Name(f.string());
    if (!of.empty() && fs::path(of).stem() != p.stem()) continue;
    if (newerOnly) {
      const auto t = fs::last_write_time(f, ec);
      if (ec || t <= age) continue;
    }
    out.push_back(f.string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TStartArguments SortStartArguments(const std::vector<std::string>& args) {
  TStartArguments r;
  for (const std::string& a : args) {
    if (a.empty()) continue;
    int bank = 0, preset = 0;
    std::error_code ec;
    const bool exists = std::filesystem::exists(a, ec);
    // Existence is tested first, so a real file whose path looks like "/1:2" is not taken for a
    // preset. With several preset arguments the last one wins.
    if (!exists && ParsePresetArgument(a, bank, preset)) {
      r.GotoPreset = true;
      r.Bank = bank;
      r.Preset = preset;
      continue;
    }
    if (!exists) {
      r.Refused.emplace_back(a, "No such file or directory");
      continue;
    }
    if (!std::filesystem::is_regular_file(a, ec)) {
      r.Refused.emplace_back(a, "Not a file");
      continue;
    }
    std::string ext = std::filesystem::path(a).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".sf2" && ext != ".dls" && ext != ".snap" && ext != ".sf3") {
      r.Refused.emplace_back(a, "Not a SoundFont, DLS or snapshot file");
      continue;
    }
    r.Files.push_back(a);
  }
  return r;
}

char MnemonicOf(const std::string& caption) {
  // The first single "&" decides: "R&&D &x" gives 'X', but "A & &b" gives 0 because a blank
  // follows it. An "&" at the very end is ignored.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
    return std::isalnum(c) ? static_cast<char>(std::toupper(c)) : 0;
  }
  return 0;
}

}  // namespace zanit
