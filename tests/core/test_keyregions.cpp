// The region editor's arithmetic: the entries of an instrument, their order
// by root key, the even distribution and storing a stereo pair's region.
#include <gtest/gtest.h>

#include "KeyRegions.h"
#include "Sf2Generators.h"
#include "ZoneTools.h"

namespace zanit {
namespace {

TEST(KeyRegions, Distribute) {
  struct Case {
    int n, from, to;
    std::vector<TKeyRange> want;  // empty with `ok`: nothing to do
    bool ok;
  } cases[] = {
      {4, 36, 59, {{36, 41}, {42, 47}, {48, 53}, {54, 59}}, true},
      {3, 60, 0, {{60, 60}, {61, 61}, {62, 127}}, true},  // "To" below "From": a key each, the last to 127
      {3, 60, 60, {{60, 60}, {61, 61}, {62, 127}}, true},
      {30, 36, 59, {}, false},
      {1, 36, 59, {}, true},
      {2, 0, 127, {{0, 63}, {64, 127}}, true},
      {3, 36, 43, {{36, 38}, {39, 40}, {41, 43}}, true},  // 8/3 keys each, rounded
      {2, 0, 4, {{0, 1}, {2, 4}}, true},  // 2.5 keys: the boundary halves round to even
      {2, 0, 6, {{0, 3}, {4, 6}}, true},  // 3.5 keys: key 3 still plays
  };
  for (const Case& c : cases) {
    std::vector<TKeyRange> got;
    std::string error;
    EXPECT_EQ(DistributeRange(c.n, c.from, c.to, got, error), c.ok) << c.n << " " << c.from << "-" << c.to;
    EXPECT_EQ(got, c.want) << c.n << " " << c.from << "-" << c.to;
    EXPECT_EQ(error.empty(), c.ok);
  }
}

// Whatever the count and the range, the regions follow each other without a
// gap or a shared key, from "From" to the last key ("To", or 127 with one key
// each); more samples than those keys are refused.
TEST(KeyRegions, DistributedRegionsTileTheRange) {
  for (int n = 2; n <= 130; ++n)
    for (int from : {0, 1, 36, 60, 100, 126, 127})
      for (int to : {0, from, from + 1, from + 7, 59, 100, 127}) {
        if (to > 127) continue;
        const int last = to > from ? to : 127;
        std::vector<TKeyRange> got;
        std::string error;
        const bool ok = DistributeRange(n, from, to, got, error);
        EXPECT_EQ(ok, n <= last - from + 1) << n << " " << from << "-" << to;
        if (!ok) {
          EXPECT_EQ(error, "The number of samples is too large for the range.");
          EXPECT_TRUE(got.empty());
          continue;
        }
        ASSERT_EQ(got.size(), static_cast<size_t>(n));
        EXPECT_EQ(got.front().Lo, from) << n << " " << from << "-" << to;
        EXPECT_EQ(got.back().Hi, last) << n << " " << from << "-" << to;
        for (int i = 0; i < n; ++i) {
          EXPECT_LE(got[i].Lo, got[i].Hi) << n << " " << from << "-" << to << " #" << i;
          if (i) EXPECT_EQ(got[i].Lo, got[i - 1].Hi + 1) << n << " " << from << "-" << to << " #" << i;
        }
      }
}

TEST(KeyRegions, EntriesOrderAndStereoRegions) {
  RSampleData violinL, violinR, flute, noRoot;
  violinL.SName = "Violin L";
  violinR.SName = "Violin R";
  violinL.SampleType = stLeft;
  violinR.SampleType = stRight;
  violinL.SampleLink = &violinR;
  violinR.SampleLink = &violinL;
  violinL.OriginalKey = violinR.OriginalKey = 67;
  flute.SName = "Flute";
  flute.OriginalKey = 72;
  noRoot.SName = "Low";
  noRoot.OriginalKey = 80;
  RInstData id;
  id.SplitIGENs.resize(6);
  id.SplitIGENs[1].Sample = &flute;
  id.SplitIGENs[2].Sample = &violinL;
  id.SplitIGENs[3].Sample = &violinR;
  id.SplitIGENs[4].Sample = &noRoot;
  id.SplitIGENs[4].Gens[gOverridingRootKey] = {true, 40};  // sorts by the override
  id.SplitIGENs[1].Gens[gKeyRange] = {true, static_cast<uint16_t>(70 | (90 << 8))};
  // split 5: no sample, not listed
  std::vector<TRegionEntry> e = ArrangeEntries(id);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].Text, "01:Flute");
  EXPECT_EQ(e[1].Text, "02:Violin (Stereo)");
  EXPECT_EQ(e[1].Split, 2);
  EXPECT_EQ(e[2].Text, "03:Low");
  TKeyRange whole;
  SortEntriesByRoot(id, e, whole);
  EXPECT_EQ(e[0].Split, 4);
  EXPECT_EQ(e[1].Split, 2);
  EXPECT_EQ(e[2].Split, 1);
  EXPECT_EQ(whole, (TKeyRange{0, 127}));  // splits without a key range cover all keys
  // An override of -1 is no override: the split sorts by its sample's key.
  id.SplitIGENs[4].Gens[gOverridingRootKey] = {true, static_cast<uint16_t>(-1)};
  EXPECT_EQ(RootKeyOf(id.SplitIGENs[4], 0), 80);
  SortEntriesByRoot(id, e, whole);
  EXPECT_EQ(e[0].Split, 2);
  EXPECT_EQ(e[1].Split, 1);
  EXPECT_EQ(e[2].Split, 4);
  id.SplitIGENs[4].Gens[gOverridingRootKey] = {true, 40};

  // The left sample's region goes to the right sample's split too.
  EXPECT_EQ(StoreRegion(id, 2, {60, 71}, {0, 100}), 2);
  for (int s : {2, 3}) {
    EXPECT_EQ(id.SplitIGENs[s].Gens[gKeyRange].Amount, 60 + 256 * 71) << s;
    EXPECT_EQ(id.SplitIGENs[s].Gens[gVelRange].Amount, 0 + 256 * 100) << s;
  }
  EXPECT_EQ(StoreRegion(id, 1, {72, 90}, {0, 127}), 1);
  EXPECT_EQ(StoreRegion(id, 5, {0, 1}, {0, 127}), 0);
  EXPECT_FALSE(id.SplitIGENs[5].Gens[gKeyRange].Defined);
}

// A right sample is left to its left partner's entry only when that partner
// plays in the instrument: otherwise nothing would ever place it.
TEST(KeyRegions, RightSampleWithoutItsLeftSplitIsListed) {
  RSampleData celloL, celloR, bassR;
  celloL.SName = "Cello L";
  celloR.SName = "Cello R";
  bassR.SName = "Bass R";
  celloL.SampleType = stLeft;
  celloR.SampleType = bassR.SampleType = stRight;
  celloL.SampleLink = &celloR;
  celloR.SampleLink = &celloL;  // Cello L plays in no split here
  celloR.OriginalKey = 48;
  bassR.OriginalKey = 36;  // right, without a link
  RInstData id;
  id.SplitIGENs.resize(3);
  id.SplitIGENs[1].Sample = &celloR;
  id.SplitIGENs[2].Sample = &bassR;
  std::vector<TRegionEntry> e = ArrangeEntries(id);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Text, "01:Cello R");
  EXPECT_EQ(e[0].Split, 1);
  EXPECT_EQ(e[1].Text, "02:Bass R");
  EXPECT_EQ(e[1].Split, 2);
  // With its left partner in the instrument, the pair has one entry.
  id.SplitIGENs.resize(4);
  id.SplitIGENs[3].Sample = &celloL;
  e = ArrangeEntries(id);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].Text, "01:Bass R");
  EXPECT_EQ(e[1].Text, "02:Cello (Stereo)");
  EXPECT_EQ(e[1].Split, 3);
}

}  // namespace
}  // namespace zanit
