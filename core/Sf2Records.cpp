/*
 * Converts SoundFont table records between their on-disk bytes and the structs. Decoders read each
 * field at a fixed offset and check no length, so the caller must have a whole record in memory.
 * Encoders append the same fields in the same order, which makes the sequence of Put calls the
 * file layout itself. A decoded record that is encoded again gives back the same bytes.
 */
#include "Sf2Records.h"

#include <cstring>

namespace zanit {

namespace {
// Copies all 20 bytes as they are, so a name that fills the field has no terminating zero.
void GetName(const uint8_t* p, std::array<char, 20>& name) { std::memcpy(name.data(), p, 20); }
void PutName(std::vector<uint8_t>& out, const std::array<char, 20>& name) {
  out.insert(out.end(), name.begin(), name.end());
}
}  // namespace

sfPresetHeader DecodePhdr(const uint8_t* p) {
  sfPresetHeader r;
  GetName(p, r.achPresetName);
  r.wPreset = GetU16(p + 20);
  r.wBank = GetU16(p + 22);
  r.wPresetBagNdx = GetU16(p + 24);
  r.dwLibrary = GetU32(p + 26);
  r.dwGenre = GetU32(p + 30);
  r.dwMorphology = GetU32(p + 34);
  return r;
}

sfPresetBag DecodeBag(const uint8_t* p) { return {GetU16(p), GetU16(p + 2)}; }

sfModList DecodeMod(const uint8_t* p) {
  sfModList r;
  r.sfModSrcOper = GetU16(p);
  r.sfModDestOper = GetU16(p + 2);
  // The cast restores the sign: bytes FF FF read as 65535 and become -1.
  r.modAmount = static_cast<int16_t>(GetU16(p + 4));
  r.sfModAmtSrcOper = GetU16(p + 6);
  r.sfModTransOper = GetU16(p + 8);
  return r;
}

sfGenList DecodeGen(const uint8_t* p) { return {GetU16(p), GetU16(p + 2)}; }

sfInst DecodeInst(const uint8_t* p) {
  sfInst r;
  GetName(p, r.achInstName);
  r.wInstBagNdx = GetU16(p + 20);
  return r;
}

sfSample DecodeShdr(const uint8_t* p) {
  sfSample r;
  GetName(p, r.achSampleName);
  r.dwStart = GetU32(p + 20);
  r.dwEnd = GetU32(p + 24);
  r.dwStartloop = GetU32(p + 28);
  r.dwEndloop = GetU32(p + 32);
  r.dwSampleRate = GetU32(p + 36);
  r.byOriginalKey = p[40];
  // One signed byte: FB is 251 unsigned and becomes -5.
  r.shCorrection = static_cast<int8_t>(p[41]);
  r.wSampleLink = GetU16(p + 42);
  r.sfSampleType = GetU16(p + 44);
  return r;
}

// Adds 20 + 3 * 2 + 3 * 4 = 38 bytes, which must stay equal to kPhdrSize.
void EncodePhdr(const sfPresetHeader& r, std::vector<uint8_t>& out) {
  PutName(out, r.achPresetName);
  PutU16(out, r.wPreset);
  PutU16(out, r.wBank);
  PutU16(out, r.wPresetBagNdx);
  PutU32(out, r.dwLibrary);
  PutU32(out, r.dwGenre);
  PutU32(out, r.dwMorphology);
}

void EncodeBag(const sfPresetBag& r, std::vector<uint8_t>& out) {
  PutU16(out, r.wGenNdx);
  PutU16(out, r.wModNdx);
}

void EncodeMod(const sfModList& r, std::vector<uint8_t>& out) {
  PutU16(out, r.sfModSrcOper);
  PutU16(out, r.sfModDestOper);
  PutU16(out, static_cast<uint16_t>(r.modAmount));
  PutU16(out, r.sfModAmtSrcOper);
  PutU16(out, r.sfModTransOper);
}

void EncodeGen(const sfGenList& r, std::vector<uint8_t>& out) {
  PutU16(out, r.sfGenOper);
  PutU16(out, r.genAmount);
}

void EncodeInst(const sfInst& r, std::vector<uint8_t>& out) {
  PutName(out, r.achInstName);
  PutU16(out, r.wInstBagNdx);
}

void EncodeShdr(const sfSample& r, std::vector<uint8_t>& out) {
  PutName(out, r.achSampleName);
  PutU32(out, r.dwStart);
  PutU32(out, r.dwEnd);
  PutU32(out, r.dwStartloop);
  PutU32(out, r.dwEndloop);
  PutU32(out, r.dwSampleRate);
  out.push_back(r.byOriginalKey);
  out.push_back(static_cast<uint8_t>(r.shCorrection));
  PutU16(out, r.wSampleLink);
  PutU16(out, r.sfSampleType);
}

}  // namespace zanit
