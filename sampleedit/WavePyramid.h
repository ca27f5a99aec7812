#pragma once
// Minimum and maximum of any frame range of a sample in logarithmic time:
// levels of block extremes (16 frames, 32, 64 ...) built once, so that the
// waveform view paints a pixel column without a pass over its frames.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zanit {

class TWavePyramid {
 public:
  TWavePyramid() = default;
  // Builds the levels over `points` (the buffer is kept alive).
  explicit TWavePyramid(std::shared_ptr<const std::vector<int16_t>> points);
  size_t Size() const { return points_ ? points_->size() : 0; }
  const std::shared_ptr<const std::vector<int16_t>>& Points() const { return points_; }
  // Smallest and largest value of frames [a, b) (clamped to the data);
  // {0, 0} for an empty range.
  std::pair<int16_t, int16_t> MinMax(size_t a, size_t b) const;

 private:
  static constexpr int kBase = 4;  // level 0: blocks of 16 frames
  std::shared_ptr<const std::vector<int16_t>> points_;
  std::vector<std::vector<std::pair<int16_t, int16_t>>> levels_;
};

}  // namespace zanit
