#pragma once
// Placing an instrument's samples on the keyboard: the list of its splits
// the region editor shows, their order by root key, the even distribution of
// all splits over a range of keys, and storing a split's key and velocity
// range (into its stereo partner's split too). Free of Qt.
#include <string>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TRegionEntry {
  std::string Text;  // "%.2d:name", a stereo pair as "%.2d:common(Stereo)"
  int Split = 0;
};

struct TKeyRange {
  int Lo = 0, Hi = 127;
  bool operator==(const TKeyRange&) const = default;
};

// One entry per split from 1 on that has a sample, right samples left out
// when their left partner plays in the instrument (it stands for the pair).
std::vector<TRegionEntry> ArrangeEntries(const RInstData& id);

// Orders the entries by root key (then text); `whole` becomes the keys the
// listed splits cover (a split without a key range covers 0..127).
void SortEntriesByRoot(const RInstData& id, std::vector<TRegionEntry>& entries, TKeyRange& whole);

// The ranges of `n` entries spread over from..to: each gets
// (to - from + 1) / n keys; to <= from gives one key each and lets the last
// run to 127. False with `error` when the range is too small (nothing to
// apply); an empty result for fewer than 2 entries.
bool DistributeRange(int n, int from, int to, std::vector<TKeyRange>& ranges, std::string& error);

// Sets the key and velocity range of `split`, and of the first other split
// that plays the partner of a left or right sample. 1 or 2 splits written;
// 0 when the split has no sample (nothing written).
int StoreRegion(RInstData& id, int split, TKeyRange keys, TKeyRange velocities);

}  // namespace zanit
