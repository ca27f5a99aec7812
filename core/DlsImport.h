#pragma once
// Opening a DLS (Downloadable Sounds, level 1 and 2) bank: the file's
// instruments, regions, articulation and wave pool become the raw SoundFont
// tables of the document, which FillPresetPool then builds as for an SF2
// file. Sample data stay in the DLS file and are read on demand.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

// Results of TDLSFile::ReadFile.
enum : int32_t {
  dlsOk = 0,
  dlsNoStream = -1,     // the file could not be opened
  dlsBadChunk = -2,     // a chunk of the wrong size or in the wrong place
  dlsShortRead = -3,    // the file ends inside a chunk
  dlsNotRiff = -4,      // missing, or not a RIFF file
  dlsOutOfRange = -5,   // an index, count or nesting beyond what the file may hold
  dlsBadWave = -6,      // a wave the converter cannot read
};

// One connection block of an articulation chunk (12 bytes on disk).
struct connblock_t {
  uint16_t source = 0, ctrl = 0, dest = 0, trans = 0;
  int32_t scale = 0;
};
using TBlocks = std::vector<connblock_t>;

struct intrument_t {
  uint16_t bankLo = 0, bankHi = 0;
  uint16_t progrm = 0;
  uint32_t firstSplits = 0;
  uint32_t numSplits = 0;  // regions read for this instrument
  TBlocks blocks;
  std::string name;
  bool IsDrum() const { return (bankHi & 0x8000) != 0; }
};

// Sample and loop settings of a "wsmp" chunk.
struct TWsmp {
  bool present = false;
  uint16_t unityNote = 60;
  int16_t fineTune = 0;
  int32_t gain = 0;  // relative gain, 1/65536 centibel
  bool hasLoop = false;
  uint32_t loopType = 0;  // 0 forward; 1 loop until released, then play on
  uint32_t loopStart = 0, loopLength = 0;
};

struct REGION_t {
  uint32_t sampleIx = 0;
  bool linked = false;  // a "wlnk" named the wave
  uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
  TWsmp wsmp;
  TBlocks blocks;  // the region's own articulation
};

struct wave_t {
  bool hasFmt = false, hasData = false;
  uint16_t formatTag = 1;
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint16_t bits = 16;
  uint32_t dataPos = 0;
  uint32_t dataSize = 0;
  uint64_t listPos = 0;  // where the wave's LIST header starts in the file
  std::string name;
  TWsmp wsmp;
  bool hasSmpl = false;
  uint32_t smplUnity = 60, smplFraction = 0;
  bool smplLoop = false;
  uint32_t smplLoopStart = 0, smplLoopEnd = 0;  // end inclusive, as stored
  unsigned BytesPerPoint() const { return (bits + 7u) / 8u; }
  unsigned FrameSize() const { return channels * BytesPerPoint(); }
  // Read straight as 16-bit mono points at FileOfs, without conversion.
  bool Plain16Mono() const { return formatTag == 1 && channels == 1 && bits == 16; }
};

class TDLSFile {
 public:
  explicit TDLSFile(TSf2Riff& aSf2) : Sf2(aSf2) {}
  // Fills Sf2's texts, FS, PHDR and raw tables from `filename`; 0 on
  // success, else one of the negative codes above (see ErrorText).
  int32_t ReadFile(const std::string& filename);
  // Why the last ReadFile failed, for the user.
  std::string ErrorText;
  // After FillPresetPool: waves that are not 16-bit mono are read through
  // the sample converter from their place in the DLS file.
  void AttachSampleFiles();

  // Limits of one bank.
  static constexpr int kMaxDepth = 10;  // list levels below the form
  static constexpr size_t kMaxRegions = 65535;
  static constexpr size_t kMaxWaves = 65535;
  static constexpr size_t kMaxInstruments = 65534;

  // The import state, kept visible for tests.
  TSf2Riff& Sf2;
  std::vector<intrument_t> instruments;
  std::vector<REGION_t> region;
  std::vector<wave_t> sample;
  // The pool table: for each table index (what a wave link names) the
  // wave's offset from the start of the wave pool's contents.
  std::vector<uint32_t> poolTable;
  bool ptblSeen = false;
  int32_t instrnum = -1;
  int32_t numprogs = 0;
  int32_t error = 0;

 private:
  int32_t Fail(int32_t code, const std::string& why);
  void ReadChunks(uint64_t pos, uint64_t end, int depth);
  void HandleChunk(uint32_t id, uint64_t pos, uint32_t size, int depth);
  bool ReadChunk(uint64_t pos, uint32_t size, std::vector<uint8_t>& buf, size_t minSize, const char* what);
  void ReadArt(uint64_t pos, uint32_t size, int depth);
  bool ReadWsmp(uint64_t pos, uint32_t size, TWsmp& w);
  bool ReadPoolTable(uint64_t pos, uint32_t size);
  bool ResolveWaveLinks();
  void BuildTables();
  void AddBlocks(const TBlocks& blocks, std::vector<sfInstGenList>& gens);

  std::array<uint32_t, kMaxDepth + 1> listoflists{};
  uint64_t fileSize_ = 0;
  uint64_t wvplData_ = 0;  // first byte after the wave pool's list type; 0 before it
  bool colhSeen_ = false;
};

// Generator amounts of the articulation conversion, exposed for tests.
// EG1 sustain level (0.1 % of full level on the dB scale) as sustainVolEnv.
int DlsSustainToVolEnv(int v);
// EG2 sustain level (0.1 %) as sustainModEnv.
int DlsSustainToModEnv(int v);
// A wave's smpl pitch fraction (of a semitone, over 2^32) as a correction.
int DlsPitchFractionToCorrection(uint32_t fraction);

}  // namespace zanit
