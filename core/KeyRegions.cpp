/*
 * Turns an instrument's splits into a list of keyboard regions and writes edited ranges back.
 * ArrangeEntries builds the list, and SortEntriesByRoot reorders it in place and measures the keys
 * it covers. Both refer to a split by the index stored in its entry, so the entries hold good only
 * while the splits keep their order. DistributeRange is plain arithmetic on key numbers, and
 * StoreRegion alone changes the instrument.
 */
#include "KeyRegions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Sf2Generators.h"
#include "Sf2Zones.h"
#include "ZoneTools.h"

namespace zanit {

namespace {

// A right sample whose left partner plays in another split of `id`: that
// partner's entry places both.
bool LeftPartnerListed(const RInstData& id, int split, const RSampleData* sd) {
  // The link must run both ways: a left sample that names another partner does not stand for this
  // one, so the right sample keeps its own entry.
  const RSampleData* left = sd->SampleLink;
  if (!left || left->SampleType != stLeft || left->SampleLink != sd) return false;
  for (int s = 1; s < id.numSplits(); ++s)
    if (s != split && id.SplitIGENs[static_cast<size_t>(s)].Sample == left) return true;
  return false;
}

}  // namespace

std::vector<TRegionEntry> ArrangeEntries(const RInstData& id) {
  std::vector<TRegionEntry> out;
  int number = 0;
  for (int s = 1; s < id.numSplits(); ++s) {
    const RSampleData* sd = id.SplitIGENs[static_cast<size_t>(s)].Sample;
    if (!sd || (sd->SampleType == stRight && LeftPartnerListed(id, s, sd))) continue;
    char num[16];
    // The number counts listed entries, not splits: if split 2 is skipped, split 3 shows as "02:".
    // The real index travels in the entry's Split.
    std::snprintf(num, sizeof num, "%.2d:", ++number);
    std::string text = num;
    if (sd->SampleType == stLeft && sd->SampleLink) {
      const std::string& a = sd->SName;
      const std::string& b = sd->SampleLink->SName;
      // The pair is named by what both names share: "Piano(L)" and "Piano(R)" share "Piano(",
      // giving "Piano(Stereo)". "PianoL" and "PianoR" share no bracket, so one is added.
      size_t n = 0;
      while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
      std::string common = a.substr(0, n);
      if (common.empty() || common.back() != '(') common += "(";
      text += common + "Stereo)";
    } else {
      text += sd->SName;
    }
    out.push_back({text, s});
  }
  return out;
}

void SortEntriesByRoot(const RInstData& id, std::vector<TRegionEntry>& entries, TKeyRange& whole) {
  auto key = [&](const TRegionEntry& e) {
    char buf[8];
    // Three digits make text order agree with number order: "060" sorts before "100", while "60"
    // would sort after it.
    std::snprintf(buf, sizeof buf, "%.3d", RootKeyOf(id.SplitIGENs[static_cast<size_t>(e.Split)], 0));
    return buf + e.Text;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const TRegionEntry& a, const TRegionEntry& b) { return key(a) < key(b); });
  // Starts inside out so that the first entry sets both ends.
  whole = {127, 0};
  for (const TRegionEntry& e : entries) {
    const RGenValue& kr = id.SplitIGENs[static_cast<size_t>(e.Split)].Gens[gKeyRange];
    whole.Lo = std::min(whole.Lo, kr.Defined ? static_cast<int>(kr.Lo()) : 0);
    whole.Hi = std::max(whole.Hi, kr.Defined ? static_cast<int>(kr.Hi()) : 127);
  }
  if (entries.empty()) whole = {0, 127};
}

bool DistributeRange(int n, int from, int to, std::vector<TKeyRange>& ranges, std::string& error) {
  ranges.clear();
  if (n < 2) return true;
  // Keys per region less one; negative when there are fewer keys than entries. With to <= from it
  // is always negative here, and 0 then gives steps of one key.
  float a = static_cast<float>(to - from + 1) / static_cast<float>(n) - 1.0f;
  if (a < 0) {
    if (to > from) {
      error = "The number of samples is too large for the range.";
      return false;
    }
    a = 0;
  }
  const int last = to > from ? to : 127;
  // One key each from "From" on: the keys up to 127 must be enough, or the
  // samples beyond them would all be piled onto key 127.
  if (from + n - 1 > last) {
    error = "The number of samples is too large for the range.";
    return false;
  }
  // Each region starts at its rounded step and ends just before the next
  // one starts: rounding both ends on their own lets a half step give two
  // regions one key, or leave a key between them to none.
  std::vector<int> lows(static_cast<size_t>(n));
  float c = static_cast<float>(from);
  for (int i = 0; i < n; ++i) {
    // Three entries over 0..127 step by 42.67: the starts 0, 43 and 85 give 0..42, 43..84 and
    // 85..127.
    int lo = static_cast<int>(std::nearbyint(c));
    if (i > 0) lo = std::max(lo, lows[static_cast<size_t>(i - 1)] + 1);
    lows[static_cast<size_t>(i)] = lo;
    c += a + 1;
  }
  for (int i = 0; i < n; ++i) {
    TKeyRange r;
    r.Lo = std::clamp(lows[static_cast<size_t>(i)], 0, 127);
    r.Hi = i == n - 1 ? last : lows[static_cast<size_t>(i + 1)] - 1;
    r.Hi = std::clamp(std::max(r.Hi, r.Lo), 0, 127);
    ranges.push_back(r);
  }
  return true;
}

int StoreRegion(RInstData& id, int split, TKeyRange keys, TKeyRange velocities) {
  if (split < 1 || split >= id.numSplits()) return 0;
  const RSampleData* sd = id.SplitIGENs[static_cast<size_t>(split)].Sample;
  if (!sd) return 0;
  // Low bound in the low byte, high bound in the next: 36..48 becomes 36 + 256 * 48 = 12324.
  const int keyAmount = keys.Lo + 256 * keys.Hi, velAmount = velocities.Lo + 256 * velocities.Hi;
  auto write = [&](int s) {
    SetIGENValue(&id, s, gKeyRange, keyAmount);
    SetIGENValue(&id, s, gVelRange, velAmount);
  };
  write(split);
  int written = 1;
  if ((sd->SampleType == stLeft || sd->SampleType == stRight) && sd->SampleLink)
    for (int s = 1; s < id.numSplits(); ++s)
      if (s != split && id.SplitIGENs[static_cast<size_t>(s)].Sample == sd->SampleLink) {
        write(s);
        ++written;
        break;
      }
  id.IChanged = true;
  if (id.Sf2) id.Sf2->FChanged = true;
  return written;
}

}  // namespace zanit
