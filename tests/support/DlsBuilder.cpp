/*
 * Serialises a bank description into the bytes of a DLS file, working from the inside out because
 * a RIFF size can be written only once its content is complete. Small helpers append little-endian
 * fields to byte vectors, RiffChunk and RiffList wrap the results, and BuildDls nests them into
 * instruments, regions and waves. The pool table is computed from the finished wave lists, so it
 * must come after them. ChunkSizeOffsets goes the other way and walks finished bytes to find the
 * size fields, which lets a test corrupt them one at a time.
 */
#include "DlsBuilder.h"

#include <cstring>

namespace zanit::test {

namespace {

// Shifting fixes the byte order to low byte first, whatever the host: 0x0102 becomes 02 01.
void U16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Id(std::vector<uint8_t>& o, const char id[4]) { o.insert(o.end(), id, id + 4); }

// The terminating zero is part of the text and so counts in the chunk size; an odd total is padded
// by RiffChunk.
std::vector<uint8_t> Text(const std::string& s) {
  std::vector<uint8_t> d(s.begin(), s.end());
  d.push_back(0);
  return d;
}

// The leading 20 is the size of the fixed header, which ends with the loop count. Without a loop
// the data is 20 bytes; with one, a 16-byte loop record follows, making 36.
std::vector<uint8_t> Wsmp(const TDlsWsmp& w) {
  std::vector<uint8_t> d;
  U32(d, 20);
  U16(d, w.Unity);
  U16(d, static_cast<uint16_t>(w.FineTune));
  U32(d, static_cast<uint32_t>(w.Gain));
  U32(d, 0);
  U32(d, w.Loop ? 1 : 0);
  if (w.Loop) {
    U32(d, 16);
    U32(d, 0);
    U32(d, w.LoopStart);
    // A length, not an end position, unlike the "smpl" loops in BuildDls, which store the last
    // point.
    U32(d, w.LoopLength);
  }
  return RiffChunk("wsmp", d);
}

// Header size 8 and the count come first, then 12 bytes per connection: four 16-bit fields and the
// 32-bit scale. Two connections give 32 bytes.
std::vector<uint8_t> Art(const std::vector<TDlsConn>& conns, bool level2) {
  std::vector<uint8_t> d;
  U32(d, 8);
  U32(d, static_cast<uint32_t>(conns.size()));
  for (const auto& c : conns) {
    U16(d, c.Source);
    U16(d, c.Control);
    U16(d, c.Dest);
    U16(d, c.Transform);
    U32(d, static_cast<uint32_t>(c.Scale));
  }
  return RiffList(level2 ? "lar2" : "lart", {RiffChunk(level2 ? "art2" : "art1", d)});
}

}  // namespace

// The size field leaves out the pad byte: 3 data bytes give size 3 but 12 bytes in all. The
// padding keeps the next chunk on an even offset.
std::vector<uint8_t> RiffChunk(const char id[4], const std::vector<uint8_t>& data) {
  std::vector<uint8_t> o;
  Id(o, id);
  U32(o, static_cast<uint32_t>(data.size()));
  o.insert(o.end(), data.begin(), data.end());
  if (data.size() & 1) o.push_back(0);
  return o;
}

// The list type counts in the size. The items must be whole chunks, already padded, since they are
// joined without further alignment.
std::vector<uint8_t> RiffList(const char type[4], const std::vector<std::vector<uint8_t>>& items) {
  std::vector<uint8_t> body;
  Id(body, type);
  for (const auto& i : items) body.insert(body.end(), i.begin(), i.end());
  return RiffChunk("LIST", body);
}

std::vector<uint8_t> BuildDls(const TDlsBank& bank) {
  std::vector<std::vector<uint8_t>> top;
  if (bank.WriteColh) {
    std::vector<uint8_t> colh;
    // A ColhCount of 0 or more overrides the real count, so a header can disagree with the
    // instruments that follow.
    U32(colh, static_cast<uint32_t>(bank.ColhCount >= 0 ? bank.ColhCount : static_cast<int>(bank.Instruments.size())));
    top.push_back(RiffChunk("colh", colh));
  }
  std::vector<uint8_t> vers;
  U32(vers, 1);
  U32(vers, 0);
  top.push_back(RiffChunk("vers", vers));

  std::vector<std::vector<uint8_t>> lins;
  for (const auto& ins : bank.Instruments) {
    std::vector<std::vector<uint8_t>> items;
    std::vector<uint8_t> insh;
    U32(insh, static_cast<uint32_t>(ins.Regions.size()));
    U32(insh, ins.Bank);
    U32(insh, ins.Program);
    items.push_back(RiffChunk("insh", insh));
    std::vector<std::vector<uint8_t>> rgns;
    for (const auto& r : ins.Regions) {
      std::vector<std::vector<uint8_t>> ri;
      std::vector<uint8_t> rgnh;
      U16(rgnh, r.KeyLo);
      U16(rgnh, r.KeyHi);
      U16(rgnh, r.VelLo);
      U16(rgnh, r.VelHi);
      U16(rgnh, 0);
      U16(rgnh, 0);
      ri.push_back(RiffChunk("rgnh", rgnh));
      if (r.Wsmp) ri.push_back(Wsmp(*r.Wsmp));
      std::vector<uint8_t> wlnk;
      U16(wlnk, 0);
      U16(wlnk, 0);
      U32(wlnk, 1);
      // An index into the pool table, not directly into Waves; the two agree only while PoolOrder
      // keeps the waves in order.
      U32(wlnk, r.Wave);
      ri.push_back(RiffChunk("wlnk", wlnk));
      if (!r.Art.empty()) ri.push_back(Art(r.Art, r.Level2));
      rgns.push_back(RiffList(r.Level2 ? "rgn2" : "rgn ", ri));
    }
    items.push_back(RiffList("lrgn", rgns));
    if (!ins.Art.empty()) items.push_back(Art(ins.Art, false));
    std::vector<std::vector<uint8_t>> info{RiffChunk("INAM", Text(ins.Name))};
    if (!ins.Comment.empty()) info.push_back(RiffChunk("ICMT", Text(ins.Comment)));
    items.push_back(RiffList("INFO", info));
    lins.push_back(RiffList("ins ", items));
  }
  top.push_back(RiffList("lins", lins));

  std::vector<std::vector<uint8_t>> wvpl;
  for (const auto& w : bank.Waves) {
    std::vector<std::vector<uint8_t>> items;
    std::vector<uint8_t> fmt;
    // Bits are rounded up to whole bytes: 16-bit stereo gives 2 * 2 = 4, and 12-bit mono gives 2.
    const uint16_t align = static_cast<uint16_t>(w.Channels * ((w.Bits + 7) / 8));
    U16(fmt, w.FormatTag);
    U16(fmt, w.Channels);
    U32(fmt, w.Rate);
    U32(fmt, w.Rate * align);
    U16(fmt, align);
    U16(fmt, w.Bits);
    items.push_back(RiffChunk("fmt ", fmt));
    if (w.Wsmp) items.push_back(Wsmp(*w.Wsmp));
    if (w.SmplUnity >= 0) {
      std::vector<uint8_t> s;
      U32(s, 0);
      U32(s, 0);
      // The sample period in nanoseconds, 45351 for 22050 Hz. Rate must not be 0 when this chunk
      // is written.
      U32(s, 1000000000u / w.Rate);
      U32(s, static_cast<uint32_t>(w.SmplUnity));
      U32(s, w.SmplFraction);
      U32(s, 0);
      U32(s, 0);
      U32(s, static_cast<uint32_t>(w.SmplLoops.size()));
      U32(s, 0);
      for (const auto& [a, b] : w.SmplLoops) {
        U32(s, 0);
        U32(s, 0);
        U32(s, a);
        U32(s, b);
        U32(s, 0);
        U32(s, 0);
      }
      items.push_back(RiffChunk("smpl", s));
    }
    items.push_back(RiffChunk("data", w.Data));
    items.push_back(RiffList("INFO", {RiffChunk("INAM", Text(w.Name))}));
    wvpl.push_back(RiffList("wave", items));
  }
  if (bank.WritePtbl) {
    // Offsets from the first byte after the pool's list type.
    std::vector<uint32_t> at;
    uint32_t o = 0;
    for (const auto& w : wvpl) {
      at.push_back(o);
      // w is the whole list with header and padding, so the sum is where the next wave starts. The
      // first wave is at 0.
      o += static_cast<uint32_t>(w.size());
    }
    std::vector<uint8_t> ptbl;
    U32(ptbl, 8);
    const size_t n = bank.PoolOrder.empty() ? at.size() : bank.PoolOrder.size();
    U32(ptbl, static_cast<uint32_t>(n));
    // With PoolOrder {1, 0} the first entry holds the offset of the second wave. Each PoolOrder
    // value must be below the number of waves.
    for (size_t i = 0; i < n; ++i) U32(ptbl, at[bank.PoolOrder.empty() ? i : bank.PoolOrder[i]]);
    top.push_back(RiffChunk("ptbl", ptbl));
  }
  top.push_back(RiffList("wvpl", wvpl));
  std::vector<std::vector<uint8_t>> info{RiffChunk("INAM", Text(bank.Name))};
  if (!bank.Copyright.empty()) info.push_back(RiffChunk("ICOP", Text(bank.Copyright)));
  top.push_back(RiffList("INFO", info));

  std::vector<uint8_t> body;
  Id(body, "DLS ");
  for (const auto& t : top) body.insert(body.end(), t.begin(), t.end());
  return RiffChunk("RIFF", body);
}

namespace {
// Collects size-field offsets between pos and end, parents before their children. A chunk that
// overruns its parent is still recorded, but ends the walk at that level, because nothing after it
// can be located.
void Walk(const std::vector<uint8_t>& f, size_t pos, size_t end, std::vector<size_t>& out) {
  while (pos + 8 <= end) {
    uint32_t size;
    std::memcpy(&size, &f[pos + 4], 4);
    out.push_back(pos + 4);
    const size_t data = pos + 8;
    if (data + size > end) return;
    // Only lists hold chunks; the 4 bytes of list type are skipped before descending.
    if (std::memcmp(&f[pos], "LIST", 4) == 0 && size >= 4) Walk(f, data + 4, data + size, out);
    pos = data + size + (size & 1);
  }
}
}  // namespace

std::vector<size_t> ChunkSizeOffsets(const std::vector<uint8_t>& riff) {
  std::vector<size_t> out;
  // Anything shorter than the form's id, size and type has no chunks to walk.
  if (riff.size() < 12) return out;
  out.push_back(4);
  Walk(riff, 12, riff.size(), out);
  return out;
}

}  // namespace zanit::test
