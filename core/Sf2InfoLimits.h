#pragma once
// The longest INFO texts a SoundFont file holds, terminating zero aside:
// readers refuse a file with a longer one.
#include <cstddef>

namespace zanit {

constexpr size_t kInfoTextMax = 255;
constexpr size_t kInfoCommentMax = 65535;

}  // namespace zanit
