#pragma once
// Writes small DLS banks for tests: instruments with regions and
// articulation, and a wave pool of PCM waves.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zanit::test {

struct TDlsConn {
  uint16_t Source = 0, Control = 0, Dest = 0, Transform = 0;
  int32_t Scale = 0;
};

struct TDlsWsmp {
  uint16_t Unity = 60;
  int16_t FineTune = 0;
  int32_t Gain = 0;  // relative gain, 1/65536 centibel
  bool Loop = false;
  uint32_t LoopStart = 0, LoopLength = 0;
};

struct TDlsRegion {
  uint16_t KeyLo = 0, KeyHi = 127, VelLo = 0, VelHi = 127;
  uint32_t Wave = 0;
  std::optional<TDlsWsmp> Wsmp;
  std::vector<TDlsConn> Art;  // written as "lart"/"art1" inside the region
  bool Level2 = false;        // "rgn2" and "lar2"/"art2"
};

struct TDlsInstrument {
  std::string Name;
  uint32_t Bank = 0;  // ulBank: bit 31 marks a drum kit
  uint32_t Program = 0;
  std::vector<TDlsRegion> Regions;
  std::vector<TDlsConn> Art;  // instrument level
  std::string Comment;        // an "ICMT" in the instrument's INFO list
};

struct TDlsWave {
  std::string Name;
  uint16_t FormatTag = 1, Channels = 1, Bits = 16;
  uint32_t Rate = 22050;
  std::vector<uint8_t> Data;  // raw frames
  std::optional<TDlsWsmp> Wsmp;
  int SmplUnity = -1;  // a "smpl" chunk is written when >= 0
  uint32_t SmplFraction = 0;
  std::vector<std::pair<uint32_t, uint32_t>> SmplLoops;  // start, last point
};

struct TDlsBank {
  std::vector<TDlsInstrument> Instruments;
  std::vector<TDlsWave> Waves;
  std::string Name = "Test bank";  // the file's own INAM
  std::string Copyright;
  int ColhCount = -1;  // announced instruments; -1: as many as there are
  bool WriteColh = true;
  // The pool table: entry i (what a region's Wave names) is wave
  // PoolOrder[i] of Waves; empty: the waves in order.
  std::vector<uint32_t> PoolOrder;
  bool WritePtbl = true;
};

std::vector<uint8_t> BuildDls(const TDlsBank& bank);

// RIFF pieces, for hand-made malformed files.
std::vector<uint8_t> RiffChunk(const char id[4], const std::vector<uint8_t>& data);
std::vector<uint8_t> RiffList(const char type[4], const std::vector<std::vector<uint8_t>>& items);

// Offsets of every chunk's size field in a RIFF file (the form's included).
std::vector<size_t> ChunkSizeOffsets(const std::vector<uint8_t>& riff);

}  // namespace zanit::test
