// DLS banks into the raw SoundFont tables: the chunk walk, the conversion
// of regions and articulation into instrument zones, and one preset per
// DLS instrument.
#include "DlsImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "TextCodec.h"
#include "Trace.h"

namespace zanit {

namespace {

// Packs the first character into the lowest byte, so "RIFF" becomes 0x46464952 and compares
// directly with an id read by GetU32. The array type admits literals of exactly four characters,
// which is why shorter ids carry a trailing space.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// Takes the characters back out, lowest byte first. Bytes outside printable ASCII become '?', so a
// damaged id cannot put control characters into an error text.
std::string IdText(uint32_t id) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((id >> (8 * i)) & 0xFF);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

constexpr size_t kTextBuffer = 5000;  // longest INFO text kept
constexpr size_t kNameChars = 19;     // an SF2 name field holds 19 characters

bool IsRegionList(uint32_t t) { return t == FourCC("rgn ") || t == FourCC("rgn2"); }
bool IsWaveList(uint32_t t) { return t == FourCC("wave") || t == FourCC("WAVE"); }

// Key and velocity bounds are stored as 16-bit values; SF2 ranges hold 0..127.
uint8_t Bound(uint16_t v) { return static_cast<uint8_t>(std::min<uint16_t>(v, 127)); }

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// Amounts are stored as 16-bit patterns: -1 goes in as 0xFFFF, and code reading one back must cast
// to int16_t first, as BuildTables does for attenuation.
void AddGen(std::vector<sfInstGenList>& gens, int oper, int amount) {
  gens.push_back({static_cast<uint16_t>(oper), static_cast<uint16_t>(static_cast<int16_t>(amount))});
}

}  // namespace

// For example, 1000 gives 0, 960 gives 40 and anything above 1000 also gives 0. Zero or less is
// treated as silence and gets 1440 rather than 1000.
int DlsSustainToVolEnv(int v) {
  // The DLS level runs linearly on the dB scale, 1000 being full level;
  // sustainVolEnv is the attenuation below full level in centibels.
  if (v <= 0) return 1440;
  return 1000 - std::min(v, 1000);
}

// Here the result is the drop from full level in tenths of a percent, so 250 gives 750, and zero
// needs no special case: it gives 1000.
int DlsSustainToModEnv(int v) { return 1000 - Clamp(v, 0, 1000); }

// The fraction counts in 1/2^32 of a semitone. 0x80000000 is half a semitone, 50 cents, and gives
// -50. The result lies in -100..0, so it fits the signed byte of the sample header.
int DlsPitchFractionToCorrection(uint32_t fraction) {
  // A sample recorded sharp of its unity note plays flat by as much once corrected.
  return -static_cast<int>(std::nearbyint(static_cast<double>(fraction) * 100.0 / 4294967296.0));
}

// Keeps the first failure only: later calls leave code and text alone and return the first code. A
// nonzero error is also what stops the chunk walk at every depth.
int32_t TDLSFile::Fail(int32_t code, const std::string& why) {
  if (error == 0) {
    error = code;
    ErrorText = why;
  }
  return error;
}

// Resets the state of an earlier read, checks the RIFF header, walks the chunks and then builds
// the tables. Returns 0 or the first error code. BuildTables has to wait for the whole walk,
// because regions may refer to waves stored after them.
int32_t TDLSFile::ReadFile(const std::string& filename) {
  ErrorText.clear();
  error = 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec)) return Fail(dlsNotRiff, "the file does not exist");
  for (std::string* s : {&Sf2.ISNG, &Sf2.INAM, &Sf2.IPRD, &Sf2.ISFT, &Sf2.IROM, &Sf2.ICRD, &Sf2.ICMT, &Sf2.IENG,
                         &Sf2.ICOP})
    s->clear();
  instruments.clear();
  region.clear();
  sample.clear();
  poolTable.clear();
  ptblSeen = false;
  wvplData_ = 0;
  // Index of the instrument being read; -1 means none has been opened yet, so instrnum + 1 is the
  // number met so far.
  instrnum = -1;
  numprogs = 0;
  colhSeen_ = false;
  Sf2.Raw = TSf2RawTables{};
  Sf2.PHDR.clear();

  Sf2.FS = TFileStream::OpenRead(filename);
  if (!Sf2.FS) return Fail(dlsNoStream, "the file cannot be opened");
  Sf2.ifil = {2, 1};
  Sf2.iver = {2, 1};
  fileSize_ = Sf2.FS->Size();
  uint8_t hdr[12];
  if (!Sf2.FS->ReadExact(0, hdr, 8)) {
    Sf2.FS.reset();
    return Fail(dlsShortRead, "the file is too short");
  }
  if (GetU32(hdr) != FourCC("RIFF")) {
    Sf2.FS.reset();
    return Fail(dlsNotRiff, "it is not a RIFF file");
  }
  uint64_t riffSize = GetU32(hdr + 4);
  // A size of zero or one beyond the file is replaced by what the file really holds: in a 100-byte
  // file it becomes 92, and the walk ends at offset 100. The subtraction cannot wrap, since 8
  // bytes were just read.
  if (riffSize == 0 || riffSize > fileSize_ - 8) riffSize = fileSize_ - 8;
  if (riffSize < 4 || !Sf2.FS->ReadExact(8, hdr + 8, 4)) return Fail(dlsShortRead, "the file ends in its header");
  listoflists[0] = GetU32(hdr + 8);
  // Another RIFF form (a WAV file, or a bare "ins " list) would put its own
  // chunks where the walk expects an instrument or region to be open.
  if (listoflists[0] != FourCC("DLS ")) {
    Sf2.FS.reset();
    return Fail(dlsNotRiff, "it is not a DLS file (its RIFF form is \"" + IdText(listoflists[0]) + "\")");
  }
  // The first chunk starts at 12, after the 8-byte RIFF header and the 4-byte form type.
  ReadChunks(12, 8 + riffSize, 0);
  if (error) return error;

  // Instruments announced by the collection header but never met add nothing.
  instruments.resize(static_cast<size_t>(instrnum + 1));
  if (!instruments.empty()) {
    BuildTables();
    if (error) return error;
  }
  // Comes after the walk on purpose: the bank is named after the file, without its extension.
  Sf2.INAM = Utf8ToCp1252(std::filesystem::path(filename).stem().string());
  return 0;
}

// Walks the chunks in [pos, end) and calls itself for each LIST, while plain chunks go to
// HandleChunk. listoflists[depth] is the type of the list being walked and the entry below it that
// of its parent; HandleChunk and ReadArt use both to tell whose data a chunk holds. Opening a list
// also appends the instrument, region or wave that its chunks then fill, so these always write to
// the latest one.
void TDLSFile::ReadChunks(uint64_t pos, uint64_t end, int depth) {
  // The order of the tests matters: the pad byte can carry pos one past end, and end - pos would
  // then wrap. Fewer than 8 bytes left over cannot hold a header and are ignored.
  while (!error && pos < end && end - pos >= 8) {
    uint8_t h[8];
    if (!Sf2.FS->ReadExact(pos, h, 8)) {
      Fail(dlsShortRead, "the file ends inside a chunk header at offset " + std::to_string(pos));
      break;
    }
    const uint32_t id = GetU32(h);
    const uint32_t size = GetU32(h + 4);
    const uint64_t data = pos + 8;
    const std::string where = "chunk \"" + IdText(id) + "\" at offset " + std::to_string(pos);
    // data is 64-bit and size 32-bit, so the sum cannot wrap even for the largest size field.
    if (data + size > fileSize_) {
      Fail(dlsShortRead, where + " runs past the end of the file");
      break;
    }
    if (data + size > end) {
      Fail(dlsBadChunk, where + " is larger than the list holding it");
      break;
    }
    if (id == FourCC("LIST")) {
      uint8_t t[4];
      if (size < 4 || !Sf2.FS->ReadExact(data, t, 4)) {
        Fail(dlsShortRead, where + " has no list type");
        break;
      }
      const uint32_t type = GetU32(t);
      if (depth + 1 > kMaxDepth) {
        Fail(dlsOutOfRange, "its lists are nested too deeply (" + where + ")");
        break;
      }
      listoflists[depth + 1] = type;
      if (type == FourCC("ins ")) {
        ++instrnum;
        // The vector gets its length from "colh", so an instrument list ahead of that chunk finds
        // it empty and fails here as well.
        if (static_cast<size_t>(instrnum) >= instruments.size()) {
          Fail(dlsOutOfRange, "it holds more instruments than its collection header announces");
          break;
        }
      } else if (IsRegionList(type)) {
        if (instrnum < 0) {
          Fail(dlsBadChunk, "a region lies outside any instrument (" + where + ")");
          break;
        }
        if (region.size() >= kMaxRegions) {
          Fail(dlsOutOfRange, "it holds more than 65535 regions");
          break;
        }
        intrument_t& ins = instruments[static_cast<size_t>(instrnum)];
        // Regions are appended while their instrument is open, so each instrument owns one
        // unbroken run. If the first has 5 regions and the second 3, the second gets firstSplits 5
        // and numSplits 3.
        if (ins.numSplits == 0) ins.firstSplits = static_cast<uint32_t>(region.size());
        ++ins.numSplits;
        region.emplace_back();
      } else if (IsWaveList(type)) {
        if (sample.size() >= kMaxWaves) {
          Fail(dlsOutOfRange, "it holds more than 65535 waves");
          break;
        }
        sample.emplace_back();
        // The offset of the LIST header itself, which is what pool table entries lead to. The walk
        // only moves forward, so these offsets ascend through the vector; ResolveWaveLinks
        // searches on that order.
        sample.back().listPos = pos;
      } else if (type == FourCC("wvpl") && wvplData_ == 0) {
        // The first byte after the list type: pool table offsets count from here. Zero stands for
        // no wave pool found.
        wvplData_ = data + 4;
      }
      ReadChunks(data + 4, data + size, depth + 1);
    } else {
      HandleChunk(id, data, size, depth);
    }
    // A failure inside a nested list or chunk ends this level too, so the whole recursion unwinds.
    if (error) {
      Info_2("DLS Error");
      break;
    }
    // RIFF pads odd chunks to an even length without counting the pad: a chunk of size 5 takes 8 +
    // 5 + 1 = 14 bytes.
    pos = data + size + (size & 1u);
  }
}

// Reads size bytes at pos into buf, replacing its contents. Once it returns true, offsets below
// minSize may be indexed without a further check. pos is the start of the payload, so messages
// subtract 8 to name the chunk header. Callers that need only the front of a chunk cap size
// beforehand.
bool TDLSFile::ReadChunk(uint64_t pos, uint32_t size, std::vector<uint8_t>& buf, size_t minSize, const char* what) {
  if (size < minSize) {
    Fail(dlsBadChunk, std::string("its \"") + what + "\" chunk at offset " + std::to_string(pos - 8) + " is too short");
    return false;
  }
  buf.assign(size, 0);
  if (!Sf2.FS->ReadExact(pos, buf.data(), size)) {
    Fail(dlsShortRead, std::string("its \"") + what + "\" chunk cannot be read");
    return false;
  }
  return true;
}

bool TDLSFile::ReadWsmp(uint64_t pos, uint32_t size, TWsmp& w) {
  std::vector<uint8_t> b;
  // Only the first 256 bytes are looked at, which also limits where a loop record may lie. w keeps
  // its old value if the read fails.
  if (!ReadChunk(pos, std::min<uint32_t>(size, 256), b, 20, "wsmp")) return false;
  w = TWsmp{};
  w.present = true;
  w.unityNote = GetU16(&b[4]);
  w.fineTune = static_cast<int16_t>(GetU16(&b[6]));
  w.gain = static_cast<int32_t>(GetU32(&b[8]));
  const uint32_t loops = GetU32(&b[16]);
  // The first field is the header length, and loop records follow it. Smaller values are raised to
  // 20, the bytes of the fixed fields.
  uint32_t loopAt = GetU32(&b[0]);
  if (loopAt < 20) loopAt = 20;
  // Only the first loop is used, and only if its 16 bytes are present: with a header of 20 the
  // chunk needs at least 36 bytes. Otherwise hasLoop stays false and the rest of the chunk still
  // counts.
  if (loops > 0 && static_cast<uint64_t>(loopAt) + 16 <= b.size()) {
    w.hasLoop = true;
    w.loopType = GetU32(&b[loopAt + 4]);
    w.loopStart = GetU32(&b[loopAt + 8]);
    w.loopLength = GetU32(&b[loopAt + 12]);
  }
  return true;
}

// Reads the connection blocks of one articulation list and stores them with the region or the
// instrument that encloses the list. Blocks are kept as read; AddBlocks converts them later.
void TDLSFile::ReadArt(uint64_t pos, uint32_t size, int depth) {
  uint8_t h[8];
  if (size < 8 || !Sf2.FS->ReadExact(pos, h, 8)) {
    Fail(dlsBadChunk, "an articulation chunk at offset " + std::to_string(pos - 8) + " is too short");
    return;
  }
  const uint32_t headerSize = std::max<uint32_t>(GetU32(h), 8);
  const uint32_t count = GetU32(h + 4);
  // An empty or oversized list, or one outside any instrument, is skipped without an error.
  if (count == 0 || count > 65535 || instrnum < 0) return;
  // headerSize is tested first so that the subtraction cannot wrap, and dividing avoids the
  // overflow that count * 12 could have. A chunk of 44 bytes with a header of 8 has room for 3
  // blocks.
  if (headerSize > size || count > (size - headerSize) / 12) {
    Fail(dlsBadChunk, "an articulation chunk at offset " + std::to_string(pos - 8) +
                          " holds fewer connection blocks than it announces");
    return;
  }
  std::vector<uint8_t> b(static_cast<size_t>(count) * 12);
  if (!Sf2.FS->ReadExact(pos + headerSize, b.data(), b.size())) {
    Fail(dlsShortRead, "an articulation chunk cannot be read");
    return;
  }
  TBlocks blocks(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &b[i * 12];
    blocks[i] = {GetU16(p), GetU16(p + 2), GetU16(p + 4), GetU16(p + 6), static_cast<int32_t>(GetU32(p + 8))};
  }
  intrument_t& ins = instruments[static_cast<size_t>(instrnum)];
  // depth is that of the articulation list itself, so one step up is the list that owns it.
  const uint32_t parent = depth >= 1 ? listoflists[static_cast<size_t>(depth - 1)] : 0;
  if (IsRegionList(parent) && !region.empty()) {
    // A region's own articulation belongs to its zone alone; folding it into
    // the instrument would give every region the values of one of them.
    region.back().blocks = std::move(blocks);
  } else if (blocks.size() > ins.blocks.size()) {
    // The instrument level: of several lists the largest wins.
    ins.blocks = std::move(blocks);
  }
}

// Stores one plain chunk according to the list it lies in and its id; combinations not named here
// are ignored. Most items go to the last instrument, region or wave that ReadChunks opened. The
// test for an empty region vector must stay ahead of the branches that use region.back().
void TDLSFile::HandleChunk(uint32_t id, uint64_t pos, uint32_t size, int depth) {
  const uint32_t list = listoflists[static_cast<size_t>(depth)];
  const uint32_t parent = depth >= 1 ? listoflists[static_cast<size_t>(depth - 1)] : 0;
  std::vector<uint8_t> b;
  if (list == FourCC("DLS ") && id == FourCC("colh")) {
    // The first header that reads well wins; a second one would wipe the instruments filled since.
    if (!ReadChunk(pos, std::min<uint32_t>(size, 4), b, 4, "colh") || colhSeen_) return;
    const uint32_t n = GetU32(&b[0]);
    // Every instrument takes at least an "ins " list and its header.
    if (n > kMaxInstruments || static_cast<uint64_t>(n) * 24 > fileSize_) {
      Fail(dlsOutOfRange, "its collection header announces " + std::to_string(n) + " instruments");
      return;
    }
    colhSeen_ = true;
    numprogs = static_cast<int32_t>(n);
    instruments.assign(n, intrument_t{});
  } else if (list == FourCC("DLS ") && id == FourCC("ptbl")) {
    ReadPoolTable(pos, size);
  } else if (list == FourCC("ins ") && id == FourCC("insh")) {
    if (instrnum < 0 || static_cast<size_t>(instrnum) >= instruments.size()) {
      Fail(dlsBadChunk, "an instrument header lies outside any instrument");
      return;
    }
    if (size != 12) {
      Fail(dlsBadChunk, "an instrument header has the wrong size");
      return;
    }
    if (!ReadChunk(pos, size, b, 12, "insh")) return;
    intrument_t& ins = instruments[static_cast<size_t>(instrnum)];
    const uint32_t bank = GetU32(&b[4]);
    ins.bankLo = static_cast<uint16_t>(bank & 0xFFFF);
    ins.bankHi = static_cast<uint16_t>(bank >> 16);
    ins.progrm = static_cast<uint16_t>(GetU32(&b[8]) & 0x7F);
  } else if (IsRegionList(list) && region.empty()) {
    Fail(dlsBadChunk, "a region chunk lies outside any region");
  } else if (IsRegionList(list) && id == FourCC("rgnh")) {
    if (size > 14 || size < 8) {
      Fail(dlsBadChunk, "a region header has the wrong size");
      return;
    }
    if (!ReadChunk(pos, size, b, 8, "rgnh")) return;
    REGION_t& r = region.back();
    r.keyLo = Bound(GetU16(&b[0]));
    r.keyHi = Bound(GetU16(&b[2]));
    r.velLo = Bound(GetU16(&b[4]));
    r.velHi = Bound(GetU16(&b[6]));
    // Reversed bounds are put in order, so the zones built later can rely on low not exceeding
    // high.
    if (r.keyLo > r.keyHi) std::swap(r.keyLo, r.keyHi);
    if (r.velLo > r.velHi) std::swap(r.velLo, r.velHi);
  } else if (IsRegionList(list) && id == FourCC("wlnk")) {
    if (size != 12) {
      Fail(dlsBadChunk, "a wave link has the wrong size");
      return;
    }
    if (!ReadChunk(pos, size, b, 12, "wlnk")) return;
    const uint32_t ix = GetU32(&b[8]);
    // Only a coarse limit is possible here, because the pool table and the waves may come later in
    // the file. ResolveWaveLinks and BuildTables check the index against what was really read.
    if (ix >= kMaxWaves) {
      Fail(dlsOutOfRange, "a region refers to wave " + std::to_string(ix));
      return;
    }
    region.back().sampleIx = ix;
    // Tells a link to wave 0 from a region that names no wave at all.
    region.back().linked = true;
  } else if (IsRegionList(list) && id == FourCC("wsmp")) {
    ReadWsmp(pos, size, region.back().wsmp);
  } else if (list == FourCC("lart") || list == FourCC("lar2")) {
    ReadArt(pos, size, depth);
  } else if (IsWaveList(list) && !sample.empty()) {
    wave_t& w = sample.back();
    if (id == FourCC("fmt ")) {
      if (size > 40) {
        Fail(dlsBadChunk, "a wave format chunk has the wrong size");
        return;
      }
      if (!ReadChunk(pos, size, b, 14, "fmt ")) return;
      w.hasFmt = true;
      w.formatTag = GetU16(&b[0]);
      w.channels = GetU16(&b[2]);
      w.sampleRate = GetU32(&b[4]);
      // Chunks of 14 or 15 bytes end before the bit depth, so 16 is assumed.
      w.bits = size >= 16 ? GetU16(&b[14]) : 16;
      // With tag 0xFFFE the format is taken from bytes 24 and 25 instead. If the chunk is too
      // short for that, the tag stays and BuildTables rejects the wave.
      if (w.formatTag == 0xFFFE && size >= 26) w.formatTag = GetU16(&b[24]);
    } else if (id == FourCC("data")) {
      if (pos > UINT32_MAX) {
        Fail(dlsOutOfRange, "its wave data lie beyond 4 GiB");
        return;
      }
      w.hasData = true;
      // Only the place of the samples is noted, never their contents. The field has 32 bits, hence
      // the limit above.
      w.dataPos = static_cast<uint32_t>(pos);
      w.dataSize = size;
    } else if (id == FourCC("smpl")) {
      if (!ReadChunk(pos, std::min<uint32_t>(size, 60), b, 36, "smpl")) return;
      w.hasSmpl = true;
      w.smplUnity = GetU32(&b[12]);
      w.smplFraction = GetU32(&b[16]);
      // The fixed part takes 36 bytes and the first loop record another 24, so a loop counts only
      // if all 60 are there. Further loops are not read.
      w.smplLoop = GetU32(&b[28]) > 0 && b.size() >= 60;
      if (w.smplLoop) {
        w.smplLoopStart = GetU32(&b[44]);
        w.smplLoopEnd = GetU32(&b[48]);
      }
    } else if (id == FourCC("wsmp")) {
      ReadWsmp(pos, size, w.wsmp);
    }
  } else if (list == FourCC("INFO")) {
    const bool isName = id == FourCC("INAM");
    std::string* text = nullptr;
    if (id == FourCC("ICRD")) text = &Sf2.ICRD;
    else if (id == FourCC("IPRD")) text = &Sf2.IPRD;
    else if (id == FourCC("IENG")) text = &Sf2.IENG;
    else if (id == FourCC("ICOP")) text = &Sf2.ICOP;
    else if (id == FourCC("ISFT")) text = &Sf2.ISFT;
    else if (id == FourCC("ICMT")) text = &Sf2.ICMT;
    if (!isName && !text) return;
    if (!ReadChunk(pos, static_cast<uint32_t>(std::min<size_t>(size, kTextBuffer)), b, 0, "INFO")) return;
    std::string s(b.begin(), b.end());
    // Cuts the text at its first zero byte, dropping terminators and padding. A text without one
    // keeps its full length.
    s.resize(std::strlen(s.c_str()));
    if (isName) {
      // The list around INFO decides who gets the name. A name directly under the form goes
      // nowhere, as ReadFile names the bank after its file.
      s = s.substr(0, kNameChars);
      if (parent == FourCC("ins ") && instrnum >= 0) instruments[static_cast<size_t>(instrnum)].name = s;
      else if (IsWaveList(parent) && !sample.empty()) sample.back().name = s;
    } else if (!s.empty()) {
      *text = s;
    }
  }
}

// Reads the table of wave offsets, 4 bytes per entry. The first table read in full wins and later
// ones are ignored; ptblSeen is set last, so a failed read never counts as a table.
bool TDLSFile::ReadPoolTable(uint64_t pos, uint32_t size) {
  uint8_t h[8];
  if (ptblSeen) return true;
  if (size < 8 || !Sf2.FS->ReadExact(pos, h, 8)) {
    Fail(dlsBadChunk, "its pool table at offset " + std::to_string(pos - 8) + " is too short");
    return false;
  }
  const uint32_t headerSize = std::max<uint32_t>(GetU32(h), 8);
  const uint32_t cues = GetU32(h + 4);
  if (cues > kMaxWaves || headerSize > size || cues > (size - headerSize) / 4) {
    Fail(dlsBadChunk, "its pool table at offset " + std::to_string(pos - 8) + " holds fewer entries than it announces");
    return false;
  }
  std::vector<uint8_t> b(static_cast<size_t>(cues) * 4);
  if (!Sf2.FS->ReadExact(pos + headerSize, b.data(), b.size())) {
    Fail(dlsShortRead, "its pool table cannot be read");
    return false;
  }
  poolTable.resize(cues);
  for (size_t i = 0; i < cues; ++i) poolTable[i] = GetU32(&b[4 * i]);
  ptblSeen = true;
  return true;
}

// Rewrites each linked region's sampleIx from a pool table entry to an index into sample. It works
// in place and so must run once per file: a second pass would translate indexes already
// translated.
bool TDLSFile::ResolveWaveLinks() {
  // A wave link names an entry of the pool table, which gives the wave's
  // place in the wave pool; the waves need not be stored in table order.
  // Without a table the entries are the waves in file order; so too with a
  // table that names one place twice (some writers leave it zero-filled),
  // which cannot be meant.
  if (!ptblSeen) return true;
  // Sorting a copy brings repeated offsets together while poolTable keeps its order, which the
  // links depend on.
  std::vector<uint32_t> sorted = poolTable;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    Info_2("DLS: pool table with repeated offsets ignored");
    return true;
  }
  // Maps table entries to waves, with UINT32_MAX for an entry that leads to none. With waves at
  // pool offsets 0 and 500 and a table of {500, 0}, it becomes {1, 0}, and a link to entry 0 ends
  // at wave 1.
  std::vector<uint32_t> waveOf(poolTable.size(), UINT32_MAX);
  for (size_t e = 0; e < poolTable.size(); ++e) {
    const uint64_t at = wvplData_ + poolTable[e];
    auto it = std::lower_bound(sample.begin(), sample.end(), at,
                               [](const wave_t& w, uint64_t p) { return w.listPos < p; });
    if (wvplData_ != 0 && it != sample.end() && it->listPos == at)
      waveOf[e] = static_cast<uint32_t>(it - sample.begin());
  }
  for (size_t ri = 0; ri < region.size(); ++ri) {
    REGION_t& r = region[ri];
    if (!r.linked) continue;
    const std::string which = "region " + std::to_string(ri) + " refers to wave ";
    if (r.sampleIx >= waveOf.size()) {
      Fail(dlsOutOfRange, which + std::to_string(r.sampleIx) + " of " + std::to_string(waveOf.size()));
      return false;
    }
    // A dead entry is an error only when a region uses it; unused ones do no harm.
    if (waveOf[r.sampleIx] == UINT32_MAX) {
      Fail(dlsOutOfRange, which + std::to_string(r.sampleIx) + ", whose pool table entry points at no wave");
      return false;
    }
    r.sampleIx = waveOf[r.sampleIx];
  }
  return true;
}

// Appends one generator for each block that has a counterpart here, in block order, and skips the
// rest. BuildTables calls it for an instrument's global zone and for each region's zone.
void TDLSFile::AddBlocks(const TBlocks& blocks, std::vector<sfInstGenList>& gens) {
  // Key-number scaling counts from key 0 in DLS and from key 60 in SF2: the
  // base time of a scaled envelope stage takes what key 60 adds to it.
  auto atKey60 = [&](uint16_t dest) {
    // Example: a decay scale of -1280 over the keyboard gives a generator of 10 per key and moves
    // the base by -1280 * 60 / 128 = -600. At key 72 DLS adds -720, and SF2 gives -600 + 10 * (60
    // - 72) = -720 as well.
    int64_t sum = 0;
    for (const connblock_t& k : blocks)
      if (k.source == 0x0003 && k.dest == dest) sum += k.scale / 65536;
    return static_cast<int>(std::clamp<int64_t>(sum * 60 / 128, -32768, 32767));
  };
  for (const connblock_t& c : blocks) {
    // The scale is 16.16 fixed point; the division keeps the whole part and truncates toward zero.
    const int v = c.scale / 65536;
    int gen = -1, amount = v;
    switch (c.source) {
      case 0x0000:
        // Hold and decay of the two envelopes are the stages that key scaling can change, so only
        // their base values are shifted.
        if (c.dest == 0x0207 || c.dest == 0x020C || c.dest == 0x030B || c.dest == 0x0310) amount = v + atKey60(c.dest);
        switch (c.dest) {
          case 0x0001: gen = gInitialAttenuation; amount = Clamp(-v, 0, 1440); break;  // a gain: + is louder
          case 0x0004: gen = gPan; break;
          case 0x0104: gen = gFreqModLFO; break;
          case 0x0105: gen = gDelayModLFO; break;
          case 0x0114: gen = gFreqVibLFO; break;
          case 0x0115: gen = gDelayVibLFO; break;
          case 0x0206: gen = gAttackVolEnv; break;
          case 0x0207: gen = gDecayVolEnv; break;
          case 0x0209: gen = gReleaseVolEnv; break;
          case 0x020A: gen = gSustainVolEnv; amount = DlsSustainToVolEnv(v); break;
          case 0x020C: gen = gHoldVolEnv; break;
          case 0x030A: gen = gAttackModEnv; break;
          case 0x030B: gen = gDecayModEnv; break;
          case 0x030D: gen = gReleaseModEnv; break;
          case 0x030E: gen = gSustainModEnv; amount = DlsSustainToModEnv(v); break;
          case 0x0310: gen = gHoldModEnv; break;
          case 0x0500: gen = gInitialFilterFc; break;
          case 0x0501: gen = gInitialFilterQ; break;
          default: break;
        }
        break;
      case 0x0001:
        // A block with a controller varies with it during play, while a generator is constant;
        // taking it over would apply the full depth all the time. The source 0x0009 below follows
        // the same rule.
        if (c.ctrl != 0) break;
        if (c.dest == 0x0001) gen = gModLfoToVolume;
        else if (c.dest == 0x0003) gen = gModLfoToPitch;
        break;
      case 0x0002:
        if (c.dest == 0x0206) gen = 18;
        else if (c.dest == 0x030A) gen = 19;
        break;
      case 0x0003:
        // DLS scales over the normalised key (0..1 for keys 0..128); SF2
        // counts per key, so 12800 cents over the keyboard is 100 per key.
        amount = -v / 128;
        if (c.dest == 0x020C) gen = gKeynumToVolEnvHold;
        else if (c.dest == 0x0207) gen = gKeynumToVolEnvDecay;
        else if (c.dest == 0x030B) gen = gKeynumToModEnvDecay;
        else if (c.dest == 0x0310) gen = gKeynumToModEnvHold;
        else if (c.dest == 0x0003) {
          gen = gScaleTuning;
          amount = static_cast<int>(std::nearbyint(v / 128.0));
        }
        break;
      case 0x0005:
        if (c.dest == 0x0003) gen = gModEnvToPitch;
        break;
      case 0x0009:
        if (c.ctrl != 0) break;
        if (c.dest == 0x0001) gen = gVibLfoToVolume;
        else if (c.dest == 0x0003) gen = gVibLfoToPitch;
        break;
      default: break;
    }
    if (gen < 0) continue;
    // Generators 18 and 19 bypass the limits and keep the amount as computed, of which AddGen
    // stores the low 16 bits.
    if (gen != 18 && gen != 19) GetAmountWithinLimits(gen, amount);
    AddGen(gens, gen, amount);
  }
}

// Turns the parsed DLS data into the raw tables. Links are resolved first, then sample headers are
// made, because the zones compare their tuning and loops with them. Instrument headers come after
// the zones and recount them. Each table that others index ends in a terminal record, whose index
// closes the last real entry. On failure the tables may be partly filled, and error tells the
// caller.
void TDLSFile::BuildTables() {
  if (!ResolveWaveLinks()) return;
  TSf2RawTables& raw = Sf2.Raw;
  const size_t nW = sample.size();
  // Length of each wave in frames, kept to check the loops that regions bring along.
  std::vector<uint32_t> frames(nW, 0);

  // --- sample headers ---
  raw.shdr.assign(nW + 1, sfSample{});
  for (size_t i = 0; i < nW; ++i) {
    const wave_t& w = sample[i];
    const std::string which = "wave " + std::to_string(i) + (w.name.empty() ? "" : " (" + w.name + ")");
    if (!w.hasFmt || !w.hasData) {
      Fail(dlsBadWave, which + " has no format or no data");
      return;
    }
    const bool pcm = w.formatTag == 1 && (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32);
    const bool flt = w.formatTag == 3 && w.bits == 32;
    if ((!pcm && !flt) || w.channels < 1 || w.channels > 2 || w.sampleRate == 0) {
      Fail(dlsBadWave, which + " has an unsupported format (tag " + std::to_string(w.formatTag) + ", " +
                           std::to_string(w.channels) + " channels, " + std::to_string(w.bits) + " bits, " +
                           std::to_string(w.sampleRate) + " Hz)");
      return;
    }
    // Counts frames, not bytes: 4000 bytes of 16-bit stereo make 1000 frames. A partial frame at
    // the end is dropped.
    const uint32_t n = w.dataSize / w.FrameSize();
    if (static_cast<uint64_t>(w.dataPos) + n > UINT32_MAX) {
      Fail(dlsOutOfRange, which + " lies beyond 4 GiB");
      return;
    }
    frames[i] = n;
    sfSample& h = raw.shdr[i];
    Str30Copy(w.name, h.achSampleName);
    h.dwSampleRate = w.sampleRate;
    // dwStart is a byte offset in the file, while dwEnd adds a number of frames to it. Their
    // difference is therefore the length in frames, whatever the sample width.
    h.dwStart = w.dataPos;
    h.dwEnd = w.dataPos + n;
    h.byOriginalKey = 60;
    uint64_t ls = 0, le = 0;
    // A "smpl" chunk takes precedence over "wsmp" as a whole, even if it has no loop. Root keys
    // above 127 are ignored and leave 60.
    if (w.hasSmpl) {
      if (w.smplUnity <= 127) h.byOriginalKey = static_cast<uint8_t>(w.smplUnity);
      h.shCorrection = static_cast<int8_t>(DlsPitchFractionToCorrection(w.smplFraction));
      if (w.smplLoop) {
        ls = w.smplLoopStart;
        le = static_cast<uint64_t>(w.smplLoopEnd) + 1;  // stored as the last point of the loop
      }
    } else if (w.wsmp.present) {
      if (w.wsmp.unityNote <= 127) h.byOriginalKey = static_cast<uint8_t>(w.wsmp.unityNote);
      h.shCorrection = static_cast<int8_t>(Clamp(w.wsmp.fineTune, -127, 127));
      if (w.wsmp.hasLoop) {
        ls = w.wsmp.loopStart;
        le = static_cast<uint64_t>(w.wsmp.loopStart) + w.wsmp.loopLength;
      }
    }
    // Loop points count frames from the start of the wave, with the end exclusive. An empty loop
    // or one running past the data is dropped, and both fields stay 0.
    if (le <= n && ls < le) {
      h.dwStartloop = static_cast<uint32_t>(ls);
      h.dwEndloop = static_cast<uint32_t>(le);
    }
    // Stereo waves get this type too; AttachSampleFiles records that their frames hold two
    // channels.
    h.sfSampleType = stMono;
  }
  Str30Copy("EOS", raw.shdr[nW].achSampleName);

  // --- instrument zones ---
  std::vector<sfInstGenList>& igen = raw.igen;
  std::vector<sfInstBag>& ibag = raw.ibag;
  igen.clear();
  ibag.clear();
  for (size_t k = 0; k < instruments.size(); ++k) {
    intrument_t& ins = instruments[k];
    // The attenuation generator a zone has from articulation (the last one
    // from the zone's first generator on); null: none.
    auto lastAttenuation = [&](size_t from) -> sfInstGenList* {
      // The pointer leads into igen, so it must be used before the next AddGen, which may move the
      // vector.
      sfInstGenList* a = nullptr;
      for (size_t g = from; g < igen.size(); ++g)
        if (igen[g].sfGenOper == gInitialAttenuation) a = &igen[g];
      return a;
    };
    int globalAtten = -1;
    if (!ins.IsDrum()) {
      // Every instrument but a drum kit gets a global zone, even one with no generators. The count
      // of bags in the instrument headers below relies on this.
      ibag.push_back({static_cast<uint16_t>(igen.size()), 0});
      const size_t from = igen.size();
      AddBlocks(ins.blocks, igen);
      if (const sfInstGenList* g = lastAttenuation(from)) globalAtten = static_cast<int16_t>(g->genAmount);
    }
    for (uint32_t s = 0; s < ins.numSplits; ++s) {
      const size_t ri = static_cast<size_t>(ins.firstSplits) + s;
      const REGION_t& r = region[ri];
      if (!r.linked || r.sampleIx >= nW) {
        Fail(dlsOutOfRange, "a region of instrument " + std::to_string(k) +
                                (r.linked ? " refers to wave " + std::to_string(r.sampleIx) + " of " +
                                                std::to_string(nW)
                                          : " names no wave"));
        return;
      }
      // Indexes into both tables have 16 bits, so the loop stops short of that, with 64 generators
      // kept in reserve. The same test after the loop turns the stop into an error.
      if (ibag.size() >= 65535 || igen.size() >= 65535 - 64) break;
      const size_t zoneFrom = igen.size();
      ibag.push_back({static_cast<uint16_t>(igen.size()), 0});
      const sfSample& h = raw.shdr[r.sampleIx];
      // A region's own settings replace those of its wave entirely; single fields are not mixed.
      const TWsmp& ws = r.wsmp.present ? r.wsmp : sample[r.sampleIx].wsmp;
      // SF2 wants the key range first in a zone and the velocity range next. The low bound sits in
      // the low byte: keys 36 to 60 give 0x3C24. Full ranges are the default and are left out.
      if (r.keyLo > 0 || r.keyHi < 127) AddGen(igen, gKeyRange, r.keyLo | (r.keyHi << 8));
      if (r.velLo > 0 || r.velHi < 127) AddGen(igen, gVelRange, r.velLo | (r.velHi << 8));
      // A drum kit has no global zone: its regions without articulation of
      // their own take the instrument's.
      AddBlocks(ins.IsDrum() && r.blocks.empty() ? ins.blocks : r.blocks, igen);
      bool loop = false;
      uint64_t ls = 0, le = 0;
      if (ws.present) {
        const int root = ws.unityNote <= 127 ? ws.unityNote : 60;
        if (root != h.byOriginalKey) AddGen(igen, gOverridingRootKey, root);
        // Gain is 16.16 fixed point in centibels with plus as louder, so -60 * 65536 gives an
        // attenuation of 60. Positive gain becomes 0, since attenuation cannot go below that.
        const int atten = Clamp(static_cast<int>(std::nearbyint(-ws.gain / 65536.0)), 0, 1440);
        if (atten != 0) {
          // The wave's gain adds to the articulation's; the zone's value
          // would replace the instrument's instead. A zone value of its own
          // takes the sum in place (a second one in the zone would shadow it).
          sfInstGenList* mine = lastAttenuation(zoneFrom);
          // If the global zone has 40 and the wave adds 60, the zone gets 100. Without a value of
          // its own or a global one (-1), the base is 0.
          const int base = mine ? static_cast<int16_t>(mine->genAmount) : std::max(globalAtten, 0);
          const int sum = Clamp(base + atten, 0, 1440);
          if (mine)
            mine->genAmount = static_cast<uint16_t>(sum);
          else
            AddGen(igen, gInitialAttenuation, sum);
        }
        // The sample header already carries a correction, so only the difference is written: a
        // region at 30 on a wave at -10 needs 40. Without settings of its own the region uses the
        // header's tuning as it is.
        const int fine = Clamp(ws.fineTune - h.shCorrection, -99, 99);
        if (r.wsmp.present && fine != 0) AddGen(igen, gFineTune, fine);
        ls = ws.loopStart;
        le = static_cast<uint64_t>(ws.loopStart) + ws.loopLength;
        loop = ws.hasLoop && le <= frames[r.sampleIx] && ls < le;
      }
      // 0 plays without a loop, 1 loops throughout, and 3 loops until the key is released and then
      // plays on to the end.
      AddGen(igen, gSampleModes, !loop ? 0 : ws.loopType == 1 ? 3 : 1);
      if (loop) {
        // The zone states its loop as distances from the loop in the sample header. Where that
        // header has none its points are 0, and the distances are the full positions.
        const int64_t d = static_cast<int64_t>(ls) - h.dwStartloop;
        const int64_t e = static_cast<int64_t>(le) - h.dwEndloop;
        auto offsets = [&](int64_t x, int fine, int coarse) {
          // The coarse generator counts in steps of 32768 frames, the fine one in single frames.
          // 70000 splits into 2 and 4464, and -40000 into -1 and -7232. A distance beyond the
          // coarse range gets no generator.
          const int64_t c = x / 32768;  // truncates; the remainder keeps the sign of x
          if (c < -32768 || c > 32767) return;
          AddGen(igen, fine, static_cast<int>(x % 32768));
          if (c != 0) AddGen(igen, coarse, static_cast<int>(c));
        };
        offsets(d, gStartloopAddrsOffset, gStartloopAddrsCoarseOffset);
        offsets(e, gEndloopAddrsOffset, gEndloopAddrsCoarseOffset);
      }
      // Must stay the last generator of the zone: SF2 ignores those that follow the sample ID.
      AddGen(igen, gSampleID, static_cast<int>(r.sampleIx));
    }
    if (ibag.size() >= 65535 || igen.size() >= 65535 - 64) {
      Fail(dlsOutOfRange, "it holds more zones than a SoundFont can");
      return;
    }
  }
  ibag.push_back({static_cast<uint16_t>(igen.size()), 0});

  // --- instrument headers ---
  raw.inst.assign(instruments.size() + 1, sfInst{});
  uint32_t bagAt = 0;
  for (size_t k = 0; k < instruments.size(); ++k) {
    Str30Copy(instruments[k].name, raw.inst[k].achInstName);
    raw.inst[k].wInstBagNdx = static_cast<uint16_t>(bagAt);
    // Has to match the bags pushed above: 3 regions take 4 bags in a melodic instrument and 3 in a
    // drum kit. If the two counts part, every later instrument starts at the wrong zone.
    bagAt += instruments[k].numSplits + (instruments[k].IsDrum() ? 0 : 1);
  }
  raw.inst.back().wInstBagNdx = static_cast<uint16_t>(bagAt);

  // --- presets: one per instrument ---
  const size_t nI = instruments.size();
  // Preset k has bag k, whose single generator k names instrument k, so the four indexes run in
  // step.
  Sf2.PHDR.assign(nI + 1, sfPresetHeader{});
  raw.pbag.assign(nI + 1, sfPresetBag{});
  raw.pgen.assign(nI, sfGenList{});
  for (size_t k = 0; k < nI; ++k) {
    const intrument_t& ins = instruments[k];
    sfPresetHeader& p = Sf2.PHDR[k];
    Str30Copy(ins.name, p.achPresetName);
    p.wPreset = ins.progrm;
    p.wPresetBagNdx = static_cast<uint16_t>(k);
    if (ins.IsDrum()) {
      // Bank 128 is where SF2 keeps percussion.
      p.wBank = 128;
    } else if (k > 0 && ins.bankLo != 0) {
      // Variations of a program take the next bank after the nearest
      // earlier instrument of the same program.
      for (size_t j = k; j-- > 0;)
        if (instruments[j].progrm == ins.progrm) {
          p.wBank = static_cast<uint16_t>(std::min(Sf2.PHDR[j].wBank + 1, 255));
          break;
        }
    }
    raw.pbag[k].wGenNdx = static_cast<uint16_t>(k);
    raw.pgen[k] = {static_cast<uint16_t>(gInstrument), static_cast<uint16_t>(k)};
  }
  Sf2.PHDR[nI].wPresetBagNdx = static_cast<uint16_t>(nI);
  raw.pbag[nI].wGenNdx = static_cast<uint16_t>(nI);
  // Connections are turned into generators only, so both modulator lists hold nothing but the
  // terminal record.
  raw.pmod.assign(1, sfModList{});
  raw.imod.assign(1, sfModList{});
}

// Tells the bank's samples where to find wave data that are not plain 16-bit mono, which need
// converting when read. It pairs waves with AllSamples by position, so it must run after that list
// has been made from the headers, in the same order, and with Sf2.FileName set. If the lists
// differ in length, the surplus is left alone.
void TDLSFile::AttachSampleFiles() {
  const size_t n = std::min(sample.size(), Sf2.AllSamples.size());
  for (size_t i = 0; i < n; ++i) {
    const wave_t& w = sample[i];
    if (w.Plain16Mono()) continue;
    TsampleFile f;
    f.FPos = w.dataPos;
    f.sFormat = w.formatTag == 3 ? 3 : 1;
    // Bytes per frame over all channels, the same figure that gave the frame count in BuildTables.
    f.SmplSize = static_cast<uint16_t>(w.FrameSize());
    f.sFilename = Sf2.FileName;
    f.IsStereo = w.channels == 2;
    Sf2.AllSamples[i]->sampleFile = f;
  }
}

}  // namespace zanit
