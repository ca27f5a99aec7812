/*
 * Turns a list of WAV files into instruments with one file per key, each instrument wrapped in its
 * own preset. A pair of instrument and preset is made first, then files are imported one by one
 * and hung on the newest instrument, and a full keyboard calls for the next pair. One undo state
 * taken before the first change covers the whole run.
 */
#include "FolderImport.h"

#include "Sf2Edit.h"
#include "Sf2Undo.h"
#include "Sf2Zones.h"
#include "UserIO.h"
#include "WavImport.h"

namespace zanit {

namespace {

constexpr int kGenKeyRange = 43, kGenScaleTuning = 56, kGenRootKey = 58;

// Instrument and preset number `i`; false when no slot is left (`bank` and
// `preset` hold where to look from).
bool MakePair(TSf2Riff* doc, int i, const std::string& instName, const std::string& presetName, uint8_t& bank,
              uint8_t& preset, TFolderImportResult& r) {
  if (!FindFreePresetNumber(doc, bank, preset)) return false;
  RInstData* inst = CreateNewInstrument(doc, instName + std::to_string(i), false);
  if (!inst) return false;
  if (inst->SplitIGENs.empty()) inst->SplitIGENs.emplace_back();
  // With no pitch change per key, and each split's root key set to its own key, a file sounds at
  // its recorded pitch.
  SetIGEN(inst->SplitIGENs[0], kGenScaleTuning, 0);
  RPresetData* pd = CreateNewPreset(doc, presetName + std::to_string(i), bank, preset);
  if (!pd) return false;
  AddLayer(pd, inst);
  r.Instruments.push_back(inst);
  r.Presets.push_back(pd);
  return true;
}

void AddKeySplit(RInstData* inst, RSampleData* sd, int key) {
  const int n = CreateNewSplit(inst, sd);
  if (n < 1) return;
  RInstGenList& s = inst->SplitIGENs[static_cast<size_t>(n)];
  // The low byte is the lowest key and the high byte the highest: key 60 gives 60 + 15360 = 15420.
  SetIGEN(s, kGenKeyRange, key | (key << 8));
  SetIGEN(s, kGenRootKey, key);
}

}  // namespace

TFolderImportResult AddSamplesAsInstruments(TSf2Riff* doc, const std::vector<std::string>& files,
                                            const std::string& instName, const std::string& presetName) {
  TFolderImportResult r;
  if (!doc) return r;
  uint8_t bank = 0, preset = 0;
  // Looked up before AddUndoState, so a full document gets the message and no undo state.
  if (!FindFreePresetNumber(doc, bank, preset)) {
    UserIO().Error("No empty preset slot found!");
    return r;
  }
  if (!AddUndoState(doc, UndoAll)) return r;
  if (!MakePair(doc, 1, instName, presetName, bank, preset, r)) {
    DeleteLastUndoState(doc);
    return r;
  }
  r.Done = true;
  doc->FChanged = true;
  int key = 0;
  for (const std::string& file : files) {
    if (key == 128) {
      // A further instrument only for a file that needs it: 128 files make
      // one full instrument and no empty second one.
      preset = r.Presets.back()->Preset;
      // Running out of slots here ends the import but keeps the pairs and splits already made.
      if (!MakePair(doc, static_cast<int>(r.Instruments.size()) + 1, instName, presetName, bank, preset, r)) break;
      key = 0;
    }
    int index = -1;
    const int kind = ImportWaveFile(*doc, file, index);
    RSampleData* sd = kind > 0 ? doc->GetRSampleData(static_cast<uint32_t>(index), false) : nullptr;
    if (!sd) {
      // Going on without touching `key` lets the next file take this key, so refused files leave
      // no gaps.
      ++r.FilesWithoutSamples;
      continue;
    }
    RInstData* inst = r.Instruments.back();
    if (kind == 2 && sd->SampleLink) {
      // The index names the right sample of the pair.
      AddKeySplit(inst, sd->SampleLink, key);
      AddKeySplit(inst, sd, key);
      r.Splits += 2;
    } else {
      AddKeySplit(inst, sd, key);
      ++r.Splits;
    }
    ++key;
  }
  return r;
}

}  // namespace zanit
