/*
 * Answers range queries for the smallest and largest sample value from precomputed block extremes.
 * The constructor fills levels_ from the frames upwards, halving the block count until one block
 * is left. MinMax reads loose frames at the two ends directly and covers the middle with the
 * largest blocks that fit, so both rely on the same block size and pairing.
 */
#include "WavePyramid.h"

#include <algorithm>

namespace zanit {

TWavePyramid::TWavePyramid(std::shared_ptr<const std::vector<int16_t>> points) : points_(std::move(points)) {
  if (!points_) return;
  const auto& p = *points_;
  const size_t block = size_t{1} << kBase;
  // Rounded up, so the last block may be short but is not empty: 100 frames give 7 blocks, then
  // levels of 4, 2 and 1.
  std::vector<std::pair<int16_t, int16_t>> level((p.size() + block - 1) / block);
  for (size_t i = 0; i < level.size(); ++i) {
    const auto first = p.begin() + static_cast<ptrdiff_t>(i * block);
    const auto last = p.begin() + static_cast<ptrdiff_t>(std::min(p.size(), (i + 1) * block));
    const auto [mn, mx] = std::minmax_element(first, last);
    level[i] = {*mn, *mx};
  }
  levels_.push_back(std::move(level));
  while (levels_.back().size() > 1) {
    // prev refers into levels_ and is dead after the push_back below, which may move the storage.
    const auto& prev = levels_.back();
    std::vector<std::pair<int16_t, int16_t>> next((prev.size() + 1) / 2);
    for (size_t i = 0; i < next.size(); ++i) {
      next[i] = prev[2 * i];
      if (2 * i + 1 < prev.size()) {
        next[i].first = std::min(next[i].first, prev[2 * i + 1].first);
        next[i].second = std::max(next[i].second, prev[2 * i + 1].second);
      }
    }
    levels_.push_back(std::move(next));
  }
}

std::pair<int16_t, int16_t> TWavePyramid::MinMax(size_t a, size_t b) const {
  b = std::min(b, Size());
  if (a >= b) return {0, 0};
  const auto& p = *points_;
  // Start values that the first frame or block taken replaces.
  int16_t mn = 32767, mx = -32768;
  auto take = [&](int16_t lo, int16_t hi) {
    mn = std::min(mn, lo);
    mx = std::max(mx, hi);
  };
  const size_t block = size_t{1} << kBase;
  size_t A = (a + block - 1) / block, B = b / block;  // whole blocks [A, B)
  if (A >= B) {
    for (size_t i = a; i < b; ++i) take(p[i], p[i]);
    return {mn, mx};
  }
  for (size_t i = a; i < A * block; ++i) take(p[i], p[i]);
  for (size_t i = B * block; i < b; ++i) take(p[i], p[i]);
  // Bottom-up over the levels: an odd edge block is taken on its own, the
  // rest moves up as pairs.
  for (size_t l = 0; A < B && l < levels_.size(); ++l, A /= 2, B /= 2) {
    const auto& lv = levels_[l];
    if (A & 1) take(lv[A].first, lv[A].second), ++A;
    if (B & 1) --B, take(lv[B].first, lv[B].second);
    if (A >= B) break;
  }
  return {mn, mx};
}

}  // namespace zanit
