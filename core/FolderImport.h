#pragma once
// WAV files turned into instruments that play one file per key, each with a
// preset: the document work of "Add samples in folder".
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TFolderImportResult {
  bool Done = false;  // false: nothing was made (no undo state, no free slot)
  std::vector<RInstData*> Instruments;
  std::vector<RPresetData*> Presets;
  int Splits = 0;
  int FilesWithoutSamples = 0;  // refused by the WAV import (which said why)
};

// Imports `files` in order after one undo state for all of it. Instrument
// i (from 1) is named `instName` + i, with scaleTuning 0 in its global
// split; preset i is named `presetName` + i at the first free bank:preset
// (from 0:0 for the first, from the last number used after that) and plays
// instrument i. File n of an instrument goes to key n (0 to 127): a split
// per sample (left, then right, for a stereo file) with keyRange n..n and
// overridingRootKey n. A file that gives no sample takes no key. The next
// instrument and preset are made only when a file needs them. No free slot
// for the first preset: "No empty preset slot found!" and nothing is made.
TFolderImportResult AddSamplesAsInstruments(TSf2Riff* doc, const std::vector<std::string>& files,
                                            const std::string& instName, const std::string& presetName);

}  // namespace zanit
