// The in-memory parts of an SF2 file: INFO, sample headers, preset and
// instrument tables. Bag indexes are counted from what is actually written.
#include "Sf2WriterTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Sf2InfoLimits.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

bool PointsLieInOwnFile(const TSf2Riff& Sf2, const RSampleData& sd, uint64_t fileSize) {
  if (sd.sampleFile || Sf2.FileType != 1) return false;
  const uint64_t end = static_cast<uint64_t>(sd.FileOfs) + sd.NumSamples;
  return end <= Sf2.SampleChunkSize / 2 && Sf2.SampleFPos + 2 * end <= fileSize;
}

namespace {

void PutId(std::vector<uint8_t>& out, const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

bool TooMany(const char* what, uint64_t count) {
  if (count <= kMaxRecords) return false;
  char buf[200];
  std::snprintf(buf, sizeof buf, "The number of %s, %llu, is too big (limit is 65535).\nThe file cannot be saved.",
                what, static_cast<unsigned long long>(count));
  UserIO().Error(buf);
  return true;
}

// Generator slots in writing order: key range, velocity range, the rest by
// number, and the zone's link (instrument or sample) last.
std::vector<int> GenOrder(const TGenSlots& gens, int link, bool withLink) {
  std::vector<int> order;
  if (gens[gKeyRange].Defined) order.push_back(gKeyRange);
  if (gens[gVelRange].Defined) order.push_back(gVelRange);
  for (int g = 0; g < kNumGens; ++g)
    if (gens[g].Defined && g != gKeyRange && g != gVelRange && g != link) order.push_back(g);
  if (withLink) order.push_back(link);
  return order;
}

// Counts of what the zone tables hold so far; 64-bit, so an overflow is
// seen instead of wrapped.
struct TZoneCounts {
  uint64_t bags = 0, gens = 0, mods = 0;
  sfPresetBag Bag() const { return {static_cast<uint16_t>(gens), static_cast<uint16_t>(mods)}; }
};

// Writes one zone (bag, generators, modulators); `linkAmount` is the amount
// of the link generator when the zone has one.
template <class TMods>
void PutZone(const TGenSlots& gens, const std::vector<int>& order, int link, uint16_t linkAmount, const TMods& mods,
             std::vector<uint8_t>& bag, std::vector<uint8_t>& gen, std::vector<uint8_t>& mod, TZoneCounts& n) {
  EncodeBag(n.Bag(), bag);
  for (int g : order)
    EncodeGen({static_cast<uint16_t>(g), g == link ? linkAmount : gens[g].Amount}, gen);
  for (const auto& m : mods) EncodeMod(m, mod);
  n.bags += 1;
  n.gens += order.size();
  n.mods += mods.size();
}

void PutTerminals(const TZoneCounts& n, std::vector<uint8_t>& bag, std::vector<uint8_t>& gen,
                  std::vector<uint8_t>& mod) {
  EncodeBag(n.Bag(), bag);
  EncodeGen({}, gen);
  EncodeMod({}, mod);
}

}  // namespace

std::vector<int> LayerGenOrder(const TGenSlots& gens, bool withLink) { return GenOrder(gens, gInstrument, withLink); }
std::vector<int> SplitGenOrder(const TGenSlots& gens, bool withLink) { return GenOrder(gens, gSampleID, withLink); }

uint64_t TPdtaTables::Size() const {
  uint64_t s = 4;
  for (const auto* v : {&phdr, &pbag, &pmod, &pgen, &inst, &ibag, &imod, &igen, &shdr}) s += 8 + v->size();
  return s;
}

std::vector<uint8_t> BuildInfoList(TSf2Riff& Sf2) {
  if (Sf2.IROM == "NONE") Sf2.IROM.clear();
  std::vector<uint8_t> out;
  PutId(out, "INFO");
  PutId(out, "ifil");
  PutU32(out, 4);
  PutU16(out, Sf2.ifil.wMajor);
  PutU16(out, Sf2.ifil.wMinor);
  // A longer text than the file holds is cut.
  constexpr size_t kText = kInfoTextMax, kComment = kInfoCommentMax;
  const struct {
    const char id[5];
    const std::string* text;
    size_t maxLen;
  } texts[] = {{"INAM", &Sf2.INAM, kText}, {"isng", &Sf2.ISNG, kText}, {"IPRD", &Sf2.IPRD, kText},
               {"ISFT", &Sf2.ISFT, kText}, {"ICOP", &Sf2.ICOP, kText}, {"irom", &Sf2.IROM, kText},
               {"ICRD", &Sf2.ICRD, kText}, {"IENG", &Sf2.IENG, kText}, {"ICMT", &Sf2.ICMT, kComment}};
  for (const auto& t : texts) {
    // A text ends at its first zero.
    const size_t len = std::min(std::strlen(t.text->c_str()), t.maxLen);
    if (len == 0) continue;
    const size_t size = (len + 2) & ~static_cast<size_t>(1);  // text, zero, pad to even
    PutId(out, t.id);
    PutU32(out, static_cast<uint32_t>(size));
    for (size_t i = 0; i < len; ++i) out.push_back(static_cast<uint8_t>((*t.text)[i]));
    out.resize(out.size() + (size - len), 0);
  }
  return out;
}

namespace {

std::string ZoneName(const std::string& owner, const char* kind, size_t zone) {
  return "\"" + owner + "\" " + kind + " " + std::to_string(zone);
}

// Zones above the global one that name no instrument (sample) are left out
// of the file; the user hears of each.
void WarnDropped(const std::vector<std::string>& zones, const char* what) {
  if (zones.empty()) return;
  std::string text = std::to_string(zones.size()) + " zone(s) without " + what + " were not saved:";
  for (const auto& z : zones) text += "\n" + z;
  UserIO().Warning(text);
}

}  // namespace

bool LayoutSamples(TSf2Riff& Sf2, TSampleLayout& layout, TPdtaTables& t) {
  const size_t n = Sf2.AllSamples.size();
  if (TooMany("Samples", n + 1)) return false;
  layout.Start.assign(n, 0);
  uint64_t p = 0;
  for (size_t k = 0; k < n; ++k) {
    RSampleData* sd = Sf2.AllSamples[k].get();
    sd->Indx = static_cast<uint16_t>(k);
    if (IsRomType(sd->SampleType)) {
      layout.Start[k] = sd->FileOfs;  // in the synthesizer's ROM: nothing to store here
      continue;
    }
    layout.Start[k] = static_cast<uint32_t>(p);
    if (layout.Compressed)
      p += (layout.Ogg[k].size() + 1) / 2 * 2;  // streams start at even offsets
    else
      p += static_cast<uint64_t>(sd->NumSamples) + kSamplePadPoints;
    if ((layout.Compressed ? p : 2 * p) > 0xFFFFFFFFull) {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "The sample data is too big for a SoundFont file (more than 4 GB at sample %llu, %s).\n"
                    "The file cannot be saved.",
                    static_cast<unsigned long long>(k), sd->SName.c_str());
      UserIO().Error(buf);
      return false;
    }
  }
  layout.Points = p;
  layout.With24 = !layout.Compressed && Sf2.ifil.wMajor == 2 && Sf2.ifil.wMinor == 4;

  t.shdr.clear();
  t.shdr.reserve((n + 1) * kShdrSize);
  for (size_t k = 0; k < n; ++k) {
    const RSampleData* sd = Sf2.AllSamples[k].get();
    sfSample h;
    std::string name = sd->SName;
    if (IsRomType(sd->SampleType) && name.rfind("!ROM: ", 0) == 0) name.erase(0, 6);
    Str30Copy(name, h.achSampleName);
    const uint32_t start = layout.Start[k];
    // Loop points past the sample's end would point into the next sample.
    const uint32_t sl = std::min(sd->Startloop, sd->NumSamples), el = std::min(sd->Endloop, sd->NumSamples);
    h.dwStart = start;
    h.dwEnd = start + sd->NumSamples;
    h.dwStartloop = start + sl;
    h.dwEndloop = start + el;
    h.dwSampleRate = sd->SampleRate;
    h.byOriginalKey = sd->OriginalKey;
    h.shCorrection = sd->Correction;
    const RSampleData* link = sd->SampleLink;
    const bool linkValid = link && link->Indx < n && Sf2.AllSamples[link->Indx].get() == link;
    h.wSampleLink = linkValid ? link->Indx : 0;
    h.sfSampleType = sd->SampleType;
    if (layout.Compressed && !IsRomType(sd->SampleType)) {
      // Start and end are byte offsets of the stream; the loop counts from
      // the decoded sample's first point.
      const bool empty = layout.Ogg[k].empty();
      h.dwEnd = start + static_cast<uint32_t>(layout.Ogg[k].size());
      h.dwStartloop = empty ? 0 : sl;
      h.dwEndloop = empty ? 0 : el;
      h.sfSampleType = static_cast<uint16_t>(sd->SampleType | kOggTypeFlag);
    }
    if (IsRomType(sd->SampleType) && sd->RomHeader) {
      // The ROM's own addresses and the header's values, as read.
      const sfSample& r = *sd->RomHeader;
      h.dwStart = r.dwStart;
      h.dwEnd = r.dwEnd;
      h.dwStartloop = r.dwStartloop;
      h.dwEndloop = r.dwEndloop;
      h.dwSampleRate = r.dwSampleRate;
      h.byOriginalKey = r.byOriginalKey;
      h.shCorrection = r.shCorrection;
    }
    EncodeShdr(h, t.shdr);
  }
  sfSample eos;
  Str30Copy("EOS", eos.achSampleName);
  EncodeShdr(eos, t.shdr);
  return true;
}

bool BuildPresetTables(TSf2Riff& Sf2, TPdtaTables& t) {
  // Layers refer to instruments by IIndx: make it the list position first,
  // so a stale number can never point a layer at another instrument.
  if (TooMany("Instruments", Sf2.AllInsts.size() + 1)) return false;
  for (size_t i = 0; i < Sf2.AllInsts.size(); ++i) Sf2.AllInsts[i]->IIndx = static_cast<uint16_t>(i);
  auto known = [&](const RInstData* id) {
    return id && id->IIndx < Sf2.AllInsts.size() && Sf2.AllInsts[id->IIndx].get() == id;
  };

  t.phdr.clear(); t.pbag.clear(); t.pmod.clear(); t.pgen.clear();
  TZoneCounts n;
  std::vector<std::string> dropped;
  for (auto& pd : Sf2.AllPresets) {
    sfPresetHeader h;
    Str30Copy(pd->PresetName, h.achPresetName);
    h.wPreset = pd->Preset;
    h.wBank = pd->Bank;
    h.wPresetBagNdx = static_cast<uint16_t>(n.bags);
    EncodePhdr(h, t.phdr);
    pd->PChanged = false;
    for (size_t l = 0; l < pd->Layers.size(); ++l) {
      RPresetLayersData& L = pd->Layers[l];
      const bool withLink = l > 0 && known(L.Instrument);
      RGenValue& slot = L.Gens[gInstrument];
      if (l > 0 && !withLink) {
        // Without its instrument generator the layer would read back as a
        // second global layer.
        dropped.push_back(ZoneName(pd->PresetName, "layer", l));
        continue;
      }
      if (withLink) {
        slot = {true, L.Instrument->IIndx};
      } else if (slot.Defined) {
        // An instrument generator without its instrument cannot be written.
        Info("Save: preset %s layer %d has no instrument; its instrument generator is dropped",
             pd->PresetName.c_str(), static_cast<int>(l));
        slot.Defined = false;
      }
      const std::vector<int> order = LayerGenOrder(L.Gens, withLink);
      L.numGens = static_cast<uint16_t>(order.size());
      if (l == 0 && order.empty() && L.Mods.empty()) continue;  // empty global layer: no bag
      PutZone(L.Gens, order, gInstrument, slot.Amount, L.Mods, t.pbag, t.pgen, t.pmod, n);
    }
  }
  WarnDropped(dropped, "instrument");
  if (TooMany("Preset Zones", n.bags + 1) || TooMany("Preset Generators", n.gens + 1) ||
      TooMany("Preset Modulators", n.mods + 1))
    return false;
  sfPresetHeader eop;
  Str30Copy("EOP", eop.achPresetName);
  eop.wPreset = 255;
  eop.wBank = 255;
  eop.wPresetBagNdx = static_cast<uint16_t>(n.bags);
  EncodePhdr(eop, t.phdr);
  PutTerminals(n, t.pbag, t.pgen, t.pmod);
  return true;
}

bool BuildInstTables(TSf2Riff& Sf2, TPdtaTables& t) {
  const size_t nSamples = Sf2.AllSamples.size();
  auto known = [&](const RSampleData* sd) {
    return sd && sd->Indx < nSamples && Sf2.AllSamples[sd->Indx].get() == sd;
  };
  t.inst.clear(); t.ibag.clear(); t.imod.clear(); t.igen.clear();
  TZoneCounts n;
  std::vector<std::string> dropped;
  for (size_t i = 0; i < Sf2.AllInsts.size(); ++i) {
    RInstData* id = Sf2.AllInsts[i].get();
    id->IIndx = static_cast<uint16_t>(i);
    sfInst r;
    Str30Copy(id->IName, r.achInstName);
    r.wInstBagNdx = static_cast<uint16_t>(n.bags);
    EncodeInst(r, t.inst);
    id->IChanged = false;
    for (size_t s = 0; s < id->SplitIGENs.size(); ++s) {
      RInstGenList& S = id->SplitIGENs[s];
      const bool withLink = s > 0 && known(S.Sample);
      RGenValue& slot = S.Gens[gSampleID];
      if (s > 0 && !withLink) {
        dropped.push_back(ZoneName(id->IName, "split", s));
        continue;
      }
      if (withLink) {
        slot = {true, S.Sample->Indx};
      } else if (slot.Defined) {
        Info("Save: instrument %s split %d has no sample; its sampleID generator is dropped", id->IName.c_str(),
             static_cast<int>(s));
        slot.Defined = false;
      }
      const std::vector<int> order = SplitGenOrder(S.Gens, withLink);
      S.numGens = static_cast<uint16_t>(order.size());
      if (s == 0 && order.empty() && S.Mods.empty()) continue;  // empty global split: no bag
      PutZone(S.Gens, order, gSampleID, slot.Amount, S.Mods, t.ibag, t.igen, t.imod, n);
    }
  }
  WarnDropped(dropped, "sample");
  if (TooMany("Instrument Zones", n.bags + 1) || TooMany("Instrument Generators", n.gens + 1) ||
      TooMany("Instrument Modulators", n.mods + 1))
    return false;
  sfInst eoi;
  Str30Copy("EOI", eoi.achInstName);
  eoi.wInstBagNdx = static_cast<uint16_t>(n.bags);
  EncodeInst(eoi, t.inst);
  PutTerminals(n, t.ibag, t.igen, t.imod);
  return true;
}

}  // namespace zanit
