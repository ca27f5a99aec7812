#pragma once
// The in-memory model of one SoundFont bank: presets with their layers,
// instruments with their splits, samples. Zone 0 of every preset and every
// instrument is its global zone. Generators live in 59 fixed slots.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FileStream.h"
#include "Sf2Generators.h"
#include "Sf2Records.h"

namespace zanit {

class TSf2Riff;
struct RInstData;
struct RSampleData;
struct TSf2UndoRecord;
struct TSf2Retired;

// A short 8-bit (Windows-1252) text of at most 30 characters.
using TString30 = std::string;
constexpr size_t kMaxName = 30;

// Sample points. A buffer is immutable once published: an edit makes a new
// one, and a voice that still plays the old one keeps it alive.
using TWaveData = std::vector<int16_t>;
using TWaveArr = std::shared_ptr<const TWaveData>;
using TWaveXData = std::vector<uint8_t>;
using TWaveXArr = std::shared_ptr<const TWaveXData>;

struct TShortStereoSample { int16_t Le, Ri; };
struct TByteStereoSample { uint8_t Le, Ri; };
struct T24bitSample { uint8_t b[3]; };
struct T24bitStereoSample { T24bitSample Le, Ri; };
struct SStereoSampleType { float Le, Ri; };

// The format of a sample stored as an Ogg Vorbis stream (compressed banks).
constexpr uint16_t kFormatOggVorbis = 0x674F;

// Where a sample's data lives when it is not in the document's own PCM
// data: a WAV file, a snapshot's companion, or an Ogg Vorbis stream (of a
// compressed bank, the document's own file included).
struct TsampleFile {
  uint64_t FPos = 0;      // byte position of the first frame (of the stream)
  uint16_t sFormat = 1;   // 1 integer PCM, 3 float, kFormatOggVorbis
  uint16_t SmplSize = 2;  // bytes per frame, all channels together
  std::string sFilename;  // path
  bool IsStereo = false;  // frames hold two channels; the left one is used
  uint64_t Bytes = 0;     // kFormatOggVorbis: the stream's length in bytes
  bool IsOgg() const { return sFormat == kFormatOggVorbis; }
  bool operator==(const TsampleFile&) const = default;
};

// SF2 sample types.
enum : uint16_t { stMono = 1, stRight = 2, stLeft = 4, stLinked = 8 };
inline bool IsRomType(uint16_t t) { return t > 200; }
// The flag of a compressed bank's sample header: the data is Ogg Vorbis.
constexpr uint16_t kOggTypeFlag = 0x10;
inline bool IsOggType(uint16_t t) { return !IsRomType(t) && (t & kOggTypeFlag) != 0; }
// Decoded points per byte of Ogg Vorbis data beyond which a stream's stated
// length is taken for damage.
constexpr uint64_t kMaxOggPointsPerByte = 1024;

struct RSampleData {
  uint32_t NumSamples = 0;
  uint32_t Startloop = 0;
  uint32_t Endloop = 0;
  uint32_t SampleRate = 44100;
  uint32_t FileOfs = 0;
  TString30 SName;
  uint16_t Indx = 0;
  int8_t Correction = 0;
  RSampleData* SampleLink = nullptr;
  uint16_t SampleType = stMono;
  uint8_t OriginalKey = 60;
  bool Changed = false;
  bool wChanged = false;
  std::optional<TsampleFile> sampleFile;
  // A ROM sample's header as read: its data is in the synthesizer's ROM, so
  // the header is written back as it was, with no data.
  std::optional<sfSample> RomHeader;
  TWaveArr Wave;    // null until loaded
  TWaveXArr WaveX;  // null unless 24-bit data is present

  bool WaveLoaded() const { return Wave != nullptr; }
};

// One generator slot.
struct RGenValue {
  bool Defined = false;
  uint16_t Amount = 0;  // signed amount, or ranges: low byte lo, high byte hi
  int16_t sAmount() const { return static_cast<int16_t>(Amount); }
  uint8_t Lo() const { return static_cast<uint8_t>(Amount & 0xFF); }
  uint8_t Hi() const { return static_cast<uint8_t>(Amount >> 8); }
  bool operator==(const RGenValue&) const = default;
};

using TGenSlots = std::array<RGenValue, kNumGens>;

// Number of defined slots.
uint16_t CountDefined(const TGenSlots& gens);

// One instrument zone.
struct RInstGenList {
  RSampleData* Sample = nullptr;
  RSampleData* StereoSample = nullptr;
  uint16_t numGens = 0;
  TGenSlots Gens{};
  std::vector<sfInstModList> Mods;
  bool Paired = false;
  uint16_t numMods() const { return static_cast<uint16_t>(Mods.size()); }
};

// One preset zone.
struct RPresetLayersData {
  uint16_t numGens = 0;
  RInstData* Instrument = nullptr;
  uint8_t KeyLo = 0, KeyHi = 127, VelLo = 0, VelHi = 127;
  TGenSlots Gens{};
  std::vector<sfModList> Mods;
  uint16_t numMods() const { return static_cast<uint16_t>(Mods.size()); }
};

struct RInstData {
  TSf2Riff* Sf2 = nullptr;
  uint16_t IIndx = 0;
  TString30 IName;
  bool IChanged = false;
  std::vector<RInstGenList> SplitIGENs;  // entry 0: global split
  int32_t numSplits() const { return static_cast<int32_t>(SplitIGENs.size()); }
};

struct RPresetData {
  TSf2Riff* Sf2 = nullptr;
  TString30 PresetName;
  uint8_t Bank = 0;
  uint8_t Preset = 0;
  bool PChanged = false;
  int8_t PresetVolume = 0;
  std::vector<RPresetLayersData> Layers;  // entry 0: global layer
  int32_t numLayers() const { return static_cast<int32_t>(Layers.size()); }
};

// Editable form of a modulator.
struct TModRec {
  uint16_t Target = 0, Source1 = 0, Source2 = 0;
  uint8_t CCFlag1 = 0, FuncType1 = 0, DirMod1 = 0, Polar1 = 0;
  uint8_t CCFlag2 = 0, FuncType2 = 0, DirMod2 = 0, Polar2 = 0;
  int16_t Amount = 0;
  bool operator==(const TModRec&) const = default;
};

// A line of GetPresetNames: "bbb:ppp = name" with the preset attached.
using TPresetNameList = std::vector<std::pair<std::string, RPresetData*>>;

// Thrown when the object lists cannot be built from broken tables.
struct ESf2RangeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TSf2Riff {
 public:
  // Opens `aFileName` (new_file false) or creates an empty document.
  // Test FileType afterwards: 255 means the open failed.
  TSf2Riff(const std::string& aFileName, bool aRomAlarm, bool justOpen = false, bool new_file = false);
  ~TSf2Riff();
  TSf2Riff(const TSf2Riff&) = delete;
  TSf2Riff& operator=(const TSf2Riff&) = delete;

  std::shared_ptr<TFileStream> FS;
  std::string ISNG, INAM, IPRD, ISFT, ICOP, IROM, ICRD, ICMT, IENG, IKEY;
  std::filesystem::file_time_type FileAge0{};
  sfVersion ifil{2, 1};
  sfVersion iver{0, 0};
  std::vector<std::unique_ptr<RPresetData>> AllPresets;
  std::vector<std::unique_ptr<RInstData>> AllInsts;
  std::vector<std::unique_ptr<RSampleData>> AllSamples;
  std::string FileName;
  bool RomAlarm = false;
  bool FChanged = false;
  uint8_t FileType = 255;  // 1 SoundFont, 3 converted from DLS, 255 invalid
  uint64_t SampleChunkSize = 0;
  uint64_t SampleFPos24 = 0;
  uint64_t SampleChunkSize24 = 0;  // bytes of sm24 data; 0 without sm24
  uint32_t SampleFPos = 0;
  std::vector<sfPresetHeader> PHDR;
  std::vector<std::unique_ptr<TSf2UndoRecord>> UndoStates;
  bool newFile = false;
  TSf2RawTables Raw;  // tables of the current read; see ReadSf2File
  // Bumped by every change of the element lists or of the references between
  // elements (create, delete, paste, purge, link repair, undo). A window that
  // remembers an element re-checks it when this differs from what it saw.
  uint64_t Generation = 0;
  // Elements taken out of the lists. They live until the document goes, so a
  // remembered pointer never dangles and undo can put them back (Sf2Retired.h).
  std::unique_ptr<TSf2Retired> Retired;

  // --- queries ---
  bool GetRPresetData(uint16_t Bank, uint16_t Preset, bool GetSampleData, bool Update, RPresetData*& PD,
                      bool BankOptional = false);
  RInstData* GetRInstData(uint32_t InstIndex) const;
  RSampleData* GetRSampleData(uint32_t Index, bool GetWaveData);
  int NumWavSamples() const { return static_cast<int>(AllSamples.size()); }
  bool PresetExists(int B, int P) const;
  std::string GetPresetName(int B, int P) const;
  int GetPresetNames(TPresetNameList& List, bool DrumsOnly, bool NameFirst = false) const;
  bool PresetDataExists(const RPresetData* PD) const;
  // Recounts the layer generator counts of the preset at `PresetPos`.
  uint16_t GetNumPGENS(size_t PresetPos);
  uint16_t GetNumPGENSOf(int Bank, int Preset);
  int IndexOfSample(const RSampleData* SD) const;
  int IndexOfInst(const RInstData* ID) const;

  // --- sample data ---
  // Makes sure SD's Wave is loaded; true when it is present. Safe to call
  // from the GUI, the synthesizer and the audition player at once.
  bool GetRSampleDataWav(RSampleData* SD);
  // The current wave and 24-bit buffers of SD, loading them first if
  // needed; null when they cannot be loaded. For use off the GUI thread.
  TWaveArr GetWaveShared(RSampleData* SD);
  TWaveXArr GetWaveXShared(RSampleData* SD);
  // Replaces SD's data (edits); the old buffers stay alive for their users.
  void SetWave(RSampleData* SD, TWaveArr wave, TWaveXArr waveX);
  // Drops loaded data that is not changed (after a save, for memory).
  void ReleaseWave(RSampleData* SD);
  // Names of the samples (ROM samples aside) whose data cannot be loaded
  // now; each is loaded and released again unless it was in memory before.
  std::vector<std::string> UnreadableSamples();
  // Loads the data of every sample, decoding compressed samples on all
  // cores (`threads`, 0: one per core). The names of the samples that
  // cannot be loaded; a compressed one is named without a message.
  std::vector<std::string> LoadAllWaves(unsigned threads = 0);
  // Holds off sample loading while the caller moves the document onto
  // another file (after a save).
  std::unique_lock<std::mutex> LockWaves() const { return std::unique_lock<std::mutex>(WaveLock_); }

  // --- reading ---
  bool ReadSf2File(const std::string& path);
  void FillPresetPool();

 private:
  void OpenDocument(const std::string& aFileName);
  bool LoadWaveLocked(RSampleData* SD);
  // A compressed sample's header: its stream and decoded length. False when
  // the stream cannot be decoded (the sample is then empty).
  bool ReadOggHeader(RSampleData& sd, const sfSample& h);
  mutable std::mutex WaveLock_;
  bool readErrorShown_ = false;  // ReadSf2File told the user why it failed
};

// What a file holds, judged from its first bytes.
struct TFileKind {
  enum { SoundFont, Dls, Other, Unreadable } Kind = Other;
  std::string Found;  // for messages: "a MIDI file", "text", ...
};
TFileKind SniffFileKind(const std::string& path);

// Free helpers of the model.
bool FindFreePresetNumber(const TSf2Riff* Sf2, uint8_t& Bank, uint8_t& Preset);
uint16_t GetNumIGENS(RInstData* ID);
std::string NoteName(int key);
// A TString30 as a 20-byte SF2 name: at most 19 characters and a zero.
void Str30Copy(const TString30& s, std::array<char, 20>& dest);
// The characters of a 20-byte name up to the first zero.
TString30 NameFromField(const std::array<char, 20>& field);

}  // namespace zanit
