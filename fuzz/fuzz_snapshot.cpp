// An input split into a snapshot, its companion and the SF2 file it names:
// two 32-bit little-endian lengths (snapshot, companion), the snapshot, the
// companion, and the rest as "source.sf2" beside them. A snapshot that
// names "source.sf2" reads its samples from there. Opened as the document
// constructor opens a snapshot, then every sample loaded.
#include <algorithm>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zanit;
  if (size < 8) return 0;
  auto u32 = [&](size_t at) {
    return static_cast<size_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                               (static_cast<uint32_t>(data[at + 3]) << 24));
  };
  size_t left = size - 8;
  const size_t nSnap = std::min(u32(0), left);
  left -= nSnap;
  const size_t nSwav = std::min(u32(4), left);
  const uint8_t* p = data + 8;
  const std::string snap = fuzz::WriteInput("input.snap", p, nSnap);
  if (nSwav > 0)
    fuzz::WriteInput("input.swav", p + nSnap, nSwav);
  else
    fuzz::RemoveInput("input.swav");
  fuzz::WriteInput("source.sf2", p + nSnap + nSwav, left - nSwav);
  fuzz::OpenAndLoad(snap);
  return 0;
}
