#pragma once
// Writes small WAV files for tests.
#include <cstdint>
#include <string>
#include <vector>

namespace zanit::test {

struct TFixWav {
  uint16_t FormatTag = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  uint16_t SubFormat = 1;  // for extensible
  uint16_t Channels = 1;
  uint32_t Rate = 44100;
  uint16_t Bits = 16;
  uint32_t FmtSize = 16;   // 16, 18 or 40
  std::vector<uint8_t> Data;  // raw frames
  bool WriteData = true;
  uint32_t DataSizeField = 0xFFFFFFFF;  // as written; default: Data.size()
  // smpl chunk: written when SmplNote >= 0.
  int SmplNote = -1;
  uint32_t SmplFraction = 0;
  std::vector<std::pair<uint32_t, uint32_t>> SmplLoops;  // start, end (inclusive)
  std::vector<uint32_t> Cues;  // cue sample offsets
  bool CueBeforeSmpl = false;
  // An odd-sized chunk (with its pad byte) before "data".
  bool OddChunk = false;
};

std::vector<uint8_t> BuildWav(const TFixWav& w);
// 16-bit little-endian bytes of `v`.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& v);

}  // namespace zanit::test
