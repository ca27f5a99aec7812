/*
 * Builds a synthesizer's input from the bottom up: samples first, then instruments that point to
 * them, then presets that point to an instrument. The document's lists take ownership, and the raw
 * pointers handed back serve as links for the next level. Voices then feeds an instrument or
 * preset to CreateWave, with TTestPool holding the resulting voices.
 */
#pragma once
// Small in-memory documents for synthesizer tests: samples with their data
// already loaded, instruments and presets built directly in the model.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sf2File_IO_2.h"
#include "SynthRender.h"

namespace zanit::test {

// Negative amounts keep their 16-bit two's complement pattern: -100 is stored as 0xFF9C.
inline void SetGen(TGenSlots& g, int gen, int amount) {
  g[gen] = {true, static_cast<uint16_t>(static_cast<int16_t>(amount))};
}
// The low bound goes in the low byte: 60 to 72 is stored as 0x483C.
inline void SetRange(TGenSlots& g, int gen, int lo, int hi) { g[gen] = {true, static_cast<uint16_t>(lo | (hi << 8))}; }

inline std::vector<int16_t> Sine(size_t n, double period, double amp = 16000) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * i / period)));
  return v;
}

struct TSynthDoc {
  std::unique_ptr<TSf2Riff> Doc = std::make_unique<TSf2Riff>("/tmp/zanit-synth-test.sf2", false, false, true);

  RSampleData* Sample(std::vector<int16_t> pts, uint32_t rate = 44100, uint8_t root = 60, uint32_t loopStart = 0,
                      uint32_t loopEnd = 0) {
    auto sd = std::make_unique<RSampleData>();
    // Must be read before `pts` is moved into the wave data below.
    sd->NumSamples = static_cast<uint32_t>(pts.size());
    sd->SampleRate = rate;
    sd->OriginalKey = root;
    sd->Startloop = loopStart;
    sd->Endloop = loopEnd;
    sd->SName = "s" + std::to_string(Doc->AllSamples.size());
    sd->Wave = std::make_shared<const TWaveData>(std::move(pts));
    RSampleData* p = sd.get();
    Doc->AllSamples.push_back(std::move(sd));
    return p;
  }

  // An instrument with a global split (`global`) and one split per entry.
  RInstData* Instrument(const std::vector<std::pair<RSampleData*, TGenSlots>>& splits, TGenSlots global = {}) {
    auto id = std::make_unique<RInstData>();
    id->Sf2 = Doc.get();
    id->IName = "i" + std::to_string(Doc->AllInsts.size());
    RInstGenList g;
    g.Gens = global;
    // The global split goes first and is added even when it has no generators.
    id->SplitIGENs.push_back(g);
    for (const auto& [sd, gens] : splits) {
      RInstGenList s;
      s.Sample = sd;
      s.Gens = gens;
      // Set after the copy, which would otherwise overwrite the flag; the link itself is the
      // Sample pointer, and no index is filled in.
      s.Gens[gSampleID].Defined = true;
      id->SplitIGENs.push_back(s);
    }
    RInstData* p = id.get();
    Doc->AllInsts.push_back(std::move(id));
    return p;
  }

  RPresetData* Preset(RInstData* inst, TGenSlots layer = {}, TGenSlots global = {}, int bank = 0, int prog = 0) {
    auto pd = std::make_unique<RPresetData>();
    pd->Sf2 = Doc.get();
    // Bank and program are cut to eight bits, so 256 would become 0.
    pd->Bank = static_cast<uint8_t>(bank);
    pd->Preset = static_cast<uint8_t>(prog);
    RPresetLayersData g;
    g.Gens = global;
    pd->Layers.push_back(g);
    RPresetLayersData l;
    l.Gens = layer;
    l.Instrument = inst;
    l.Gens[gInstrument].Defined = true;
    pd->Layers.push_back(l);
    RPresetData* p = pd.get();
    Doc->AllPresets.push_back(std::move(pd));
    return p;
  }
};

// A pool over a plain vector, for calling CreateWave without a synthesizer.
class TTestPool : public IVoicePool {
 public:
  WNoteWaveRec* NewVoice() override {
    // Each voice has its own allocation, so earlier pointers stay valid when the vector grows.
    voices_.push_back(std::make_unique<WNoteWaveRec>());
    return voices_.back().get();
  }
  // Only counts the call; the voice lives until the pool is destroyed, so tests can still inspect
  // it.
  void FreeVoice(WNoteWaveRec*) override { ++freed; }
  int freed = 0;

 private:
  std::vector<std::unique_ptr<WNoteWaveRec>> voices_;
};

// Builds the voices of one note of an instrument (all splits).
inline std::vector<WNoteWaveRec*> Voices(const TSynthTables& T, TTestPool& pool, EventRec& note, RInstData* inst,
                                         int key, int vel, RPresetData* preset = nullptr) {
  // Clears what an earlier call left, so one record can be reused.
  note = EventRec{};
  note.Note = static_cast<uint8_t>(key);
  note.Vel = static_cast<uint8_t>(vel);
  TPlaySource src;
  src.Preset = preset;
  // A given preset takes precedence, and `inst` is then ignored.
  src.Instrument = preset ? nullptr : inst;
  CreateWave(T, pool, note, src);
  return note.WTRz;
}

}  // namespace zanit::test
