#pragma once
// Reading Standard MIDI Files (format 0 and 1; format 2 tracks are merged
// the same way). Every length in the file is checked before use.
#include <cstdint>
#include <string>
#include <vector>

namespace zanit {

// One channel message at its time in seconds.
struct TMidiEvent {
  double Time = 0;
  uint8_t Status = 0;  // 0x80..0xEF
  uint8_t Data1 = 0;
  uint8_t Data2 = 0;
  uint8_t Channel() const { return Status & 0x0F; }
  uint8_t Kind() const { return Status & 0xF0; }
};

struct TMidiFile {
  int Format = 0;
  int NumTracks = 0;
  int Division = 0;
  std::vector<TMidiEvent> Events;  // by time; simultaneous ones in track order
  double Duration = 0;             // time of the last event, meta events included
};

// Parses a file held in memory; false with a message on a broken file.
bool ParseMidiFile(const uint8_t* data, size_t size, TMidiFile& out, std::string& error);
bool ReadMidiFile(const std::string& path, TMidiFile& out, std::string& error);

}  // namespace zanit
