#pragma once
// Writes small SF2 files for tests, exactly as described: zones, generators
// and sample headers go to the file as given, so tests can build both good
// and malformed banks.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Sf2Records.h"

namespace zanit::test {

struct TFixGen {
  uint16_t Oper;
  uint16_t Amount;
};
inline TFixGen Range(uint16_t oper, uint8_t lo, uint8_t hi) { return {oper, static_cast<uint16_t>(lo | (hi << 8))}; }
inline TFixGen Gen(uint16_t oper, int amount) { return {oper, static_cast<uint16_t>(static_cast<int16_t>(amount))}; }

struct TFixZone {
  std::vector<TFixGen> Gens;
  std::vector<sfModList> Mods;
};

struct TFixInst {
  std::string Name;
  std::vector<TFixZone> Zones;  // in file order; a global zone is simply the first zone without sampleID
};

struct TFixPreset {
  std::string Name;
  uint16_t Preset = 0;
  uint16_t Bank = 0;
  std::vector<TFixZone> Zones;
};

struct TFixSample {
  std::string Name;
  std::vector<int16_t> Data;
  std::vector<uint8_t> Data24;  // low bytes for sm24; empty = zeros
  // Loop relative to the sample's first point; written as absolute positions.
  uint32_t LoopStart = 0, LoopEnd = 0;
  uint32_t Rate = 44100;
  uint8_t Key = 60;
  int8_t Correction = 0;
  uint16_t Link = 0;
  uint16_t Type = 1;
};

struct TFixBank {
  std::string Form = "sfbk";
  sfVersion ifil{2, 1};
  bool WriteSm24 = false;  // only written when asked, whatever ifil says
  std::map<std::string, std::string> Info{{"INAM", "Test Bank"}, {"isng", "EMU8000"}};
  std::vector<TFixPreset> Presets;
  std::vector<TFixInst> Insts;
  std::vector<TFixSample> Samples;
  uint32_t PadPoints = 46;  // zero points after each sample
};

std::vector<uint8_t> BuildSf2(const TFixBank& bank);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// Byte offset of the first chunk with this ID (the ID's own position), or -1.
long FindChunk(const std::vector<uint8_t>& bytes, const char id[4]);
void PatchU16(std::vector<uint8_t>& bytes, size_t at, uint16_t v);
void PatchU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v);

// A sample of `n` points of a sine wave with `period` points.
std::vector<int16_t> SineWave(size_t n, double period, int amplitude = 12000);

// A bank with one preset (bank 0, preset 0) -> one instrument -> one looped
// sample; the common starting point of many tests.
TFixBank SimpleBank();

// A fresh empty folder under the system's temporary folder, removed when the
// object goes away.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zanit::test

namespace zanit::test {

// The folder of the public conformance suite among the peer test material
// (beside the source tree, or under $ZANIT_PEER_TESTS); empty when absent.
// `sourceDir` is the project's source folder.
std::filesystem::path PeerSuiteDir(const std::string& sourceDir);

}  // namespace zanit::test
