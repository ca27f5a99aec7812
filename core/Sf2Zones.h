#pragma once
// Reading and changing the generator slots and modulator lists of layers
// (preset zones) and splits (instrument zones), and the editable modulator
// form TModRec. The setters keep numGens equal to the number of defined slots.
#include <cstdint>

#include "Sf2Model.h"

namespace zanit {

// --- generators of one zone ---
// Defines slot `gen` with `amount`; false for a number above 58.
bool SetPGEN(RPresetLayersData& L, int gen, int amount);
bool SetIGEN(RInstGenList& S, int gen, int amount);
// Clears slot `gen` (its amount stays stored); false when nothing was defined.
bool DelPGEN(RPresetLayersData& L, int gen);
bool DelIGEN(RInstGenList& S, int gen);

// --- generators by zone index, with the change flags ---
bool SetPGENValue(RPresetData* PD, int layer, int gen, int amount);
bool SetIGENValue(RInstData* ID, int split, int gen, int amount);
bool DelPGENValue(RPresetData* PD, int layer, int gen);
bool DelIGENValue(RInstData* ID, int split, int gen);
// Clears, in every split from 1 on, the slots (other than the ranges) that
// restate the generator's default. A slot is kept when the global split sets
// another value, because clearing it would let that value through.
void DelDefIGENValues(RInstData* ID);

// The amount a split uses for `gen`: its own slot, else the global split's
// slot, else (without a global split) the full range for 43 and 44. Ranges
// come back as the packed word (0..127 is 32512). False when none applies.
bool GetSplitGenOrGlobal(const RInstGenList& S, int gen, int16_t& Amount, const RInstGenList* Global);

// --- TModRec packing ---
// operator = FuncType*1024 + Polar*512 + DirMod*256 + CCFlag*128 + Source;
// every field is masked to its bits first.
uint16_t PackModSource(uint16_t Source, uint8_t CCFlag, uint8_t DirMod, uint8_t Polar, uint8_t FuncType);
TModRec UnpackMod(const sfModList& M);
// Writes destination, both sources and amount; the transform is left alone.
void PackMod(const TModRec& R, sfModList& M);

// --- modulators of one zone (no change flags: the editors set them) ---
// An index inside the list unpacks that modulator into `R` and answers it;
// any other index looks up `R` by destination and both sources (-1 if absent).
int GetLayerModRec(const RPresetLayersData& L, TModRec& R, int index);
int GetSplitModRec(const RInstGenList& S, TModRec& R, int index);
// Layers keep one modulator per destination and primary source (index and
// CC bit): adding such a one updates it, editing into a duplicate answers -1.
int SetLayerMod(RPresetLayersData& L, int index, const TModRec& R);
// Splits: append (index negative or numMods) or overwrite; no duplicate test.
int SetSplitMod(RInstGenList& S, int index, const TModRec& R);
void DelPMOD(RPresetLayersData& L, int index);
void DelIMOD(RInstGenList& S, int index);

}  // namespace zanit
