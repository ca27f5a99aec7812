#include "Sf2Undo.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "Sf2Retired.h"
#include "UserIO.h"

namespace zanit {

namespace {

bool SavesPresets(TUndoActions k) {
  return k == UndoAll || k == UndoPastePreset || k == UndoNewPreset || k == UndoDelPreset || k == UndoEditPresets;
}
bool SavesInsts(TUndoActions k) {
  return k == UndoAll || k == UndoPastePreset || k == UndoPasteInstr || k == UndoNewInstr || k == UndoDelInstr ||
         k == UndoPurgeUnused || k == UndoEditInsts;
}
bool SavesSamples(TUndoActions k) {
  return k == UndoAll || k == UndoPastePreset || k == UndoPasteInstr || k == UndoNewSamples || k == UndoDelSample ||
         k == UndoPurgeUnused || k == UndoEditSamples;
}

int32_t PresetPosition(const TSf2Riff& doc, const RPresetData* PD) {
  for (size_t i = 0; i < doc.AllPresets.size(); ++i)
    if (doc.AllPresets[i].get() == PD) return static_cast<int32_t>(i);
  return -1;
}

// The sample editor's states keep the sample's buffers too (they are
// immutable and shared, so this copies no audio): undoing a wave edit puts
// the data from before it back, whatever file the document reads now.
bool KeepsWaves(TUndoActions k) { return k == UndoEditSample || k == UndoEditSamples; }

RSampleData HeaderCopy(const RSampleData& s, bool keepWave = false) {
  RSampleData c = s;
  if (!keepWave) {
    c.Wave.reset();
    c.WaveX.reset();
  }
  return c;
}

// Writes a recorded header back. The data stays the sample's own, so the
// length must stay within what the sample can still read.
void RestoreHeader(TSf2Riff& doc, RSampleData& s, const RSampleData& c, bool sameFile) {
  uint32_t n = c.NumSamples;
  if (sameFile && !c.Wave && !c.wChanged && !s.wChanged && s.sampleFile != c.sampleFile) {
    // The sample was pointed at other data since (a WAV file imported over
    // it): the place recorded still holds the recorded points.
    doc.SetWave(&s, nullptr, nullptr);
    s.sampleFile = c.sampleFile;
    s.FileOfs = c.FileOfs;
    s.wChanged = false;
  }
  if (c.Wave && c.Wave != s.Wave) {
    // Data of the state: kept in memory; it counts as changed unless it is
    // what the same file still holds.
    doc.SetWave(&s, c.Wave, c.WaveX);
    // An edit took a compressed sample off its stream; while the document
    // still reads the same file, the state's points are that stream's again.
    if (sameFile && !s.sampleFile && c.sampleFile && c.sampleFile->IsOgg()) s.sampleFile = c.sampleFile;
    s.wChanged = c.wChanged || !sameFile;
  }
  if (c.Wave) {
    n = std::min(n, static_cast<uint32_t>(c.Wave->size()));
  } else if (s.wChanged && s.Wave) {
    n = static_cast<uint32_t>(s.Wave->size());
  } else if (!s.sampleFile && !sameFile) {
    // The document's file was replaced: it holds the current length only.
    n = std::min(n, s.NumSamples);
  } else if (s.Wave && s.Wave->size() != n) {
    doc.ReleaseWave(&s);  // read again at the restored length
  }
  s.NumSamples = n;
  s.Endloop = std::min(c.Endloop, n);
  s.Startloop = std::min(c.Startloop, s.Endloop);
  s.SampleRate = c.SampleRate;
  s.SName = c.SName;
  s.Correction = c.Correction;
  s.SampleLink = c.SampleLink;
  s.SampleType = c.SampleType;
  s.OriginalKey = c.OriginalKey;
  s.Changed = c.Changed;
}

// Builds the list of the recorded objects in recorded order, taking each
// from the current list or from the retired store; what is left of the
// current list is retired.
template <class T, class Take, class Retire, class Apply>
void RestoreList(std::vector<std::unique_ptr<T>>& list, std::vector<TUndoCopy<T>>& copies, Take take, Retire retire,
                 Apply apply) {
  std::unordered_map<T*, size_t> at;
  for (size_t i = 0; i < list.size(); ++i) at[list[i].get()] = i;
  std::vector<std::unique_ptr<T>> rebuilt;
  rebuilt.reserve(copies.size());
  for (auto& c : copies) {
    std::unique_ptr<T> owned;
    auto it = at.find(c.Obj);
    if (it != at.end() && list[it->second]) owned = std::move(list[it->second]);
    if (!owned && c.Obj) owned = take(c.Obj);
    if (!owned) owned = std::make_unique<T>();  // freed meanwhile: a new object from the copy
    apply(*owned, c.Copy);
    rebuilt.push_back(std::move(owned));
  }
  std::vector<T*> leaving;
  std::vector<std::unique_ptr<T>> rest;
  for (auto& e : list)
    if (e) {
      leaving.push_back(e.get());
      rest.push_back(std::move(e));
    }
  list = std::move(rest);
  for (T* p : leaving) retire(p);
  list = std::move(rebuilt);
}

}  // namespace

bool AddUndoState(TSf2Riff* doc, TUndoActions kind, const TUndoSelection& sel) {
  if (!doc) return false;
  if ((kind == UndoEditPreset || kind == UndoEditLayer) && !IsLivePreset(*doc, sel.CurrentPreset)) return false;
  if ((kind == UndoEditInstr || kind == UndoEditSplit) && !IsLiveInst(*doc, sel.CurrentInstrument)) return false;
  if (kind == UndoEditSample && !IsLiveSample(*doc, sel.CurrentSample)) return false;
  try {
    auto rec = std::make_unique<TSf2UndoRecord>();
    rec->UndoAction = kind;
    if (SavesSamples(kind)) {
      rec->UAllSamples.reserve(doc->AllSamples.size());
      for (auto& s : doc->AllSamples) rec->UAllSamples.push_back({s.get(), HeaderCopy(*s, KeepsWaves(kind))});
    }
    if (SavesInsts(kind)) {
      rec->numInsts = static_cast<int32_t>(doc->AllInsts.size());
      rec->UInsts.reserve(doc->AllInsts.size());
      for (auto& i : doc->AllInsts) rec->UInsts.push_back({i.get(), *i});
    }
    if (SavesPresets(kind)) {
      rec->numPresets = static_cast<int32_t>(doc->AllPresets.size());
      rec->UPresets.reserve(doc->AllPresets.size());
      for (auto& p : doc->AllPresets) rec->UPresets.push_back({p.get(), *p});
    }
    switch (kind) {
      case UndoEditInfo:
        rec->ISNG = doc->ISNG;
        rec->INAM = doc->INAM;
        rec->ICOP = doc->ICOP;
        rec->ICRD = doc->ICRD;
        rec->ICMT = doc->ICMT;
        rec->IENG = doc->IENG;
        rec->ifil = doc->ifil;
        break;
      case UndoEditPreset:
      case UndoEditLayer:
        rec->numPresets = PresetPosition(*doc, sel.CurrentPreset);
        rec->UPresets.push_back({sel.CurrentPreset, *sel.CurrentPreset});
        break;
      case UndoEditInstr:
      case UndoEditSplit:
        rec->numInsts = doc->IndexOfInst(sel.CurrentInstrument);
        rec->UInsts.push_back({sel.CurrentInstrument, *sel.CurrentInstrument});
        break;
      case UndoEditSample:
        rec->UAllSamples.push_back({sel.CurrentSample, HeaderCopy(*sel.CurrentSample, true)});
        break;
      default:
        break;
    }
    rec->SampleChunkSize = doc->SampleChunkSize;
    rec->SampleFPos = doc->SampleFPos;
    rec->FS = doc->FS;
    doc->UndoStates.push_back(std::move(rec));
  } catch (const std::bad_alloc&) {
    UserIO().Error("Mission failed. Could not create undo data structure!");
    return false;
  }
  return true;
}

void RestoreUndoState(TSf2Riff* doc, TUndoSelection* sel) {
  if (!doc || doc->UndoStates.empty()) return;
  std::unique_ptr<TSf2UndoRecord> rec = std::move(doc->UndoStates.back());
  doc->UndoStates.pop_back();
  TSf2Riff& d = *doc;
  const TUndoActions kind = rec->UndoAction;
  const bool sameFile = rec->FS == d.FS;

  if (kind > UndoEditPresets) return;
  if (SavesSamples(kind)) {
    RestoreList(
        d.AllSamples, rec->UAllSamples, [&](RSampleData* p) { return TakeRetiredSample(d, p); },
        [&](RSampleData* p) { RetireSample(d, p); },
        [&](RSampleData& s, const RSampleData& c) { RestoreHeader(d, s, c, sameFile); });
    RenumberSamples(d);
    if (sameFile) {
      d.SampleChunkSize = rec->SampleChunkSize;
      d.SampleFPos = rec->SampleFPos;
    }
  }
  if (SavesInsts(kind)) {
    RestoreList(
        d.AllInsts, rec->UInsts, [&](RInstData* p) { return TakeRetiredInst(d, p); },
        [&](RInstData* p) { RetireInst(d, p); }, [](RInstData& i, RInstData& c) { i = std::move(c); });
    RenumberInsts(d);
    if (sel && sel->CurrentInstrument && !IsLiveInst(d, sel->CurrentInstrument))
      sel->CurrentInstrument = d.GetRInstData(sel->CurrentInstrument->IIndx);
  }
  if (SavesPresets(kind)) {
    RestoreList(
        d.AllPresets, rec->UPresets, [&](RPresetData* p) { return TakeRetiredPreset(d, p); },
        [&](RPresetData* p) { RetirePreset(d, p); }, [](RPresetData& p, RPresetData& c) { p = std::move(c); });
  }
  switch (kind) {
    case UndoEditInfo:
      d.ISNG = rec->ISNG;
      d.INAM = rec->INAM;
      d.ICOP = rec->ICOP;
      d.ICRD = rec->ICRD;
      d.ICMT = rec->ICMT;
      d.IENG = rec->IENG;
      d.ifil = rec->ifil;
      break;
    case UndoEditPreset:
    case UndoEditLayer: {
      auto& c = rec->UPresets.front();
      if (IsLivePreset(d, c.Obj)) *c.Obj = std::move(c.Copy);
      break;
    }
    case UndoEditInstr:
    case UndoEditSplit: {
      auto& c = rec->UInsts.front();
      if (!IsLiveInst(d, c.Obj)) {
        UserIO().Error("Error in RestoreSelInstr");
        return;
      }
      const uint16_t pos = c.Obj->IIndx;
      *c.Obj = std::move(c.Copy);
      c.Obj->IIndx = pos;
      break;
    }
    case UndoEditSample: {
      auto& c = rec->UAllSamples.front();
      if (IsLiveSample(d, c.Obj)) RestoreHeader(d, *c.Obj, c.Copy, sameFile);
      break;
    }
    default:
      break;
  }
  // Restored zones and links may name elements that left since.
  DropStaleReferences(d);
  if (sel) {
    if (sel->CurrentPreset && !IsLivePreset(d, sel->CurrentPreset)) sel->CurrentPreset = nullptr;
    if (sel->CurrentSample && !IsLiveSample(d, sel->CurrentSample)) sel->CurrentSample = nullptr;
  }
  Touch(doc);
}

void DeleteLastUndoState(TSf2Riff* doc) {
  if (doc && !doc->UndoStates.empty()) doc->UndoStates.pop_back();
}

}  // namespace zanit
