// Samples: copies between documents, comparison, deletion, purge.
#include <algorithm>
#include <unordered_set>

#include "Sf2Edit.h"
#include "Sf2Paste.h"
#include "Sf2Retired.h"

namespace zanit {

namespace {

bool IsStereoType(uint16_t t) { return t == stLeft || t == stRight; }

// Points of `a` and `b` compared over the sample's length.
bool SameData(const TWaveData& a, const TWaveData& b, uint32_t n) {
  // Extra points past the sample's length are ignored when both buffers reach it: with n = 100,
  // buffers of 146 and 100 points match if their first 100 do. A shorter buffer falls back to
  // comparing the whole containers, which also keeps the read within bounds.
  if (a.size() >= n && b.size() >= n) return std::equal(a.begin(), a.begin() + n, b.begin());
  return a == b;
}

}  // namespace

// Pass two real samples: a null argument would match each sample that has no link. The document's
// own flag is not set here, so the caller has to act on a true result.
bool LetGoOfOldPartners(TSf2Riff* doc, const RSampleData* a, const RSampleData* b) {
  bool changed = false;
  if (doc)
    for (auto& s : doc->AllSamples)
      if (s.get() != a && s.get() != b && (s->SampleLink == a || s->SampleLink == b)) {
        s->SampleLink = nullptr;
        if (s->SampleType == stLeft || s->SampleType == stRight) s->SampleType = stMono;
        s->Changed = true;
        changed = true;
      }
  return changed;
}

// Indx, Wave and WaveX are left out, so the caller sets them. SampleLink is copied as a plain
// pointer; across documents it would point into the source, which is why CopySampleToDocument
// clears it afterwards.
void CopySampleData(RSampleData& target, const RSampleData& source) {
  target.NumSamples = source.NumSamples;
  target.Startloop = source.Startloop;
  target.Endloop = source.Endloop;
  target.SampleRate = source.SampleRate;
  target.FileOfs = source.FileOfs;
  target.SName = source.SName;
  target.Correction = source.Correction;
  target.SampleLink = source.SampleLink;
  target.SampleType = source.SampleType;
  target.OriginalKey = source.OriginalKey;
  target.Changed = source.Changed;
  target.wChanged = source.wChanged;
  target.sampleFile = source.sampleFile;
}

// The cheap fields are compared first, so the data of `b` is fetched only for a sample that
// already agrees in name, length, loop, rate, key, correction and type.
bool SamplesEqual(TSf2Riff* doc, RSampleData* a, RSampleData* b) {
  if (!a || !b || !a->Wave) return false;
  if (a == b) return true;
  if (a->SName != b->SName || a->NumSamples != b->NumSamples || a->Startloop != b->Startloop ||
      a->Endloop != b->Endloop || a->SampleRate != b->SampleRate || a->OriginalKey != b->OriginalKey ||
      a->Correction != b->Correction || a->SampleType != b->SampleType)
    return false;
  // A search runs this over a whole document, so data that was loaded just for the test is let go
  // again and data already in memory stays.
  const bool wasLoaded = b->WaveLoaded();
  TWaveArr wb = doc ? doc->GetWaveShared(b) : b->Wave;
  const TWaveArr wa = a->Wave;
  const bool equal = wb && wa && SameData(*wa, *wb, a->NumSamples);
  if (!wasLoaded && doc) doc->ReleaseWave(b);
  return equal;
}

bool FindEqualSample(TSf2Riff* target, TSf2Riff* source, RSampleData* SD, RSampleData*& Found) {
  Found = nullptr;
  if (!target || !source || !SD) return false;
  const bool wasLoaded = SD->WaveLoaded();
  // SamplesEqual answers false while the first sample has no Wave, so the data is loaded once here
  // for the whole loop.
  source->GetRSampleDataWav(SD);
  for (auto& s : target->AllSamples)
    if (SamplesEqual(target, SD, s.get())) {
      Found = s.get();
      break;
    }
  if (!wasLoaded) source->ReleaseWave(SD);
  return Found != nullptr;
}

bool CopySampleToDocument(TSf2Riff* target, TSf2Riff* source, RSampleData* SD, bool WithLink, RSampleData*& NewSD) {
  NewSD = nullptr;
  if (!target || !source || !SD) return false;
  // Within one document the sample itself serves as the result and the answer is true, although no
  // copy is made.
  if (target == source) {
    NewSD = SD;
    return true;
  }
  if (source->IndexOfSample(SD) < 0) return false;
  // Positions are stored in 16 bits; with this limit the highest one given out is 65534.
  if (target->AllSamples.size() >= 65535) return false;
  // The buffers are shared with the source: cheap, and immune to whatever
  // the source document does later (save, edit, close, delete).
  const bool wasLoaded = SD->WaveLoaded();
  // Both buffers are taken before ReleaseWave below, so the copy can still receive them. They are
  // fetched before the search for an equal sample, which then finds the data loaded and leaves it
  // so.
  TWaveArr wave = source->GetWaveShared(SD);
  TWaveXArr waveX = wave ? source->GetWaveXShared(SD) : nullptr;
  RSampleData* equal = nullptr;
  FindEqualSample(target, source, SD, equal);
  if (!wasLoaded) source->ReleaseWave(SD);
  if (equal) {
    NewSD = equal;
    return false;
  }
  auto copy = std::make_unique<RSampleData>();
  CopySampleData(*copy, *SD);
  copy->Indx = static_cast<uint16_t>(target->AllSamples.size());
  copy->Changed = true;
  // The copied link points at a sample of the source document. The pair is rebuilt further down
  // with a partner from the target.
  copy->SampleLink = nullptr;
  if (wave) {
    copy->Wave = std::move(wave);
    copy->WaveX = std::move(waveX);
    copy->wChanged = true;  // the target's file does not hold it yet
    copy->sampleFile.reset();
    copy->FileOfs = 0;
  } else if (!copy->sampleFile) {
    // No data to be had now: refer to where the source keeps it.
    TsampleFile f;
    // Outside file type 3 the offset counts 16-bit points from SampleFPos, hence the doubling:
    // offset 1000 with SampleFPos 500 gives byte 2500. The cast makes the sum run in 64 bits.
    f.FPos = source->FileType == 3 ? SD->FileOfs : 2 * static_cast<uint64_t>(SD->FileOfs) + source->SampleFPos;
    f.sFormat = 1;
    f.SmplSize = 2;
    f.sFilename = source->FileName;
    f.IsStereo = false;
    copy->sampleFile = f;
  }
  NewSD = copy.get();
  target->AllSamples.push_back(std::move(copy));
  Touch(target);

  if (WithLink && IsStereoType(NewSD->SampleType)) {
    int count = 0;
    // This check can repair the link in the source, so copying with WithLink may alter the source
    // document too.
    if (CheckStereoLinks(source, SD, count, nullptr, nullptr) && SD->SampleLink) {
      RSampleData* partner = nullptr;
      // An equal partner already in the target is reused. Otherwise it is copied with WithLink
      // false, which stops the two halves from copying each other without end. If that fails,
      // partner stays null and no pair is made.
      if (!FindEqualSample(target, source, SD->SampleLink, partner))
        CopySampleToDocument(target, source, SD->SampleLink, false, partner);
      if (partner && partner != NewSD) LinkStereoPair(target, NewSD, partner);
    }
  }
  return true;
}

// Counting starts at split 1, since split 0 is the global split; a sample referenced only there
// counts as unused.
bool SampleInUse(const TSf2Riff* doc, const RSampleData* SD) {
  if (!doc || !SD) return false;
  for (auto& i : doc->AllInsts)
    for (size_t s = 1; s < i->SplitIGENs.size(); ++s)
      if (i->SplitIGENs[s].Sample == SD) return true;
  return false;
}

int InstrumentsUsingSample(const TSf2Riff* doc, const RSampleData* SD, std::vector<RInstData*>& List) {
  List.clear();
  if (!doc || !SD) return 0;
  for (auto& i : doc->AllInsts)
    for (size_t s = 1; s < i->SplitIGENs.size(); ++s)
      if (i->SplitIGENs[s].Sample == SD) {
        // Leaving the split loop at the first hit lists an instrument once, even if three of its
        // splits play the sample.
        List.push_back(i.get());
        break;
      }
  return static_cast<int>(List.size());
}

// SD is removed even when splits still play it; only its partner is tested for use.
int DeleteSample(TSf2Riff* doc, RSampleData* SD, bool /*Pack*/) {
  if (!doc || !SD || doc->IndexOfSample(SD) < 0) return 0;
  doc->ReleaseWave(SD);
  RSampleData* partner = nullptr;
  if (IsStereoType(SD->SampleType) && SD->SampleLink && SD->SampleLink != SD &&
      doc->IndexOfSample(SD->SampleLink) >= 0) {
    RSampleData* p = SD->SampleLink;
    // A partner that is still played stays and becomes mono, as its link would point at a removed
    // sample. An unused one goes along, making the result 2.
    if (SampleInUse(doc, p)) {
      p->SampleType = stMono;
      p->SampleLink = nullptr;
      p->Changed = true;
    } else {
      partner = p;
      doc->ReleaseWave(p);
    }
  }
  // Both halves leave the list before positions are renumbered and references to them dropped, so
  // those two steps run once on the final list.
  int removed = RetireSample(*doc, SD) ? 1 : 0;
  if (partner && RetireSample(*doc, partner)) ++removed;
  RenumberSamples(*doc);
  DropStaleReferences(*doc);
  Touch(doc);
  return removed;
}

void RenameSample(TSf2Riff* doc, RSampleData* SD, const std::string& name) {
  if (!doc || !SD || doc->IndexOfSample(SD) < 0) return;
  SD->SName = name.size() > 20 ? name.substr(0, 20) : name;
  SD->Changed = true;
  doc->FChanged = true;
}

void SampleDataChanged(TSf2Riff* doc, RSampleData* /*SD*/) {
  if (doc) doc->FChanged = true;
}

void PurgeUnused(TSf2Riff* doc, int& InstsRemoved, int& SamplesRemoved) {
  InstsRemoved = SamplesRemoved = 0;
  if (!doc) return;
  // Instruments first: samples used only by them go in the same run.
  std::unordered_set<const RInstData*> usedInsts;
  for (auto& p : doc->AllPresets)
    for (size_t l = 1; l < p->Layers.size(); ++l) usedInsts.insert(p->Layers[l].Instrument);
  std::vector<RInstData*> unusedInsts;
  // Candidates are gathered first and retired in a second loop, because retiring changes the list
  // being walked.
  for (auto& i : doc->AllInsts)
    if (!usedInsts.count(i.get())) unusedInsts.push_back(i.get());
  for (RInstData* i : unusedInsts)
    if (RetireInst(*doc, i)) ++InstsRemoved;
  RenumberInsts(*doc);
  DropStaleReferences(*doc);

  std::unordered_set<const RSampleData*> usedSamples;
  for (auto& i : doc->AllInsts)
    for (size_t s = 1; s < i->SplitIGENs.size(); ++s) usedSamples.insert(i->SplitIGENs[s].Sample);
  std::vector<RSampleData*> unusedSamples;
  for (auto& s : doc->AllSamples)
    if (!usedSamples.count(s.get())) unusedSamples.push_back(s.get());
  // DeleteSample may already have taken a later entry as partner. For an unused linked pair the
  // first call removes both and adds 2, and the second half is then skipped.
  for (RSampleData* s : unusedSamples)
    if (doc->IndexOfSample(s) >= 0) SamplesRemoved += DeleteSample(doc, s, false);
  RenumberSamples(*doc);
  if (InstsRemoved || SamplesRemoved) Touch(doc);
}

}  // namespace zanit
