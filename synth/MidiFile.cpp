/*
 * Turns the bytes of a MIDI file into one list of channel messages with times in seconds.
 * ReadMidiFile loads the file and passes it to ParseMidiFile, which checks the header and walks
 * the chunks; ParseTrack appends the events of each track, at absolute ticks, to one shared
 * vector. Only after that vector is sorted does a single pass turn ticks into seconds, because a
 * tempo change in one track moves the later events of all tracks.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cstring>

#include "FileStream.h"

namespace zanit {

namespace {

// Status also works as a tag: 0x80..0xEF is a channel message, and 0xF0 marks the end of a track,
// which counts for the duration but never reaches the caller.
struct TRawEvent {
  uint64_t Tick;
  uint32_t Track;
  uint32_t Seq;
  uint8_t Status;  // 0xFF: tempo change (Tempo set)
  uint8_t Data1, Data2;
  uint32_t Tempo;
};

// Big-endian cursor over a block it doesn't own. U8, Peek, U16, U32 and Skip check nothing, so ask
// Left first: once pos_ passed n_, the subtraction in Left would wrap and every later check would
// succeed.
class TReader {
 public:
  TReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool Left(size_t k) const { return n_ - pos_ >= k; }
  size_t Pos() const { return pos_; }
  uint8_t U8() { return p_[pos_++]; }
  uint8_t Peek() const { return p_[pos_]; }
  uint32_t U32() {
    const uint32_t v =
        (uint32_t(p_[pos_]) << 24) | (uint32_t(p_[pos_ + 1]) << 16) | (uint32_t(p_[pos_ + 2]) << 8) | p_[pos_ + 3];
    pos_ += 4;
    return v;
  }
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>((p_[pos_] << 8) | p_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  void Skip(size_t k) { pos_ += k; }
  // Variable-length quantity of at most 4 bytes.
  bool VarLen(uint32_t& v) {
    v = 0;
    // Seven bits per byte, high group first: 0x81 0x48 gives (1 << 7) | 0x48 = 200. A fourth byte
    // that still has its top bit set makes the quantity invalid.
    for (int i = 0; i < 4; ++i) {
      if (!Left(1)) return false;
      const uint8_t b = U8();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

bool ParseTrack(const uint8_t* data, size_t size, uint32_t track, std::vector<TRawEvent>& out, std::string& error) {
  TReader r(data, size);
  uint64_t tick = 0;
  uint8_t running = 0;
  uint32_t seq = 0;
  while (r.Left(1)) {
    uint32_t delta;
    if (!r.VarLen(delta)) {
      error = "bad delta time in track " + std::to_string(track);
      return false;
    }
    tick += delta;
    if (!r.Left(1)) {
      error = "truncated event in track " + std::to_string(track);
      return false;
    }
    // Only peeked at: under running status this byte is already the first data byte and must stay
    // for the read below.
    uint8_t status = r.Peek();
    if (status & 0x80) {
      r.Skip(1);
    } else {
      if (!running) {
        error = "data byte without status in track " + std::to_string(track);
        return false;
      }
      status = running;
    }
    if (status == 0xFF) {
      if (!r.Left(1)) {
        error = "truncated meta event";
        return false;
      }
      const uint8_t type = r.U8();
      uint32_t len;
      if (!r.VarLen(len) || !r.Left(len)) {
        error = "bad meta event length in track " + std::to_string(track);
        return false;
      }
      // Tempo in microseconds per quarter note, high byte first: 07 A1 20 is 500000. Any other
      // length is skipped like an unknown meta event.
      if (type == 0x51 && len == 3) {
        const uint32_t t = (uint32_t(r.U8()) << 16) | (uint32_t(r.U8()) << 8) | r.U8();
        out.push_back({tick, track, seq++, 0xFF, 0, 0, t});
      } else {
        r.Skip(len);
        if (type == 0x2F) {
          out.push_back({tick, track, seq++, 0xF0, 0, 0, 0});  // end of track: marks the duration
          return true;
        }
      }
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      uint32_t len;
      if (!r.VarLen(len) || !r.Left(len)) {
        error = "bad system exclusive length in track " + std::to_string(track);
        return false;
      }
      r.Skip(len);
      // The next channel message must bring its own status byte.
      running = 0;
      continue;
    }
    if (status >= 0xF0) {
      error = "unexpected system message in track " + std::to_string(track);
      return false;
    }
    running = status;
    const int kind = status & 0xF0;
    const size_t need = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (!r.Left(need)) {
      error = "truncated channel message in track " + std::to_string(track);
      return false;
    }
    // The mask keeps data bytes within 0..127 whatever the file holds.
    const uint8_t d1 = r.U8() & 0x7F;
    const uint8_t d2 = need == 2 ? (r.U8() & 0x7F) : 0;
    out.push_back({tick, track, seq++, status, d1, d2, 0});
  }
  // A track without an end marker is accepted too.
  return true;
}

}  // namespace

bool ParseMidiFile(const uint8_t* data, size_t size, TMidiFile& out, std::string& error) {
  out = TMidiFile{};
  TReader r(data, size);
  // 14 bytes cover the id, the length and the three 16-bit fields read below.
  if (!r.Left(14) || std::memcmp(data, "MThd", 4) != 0) {
    error = "not a Standard MIDI File";
    return false;
  }
  r.Skip(4);
  const uint32_t hlen = r.U32();
  if (hlen < 6 || !r.Left(hlen)) {
    error = "bad header length";
    return false;
  }
  out.Format = r.U16();
  out.NumTracks = r.U16();
  out.Division = r.U16();
  r.Skip(hlen - 6);
  if (out.Format > 2 || out.Division == 0) {
    error = "unsupported format or division";
    return false;
  }

  std::vector<TRawEvent> raw;
  uint32_t track = 0;
  // Chunks with another id are skipped without being counted, and a file with fewer tracks than
  // the header announces is no error.
  while (r.Left(8) && track < static_cast<uint32_t>(out.NumTracks)) {
    char id[4];
    for (char& c : id) c = static_cast<char>(r.U8());
    const uint32_t len = r.U32();
    if (!r.Left(len)) {
      error = "chunk longer than the file";
      return false;
    }
    if (std::memcmp(id, "MTrk", 4) == 0) {
      // The track gets a reader of its own, limited to its chunk; r stays at the chunk's start
      // until the Skip below.
      if (!ParseTrack(data + r.Pos(), len, track, raw, error)) return false;
      ++track;
    }
    r.Skip(len);
  }

  // At equal ticks the lower track comes first, so a tempo change in track 0 already holds for
  // notes of later tracks at that tick.
  std::stable_sort(raw.begin(), raw.end(), [](const TRawEvent& a, const TRawEvent& b) {
    if (a.Tick != b.Tick) return a.Tick < b.Tick;
    if (a.Track != b.Track) return a.Track < b.Track;
    return a.Seq < b.Seq;
  });

  // Ticks to seconds through the tempo map (500000 us per quarter at start).
  double secPerTick;
  const bool smpte = (out.Division & 0x8000) != 0;
  if (smpte) {
    // The high byte is the negated frame rate, the low byte the ticks per frame: 0xE728 is 25 fps
    // with 40 ticks, so 1 ms per tick.
    const int fps = -static_cast<int8_t>(out.Division >> 8);
    const int tpf = out.Division & 0xFF;
    if (fps <= 0 || tpf == 0) {
      error = "bad SMPTE division";
      return false;
    }
    secPerTick = 1.0 / ((fps == 29 ? 29.97 : fps) * tpf);
  } else {
    secPerTick = 0.5 / out.Division;
  }
  uint64_t lastTick = 0;
  double lastTime = 0;
  out.Events.reserve(raw.size());
  for (const TRawEvent& e : raw) {
    // Time grows from event to event at the rate valid so far, and a tempo change acts only after
    // its own tick. With division 480, tick 960 is at 1.0 s; a tempo of 250000 there puts tick
    // 1440 at 1.25 s.
    const double t = lastTime + double(e.Tick - lastTick) * secPerTick;
    lastTick = e.Tick;
    lastTime = t;
    out.Duration = std::max(out.Duration, t);
    if (e.Status == 0xFF) {
      // SMPTE ticks have a fixed length, so tempo changes don't touch them; a tempo of 0 would
      // stop time and is ignored.
      if (!smpte && e.Tempo > 0) secPerTick = e.Tempo * 1e-6 / out.Division;
      continue;
    }
    if (e.Status < 0x80 || e.Status >= 0xF0) continue;
    out.Events.push_back({t, e.Status, e.Data1, e.Data2});
  }
  return true;
}

bool ReadMidiFile(const std::string& path, TMidiFile& out, std::string& error) {
  std::string why;
  const auto f = TFileStream::OpenRead(path, &why);  // refuses a FIFO without waiting on it
  if (!f) {
    error = "cannot open " + path + ": " + why;
    return false;
  }
  // Far beyond any real song; a bigger file is not read into memory.
  constexpr uint64_t kMaxMidiFile = 64ull << 20;
  const uint64_t size = f->Size();
  if (size > kMaxMidiFile) {
    error = path + " is too large for a MIDI file";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!f->ReadExact(0, bytes.data(), bytes.size())) {
    error = "cannot read " + path;
    return false;
  }
  return ParseMidiFile(bytes.data(), bytes.size(), out, error);
}

}  // namespace zanit
