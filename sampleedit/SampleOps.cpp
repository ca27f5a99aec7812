/*
 * Keeps a sample's edits in a work object until they are committed. Loading fills a header copy
 * and a working loop from the record. The loop tools move the working loop, while the audio tools
 * build wave copies and adjust the header copies. CommitHeader and CommitWave then write these
 * into the record and its stereo partner, asking for an undo state first. The working loop leads
 * while editing, so code that changes the header copy's loop must bring the two back together. The
 * root key and correction setters ending in Now, and the link functions, write to the records
 * directly.
 */
#include "SampleOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Sf2Edit.h"

namespace zanit {

namespace {

// Accepts one decimal number with blanks or tabs around it; anything left over, as in "12x", fails
// and leaves v alone. strtoll saturates a number that is too large, and the range checks of the
// callers then turn it away.
bool ParseInt(std::string s, int64_t& v) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  s = s.substr(b, s.find_last_not_of(" \t") - b + 1);
  char* end = nullptr;
  const long long x = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0') return false;
  v = x;
  return true;
}

// The frames a record can deliver now.
uint32_t Available(const RSampleData& sd) {
  // The record's length and the size of its data can differ, for example after a trim was
  // committed, so the smaller one counts.
  if (!sd.Wave) return 0;
  return static_cast<uint32_t>(std::min<size_t>(sd.Wave->size(), sd.NumSamples));
}

// Without a copy the record must have data, as sd.Wave is dereferenced unchecked. The result is
// shorter than L when the source is, so a caller that needs exactly L frames has to pad it.
TWaveData FirstFrames(const TWaveData* copy, const RSampleData& sd, uint32_t L) {
  const TWaveData& src = copy ? *copy : *sd.Wave;
  const size_t n = std::min<size_t>(L, src.size());
  return TWaveData(src.begin(), src.begin() + static_cast<ptrdiff_t>(n));
}

void Changed(TSampleWork& w) {
  if (w.Doc) SampleDataChanged(w.Doc, w.SampleData);
}

// A record's loop kept inside its length.
void ClampLoop(RSampleData& sd) {
  // An empty sample is handled first because NumSamples - 1 would wrap around to the largest
  // unsigned value.
  if (sd.NumSamples == 0) {
    sd.Startloop = sd.Endloop = 0;
    return;
  }
  // The end is limited before the start, so the start is held against the corrected end: in 100
  // frames a loop of 150 to 200 becomes 99 to 99.
  sd.Endloop = std::min(sd.Endloop, sd.NumSamples - 1);
  sd.Startloop = std::min(sd.Startloop, sd.Endloop);
}

}  // namespace

RSampleDataX HeaderOf(const RSampleData& sd) {
  RSampleDataX x;
  x.NumSamples = sd.NumSamples;
  x.Startloop = sd.Startloop;
  x.Endloop = sd.Endloop;
  x.SampleRate = sd.SampleRate;
  x.Index = sd.Indx;
  x.Correction = sd.Correction;
  x.OriginalKey = sd.OriginalKey;
  x.wChanged = sd.wChanged;
  x.SampleType = sd.SampleType;
  x.SampleLink = sd.SampleLink;
  return x;
}

std::string SampleTypeText(uint16_t type) {
  switch (type) {
    case 1: return "Mono";
    case 2: return "Right";
    case 4: return "Left";
    case 8: return "Linked";
    case 32769: return "ROM, Mono";
    case 32770: return "ROM, Right";
    case 32772: return "ROM, Left";
    case 32776: return "ROM, Linked";
    default: return "";
  }
}

std::string KeyText(int key, float hz, bool middleCIsC3) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d (%s%d=%.1fHz)", key, NoteName(key).c_str(), key / 12 - (middleCIsC3 ? 2 : 0),
                static_cast<double>(hz));
  return buf;
}

// Key 69 with 0 cents gives 8.176 · 2^5.75, about 440 Hz.
double KeyHz(int key, int cents) { return 8.176 * std::pow(2.0, key / 12.0 + cents / 1200.0); }

// The pointer belongs to the work or to the record. It must not be kept across an edit, commit or
// revert, which can replace or drop the data behind it.
const TWaveData* TSampleWork::Points() const {
  if (WaveCopy) return &*WaveCopy;
  return SampleData && SampleData->Wave ? SampleData->Wave.get() : nullptr;
}

const TWaveData* TSampleWork::LinkPoints() const {
  if (WaveCopyLink) return &*WaveCopyLink;
  return SampleDataLink && SampleDataLink->Wave ? SampleDataLink->Wave.get() : nullptr;
}

void RefreshLink(TSampleWork& w) {
  RSampleData* const before = w.SampleDataLink;
  // Partner and header copy are cleared first, so every early exit leaves the work without a
  // partner. The header copy is rebuilt from the record, which drops header edits pending for the
  // partner.
  w.SampleDataLink = nullptr;
  w.SampleDataLinkX = {};
  RSampleData* sd = w.SampleData;
  if (!sd) return;
  RSampleData* p = sd->SampleLink;
  // A link counts just for a Left or Right sample, not to itself, and when the document still
  // lists the partner. That lookup comes before p is dereferenced.
  if ((sd->SampleType == stLeft || sd->SampleType == stRight) && p && p != sd && w.Doc &&
      w.Doc->IndexOfSample(p) >= 0) {
    w.SampleDataLink = p;
    w.SampleDataLinkX = HeaderOf(*p);
    w.Doc->GetRSampleDataWav(p);
  }
  // Audio edited for another partner must not be committed into this one.
  if (w.SampleDataLink != before) w.WaveCopyLink.reset();
}

TLoadResult LoadSampleWork(TSf2Riff& doc, RSampleData* sd, TSampleWork& w) {
  // The work is reset before any check. After Rom or NoData the header copy therefore has length
  // 0, which makes the loop steps and drags do nothing.
  w = TSampleWork{};
  w.Doc = &doc;
  w.SampleData = sd;
  if (!sd) return TLoadResult::NoData;
  if (IsRomType(sd->SampleType)) return TLoadResult::Rom;
  if (!doc.GetRSampleDataWav(sd) || !sd->Wave) return TLoadResult::NoData;
  // Corrected before HeaderOf runs, so that the record and the header copy agree on 60.
  if (sd->OriginalKey >= 128) sd->OriginalKey = 60;
  w.SampleDataX = HeaderOf(*sd);
  // A loop point of 2147483647 or more is not taken over; the working point then stays 0.
  if (sd->Startloop < 2147483647u) w.LoopStart = sd->Startloop;
  if (sd->Endloop < 2147483647u) w.LoopEnd = sd->Endloop;
  RefreshLink(w);
  return TLoadResult::Ok;
}

// --- loop points ---

void LoopStartDown(TSampleWork& w) {
  if (w.SampleDataX.NumSamples == 0) return;
  // Stepping below 0 wraps to 100 frames before the loop end: with the end at 500 the start goes
  // from 0 to 400, with the end at 80 it stays at 0.
  if (--w.LoopStart < 0) w.LoopStart = w.LoopEnd > 100 ? w.LoopEnd - 100 : 0;
  w.HeaderPending = true;
}

void LoopStartUp(TSampleWork& w) {
  if (w.SampleDataX.NumSamples == 0) return;
  // The start may reach the end but not pass it.
  if (w.LoopStart < w.LoopEnd) ++w.LoopStart;
  w.HeaderPending = true;
}

void LoopEndDown(TSampleWork& w) {
  if (w.SampleDataX.NumSamples == 0) return;
  if (w.LoopEnd > 0) --w.LoopEnd;
  // An end that has come down to the start jumps to the last frame: in 1000 frames a loop of 100
  // to 101 becomes 100 to 999.
  if (w.LoopStart >= w.LoopEnd) w.LoopEnd = static_cast<int64_t>(w.SampleDataX.NumSamples) - 1;
  w.HeaderPending = true;
}

void LoopEndUp(TSampleWork& w) {
  if (w.SampleDataX.NumSamples == 0) return;
  if (w.LoopEnd < static_cast<int64_t>(w.SampleDataX.NumSamples) - 1) ++w.LoopEnd;
  w.HeaderPending = true;
}

void RemoveLoop(TSampleWork& w) {
  w.LoopStart = w.LoopEnd = 0;
  w.HeaderPending = true;
}

bool LoopFits(int64_t start, int64_t end, uint32_t numSamples) {
  // The pair 0 and 0 stands for no loop and fits even an empty sample.
  if (start == 0 && end == 0) return true;
  return start >= 0 && start < end && end < static_cast<int64_t>(numSamples);
}

bool SetLoop(TSampleWork& w, int64_t start, int64_t end) {
  // Checked against the header copy's length, so a pending trim or added silence already counts.
  if (!LoopFits(start, end, w.SampleDataX.NumSamples)) return false;
  w.LoopStart = start;
  w.LoopEnd = end;
  w.HeaderPending = true;
  return true;
}

bool SetTypedLoop(TSampleWork& w, const std::string& text) {
  // The search starts at the second character, so a leading minus stays with the first number: "-5
  // - 10" splits into -5 and 10 and is then refused by LoopFits.
  const size_t dash = text.find('-', 1);
  if (dash == std::string::npos) return false;
  int64_t s = 0, e = 0;
  if (!ParseInt(text.substr(0, dash), s) || !ParseInt(text.substr(dash + 1, 99), e)) return false;
  return SetLoop(w, s, e);
}

bool SetTypedRootKey(TSampleWork& w, const std::string& text) {
  int64_t k = 0;
  if (!ParseInt(text, k) || k < 1 || k > 127) return false;
  w.SampleDataX.OriginalKey = static_cast<uint8_t>(k);
  w.HeaderPending = true;
  return true;
}

bool SetTypedCorrection(TSampleWork& w, const std::string& text) {
  int64_t c = 0;
  // Text that is no number becomes -120, just outside the range, so the next check refuses both
  // cases.
  if (!ParseInt(text, c)) c = -120;
  if (c < -119 || c > 119) return false;
  w.SampleDataX.Correction = static_cast<int8_t>(c);
  w.HeaderPending = true;
  return true;
}

bool DragLoopEnd(TSampleWork& w, int64_t f) {
  const int64_t n = w.SampleDataX.NumSamples;
  // Both limits are exclusive: with the start at 100 in 1000 frames, f may be 111 to 989.
  if (n == 0 || !(w.LoopStart + 10 < f && f < n - 10)) return false;
  w.LoopEnd = f;
  w.HeaderPending = true;
  return true;
}

bool DragLoopStart(TSampleWork& w, int64_t f) {
  const int64_t n = w.SampleDataX.NumSamples;
  if (n == 0 || !(0 < f && f < n - 1)) return false;
  // The end follows 10 frames behind; near the sample's end the start stops
  // where the end still fits.
  if (f + 10 > n - 1) f = n - 11;
  // With 11 frames or fewer, n - 11 is not above 0, so there is no room for a start and 10 frames
  // behind it.
  if (f <= 0) return false;
  w.LoopStart = f;
  // The end moves just when it is closer than 10 frames. In 1000 frames a drag to 995 stops at 989
  // and puts the end at 999.
  if (w.LoopEnd < w.LoopStart + 10) w.LoopEnd = w.LoopStart + 10;
  w.HeaderPending = true;
  return true;
}

// --- audio tools ---

void SmoothLoopPoints(TWaveData& wave, int64_t loopStart, int64_t loopEnd, int k) {
  const int64_t N = static_cast<int64_t>(wave.size());
  if (N == 0 || k < 1) return;
  // The source window runs from k frames before the loop start to k frames after it, and e walks
  // the matching window around the loop end. If the source window reaches past the data, nothing
  // is changed.
  const int64_t a = std::max<int64_t>(loopStart - k, 0);
  const int64_t b = loopStart + k;
  if (a >= N || b >= N) return;
  int64_t e = std::max<int64_t>(loopEnd - k, 0);
  if (e >= N - 1) return;
  // g is the share of the frame near the loop start. It climbs to 1 in steps of 1/(k + 1), then f
  // changes sign and it falls again. For k = 3 the shares are 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5.
  // Unless a window is cut at frame 0, the frame at the loop end thus becomes equal to the one at
  // the loop start.
  float f = 1.0f / static_cast<float>(k + 1);
  float g = f;
  for (int64_t j = a; j <= b && j <= N - 1 && e < N - 1; ++j) {
    const float v = static_cast<float>(wave[static_cast<size_t>(j)]) * g +
                    (1.0f - g) * static_cast<float>(wave[static_cast<size_t>(e)]);
    // The blend is written in place, rounded and limited to 16 bits. The loop condition on e keeps
    // the last frame of the data unchanged.
    wave[static_cast<size_t>(e)] = static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0f, 32767.0f));
    ++e;
    g += f;
    if (g < 0) break;
    if (f > 0 && g > 1) {
      f = -f;
      g = 1;
    }
  }
}

bool SmoothLoop(TSampleWork& w, int k) {
  RSampleData* sd = w.SampleData;
  if (!sd || !sd->Wave || IsRomType(sd->SampleType)) return false;
  const uint32_t N = Available(*sd);
  if (N == 0 || sd->NumSamples == 0xFFFFFFFFu) return false;
  // Starts from the record's audio and not from WaveCopy, so a second call with another k replaces
  // the first result instead of smoothing it again. Any other pending audio edit is replaced too.
  TWaveData copy(sd->Wave->begin(), sd->Wave->begin() + N);
  SmoothLoopPoints(copy, w.LoopStart, w.LoopEnd, std::clamp(k, 5, 1000));
  w.WaveCopy = std::move(copy);
  w.WavePending = true;
  return true;
}

bool TrimToLoopEnabled(const TSampleWork& w) {
  if (!w.SampleData) return false;
  // Needs a loop of more than 100 frames with a tail worth cutting: in a record of 1000 frames the
  // loop end may be at most 991.
  return w.LoopEnd - w.LoopStart > 100 && w.LoopEnd < static_cast<int64_t>(w.SampleData->NumSamples) - 8;
}

std::string TrimWarning(const TSampleWork& w) {
  if (!w.Doc || !w.SampleData) return "";
  std::vector<RInstData*> users;
  InstrumentsUsingSample(w.Doc, w.SampleData, users);
  for (RInstData* inst : users) {
    // Split 0 is the global one, so the splits that play samples start at 1. The first split that
    // gives a reason to object decides the text.
    for (size_t z = 1; z < inst->SplitIGENs.size(); ++z) {
      const RInstGenList& split = inst->SplitIGENs[z];
      if (split.Sample != w.SampleData) continue;
      int mode = 0;
      // The split's own mode wins over the global split's; when neither defines one, mode 0
      // applies.
      if (split.Gens[gSampleModes].Defined)
        mode = split.Gens[gSampleModes].sAmount();
      else if (inst->SplitIGENs[0].Gens[gSampleModes].Defined)
        mode = inst->SplitIGENs[0].Gens[gSampleModes].sAmount();
      const std::string who = ("The instrument " + inst->IName).substr(0, 45) + " uses this sample ";
      if (mode == 0)
        return who + "without looping!!\nRemoving the trailing part is not a good idea afterall.";
      // Just the two lowest bits are compared; with both set, playback goes on past the loop after
      // key up, into the part a trim would remove.
      if ((mode & 3) == 3)
        return who +
               "and has set the loop to continue to end after key up.\n"
               "Removing the trailing part may not be such a good idea afterall.";
    }
  }
  return "";
}

void TrimToLoop(TSampleWork& w, bool withLink) {
  if (!w.SampleData || w.LoopEnd < 0) return;
  // Shortens the length and leaves the audio alone: a loop end of 500 in 1000 frames gives 510.
  // The record takes the new length with CommitHeader.
  w.SampleDataX.NumSamples =
      static_cast<uint32_t>(std::min<int64_t>(w.LoopEnd + 10, static_cast<int64_t>(w.SampleData->NumSamples)));
  // The partner is cut behind its own loop, never past its own data.
  if (withLink && w.SampleDataLink)
    w.SampleDataLinkX.NumSamples = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{w.SampleDataLink->Endloop} + 10, w.SampleDataLink->NumSamples));
  w.HeaderPending = true;
}

namespace {

// One sample of AddSilence: `x` its header copy, `copy` its wave copy.
std::string SilenceOne(TSampleWork& w, RSampleData& sd, RSampleDataX& x, std::optional<TWaveData>& copy,
                       TSilenceWhere where, int64_t n, TSilenceLoop loop, bool isMain) {
  // A partner without data is passed over without an error.
  if (!sd.Wave) return "";
  if (where == TSilenceWhere::LoopRegion) {
    const int64_t s = sd.Startloop, e = sd.Endloop;
    // This branch works on the loop in the record, not on the working loop, and wants more than 8
    // frames in front of it and behind it.
    if (!(s > 8 && e < static_cast<int64_t>(sd.NumSamples) - 8 && s < e)) return "Invalid loop range!";
    if (!copy || copy->size() < sd.NumSamples) copy = FirstFrames(nullptr, sd, sd.NumSamples);
    const int64_t stop = std::min<int64_t>(e, static_cast<int64_t>(copy->size()));
    // The frame at the loop end itself is not cleared, as the range excludes its last position.
    std::fill(copy->begin() + s, copy->begin() + stop, int16_t{0});
    return "";
  }
  const uint32_t L = x.NumSamples;
  // Added in 64 bits, since the sum could wrap in 32. A count below 1 or a sum that is too large
  // changes nothing and gives no error text.
  if (n < 1 || uint64_t{L} + static_cast<uint64_t>(n) > 0xFFFFFFF0ull) return "";
  TWaveData src = FirstFrames(copy ? &*copy : nullptr, sd, L);
  // Frames missing from the source are filled with silence, so that the new copy has exactly L + n
  // frames, as the header copy will say.
  src.resize(L, 0);
  TWaveData out;
  out.reserve(src.size() + static_cast<size_t>(n));
  if (where == TSilenceWhere::Beginning) out.assign(static_cast<size_t>(n), 0);
  out.insert(out.end(), src.begin(), src.end());
  if (where == TSilenceWhere::End) out.resize(out.size() + static_cast<size_t>(n), 0);
  copy = std::move(out);
  x.NumSamples = L + static_cast<uint32_t>(n);
  if (isMain) {
    // The main sample's working loop may be newer than its header copy, so it is taken over before
    // the move and handed back afterwards. The partner moves the loop in its own header copy.
    x.Startloop = static_cast<uint32_t>(std::max<int64_t>(w.LoopStart, 0));
    x.Endloop = static_cast<uint32_t>(std::max<int64_t>(w.LoopEnd, 0));
  }
  const uint32_t un = static_cast<uint32_t>(n);
  // For 1000 frames, 200 silent ones and a loop of 100 to 500: silence at the beginning gives 0 to
  // 199 with ToSilence and 300 to 700 with TowardsEnd. At the end ToSilence gives 1000 to 1199,
  // and TowardsEnd leaves the loop where it is.
  if (where == TSilenceWhere::Beginning) {
    if (loop == TSilenceLoop::ToSilence) {
      x.Startloop = 0;
      x.Endloop = un - 1;
    } else if (loop == TSilenceLoop::TowardsEnd) {
      x.Startloop += un;
      x.Endloop += un;
    }
  } else if (loop == TSilenceLoop::ToSilence) {
    x.Startloop = L;
    x.Endloop = L + un - 1;
  }
  if (isMain) {
    w.LoopStart = x.Startloop;
    w.LoopEnd = x.Endloop;
  }
  return "";
}

}  // namespace

std::string AddSilence(TSampleWork& w, TSilenceWhere where, int64_t n, TSilenceLoop loop, bool withLink) {
  if (!w.SampleData || !w.SampleData->Wave || IsRomType(w.SampleData->SampleType)) return "";
  // The partner is handled even when the main sample was refused; its error is returned just when
  // the main sample has none.
  std::string err = SilenceOne(w, *w.SampleData, w.SampleDataX, w.WaveCopy, where, n, loop, true);
  if (withLink && w.SampleDataLink) {
    const std::string e2 =
        SilenceOne(w, *w.SampleDataLink, w.SampleDataLinkX, w.WaveCopyLink, where, n, loop, false);
    if (err.empty()) err = e2;
  }
  if (w.WaveCopy) {
    w.WavePending = true;
    w.HeaderPending = true;
  }
  return err;
}

int64_t CountLeadingSilence(const TWaveData& points, int threshold) {
  // Widening to int matters for -32768, whose absolute value does not fit 16 bits. With threshold
  // 10 the frames 0, -4, 12 give 2.
  for (size_t i = 0; i < points.size(); ++i)
    if (std::abs(int{points[i]}) > threshold) return static_cast<int64_t>(i);
  return 0;
}

int64_t SilenceToDelete(const TSampleWork& w, int threshold) {
  const TWaveData* p = w.Points();
  if (!p) return 0;
  const int64_t c1 = CountLeadingSilence(*p, threshold);
  const TWaveData* q = w.LinkPoints();
  if (!q) return c1;
  int64_t c2 = CountLeadingSilence(*q, threshold);
  if (c2 == 0) c2 = c1;  // a partner that never exceeds the threshold does not limit
  // DeleteSilence cuts the same count from both sides to keep them in step, so the shorter silence
  // decides: 300 and 120 give 120.
  return std::min(c1, c2);
}

namespace {

// Needs n below x.NumSamples, which DeleteSilence checks, or the unsigned length would wrap.
// Deleting 200 frames turns a loop of 150 to 900 into 0 to 700.
void DeleteFront(RSampleData& sd, RSampleDataX& x, std::optional<TWaveData>& copy, int64_t n) {
  const uint32_t un = static_cast<uint32_t>(n);
  x.NumSamples -= un;
  // A loop point inside the deleted part goes to the new first frame. The
  // header copy holds the loop of the audio as edited so far (an earlier
  // deletion already moved it).
  x.Startloop = x.Startloop >= un ? x.Startloop - un : 0;
  x.Endloop = x.Endloop >= un ? x.Endloop - un : 0;
  if (!copy) copy = FirstFrames(nullptr, sd, sd.NumSamples);
  copy->erase(copy->begin(), copy->begin() + std::min<int64_t>(n, static_cast<int64_t>(copy->size())));
}

}  // namespace

std::string DeleteSilence(TSampleWork& w, int64_t n) {
  if (n <= 0 || !w.SampleData || !w.SampleData->Wave) return "";
  // Both samples are checked before either is touched, so a refusal leaves no half-done deletion.
  if (n >= w.SampleDataX.NumSamples || (w.SampleDataLink && w.SampleDataLink->Wave &&
                                        n >= w.SampleDataLinkX.NumSamples))
    return "Cannot delete the whole sample!";
  DeleteFront(*w.SampleData, w.SampleDataX, w.WaveCopy, n);
  if (w.SampleDataLink && w.SampleDataLink->Wave) DeleteFront(*w.SampleDataLink, w.SampleDataLinkX, w.WaveCopyLink, n);
  w.LoopStart = w.SampleDataX.Startloop;
  w.LoopEnd = w.SampleDataX.Endloop;
  w.HeaderPending = w.WavePending = true;
  return "";
}

// --- committing ---

bool CommitHeader(TSampleWork& w, bool updateLinkLoop, const TUndoRecorder& recordUndo) {
  RSampleData* sd = w.SampleData;
  if (!w.Doc || !sd || IsRomType(sd->SampleType)) return false;
  const bool withLink = w.SampleDataLink != nullptr;
  // The undo state must be taken before the first write and cover the partner too when there is
  // one. A refusal leaves the records untouched.
  if (recordUndo && !recordUndo(withLink ? UndoEditSamples : UndoEditSample)) return false;
  const RSampleDataX& x = w.SampleDataX;
  // A negative point would turn into a huge frame number in the unsigned fields.
  w.LoopStart = std::max<int64_t>(w.LoopStart, 0);
  w.LoopEnd = std::max<int64_t>(w.LoopEnd, 0);
  // A pending longer copy (added silence) gives its length with the wave
  // commit; until then the record keeps to the data it has.
  sd->NumSamples = sd->Wave ? std::min<uint32_t>(x.NumSamples, static_cast<uint32_t>(sd->Wave->size())) : x.NumSamples;
  sd->Startloop = static_cast<uint32_t>(w.LoopStart);
  sd->Endloop = static_cast<uint32_t>(w.LoopEnd);
  ClampLoop(*sd);
  sd->Correction = x.Correction;
  sd->OriginalKey = x.OriginalKey;
  sd->SampleType = x.SampleType;
  sd->SampleLink = x.SampleLink;
  sd->Changed = true;
  // The header copy keeps the loop as it was before ClampLoop, so CommitWave can restore it. With
  // 200 silent frames waiting behind 1000, a loop of 1000 to 1199 is held at 999 in the record
  // until the longer data arrives.
  w.SampleDataX.Startloop = static_cast<uint32_t>(w.LoopStart);
  w.SampleDataX.Endloop = static_cast<uint32_t>(w.LoopEnd);
  if (RSampleData* p = w.SampleDataLink) {
    const RSampleDataX& lx = w.SampleDataLinkX;
    // Without this flag the partner's record keeps its loop, merely clamped to the length; a loop
    // moved in its header copy is written by CommitWave.
    if (updateLinkLoop) {
      p->Startloop = static_cast<uint32_t>(w.LoopStart);
      p->Endloop = static_cast<uint32_t>(w.LoopEnd);
      w.SampleDataLinkX.Startloop = p->Startloop;
      w.SampleDataLinkX.Endloop = p->Endloop;
    }
    p->NumSamples = p->Wave ? std::min<uint32_t>(lx.NumSamples, static_cast<uint32_t>(p->Wave->size())) : lx.NumSamples;
    ClampLoop(*p);
    // Both sides share root key and correction, whatever the partner's header copy says.
    p->OriginalKey = sd->OriginalKey;
    p->Correction = sd->Correction;
    p->SampleType = lx.SampleType;
    p->SampleLink = lx.SampleLink;
    p->Changed = true;
  }
  Changed(w);
  w.HeaderPending = false;
  return true;
}

bool CommitWave(TSampleWork& w, const TUndoRecorder& recordUndo) {
  RSampleData* sd = w.SampleData;
  if (!w.Doc || !sd || !w.WaveCopy || IsRomType(sd->SampleType)) return false;
  // The partner takes part just when it has a wave copy of its own.
  const bool withLink = w.WaveCopyLink && w.SampleDataLink;
  if (recordUndo && !recordUndo(withLink ? UndoEditSamples : UndoEditSample)) return false;
  // Gives the record a new block of data of its own, so later edits to the work's copy do not
  // reach the document. The length follows the data, and the loop is clamped to it.
  auto put = [&](RSampleData& r, const TWaveData& data) {
    w.Doc->SetWave(&r, std::make_shared<const TWaveData>(data), nullptr);
    r.NumSamples = static_cast<uint32_t>(data.size());
    ClampLoop(r);
    r.Changed = r.wChanged = true;
  };
  put(*sd, *w.WaveCopy);
  // A loop committed before the longer data arrived (silence at the end)
  // was held inside the old length; it takes its place now.
  if (LoopFits(w.SampleDataX.Startloop, w.SampleDataX.Endloop, sd->NumSamples)) {
    sd->Startloop = w.SampleDataX.Startloop;
    sd->Endloop = w.SampleDataX.Endloop;
  }
  w.SampleDataX.wChanged = true;
  if (withLink) {
    RSampleData& p = *w.SampleDataLink;
    put(p, *w.WaveCopyLink);
    // The partner's loop moves with its own data in the same way.
    if (LoopFits(w.SampleDataLinkX.Startloop, w.SampleDataLinkX.Endloop, p.NumSamples)) {
      p.Startloop = w.SampleDataLinkX.Startloop;
      p.Endloop = w.SampleDataLinkX.Endloop;
    }
    w.SampleDataLinkX.wChanged = true;
  }
  Changed(w);
  // The wave copies stay in the work, so the editor goes on showing them and a further silence
  // edit builds on them.
  w.WavePending = false;
  return true;
}

void RevertWork(TSampleWork& w) {
  if (!w.SampleData) return;
  w.SampleDataX = HeaderOf(*w.SampleData);
  w.LoopStart = w.SampleData->Startloop;
  w.LoopEnd = w.SampleData->Endloop;
  RefreshLink(w);
  // RefreshLink keeps the partner's wave copy while the partner is the same, so it has to be
  // dropped here.
  w.WaveCopy.reset();
  w.WaveCopyLink.reset();
  w.HeaderPending = w.WavePending = false;
}

bool SetRootKeyNow(TSampleWork& w, int key, const TUndoRecorder& recordUndo) {
  if (!w.SampleData || key < 0 || key > 127 || w.SampleDataX.NumSamples == 0) return false;
  if (recordUndo && !recordUndo(w.SampleDataLink ? UndoEditSamples : UndoEditSample)) return false;
  // Header copy and record both get the key; otherwise a later CommitHeader would put the old one
  // back. Other pending edits stay pending.
  w.SampleDataX.OriginalKey = static_cast<uint8_t>(key);
  w.SampleData->OriginalKey = static_cast<uint8_t>(key);
  w.SampleData->Changed = true;
  if (w.SampleDataLink) {
    w.SampleDataLink->OriginalKey = static_cast<uint8_t>(key);
    w.SampleDataLink->Changed = true;
    w.SampleDataLinkX.OriginalKey = static_cast<uint8_t>(key);
  }
  Changed(w);
  return true;
}

bool SetCorrectionNow(TSampleWork& w, int cents, const TUndoRecorder& recordUndo) {
  if (!w.SampleData || cents < -128 || cents > 127) return false;
  // Just the shown sample changes here, so the undo state covers one record. The partner gets the
  // correction with the next CommitHeader.
  if (recordUndo && !recordUndo(UndoEditSample)) return false;
  w.SampleDataX.Correction = static_cast<int8_t>(cents);
  w.SampleData->Correction = static_cast<int8_t>(cents);
  w.SampleData->Changed = true;
  Changed(w);
  return true;
}

void SetDetected(TSampleWork& w, int key, int cents) {
  // Limited before the cast, since 130 would otherwise wrap to -126 in 8 bits.
  w.SampleDataX.Correction = static_cast<int8_t>(std::clamp(cents, -128, 127));
  w.SampleDataX.OriginalKey = static_cast<uint8_t>(std::clamp(key, 0, 127));
  w.HeaderPending = true;
}

TSplitInfo SplitInfoOf(const RSampleDataX& x, const RInstGenList& split) {
  const auto& g = split.Gens;
  auto v = [&](int n) { return int64_t{g[static_cast<size_t>(n)].sAmount()}; };
  auto def = [&](int n) { return g[static_cast<size_t>(n)].Defined; };
  TSplitInfo s;
  // The coarse part counts blocks of 32768 frames and the fine part is signed: coarse 2 with fine
  // -100 gives 65436.
  s.StartOffset = v(4) * 32768 + v(0);
  s.StopOffset = v(12) * 32768 + v(1);
  s.LoopStart = x.Startloop;
  s.LoopEnd = x.Endloop;
  if (def(45) || def(2)) s.LoopStart += v(45) * 32768 + v(2);
  if (def(50) || def(3)) s.LoopEnd += v(50) * 32768 + v(3);
  // Compares the results, so offsets that add up to 0 count as none.
  s.HasLoopOffsets = s.LoopStart != x.Startloop || s.LoopEnd != x.Endloop;
  if (def(51)) s.CoarseTune = static_cast<int>(v(51));
  if (def(52)) s.FineTune = static_cast<int>(v(52));
  if (def(58)) s.RootKey = static_cast<int>(v(58));
  // Looped stays empty when the split does not define the mode, which SplitRows shows as a blank
  // row and not as "No".
  if (def(54)) s.Looped = v(54) != 0;
  return s;
}

std::vector<std::string> SplitRows(const TSplitInfo& s, bool middleCIsC3) {
  std::vector<std::string> r(7);
  if (s.StartOffset) r[0] = std::to_string(s.StartOffset);
  if (s.HasLoopOffsets) r[1] = std::to_string(s.LoopStart) + " - " + std::to_string(s.LoopEnd);
  if (s.CoarseTune) r[2] = std::to_string(*s.CoarseTune);
  if (s.RootKey) {
    // Just the note name uses the limited key; the number is shown as stored, so -1 appears with
    // the name of key 0.
    const int k = std::clamp(*s.RootKey, 0, 127);
    r[3] = std::to_string(*s.RootKey) + " (" + NoteName(k) + std::to_string(k / 12 - (middleCIsC3 ? 2 : 0)) + ")";
  }
  if (s.FineTune) r[4] = std::to_string(*s.FineTune);
  if (s.Looped) r[5] = *s.Looped ? "Yes" : "No";
  if (s.StopOffset) r[6] = std::to_string(s.StopOffset);
  return r;
}

int CheckLink(TSampleWork& w) {
  if (!w.Doc || !w.SampleData) return -2;
  // Noted before the check and the removal below, as both the status and the decision to unlink
  // depend on the link there was at the start.
  const bool hadPartner = w.SampleData->SampleLink != nullptr;
  int count = 0;
  const bool found = CheckStereoLinks(w.Doc, w.SampleData, count, nullptr, nullptr);
  int status;
  if (found)
    status = count == 1 ? 1 : 0;
  else
    status = hadPartner && count == -1 ? -1 : -2;
  // A link that failed the check is removed even when the status is -2.
  if (!found && hadPartner) ChangeLink(w, nullptr);
  RefreshLink(w);
  w.SampleDataX.SampleLink = w.SampleData->SampleLink;
  w.SampleDataX.SampleType = w.SampleData->SampleType;
  if (status != 0) Changed(w);
  return status;
}

void ChangeLink(TSampleWork& w, RSampleData* P) {
  RSampleData* sd = w.SampleData;
  if (!sd) return;
  if (!P || P == sd) {
    // The old partner is released just when it points back here; its link to another sample is
    // left alone.
    if (RSampleData* old = sd->SampleLink; old && old != sd && old->SampleLink == sd) {
      old->SampleLink = nullptr;
      old->SampleType = stMono;
      old->Changed = true;
    }
    sd->SampleLink = nullptr;
    sd->SampleType = stMono;
  } else {
    // A mono sample takes the side opposite to P. If both are mono, this one becomes right and P
    // left.
    if (sd->SampleType == stMono) {
      sd->SampleType = P->SampleType == stRight ? stLeft : stRight;
      if (P->SampleType == stMono) P->SampleType = stLeft;
    } else if (P->SampleType == stMono || P->SampleType == sd->SampleType) {
      P->SampleType = sd->SampleType == stRight ? stLeft : stRight;
    }
    sd->SampleLink = P;
    P->SampleLink = sd;
    P->Changed = true;
  }
  sd->Changed = true;
  if (w.Doc) w.Doc->Generation++;
  // Without this the next CommitHeader would write the old link and type back. RefreshLink comes
  // after the record is changed because it reads the partner from there.
  w.SampleDataX.SampleLink = sd->SampleLink;
  w.SampleDataX.SampleType = sd->SampleType;
  RefreshLink(w);
  Changed(w);
}

}  // namespace zanit
