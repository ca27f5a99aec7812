/*
 * Answers questions about a document held in memory: finding presets by number, instruments and
 * samples by position or pointer, and free preset numbers. A document starts either from a file or
 * as a new one, and the lookups then scan its element lists from the front. The pointers they
 * return belong to the document. Counting generators also refreshes the count stored in each layer
 * or split, and sample data is loaded only on request.
 */
#include <cstdio>

#include "Sf2Model.h"
#include "Sf2Edit.h"
#include "Sf2Retired.h"
#include "Sf2Undo.h"

namespace zanit {

uint16_t CountDefined(const TGenSlots& gens) {
  uint16_t n = 0;
  for (const auto& g : gens) n += g.Defined ? 1 : 0;
  return n;
}

TSf2Riff::TSf2Riff(const std::string& aFileName, bool aRomAlarm, bool /*justOpen*/, bool new_file) {
  RomAlarm = aRomAlarm;
  if (!new_file) {
    OpenDocument(aFileName);
    return;
  }
  CreateNewFile(*this, aFileName);
}

TSf2Riff::~TSf2Riff() = default;

bool TSf2Riff::GetRPresetData(uint16_t Bank, uint16_t Preset, bool GetSampleData, bool Update, RPresetData*& PD,
                              bool /*BankOptional*/) {
  PD = nullptr;
  if (AllPresets.empty()) return false;
  // With a single preset the requested bank and preset are ignored and that preset is the answer;
  // GetPresetName does the same.
  if (AllPresets.size() == 1) {
    PD = AllPresets[0].get();
  } else {
    for (auto& p : AllPresets)
      if (p->Bank == Bank && p->Preset == Preset) {
        PD = p.get();
        break;
      }
  }
  if (!PD) return false;
  // Data is loaded only when both flags are set. Entry 0 of layers and splits is the global one
  // and is passed over, as are layers without an instrument.
  if (Update && GetSampleData) {
    for (size_t l = 1; l < PD->Layers.size(); ++l) {
      RInstData* ID = PD->Layers[l].Instrument;
      if (!ID) continue;
      for (size_t s = 1; s < ID->SplitIGENs.size(); ++s)
        if (ID->SplitIGENs[s].Sample) GetRSampleDataWav(ID->SplitIGENs[s].Sample);
    }
  }
  return true;
}

RInstData* TSf2Riff::GetRInstData(uint32_t InstIndex) const {
  return InstIndex < AllInsts.size() ? AllInsts[InstIndex].get() : nullptr;
}

RSampleData* TSf2Riff::GetRSampleData(uint32_t Index, bool GetWaveData) {
  if (Index >= AllSamples.size()) return nullptr;
  RSampleData* SD = AllSamples[Index].get();
  if (GetWaveData) GetRSampleDataWav(SD);
  return SD;
}

bool TSf2Riff::PresetExists(int B, int P) const {
  for (auto& p : AllPresets)
    if (p->Bank == B && p->Preset == P) return true;
  return false;
}

std::string TSf2Riff::GetPresetName(int B, int P) const {
  if (AllPresets.size() == 1) return AllPresets[0]->PresetName;
  for (auto& p : AllPresets)
    if (p->Bank == B && p->Preset == P) return p->PresetName;
  return {};
}

int TSf2Riff::GetPresetNames(TPresetNameList& List, bool DrumsOnly, bool /*NameFirst*/) const {
  List.clear();
  bool anyDrums = false;
  for (auto& p : AllPresets) anyDrums = anyDrums || p->Bank == 128;
  // The drum filter applies only if some preset is in bank 128 and there is more than one preset;
  // otherwise the full list is returned rather than an empty one.
  const bool drums = DrumsOnly && AllPresets.size() > 1 && anyDrums;
  for (auto& p : AllPresets) {
    if (drums && p->Bank != 128) continue;
    char num[16];
    // Zero padding to three digits makes the text sort by number: bank 0, preset 5 gives
    // "000:005".
    std::snprintf(num, sizeof num, "%.3d:%.3d", p->Bank, p->Preset);
    List.emplace_back(std::string(num) + " = " + p->PresetName, p.get());
  }
  return static_cast<int>(List.size());
}

// The search runs in the preset's own document, not in this one. PD is read to find it, so it must
// still point to live memory; a deleted preset qualifies while its document lives.
bool TSf2Riff::PresetDataExists(const RPresetData* PD) const {
  if (!PD || !PD->Sf2) return false;
  for (auto& p : PD->Sf2->AllPresets)
    if (p.get() == PD) return true;
  return false;
}

// The global layer 0 is counted too, and the total is kept to 16 bits.
uint16_t TSf2Riff::GetNumPGENS(size_t PresetPos) {
  if (PresetPos >= AllPresets.size()) return 0;
  uint16_t total = 0;
  for (auto& L : AllPresets[PresetPos]->Layers) {
    L.numGens = CountDefined(L.Gens);
    total = static_cast<uint16_t>(total + L.numGens);
  }
  return total;
}

uint16_t TSf2Riff::GetNumPGENSOf(int Bank, int Preset) {
  for (size_t i = 0; i < AllPresets.size(); ++i)
    if (AllPresets[i]->Bank == Bank && AllPresets[i]->Preset == Preset) return GetNumPGENS(i);
  return 0;
}

int TSf2Riff::IndexOfSample(const RSampleData* SD) const {
  for (size_t i = 0; i < AllSamples.size(); ++i)
    if (AllSamples[i].get() == SD) return static_cast<int>(i);
  return -1;
}

int TSf2Riff::IndexOfInst(const RInstData* ID) const {
  for (size_t i = 0; i < AllInsts.size(); ++i)
    if (AllInsts[i].get() == ID) return static_cast<int>(i);
  return -1;
}

// The search starts at bank 0 with the given Preset; the incoming Bank is not used and lower
// presets of bank 0 are not tried. With 0:126 and 0:127 taken, a start at 126 gives 1:0. On
// failure both arguments keep their values.
bool FindFreePresetNumber(const TSf2Riff* Sf2, uint8_t& Bank, uint8_t& Preset) {
  if (!Sf2) return false;
  int bank = 0, preset = Preset;
  while (Sf2->PresetExists(bank, preset)) {
    if (preset > 126) {
      if (bank >= 127) return false;
      ++bank;
      preset = 0;
    } else {
      ++preset;
    }
  }
  Bank = static_cast<uint8_t>(bank);
  Preset = static_cast<uint8_t>(preset);
  return true;
}

uint16_t GetNumIGENS(RInstData* ID) {
  uint16_t total = 0;
  if (!ID) return 0;
  for (auto& S : ID->SplitIGENs) {
    S.numGens = CountDefined(S.Gens);
    total = static_cast<uint16_t>(total + S.numGens);
  }
  return total;
}

std::string NoteName(int key) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  int k = key % 12;
  // The remainder of a negative key is negative in C++: -1 becomes 11, which is B.
  if (k < 0) k += 12;
  return kNames[k];
}

void Str30Copy(const TString30& s, std::array<char, 20>& dest) {
  dest.fill(0);
  // At most 19 characters are taken, so the zero-filled field always ends in a zero.
  const size_t n = std::min<size_t>(s.size(), 19);
  for (size_t i = 0; i < n; ++i) dest[i] = s[i];
}

TString30 NameFromField(const std::array<char, 20>& field) {
  size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  // The length is passed on because a field with all 20 characters in use has no terminating zero.
  return TString30(field.data(), n);
}

}  // namespace zanit
