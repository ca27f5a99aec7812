/*
 * Moves presets, instruments and samples out of a document's live lists without destroying them,
 * and hands them back on request. Ownership passes from the live list to doc.Retired and from
 * there to the caller of a Take function, who has to put the object into a list again. The
 * object's address stays the same throughout, so raw pointers to it remain usable until
 * FreeRetired. After a list has changed, renumber first and then call DropStaleReferences, which
 * copies the new positions into the generators.
 */
#include "Sf2Retired.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "Sf2Undo.h"
#include "VorbisCodec.h"

namespace zanit {

// Creates the store on first use; the Take functions test doc.Retired themselves and so never
// create it.
TSf2Retired& RetiredOf(TSf2Riff& doc) {
  if (!doc.Retired) doc.Retired = std::make_unique<TSf2Retired>();
  return *doc.Retired;
}

void Touch(TSf2Riff* doc) {
  if (!doc) return;
  ++doc->Generation;
  doc->FChanged = true;
}

namespace {

// Compares addresses only and never looks inside p. Null is refused up front, so it can't match an
// empty slot.
template <class T>
bool InList(const std::vector<std::unique_ptr<T>>& list, const T* p) {
  if (!p) return false;
  for (const auto& e : list)
    if (e.get() == p) return true;
  return false;
}

template <class T>
std::unique_ptr<T> Remove(std::vector<std::unique_ptr<T>>& list, T* p) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == p) {
      // Ownership must leave the slot before erase, which would otherwise destroy the object.
      std::unique_ptr<T> owned = std::move(*it);
      list.erase(it);
      return owned;
    }
  return nullptr;
}

// Reads a retired sample's points from the file it was retired with.
void RescueData(TRetiredSample& r) {
  RSampleData& sd = *r.Obj;
  if (!sd.Wave && r.FS && sd.sampleFile && sd.sampleFile->IsOgg() && sd.sampleFile->sFilename == r.FS->Path()) {
    // A compressed stream of the replaced file: decoded from it while it is
    // still open, as the new file holds other data at that place.
    try {
      auto wave = std::make_shared<TWaveData>();
      std::string why;
      // With zero samples there is nothing to decode and the wave stays empty. A failed decode
      // returns with the sample unchanged.
      if (sd.NumSamples > 0 &&
          !DecodeVorbisAt(*r.FS, sd.sampleFile->FPos, sd.sampleFile->Bytes, sd.NumSamples, *wave, why))
        return;
      // Forces the length to NumSamples, whatever count the decoder delivered.
      wave->resize(sd.NumSamples);
      sd.Wave = std::move(wave);
      sd.sampleFile.reset();
      sd.wChanged = true;
      sd.Changed = true;
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  // Nothing to do if the points are in memory already, belong to a separate sample file, or no
  // source file was kept.
  if (sd.Wave || sd.sampleFile || !r.FS) return;
  const uint64_t n = sd.NumSamples;
  // The chunk size is in bytes, two per point: 1000 bytes hold 500 points, so offset 450 with 50
  // points passes and with 51 is refused. The 64-bit sum can't wrap.
  if (static_cast<uint64_t>(sd.FileOfs) + n > r.SampleChunkSize / 2) return;
  try {
    std::vector<uint8_t> bytes(2 * n);
    if (!r.FS->ReadExact(r.SampleFPos + 2 * static_cast<uint64_t>(sd.FileOfs), bytes.data(), bytes.size())) return;
    auto wave = std::make_shared<TWaveData>(n);
    for (size_t i = 0; i < n; ++i) (*wave)[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // The second chunk holds one more byte per point, hence no factor of 2. If it can't be read,
    // the 16-bit points are still kept.
    if (r.SampleFPos24 > 0 && static_cast<uint64_t>(sd.FileOfs) + n <= r.SampleChunkSize24) {
      auto wx = std::make_shared<TWaveXData>(n);
      if (r.FS->ReadExact(r.SampleFPos24 + sd.FileOfs, wx->data(), n)) sd.WaveX = std::move(wx);
    }
    sd.Wave = std::move(wave);
    // The data is no longer where FileOfs says: it has to be written out.
    sd.wChanged = true;
    sd.Changed = true;
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

bool IsLivePreset(const TSf2Riff& doc, const RPresetData* PD) { return InList(doc.AllPresets, PD); }
bool IsLiveInst(const TSf2Riff& doc, const RInstData* ID) { return InList(doc.AllInsts, ID); }
bool IsLiveSample(const TSf2Riff& doc, const RSampleData* SD) { return InList(doc.AllSamples, SD); }

bool RetirePreset(TSf2Riff& doc, RPresetData* PD) {
  auto owned = Remove(doc.AllPresets, PD);
  if (!owned) return false;
  RetiredOf(doc).Presets.push_back(std::move(owned));
  return true;
}

// Layers that point at ID are left as they are; DropStaleReferences clears them.
bool RetireInst(TSf2Riff& doc, RInstData* ID) {
  auto owned = Remove(doc.AllInsts, ID);
  if (!owned) return false;
  RetiredOf(doc).Insts.push_back(std::move(owned));
  return true;
}

bool RetireSample(TSf2Riff& doc, RSampleData* SD) {
  auto owned = Remove(doc.AllSamples, SD);
  if (!owned) return false;
  TRetiredSample r;
  r.Obj = std::move(owned);
  // The file and chunk positions are copied now because FileOfs only has meaning together with
  // them, and the document may later have another file open.
  r.FS = doc.FS;
  r.SampleFPos = doc.SampleFPos;
  r.SampleChunkSize = doc.SampleChunkSize;
  r.SampleFPos24 = doc.SampleFPos24;
  r.SampleChunkSize24 = doc.SampleChunkSize24;
  // A DLS-derived document keeps absolute positions; nothing to rescue there.
  if (doc.FileType != 1) r.FS.reset();
  RetiredOf(doc).Samples.push_back(std::move(r));
  return true;
}

std::unique_ptr<RPresetData> TakeRetiredPreset(TSf2Riff& doc, RPresetData* PD) {
  if (!doc.Retired) return nullptr;
  return Remove(doc.Retired->Presets, PD);
}

std::unique_ptr<RInstData> TakeRetiredInst(TSf2Riff& doc, RInstData* ID) {
  if (!doc.Retired) return nullptr;
  return Remove(doc.Retired->Insts, ID);
}

std::unique_ptr<RSampleData> TakeRetiredSample(TSf2Riff& doc, RSampleData* SD) {
  if (!doc.Retired) return nullptr;
  auto& list = doc.Retired->Samples;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->Obj.get() != SD) continue;
    // Needed only if the document's file has been replaced; otherwise FileOfs still fits. It must
    // run before erase, which drops the entry's hold on the old file.
    if (it->FS && it->FS != doc.FS) RescueData(*it);
    std::unique_ptr<RSampleData> owned = std::move(it->Obj);
    list.erase(it);
    return owned;
  }
  return nullptr;
}

// Looks pointers up by address in sets of the live objects, so a stale one is never followed.
void DropStaleReferences(TSf2Riff& doc) {
  std::unordered_set<const RInstData*> insts;
  std::unordered_set<const RSampleData*> samples;
  for (auto& i : doc.AllInsts) insts.insert(i.get());
  for (auto& s : doc.AllSamples) samples.insert(s.get());
  for (auto& p : doc.AllPresets)
    for (auto& L : p->Layers)
      if (L.Instrument && !insts.count(L.Instrument)) {
        // Pointer, generator flag and count change together, so that no layer keeps an instrument
        // index without an instrument.
        L.Instrument = nullptr;
        L.Gens[gInstrument].Defined = false;
        L.numGens = CountDefined(L.Gens);
      } else if (L.Instrument && L.Gens[gInstrument].Defined) {
        // If the instrument at 5 moves to 4, this stores 4, provided RenumberInsts has already
        // run.
        L.Gens[gInstrument].Amount = L.Instrument->IIndx;  // positions may have moved
      }
  for (auto& i : doc.AllInsts)
    for (auto& S : i->SplitIGENs) {
      if (S.Sample && !samples.count(S.Sample)) {
        S.Sample = nullptr;
        S.Gens[gSampleID].Defined = false;
        S.numGens = CountDefined(S.Gens);
      } else if (S.Sample && S.Gens[gSampleID].Defined) {
        S.Gens[gSampleID].Amount = S.Sample->Indx;
      }
      if (S.StereoSample && !samples.count(S.StereoSample)) S.StereoSample = nullptr;
    }
  for (auto& s : doc.AllSamples)
    if (s->SampleLink && !samples.count(s->SampleLink)) {
      s->SampleLink = nullptr;
      // A left or right half that lost its partner becomes a mono sample.
      if (s->SampleType == stLeft || s->SampleType == stRight) s->SampleType = stMono;
    }
}

// Indx has 16 bits, so positions are distinct for up to 65536 samples.
void RenumberSamples(TSf2Riff& doc) {
  for (size_t i = 0; i < doc.AllSamples.size(); ++i) doc.AllSamples[i]->Indx = static_cast<uint16_t>(i);
}

void RenumberInsts(TSf2Riff& doc) {
  for (size_t i = 0; i < doc.AllInsts.size(); ++i) doc.AllInsts[i]->IIndx = static_cast<uint16_t>(i);
}

// Destroys all retired objects together, leaving raw pointers to them dangling. While undo states
// exist it changes nothing and returns false.
bool FreeRetired(TSf2Riff& doc) {
  if (!doc.UndoStates.empty()) return false;
  doc.Retired.reset();
  return true;
}

}  // namespace zanit
