/*
 * Walks two TSf2Riff models in a fixed order, INFO texts and ifil first, then samples, instruments
 * and presets, and returns a short text at the first mismatch. The sizes of the three document
 * lists are checked before their elements, so one index serves both sides. One string stream holds
 * the label of the current sample, instrument or preset, and the more specific part of the message
 * is appended when something differs.
 */
#pragma once
// Compares the models of two documents and names the first difference.
#include <sstream>
#include <string>

#include "Sf2File_IO_2.h"

namespace zanit::test {

// Amounts count only where the generator is defined on both sides; what an undefined slot holds is
// ignored. The result carries the generator number, as in "gen 5 amount".
inline std::string GenDiff(const TGenSlots& a, const TGenSlots& b) {
  for (int g = 0; g < kNumGens; ++g) {
    if (a[g].Defined != b[g].Defined) return "gen " + std::to_string(g) + " defined";
    if (a[g].Defined && a[g].Amount != b[g].Amount) return "gen " + std::to_string(g) + " amount";
  }
  return {};
}

// "" when equal. Positions stand for references; change flags are left out.
inline std::string DiffDocuments(const TSf2Riff& a, const TSf2Riff& b) {
  std::ostringstream d;
  // Both arrays must keep the same order, and the loop bound must follow their length. The number
  // reported is the place in this list, so "info text 2" means IPRD.
  const std::string* ta[] = {&a.ISNG, &a.INAM, &a.IPRD, &a.ISFT, &a.ICOP, &a.IROM, &a.ICRD, &a.ICMT, &a.IENG, &a.IKEY};
  const std::string* tb[] = {&b.ISNG, &b.INAM, &b.IPRD, &b.ISFT, &b.ICOP, &b.IROM, &b.ICRD, &b.ICMT, &b.IENG, &b.IKEY};
  for (int i = 0; i < 10; ++i)
    if (*ta[i] != *tb[i]) return "info text " + std::to_string(i);
  if (!(a.ifil == b.ifil)) return "ifil";
  if (a.AllSamples.size() != b.AllSamples.size()) return "sample count";
  for (size_t i = 0; i < a.AllSamples.size(); ++i) {
    const RSampleData& x = *a.AllSamples[i];
    const RSampleData& y = *b.AllSamples[i];
    d << "sample " << i << " (" << x.SName << ") ";
    if (x.SName != y.SName) return d.str() + "name";
    if (x.NumSamples != y.NumSamples) return d.str() + "length";
    if (x.Startloop != y.Startloop || x.Endloop != y.Endloop) return d.str() + "loop";
    if (x.SampleRate != y.SampleRate || x.OriginalKey != y.OriginalKey || x.Correction != y.Correction)
      return d.str() + "rate/key/correction";
    if (x.SampleType != y.SampleType) return d.str() + "type";
    // Each document must also number its samples by position, so an Indx that is wrong in the same
    // way on both sides still counts as a difference.
    if (x.Indx != i || y.Indx != i) return d.str() + "Indx";
    // Pointers into two documents are never equal, so the links are turned into positions first. A
    // null link becomes -1 without a lookup.
    const int lx = x.SampleLink ? a.IndexOfSample(x.SampleLink) : -1;
    const int ly = y.SampleLink ? b.IndexOfSample(y.SampleLink) : -1;
    if (lx != ly) return d.str() + "link";
    // Empties the label; otherwise the labels of all samples already passed would stand in front
    // of the next message.
    d.str("");
  }
  if (a.AllInsts.size() != b.AllInsts.size()) return "instrument count";
  for (size_t i = 0; i < a.AllInsts.size(); ++i) {
    const RInstData& x = *a.AllInsts[i];
    const RInstData& y = *b.AllInsts[i];
    d << "instrument " << i << " (" << x.IName << ") ";
    if (x.IName != y.IName) return d.str() + "name";
    if (x.IIndx != i || y.IIndx != i) return d.str() + "IIndx";
    // The loop below indexes both split lists by the size of x's, so it relies on numSplits()
    // agreeing with the size of SplitIGENs.
    if (x.numSplits() != y.numSplits()) return d.str() + "split count";
    for (size_t s = 0; s < x.SplitIGENs.size(); ++s) {
      const RInstGenList& p = x.SplitIGENs[s];
      const RInstGenList& q = y.SplitIGENs[s];
      // Built once per split as the front of each message, for example "instrument 2 (Piano) split
      // 1 gen 5 amount".
      const std::string where = d.str() + "split " + std::to_string(s) + " ";
      const int sx = p.Sample ? a.IndexOfSample(p.Sample) : -1;
      const int sy = q.Sample ? b.IndexOfSample(q.Sample) : -1;
      if (sx != sy) return where + "sample";
      if (auto g = GenDiff(p.Gens, q.Gens); !g.empty()) return where + g;
      if (p.numGens != q.numGens) return where + "numGens";
      if (p.Mods != q.Mods) return where + "mods";
    }
    d.str("");
  }
  if (a.AllPresets.size() != b.AllPresets.size()) return "preset count";
  for (size_t i = 0; i < a.AllPresets.size(); ++i) {
    const RPresetData& x = *a.AllPresets[i];
    const RPresetData& y = *b.AllPresets[i];
    d << "preset " << i << " (" << x.PresetName << ") ";
    if (x.PresetName != y.PresetName || x.Bank != y.Bank || x.Preset != y.Preset) return d.str() + "header";
    if (x.numLayers() != y.numLayers()) return d.str() + "layer count";
    for (size_t l = 0; l < x.Layers.size(); ++l) {
      const RPresetLayersData& p = x.Layers[l];
      const RPresetLayersData& q = y.Layers[l];
      const std::string where = d.str() + "layer " + std::to_string(l) + " ";
      const int ix = p.Instrument ? a.IndexOfInst(p.Instrument) : -1;
      const int iy = q.Instrument ? b.IndexOfInst(q.Instrument) : -1;
      if (ix != iy) return where + "instrument";
      if (auto g = GenDiff(p.Gens, q.Gens); !g.empty()) return where + g;
      if (p.numGens != q.numGens) return where + "numGens";
      if (p.Mods != q.Mods) return where + "mods";
      // Compared apart from the generators, so a layer whose generators agree but whose stored
      // ranges do not is still reported.
      if (p.KeyLo != q.KeyLo || p.KeyHi != q.KeyHi || p.VelLo != q.VelLo || p.VelHi != q.VelHi)
        return where + "range copies";
    }
    d.str("");
  }
  return {};
}

}  // namespace zanit::test
