#pragma once
// What the browse pages and the open dialog's preview show of a bank they do
// not hold open: its preset lines and a few figures. Read on a worker thread;
// nothing here talks to the user (the reader's first error is kept instead).
#include <cstdint>
#include <string>
#include <vector>

namespace zanit {

struct TBankPresetLine {
  std::string Text;  // "bbb:ppp = name"
  int Bank = 0;
  int Preset = 0;
};

struct TBankSummary {
  std::string Path;
  uint64_t Size = 0;    // of the file when it was read
  int64_t MTime = 0;    // modification time (nanoseconds since the epoch)
  bool Ok = false;
  std::string Error;    // why it could not be read
  std::string BankName;  // INAM
  int Samples = 0;
  int Instruments = 0;
  // Sorted ignoring case, identical lines once.
  std::vector<TBankPresetLine> Presets;
};

// Size and modification time of a file; false when it is not a readable
// regular file.
bool FileStamp(const std::string& path, uint64_t& size, int64_t& mtime);

// Opens the bank (headers only, no sample data) and lists its presets.
// Safe on any thread: messages of the reader go into Error.
TBankSummary ReadBankSummary(const std::string& path);

// The preset lines of a list sorted the way the browse lists show them:
// ignoring case, identical lines dropped.
void SortPresetLines(std::vector<TBankPresetLine>& lines);

// The name part of "bbb:ppp = name", or "" when the line is shorter.
std::string PresetLineName(const std::string& line);

}  // namespace zanit
