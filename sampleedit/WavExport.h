#pragma once
// A sample (or a stereo pair) as a 16-bit PCM WAV file with its loop as two
// cue points. Free of Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "SampleOps.h"

namespace zanit {

// The file's bytes: RIFF/WAVE, "fmt ", "cue " with two points whose sample
// offsets are the loop start and end, "data". `frames` are interleaved.
std::vector<uint8_t> BuildWavFile(const std::vector<int16_t>& frames, int channels, uint32_t rate,
                                  uint32_t loopStart, uint32_t loopEnd);

// True when the export writes both channels: a Left/Right sample whose
// partner links back to it.
bool ExportsStereo(const TSampleWork& w, bool stereoPair);
// The proposed file name (without extension): the common start of the two
// names of a pair, else the sample's name; the first "/" becomes "(".
std::string ExportName(const TSampleWork& w, bool stereo);

struct TExportResult {
  bool Written = false;
  std::string Error;  // text for the user; may be set with Written (short partner)
};
// Writes the committed data of the sample (and its partner) with the working
// loop to `path`, safely (a temporary file renamed over the target).
TExportResult ExportSampleWav(const TSampleWork& w, bool stereoPair, const std::string& path);

}  // namespace zanit
