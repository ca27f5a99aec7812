// Presets, layers, instruments and splits.
#include "Sf2Edit.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "Sf2Retired.h"
#include "Sf2Zones.h"
#include "TextCodec.h"
#include "UserIO.h"

namespace zanit {

namespace {

constexpr size_t kFileNameChars = 19;  // what a 20-byte SF2 name field keeps

// Throws instead of wrapping: a bank of 256 would otherwise silently become 0.
uint8_t CheckedByte(int v, const char* what) {
  if (v < 0 || v > 255) throw std::out_of_range(std::string(what) + " out of range: " + std::to_string(v));
  return static_cast<uint8_t>(v);
}

std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Loads a sample's data for a comparison; remembers whether to drop it again.
struct TTempLoad {
  TSf2Riff* doc;
  RSampleData* sd;
  bool wasLoaded;
  // Loads only what is not in memory yet. A null document or sample makes both constructor and
  // destructor do nothing.
  TTempLoad(TSf2Riff* d, RSampleData* s) : doc(d), sd(s), wasLoaded(s && s->WaveLoaded()) {
    if (doc && sd && !wasLoaded) doc->GetRSampleDataWav(sd);
  }
  // Data that was loaded before the comparison stays loaded, since other code may be using it.
  ~TTempLoad() {
    if (doc && sd && !wasLoaded) doc->ReleaseWave(sd);
  }
  TTempLoad(const TTempLoad&) = delete;
  TTempLoad& operator=(const TTempLoad&) = delete;
};

}  // namespace

void CreateNewFile(TSf2Riff& doc, const std::string& aFileName) {
  doc.newFile = true;
  doc.FileName = aFileName;
  doc.FileType = 1;
  // Presets hold pointers to instruments and instruments hold pointers to samples, so the lists
  // are emptied from the users down.
  doc.AllPresets.clear();
  doc.AllInsts.clear();
  doc.AllSamples.clear();
  doc.ifil = {2, 1};
  doc.iver = {2, 1};
  doc.IENG = doc.IPRD = doc.ICOP = doc.ISFT = "Harmex Zanit";
  doc.ISNG = "E-mu 10K1";
  doc.ICMT.clear();
  char buf[64];
  std::time_t now = std::time(nullptr);
  std::tm tmv{};
  localtime_r(&now, &tmv);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tmv);
  doc.ICRD = buf;
  doc.INAM = Utf8ToCp1252(std::filesystem::path(aFileName).filename().string());
  std::error_code ec;
  // The error code form does not throw when no file of that name exists yet; FileAge0 then keeps
  // its value.
  auto t = std::filesystem::last_write_time(aFileName, ec);
  if (!ec) doc.FileAge0 = t;
}

// --- presets and layers ---

RPresetData* CreateNewPreset(TSf2Riff* doc, const TString30& name, int bank, int preset) {
  if (!doc) return nullptr;
  auto pd = std::make_unique<RPresetData>();
  pd->Sf2 = doc;
  pd->PresetName = Cut(name, kMaxName);
  // CheckedByte may throw here, but the preset is not in the document yet, so the document stays
  // unchanged and the unique_ptr frees it.
  pd->Bank = CheckedByte(bank, "bank");
  pd->Preset = CheckedByte(preset, "preset");
  pd->PChanged = false;
  // Layer 0 is the global layer. It has to exist from the start, because AddLayer appends and
  // layers with instruments begin at index 1.
  pd->Layers.resize(1);
  RPresetData* r = pd.get();
  doc->AllPresets.push_back(std::move(pd));
  Touch(doc);
  return r;
}

void DeletePreset(RPresetData* PD) {
  if (!PD || !PD->Sf2) return;
  TSf2Riff* doc = PD->Sf2;
  if (RetirePreset(*doc, PD)) Touch(doc);
}

// Renumbers the first preset that matches and returns its place in AllPresets, or -1. Whether
// another preset already has the new number is not checked here.
int ChangePresetNumber(TSf2Riff* doc, int oldBank, int oldPreset, int newBank, int newPreset) {
  if (!doc) return -1;
  // Both numbers are checked before the search, so an exception cannot leave a preset with only
  // its bank changed.
  const uint8_t b = CheckedByte(newBank, "bank"), p = CheckedByte(newPreset, "preset");
  for (size_t i = 0; i < doc->AllPresets.size(); ++i) {
    RPresetData* pd = doc->AllPresets[i].get();
    if (pd->Bank != oldBank || pd->Preset != oldPreset) continue;
    pd->Bank = b;
    pd->Preset = p;
    pd->PChanged = true;
    Touch(doc);
    return static_cast<int>(i);
  }
  return -1;
}

// Returns the index of the new layer. 0 means refused, which cannot be mistaken for a new layer
// because index 0 is the global one.
int AddLayer(RPresetData* PD, RInstData* ID) {
  if (!PD || !ID) return 0;
  // Only an instrument of the preset's own document: anything else would be
  // saved as whatever instrument has its number here.
  if (PD->Sf2 && !IsLiveInst(*PD->Sf2, ID)) return 0;
  RPresetLayersData L;
  L.Instrument = ID;
  L.Gens[gInstrument] = {true, ID->IIndx};
  L.numGens = 1;
  L.KeyLo = 0;
  L.KeyHi = 127;
  L.VelLo = 0;
  L.VelHi = 127;
  PD->Layers.push_back(std::move(L));
  PD->PChanged = true;
  Touch(PD->Sf2);
  return PD->numLayers() - 1;
}

// The global layer is never removed. Layers after the deleted one move down by one, so indices
// held by a caller must be refreshed.
void DeleteLayer(RPresetData* PD, int index) {
  if (!PD || index < 1 || index >= PD->numLayers() || PD->numLayers() <= 1) return;
  PD->Layers.erase(PD->Layers.begin() + index);
  PD->PChanged = true;
  Touch(PD->Sf2);
}

void PasteLayerData(RPresetData* src, RPresetData* dst, int srcLayer, int dstLayer) {
  if (!src || !dst || !dst->Sf2 || !dst->Sf2->PresetDataExists(dst)) return;
  if (srcLayer < 0 || srcLayer >= src->numLayers() || dstLayer < 0 || dstLayer >= dst->numLayers()) return;
  // Copy first: source and destination may be the same preset.
  const RPresetLayersData S = src->Layers[static_cast<size_t>(srcLayer)];
  RPresetLayersData& D = dst->Layers[static_cast<size_t>(dstLayer)];
  D.KeyLo = S.KeyLo;
  D.KeyHi = S.KeyHi;
  D.VelLo = S.VelLo;
  D.VelHi = S.VelHi;
  // Generators are merged, not replaced, and the instrument slot is skipped so that the
  // destination keeps its own instrument. With 5 slots defined in the destination and 3 others in
  // the source, one of them shared, 7 are defined afterwards.
  for (int g = 0; g < kNumGens; ++g)
    if (g != gInstrument && S.Gens[g].Defined) D.Gens[g] = S.Gens[g];
  // Unlike the generators, the modulators are replaced as a whole, even by an empty list.
  D.Mods = S.Mods;
  // The destination keeps slots the source does not define: count them all.
  D.numGens = CountDefined(D.Gens);
  dst->PChanged = true;
  dst->Sf2->FChanged = true;
}

// --- instruments ---

RInstData* CreateNewInstrument(TSf2Riff* doc, const std::string& name, bool MakeUnique) {
  if (!doc) return nullptr;
  std::string final = Cut(name, kMaxName);
  // In a document without instruments the name cannot clash, so it stays without a number.
  if (MakeUnique && !doc->AllInsts.empty()) {
    // Compare as the file keeps names, so the number survives writing.
    auto taken = [&](const std::string& candidate) {
      for (auto& i : doc->AllInsts)
        if (Cut(i->IName, kFileNameChars) == candidate) return true;
      return false;
    };
    for (unsigned n = 1; n <= 65535; ++n) {
      const std::string num = std::to_string(n);
      // The number is added even when the plain name is free, and the name is shortened to make
      // room. A 19-character name keeps 18 characters before "1" and 17 before "10". If every
      // number is taken, the plain name is used.
      const std::string candidate = Cut(name, kFileNameChars - num.size()) + num;
      if (!taken(candidate)) {
        final = candidate;
        break;
      }
    }
  }
  auto id = std::make_unique<RInstData>();
  id->Sf2 = doc;
  id->IName = final;
  // The number equals the position the instrument gets from push_back below.
  id->IIndx = static_cast<uint16_t>(doc->AllInsts.size());
  id->IChanged = false;
  id->SplitIGENs.resize(1);
  RInstData* r = id.get();
  doc->AllInsts.push_back(std::move(id));
  Touch(doc);
  return r;
}

void ChangeInstruName(const std::string& name, RInstData* ID) {
  if (!ID) return;
  ID->IName = Cut(name, 20);
  ID->IChanged = true;
  if (ID->Sf2) ID->Sf2->FChanged = true;
}

bool DeleteInstrument(RInstData* ID, bool /*Pack*/) {
  if (!ID || !ID->Sf2) return false;
  TSf2Riff* doc = ID->Sf2;
  if (!RetireInst(*doc, ID)) return false;
  // New instruments take the list size as their number, so the gap has to be closed. Without this,
  // deleting number 0 of 0, 1, 2 would leave 1 and 2, and the next new instrument would be a
  // second 2.
  RenumberInsts(*doc);
  DropStaleReferences(*doc);
  Touch(doc);
  return true;
}

bool InstrumentInUse(const RInstData* ID) { return GetFirstPresetForInstrument(ID) != nullptr; }

// Lists each preset once, however many of its layers use the instrument, and returns the number of
// entries. The list is emptied even when the instrument is null.
int InstrumentUsage(const RInstData* ID, TPresetNameList& List) {
  List.clear();
  if (!ID || !ID->Sf2) return 0;
  for (auto& p : ID->Sf2->AllPresets) {
    bool uses = false;
    for (size_t l = 1; l < p->Layers.size() && !uses; ++l) uses = p->Layers[l].Instrument == ID;
    if (!uses) continue;
    char num[16];
    // Zero padding makes the text order used by the sort match the numeric order: "002:010" comes
    // before "010:000", where "2:10" would come after "10:0".
    std::snprintf(num, sizeof num, "%.3d:%.3d", p->Bank, p->Preset);
    List.emplace_back(std::string(num) + " = " + p->PresetName, p.get());
  }
  if (List.size() > 1)
    std::stable_sort(List.begin(), List.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return static_cast<int>(List.size());
}

RPresetData* GetFirstPresetForInstrument(const RInstData* ID) {
  if (!ID || !ID->Sf2) return nullptr;
  // Layer 0 is skipped in the search, as it is in InstrumentUsage, so the two agree on what counts
  // as use.
  for (auto& p : ID->Sf2->AllPresets)
    for (size_t l = 1; l < p->Layers.size(); ++l)
      if (p->Layers[l].Instrument == ID) return p.get();
  return nullptr;
}

RInstData* GetFirstInstrument(const RPresetData* PD) {
  if (!PD || PD->numLayers() <= 1 || !PD->Sf2 || PD->Sf2->AllInsts.empty()) return nullptr;
  return PD->Layers[1].Instrument;
}

RInstData* FindEqualInstrument(TSf2Riff* doc, RInstData* ID) {
  if (!doc || !ID) return nullptr;
  // Only an instrument that plays the same is reused: same generators
  // (amounts included; the sample number is the sample's place in its own
  // document, so the samples themselves are compared instead), same
  // modulators, same samples. Anything less would make a pasted preset
  // play the target's older version of the instrument.
  auto sameGens = [](const TGenSlots& a, const TGenSlots& b) {
    for (int g = 0; g < kNumGens; ++g) {
      if (g == gSampleID) continue;
      // Amounts are compared only for slots defined on both sides; what an undefined slot holds
      // does not matter.
      if (a[g].Defined != b[g].Defined || (a[g].Defined && a[g].Amount != b[g].Amount)) return false;
    }
    return true;
  };
  for (auto& cand : doc->AllInsts) {
    RInstData* C = cand.get();
    // Within its own document an instrument matches itself, unless an equal one stands earlier in
    // the list.
    if (C == ID) return C;
    if (C->IName != ID->IName || C->numSplits() != ID->numSplits()) continue;
    bool equal = true;
    for (size_t s = 0; s < C->SplitIGENs.size() && equal; ++s) {
      const RInstGenList& a = ID->SplitIGENs[s];
      const RInstGenList& b = C->SplitIGENs[s];
      // The cheap comparisons come first, so sample data is loaded only for splits that agree in
      // everything else.
      equal = a.numGens == b.numGens && a.Mods == b.Mods && sameGens(a.Gens, b.Gens) &&
              (a.Sample == nullptr) == (b.Sample == nullptr);
      if (equal && s >= 1 && a.Sample && b.Sample) {
        // Scoped to this block, so data loaded for one split is released before the next split is
        // compared.
        TTempLoad load(ID->Sf2, a.Sample);
        equal = SamplesEqual(doc, a.Sample, b.Sample);
      }
    }
    if (equal) return C;
  }
  return nullptr;
}

namespace {

// Builds a copy of src in doc, split by split. CreateNewInstrument supplies split 0, which
// PasteSplit overwrites for index 0; every later split is appended, so the copy keeps the order of
// the source.
RInstData* NewInstrumentFrom(TSf2Riff* doc, RInstData* src, bool report) {
  RInstData* ID = CreateNewInstrument(doc, src->IName, false);
  if (!ID) return nullptr;
  // Index-based: `src` may be `ID`'s own document and grow meanwhile.
  const int n = src->numSplits();
  for (int s = 0; s < n; ++s) {
    // Noted beforehand so that a split that never had a sample is not reported as a failure. A
    // split whose sample could not be brought over is still kept, without a sample.
    const bool hadSample = s >= 1 && src->SplitIGENs[static_cast<size_t>(s)].Sample != nullptr;
    RSampleData* got = PasteSplit(src, ID, s);
    if (report && hadSample && !got) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "Could not find sample to paste (for split %d) !", s);
      UserIO().Error(msg);
    }
  }
  ID->IChanged = true;
  return ID;
}

}  // namespace

// Found tells the caller whether the result is an existing instrument or a new copy. To duplicate
// an instrument within its own document LookForEqual must be false, since the search would
// otherwise find the instrument itself or an equal one.
RInstData* PasteInstrument(TSf2Riff* doc, RInstData* src, bool LookForEqual, bool& Found) {
  Found = false;
  if (!doc || !src) return nullptr;
  if (LookForEqual) {
    if (RInstData* eq = FindEqualInstrument(doc, src)) {
      Found = true;
      return eq;
    }
  }
  return NewInstrumentFrom(doc, src, true);
}

// Works like PasteInstrument, but the flag has the opposite sense and samples that could not be
// copied are not reported.
RInstData* CopyInstrument(TSf2Riff* doc, RInstData* src, bool ForceNew, bool& Found) {
  Found = false;
  if (!doc || !src) return nullptr;
  if (!ForceNew) {
    if (RInstData* eq = FindEqualInstrument(doc, src)) {
      Found = true;
      return eq;
    }
  }
  return NewInstrumentFrom(doc, src, false);
}

// --- splits ---

int CreateNewSplit(RInstData* ID, RSampleData* SD) {
  if (!ID) return -1;
  // Likewise only a sample of the instrument's own document.
  if (SD && ID->Sf2 && !IsLiveSample(*ID->Sf2, SD)) return -1;
  RInstGenList S;
  if (SD) {
    S.Sample = SD;
    S.Gens[gSampleID] = {true, SD->Indx};
    // Pan counts in tenths of a percent, so -500 and 500 are hard left and hard right. The linked
    // halves of a stereo sample thus start on their own sides.
    if (SD->SampleLink && SD->SampleType == stLeft) S.Gens[gPan] = {true, static_cast<uint16_t>(-500)};
    if (SD->SampleLink && SD->SampleType == stRight) S.Gens[gPan] = {true, 500};
    S.numGens = CountDefined(S.Gens);
  }
  // Split 0 is the global split, so it must exist before a split with a sample is appended;
  // otherwise the new one would take its place.
  if (ID->SplitIGENs.empty()) ID->SplitIGENs.emplace_back();
  ID->SplitIGENs.push_back(std::move(S));
  ID->IChanged = true;
  Touch(ID->Sf2);
  return ID->numSplits() - 1;
}

void DeleteSplit(RInstData* ID, int index) {
  if (!ID || index < 1 || index >= ID->numSplits()) return;
  ID->SplitIGENs.erase(ID->SplitIGENs.begin() + index);
  ID->IChanged = true;
  if (ID->Sf2) ++ID->Sf2->Generation;
}

// Returns the sample the new split uses, or null. Null does not mean that nothing was pasted: a
// global split, or one without a sample, gives null as well.
RSampleData* PasteSplit(RInstData* src, RInstData* dst, int srcIndex) {
  if (!src || !dst || srcIndex > src->numSplits()) return nullptr;
  if (srcIndex < 0 || srcIndex >= src->numSplits()) {
    UserIO().Error("Sorry. Could not paste split");
    return nullptr;
  }
  // A copy first: source and target may be one instrument.
  const RInstGenList from = src->SplitIGENs[static_cast<size_t>(srcIndex)];
  dst->IChanged = true;
  size_t w = 0;
  // The source's global split overwrites the target's, as there can be only one. Any other split
  // is appended, so w is 0 or the new last index.
  if (srcIndex != 0 || dst->SplitIGENs.empty()) {
    dst->SplitIGENs.emplace_back();
    w = dst->SplitIGENs.size() - 1;
  }
  RSampleData* result = nullptr;
  RInstGenList Z;
  Z.Gens = from.Gens;
  Z.Mods = from.Mods;
  if (srcIndex >= 1 && from.Sample) {
    RSampleData* copy = nullptr;
    TSf2Riff* srcDoc = src->Sf2;
    TSf2Riff* dstDoc = dst->Sf2;
    // Within one document the sample is shared; between two documents the target needs a sample of
    // its own.
    if (srcDoc == dstDoc)
      copy = from.Sample;
    else if (srcDoc && dstDoc)
      CopySampleToDocument(dstDoc, srcDoc, from.Sample, true, copy);
    if (copy) {
      Z.Sample = copy;
      // The number copied with the generators is a place in the source's document, so it is
      // replaced by the sample's number here.
      Z.Gens[gSampleID] = {true, copy->Indx};
      result = copy;
    }
  }
  // Without a sample the split must not keep the source's sample number.
  if (!Z.Sample) Z.Gens[gSampleID].Defined = false;
  // Counted last, because the sample slot may have been set or cleared above.
  Z.numGens = CountDefined(Z.Gens);
  dst->SplitIGENs[w] = std::move(Z);
  Touch(dst->Sf2);
  return result;
}

}  // namespace zanit
