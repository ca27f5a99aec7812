/*
 * Reads a SoundFont file into a small record for display, without keeping the bank open. The file
 * is stamped first, then parsed, and its preset names become sorted lines. A failure at any stage
 * leaves Ok false and puts a text in Error, so a caller tests Ok before using the figures.
 */
#include "BankSummary.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "Sf2Model.h"
#include "UserIO.h"

namespace zanit {
namespace {

int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 can
    // be.
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool FileStamp(const std::string& path, uint64_t& size, int64_t& mtime) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<uint64_t>(st.st_size);
  mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

void SortPresetLines(std::vector<TBankPresetLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TBankPresetLine& a, const TBankPresetLine& b) { return CompareNoCase(a.Text, b.Text) < 0; });
  // std::unique compares neighbours only, so the sort must come first. Lines differing only in
  // case both stay.
  lines.erase(std::unique(lines.begin(), lines.end(),
                          [](const TBankPresetLine& a, const TBankPresetLine& b) { return a.Text == b.Text; }),
              lines.end());
}

// The prefix "bbb:ppp = " is 10 characters, so "000:005 = Piano" gives "Piano".
std::string PresetLineName(const std::string& line) { return line.size() > 10 ? line.substr(10) : std::string(); }

TBankSummary ReadBankSummary(const std::string& path) {
  TBankSummary s;
  s.Path = path;
  if (!FileStamp(path, s.Size, s.MTime)) {
    s.Error = "Cannot open file!";
    return s;
  }
  TFirstMessageUserIO collect;
  // Must be in place before the bank is opened, so that messages from the open reach collect.
  TThreadUserIO scope(collect);
  try {
    TSf2Riff doc(path, false, true);
    if (doc.FileType == 255) {
      s.Error = collect.First.empty() ? "Not a SoundFont file" : collect.First;
      return s;
    }
    s.BankName = doc.INAM;
    s.Samples = doc.NumWavSamples();
    s.Instruments = static_cast<int>(doc.AllInsts.size());
    TPresetNameList names;
    doc.GetPresetNames(names, false, false);
    s.Presets.reserve(names.size());
    for (auto& [text, pd] : names) s.Presets.push_back({text, pd ? pd->Bank : 0, pd ? pd->Preset : 0});
    SortPresetLines(s.Presets);
    s.Ok = true;
  } catch (const std::exception& e) {
    s.Error = e.what();
  }
  return s;
}

}  // namespace zanit
