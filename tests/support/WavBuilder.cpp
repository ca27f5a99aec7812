/*
 * Assembles a WAV image in memory, chunk by chunk. BuildWav gathers the form type and chunks in
 * one body, then puts the RIFF header in front once the body's length is known. The helpers append
 * to the caller's buffer, so call order is file order.
 */
#include "WavBuilder.h"

#include "Sf2Records.h"

namespace zanit::test {

namespace {
void Id(std::vector<uint8_t>& o, const char* id) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(id[i]));
}
// The size field is written as given and may disagree with `d`; the pad byte follows the real
// length, so three bytes occupy four.
void Chunk(std::vector<uint8_t>& o, const char* id, const std::vector<uint8_t>& d, uint32_t sizeField) {
  Id(o, id);
  PutU32(o, sizeField);
  o.insert(o.end(), d.begin(), d.end());
  if (d.size() % 2) o.push_back(0);
}
}  // namespace

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& v) {
  std::vector<uint8_t> o;
  for (int16_t x : v) PutU16(o, static_cast<uint16_t>(x));
  return o;
}

std::vector<uint8_t> BuildWav(const TFixWav& w) {
  std::vector<uint8_t> body;
  Id(body, "WAVE");
  std::vector<uint8_t> fmt;
  PutU16(fmt, w.FormatTag);
  PutU16(fmt, w.Channels);
  PutU32(fmt, w.Rate);
  const uint16_t align = static_cast<uint16_t>(w.Channels * ((w.Bits + 7) / 8));
  PutU32(fmt, w.Rate * align);
  PutU16(fmt, align);
  PutU16(fmt, w.Bits);
  // The extension length leaves out the 16 basic bytes and this field: 40 gives 22, filled by the
  // 2 + 4 + 2 + 14 bytes below.
  if (w.FmtSize >= 18) PutU16(fmt, static_cast<uint16_t>(w.FmtSize - 18));
  if (w.FmtSize >= 40) {
    PutU16(fmt, w.Bits);
    PutU32(fmt, w.Channels == 2 ? 3 : 4);
    PutU16(fmt, w.SubFormat);
    const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), guidTail, guidTail + 14);
  }
  Chunk(body, "fmt ", fmt, static_cast<uint32_t>(fmt.size()));
  if (w.OddChunk) Chunk(body, "LIST", {'I', 'N', 'F'}, 3);
  std::vector<uint8_t> smpl, cue;
  if (w.SmplNote >= 0) {
    for (uint32_t v : {0u, 0u, 22676u, static_cast<uint32_t>(w.SmplNote), w.SmplFraction, 0u, 0u,
                       static_cast<uint32_t>(w.SmplLoops.size()), 0u})
      PutU32(smpl, v);
    for (auto& [s, e] : w.SmplLoops)
      for (uint32_t v : {0u, 0u, s, e, 0u, 0u}) PutU32(smpl, v);
  }
  if (!w.Cues.empty()) {
    PutU32(cue, static_cast<uint32_t>(w.Cues.size()));
    for (size_t i = 0; i < w.Cues.size(); ++i) {
      PutU32(cue, static_cast<uint32_t>(i + 1));
      PutU32(cue, w.Cues[i]);
      Id(cue, "data");
      PutU32(cue, 0);
      PutU32(cue, 0);
      PutU32(cue, w.Cues[i]);
    }
  }
  auto addLoopChunks = [&] {
    if (w.CueBeforeSmpl && !cue.empty()) Chunk(body, "cue ", cue, static_cast<uint32_t>(cue.size()));
    // Empty when SmplNote is negative, so SmplLoops are then ignored.
    if (!smpl.empty()) Chunk(body, "smpl", smpl, static_cast<uint32_t>(smpl.size()));
    if (!w.CueBeforeSmpl && !cue.empty()) Chunk(body, "cue ", cue, static_cast<uint32_t>(cue.size()));
  };
  // 0xFFFFFFFF selects the real length, so that value itself cannot be requested as a mismatched
  // size.
  if (w.WriteData)
    Chunk(body, "data", w.Data, w.DataSizeField == 0xFFFFFFFF ? static_cast<uint32_t>(w.Data.size()) : w.DataSizeField);
  addLoopChunks();
  std::vector<uint8_t> out;
  Id(out, "RIFF");
  // Counts "WAVE", chunk headers and pads, but not this header's eight bytes; DataSizeField does
  // not affect it.
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace zanit::test
