#pragma once
// The SF2 file records (pdta tables) as read and written, little-endian on
// disk. Decoding and encoding go through explicit byte functions, so the
// structs here need no packing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanit {

struct sfVersion {
  uint16_t wMajor = 0;
  uint16_t wMinor = 0;
  bool operator==(const sfVersion&) const = default;
};

struct sfPresetHeader {  // 38 bytes
  std::array<char, 20> achPresetName{};
  uint16_t wPreset = 0;
  uint16_t wBank = 0;
  uint16_t wPresetBagNdx = 0;
  uint32_t dwLibrary = 0;
  uint32_t dwGenre = 0;
  uint32_t dwMorphology = 0;
};

struct sfPresetBag {  // 4 bytes
  uint16_t wGenNdx = 0;
  uint16_t wModNdx = 0;
};
using sfInstBag = sfPresetBag;  // wInstGenNdx, wInstModNdx

struct sfModList {  // 10 bytes; the same record serves instrument zones
  uint16_t sfModSrcOper = 0;
  uint16_t sfModDestOper = 0;
  int16_t modAmount = 0;
  uint16_t sfModAmtSrcOper = 0;
  uint16_t sfModTransOper = 0;
  bool operator==(const sfModList&) const = default;
};
using sfInstModList = sfModList;

struct sfGenList {  // 4 bytes
  uint16_t sfGenOper = 0;
  uint16_t genAmount = 0;  // shAmount / wAmount / ranges (lo = low byte)
};
using sfInstGenList = sfGenList;

struct sfInst {  // 22 bytes
  std::array<char, 20> achInstName{};
  uint16_t wInstBagNdx = 0;
};

struct sfSample {  // 46 bytes
  std::array<char, 20> achSampleName{};
  uint32_t dwStart = 0;
  uint32_t dwEnd = 0;
  uint32_t dwStartloop = 0;
  uint32_t dwEndloop = 0;
  uint32_t dwSampleRate = 0;
  uint8_t byOriginalKey = 0;
  int8_t shCorrection = 0;
  uint16_t wSampleLink = 0;
  uint16_t sfSampleType = 0;
};

constexpr size_t kPhdrSize = 38, kBagSize = 4, kModSize = 10, kGenSize = 4, kInstSize = 22, kShdrSize = 46;

// Decoders: `p` points at one whole record.
sfPresetHeader DecodePhdr(const uint8_t* p);
sfPresetBag DecodeBag(const uint8_t* p);
sfModList DecodeMod(const uint8_t* p);
sfGenList DecodeGen(const uint8_t* p);
sfInst DecodeInst(const uint8_t* p);
sfSample DecodeShdr(const uint8_t* p);

// Encoders append one record to `out`.
void EncodePhdr(const sfPresetHeader& r, std::vector<uint8_t>& out);
void EncodeBag(const sfPresetBag& r, std::vector<uint8_t>& out);
void EncodeMod(const sfModList& r, std::vector<uint8_t>& out);
void EncodeGen(const sfGenList& r, std::vector<uint8_t>& out);
void EncodeInst(const sfInst& r, std::vector<uint8_t>& out);
void EncodeShdr(const sfSample& r, std::vector<uint8_t>& out);

// Little-endian helpers.
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The nine pdta tables of one read. They belong to the document being read,
// so several documents can be opened at once.
struct TSf2RawTables {
  std::vector<sfPresetBag> pbag;
  std::vector<sfModList> pmod;
  std::vector<sfGenList> pgen;
  std::vector<sfInst> inst;
  std::vector<sfInstBag> ibag;
  std::vector<sfInstModList> imod;
  std::vector<sfInstGenList> igen;
  std::vector<sfSample> shdr;
  void ClearZoneTables() {
    pbag.clear(); pmod.clear(); pgen.clear(); inst.clear();
    ibag.clear(); imod.clear(); igen.clear();
  }
};

}  // namespace zanit
