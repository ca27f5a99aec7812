/*
 * Builds a WAV image in memory and hands it to TSafeFile in one piece. ExportSampleWav picks mono
 * or stereo through ExportsStereo, interleaves the channels, has BuildWavFile lay out the chunks,
 * and then writes. Audio and rate come from the sample's record, while the loop comes from the
 * working copy. ExportName must be given the result of ExportsStereo, because with stereo set it
 * reads the partner without a check.
 */
#include "WavExport.h"

#include <algorithm>

#include "SafeFile.h"

namespace zanit {

namespace {

// WAV numbers are little-endian, so the low byte goes first whatever the host's byte order.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

}  // namespace

std::vector<uint8_t> BuildWavFile(const std::vector<int16_t>& frames, int channels, uint32_t rate,
                                  uint32_t loopStart, uint32_t loopEnd) {
  const uint32_t D = static_cast<uint32_t>(frames.size() * 2);
  const uint16_t align = static_cast<uint16_t>(channels * 2);
  std::vector<uint8_t> b;
  // 104 header bytes: 12 for RIFF and WAVE, 24 for "fmt ", 60 for "cue " and 8 for the head of
  // "data". The RIFF size leaves out its own first 8 bytes, hence D + 96. D and that sum have to
  // fit in 32 bits.
  b.reserve(104 + D);
  PutId(b, "RIFF");
  Put32(b, D + 96);
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(channels));
  Put32(b, rate);
  Put32(b, rate * align);
  Put16(b, align);
  Put16(b, 16);
  PutId(b, "cue ");
  // 4 bytes for the count and two points of 24 bytes each: 4 + 48 = 52.
  Put32(b, 52);
  Put32(b, 2);
  for (uint32_t offset : {loopStart, loopEnd}) {
    for (int i = 0; i < 5; ++i) Put32(b, 0);
    Put32(b, offset);
  }
  PutId(b, "data");
  Put32(b, D);
  for (int16_t v : frames) Put16(b, static_cast<uint16_t>(v));
  return b;
}

bool ExportsStereo(const TSampleWork& w, bool stereoPair) {
  const RSampleData* sd = w.SampleData;
  return stereoPair && sd && w.SampleDataLink && (sd->SampleType == stLeft || sd->SampleType == stRight) &&
         sd->SampleLink == w.SampleDataLink && w.SampleDataLink->Wave;
}

std::string ExportName(const TSampleWork& w, bool stereo) {
  if (!w.SampleData) return "";
  std::string name = w.SampleData->SName;
  if (stereo) {
    const std::string& o = w.SampleDataLink->SName;
    size_t n = 0;
    while (n < name.size() && n < o.size() && name[n] == o[n]) ++n;
    // "Piano L" and "Piano R" give "Piano ", with the blank kept. Names with nothing in common
    // leave the sample's own name.
    if (n > 0) name = name.substr(0, n);
  }
  if (const size_t slash = name.find('/'); slash != std::string::npos) name[slash] = '(';
  return name;
}

TExportResult ExportSampleWav(const TSampleWork& w, bool stereoPair, const std::string& path) {
  TExportResult r;
  const RSampleData* sd = w.SampleData;
  // Nothing to export: Written stays false and Error stays empty, so the caller has no message to
  // show.
  if (!sd || !sd->Wave || IsRomType(sd->SampleType) || sd->NumSamples == 0) return r;
  const bool stereo = ExportsStereo(w, stereoPair);
  const uint32_t F = static_cast<uint32_t>(std::min<size_t>(sd->NumSamples, sd->Wave->size()));
  std::vector<int16_t> frames;
  if (!stereo) {
    frames.assign(sd->Wave->begin(), sd->Wave->begin() + F);
  } else {
    const RSampleData* left = sd->SampleType == stLeft ? sd : w.SampleDataLink;
    const RSampleData* right = left == sd ? w.SampleDataLink : sd;
    frames.assign(size_t{F} * 2, 0);
    // Frames the partner does not have stay silent.
    const size_t lf = std::min<size_t>({F, left->Wave->size(), left->NumSamples});
    const size_t rf = std::min<size_t>({F, right->Wave->size(), right->NumSamples});
    // Copying stops at the shorter channel. With F = 1000 and a partner of 800 frames, frames 800
    // to 999 are zero on both sides and Error is set; a partner of 1200 frames is cut at 1000.
    for (size_t i = 0; i < std::min(lf, rf); ++i) {
      frames[2 * i] = (*left->Wave)[i];
      frames[2 * i + 1] = (*right->Wave)[i];
    }
    if (std::min(lf, rf) < F)
      r.Error = "An exception occured. The file \"" + path + "\" may be invalid.";
  }
  const auto bytes = BuildWavFile(frames, stereo ? 2 : 1, sd->SampleRate,
                                  static_cast<uint32_t>(w.LoopStart), static_cast<uint32_t>(w.LoopEnd));
  TSafeFile f;
  // The chain stops at the first step that fails, so CommitTo is reached after a complete write.
  if (!f.Create(path) || !f.Write(bytes.data(), bytes.size()) || !f.Finish() || !f.CommitTo(path)) {
    r.Error = "Cannot write to file " + path;
    return r;
  }
  r.Written = true;
  return r;
}

}  // namespace zanit
