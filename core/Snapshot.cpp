// Snapshot files (".snap") and their sample-data companions (".swav").
//
// Sample record: NumSamples, Startloop, Endloop, SampleRate, FileOfs (4 each);
// SName (byte string; a ROM sample without its "!ROM: " prefix); Indx (2);
// Correction (1) and one unused byte; partner Indx (2, 0 without partner);
// SampleType (2); OriginalKey, Changed, wChanged (1 each); data flag (1),
// then with flag 1 the 8-byte position of the points in the ".swav".
// Instrument record: the 20-byte SF2 name (not read back); 2 zero bytes;
// IIndx (2); IName (byte string); IChanged (1); numSplits (4); per split
// numGens (2), numMods (2), 59 x (Defined 1, Amount 2), numMods x 10 bytes.
// Preset record: PresetName (byte string); Bank (1); Preset (1); numLayers
// (4); per layer the instrument index (2), then as a split.
#include "Snapshot.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "SafeFile.h"
#include "SampleConvert.h"
#include "Sf2Retired.h"
#include "Sf2Undo.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

namespace fs = std::filesystem;

namespace {

// The limit counts bytes in Text and UTF-16 units in Wide. The stored count is one higher, so both
// readers accept counts up to 5001. A larger limit must still fit, plus one, in the 16-bit count.
constexpr size_t kMaxText = 5000;
constexpr char kExt24[4] = {'Z', '2', '4', 'X'};
constexpr char kExtSource[4] = {'Z', 'S', 'R', 'C'};
// Used as a file position, it is larger than the size of a real file, so the range checks in
// KeepRetiredCompanionData and in the 24-bit part of ReadSnapshotFile turn it down.
constexpr uint64_t kNoData = ~uint64_t{0};  // a stored sample whose data could not be had
// ReadWholeFile takes a snapshot into memory in one piece, so this 1 GiB limit is tested before
// the buffer is allocated.
constexpr uint64_t kMaxSnapSize = uint64_t{1} << 30;

// Minimal record sizes, for checking counts against the bytes left.
constexpr uint64_t kMinSample = 5 * 4 + 2 + 2 + 2 + 2 + 2 + 3 + 1;
// 31 bytes. The name counts only with its 2-byte count, because an empty string stores nothing
// else. A field added to a record must be added to its minimum here as well.
constexpr uint64_t kMinInst = 20 + 2 + 2 + 2 + 1 + 4;
// A zone without modulators: two counts and a flag plus amount for each generator slot, with 59
// slots 4 + 177 = 181 bytes.
constexpr uint64_t kZone = 2 + 2 + kNumGens * 3;
constexpr uint64_t kMinPreset = 2 + 1 + 1 + 4;

// A byte that starts no sequence, or a sequence cut off by the end of the string, gives U+FFFD and
// uses up one byte, so the loop always moves on and bad input still yields a name.
std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string r;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 14 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c >> 3) == 30 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      len = 4;
    }
    i += len;
    // Code points above 0xFFFF need two units. U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D
    // give 0xD83D and its lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      // At this point a value above 0xFFFF can only lie beyond 0x10FFFF, which UTF-16 cannot
      // express, so it becomes the replacement character.
      r.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return r;
}

// Appends one code point in one to four bytes; U+00E9, for example, gives C3 A9. The range is not
// checked here: Utf16ToUtf8 passes at most 0x10FFFF, with surrogates already joined or replaced.
void PutUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // The reverse of the split in Utf8ToUtf16: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The second unit is used up here, hence the extra step of the index.
      u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its other half has no valid UTF-8 form.
      u = 0xFFFD;
    }
    PutUtf8(r, u);
  }
  return r;
}

// Collects the whole snapshot in memory. WriteSnapshot creates the file only when the encoding is
// complete, so an error halfway leaves an existing snapshot as it was.
struct TOut {
  std::vector<uint8_t> b;
  void U8(uint8_t v) { b.push_back(v); }
  void U16(uint16_t v) { PutU16(b, v); }
  void U32(uint32_t v) { PutU32(b, v); }
  // The low half goes first, as TIn::U64 expects.
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Raw(const void* p, size_t n) {
    const auto* q = static_cast<const uint8_t*>(p);
    b.insert(b.end(), q, q + n);
  }
  // Byte string: count = length + 1, then the characters and a zero.
  void Text(const std::string& s0) {
    std::string s = s0.substr(0, std::min(s0.size(), kMaxText));
    // The reader ends a string at its first zero, so whatever follows one is dropped before the
    // length is taken.
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    // "abc" is stored as count 4, three characters and a zero; an empty string as count 1 with
    // nothing after it, not even the zero.
    U16(static_cast<uint16_t>(s.size() + 1));
    if (s.empty()) return;
    Raw(s.data(), s.size());
    U8(0);
  }
  void Wide(const std::string& utf8) {
    std::u16string s = Utf8ToUtf16(utf8);
    if (s.size() > kMaxText) s.resize(kMaxText);
    // The count is in 16-bit units, not bytes, and includes the final zero unit, so a name of 5
    // units takes 2 + 12 bytes.
    U16(static_cast<uint16_t>(s.size() + 1));
    if (s.empty()) return;
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
    U16(0);
  }
  void Mod(const sfModList& m) { EncodeMod(m, b); }
};

// Thrown by TIn for input that does not fit the format. ReadSnapshotFile catches it and shows
// `what` as the reason for refusing the file.
struct TMalformed {
  std::string what;
};

// Reads with every length checked against what is left.
struct TIn {
  const uint8_t* p;
  size_t n;
  size_t pos = 0;
  // Cannot wrap below zero, because `pos` moves only after Need has found enough bytes.
  size_t Left() const { return n - pos; }
  // Takes 64 bits so that callers can pass a count times a record size without overflow. Comparing
  // with what is left, rather than adding to `pos`, avoids a second overflow.
  void Need(uint64_t k, const char* what) const {
    if (k > Left()) throw TMalformed{what};
  }
  uint8_t U8() {
    Need(1, "truncated");
    return p[pos++];
  }
  uint16_t U16() {
    Need(2, "truncated");
    const uint16_t v = GetU16(p + pos);
    pos += 2;
    return v;
  }
  uint32_t U32() {
    Need(4, "truncated");
    const uint32_t v = GetU32(p + pos);
    pos += 4;
    return v;
  }
  uint64_t U64() {
    // The low half is read in a statement of its own because the operands of one expression have
    // no fixed order of evaluation, and the halves could be swapped.
    const uint64_t lo = U32();
    return lo | (static_cast<uint64_t>(U32()) << 32);
  }
  void Skip(size_t k) {
    Need(k, "truncated");
    pos += k;
  }
  // A count below 2 is an empty string with nothing after it.
  std::string Text(size_t keep) {
    const uint16_t c = U16();
    if (c < 2) return {};
    if (c > kMaxText + 1) throw TMalformed{"text too long"};
    Need(c, "truncated text");
    std::string s(reinterpret_cast<const char*>(p + pos), c - 1u);
    // Moves past the full stored length, even when the string is then cut at a zero or at `keep`;
    // otherwise the next field would be read from the middle of this one.
    pos += c;
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    if (s.size() > keep) s.resize(keep);
    return s;
  }
  std::string Wide() {
    const uint16_t c = U16();
    if (c < 2) return {};
    if (c > kMaxText + 1) throw TMalformed{"name too long"};
    Need(2ull * c, "truncated name");
    std::u16string s;
    // Stops one unit early: the last of the `c` units is the terminator.
    for (uint16_t i = 0; i + 1 < c; ++i) s.push_back(static_cast<char16_t>(GetU16(p + pos + 2 * i)));
    pos += 2ull * c;
    if (auto z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
    return Utf16ToUtf8(s);
  }
  sfModList Mod() {
    Need(kModSize, "truncated modulator");
    const sfModList m = DecodeMod(p + pos);
    pos += kModSize;
    return m;
  }
};

// All slots are written, including undefined ones, so that the generator part has a fixed size.
// The callers first bring the slot that names the sample or instrument into line with the pointer.
void WriteZone(TOut& o, const TGenSlots& gens, const std::vector<sfModList>& mods) {
  o.U16(CountDefined(gens));
  o.U16(static_cast<uint16_t>(mods.size()));
  for (const auto& g : gens) {
    o.U8(g.Defined ? 1 : 0);
    o.U16(g.Amount);
  }
  for (const auto& m : mods) o.Mod(m);
}

void ReadZone(TIn& in, TGenSlots& gens, std::vector<sfModList>& mods) {
  in.U16();  // numGens: recounted from the flags
  const uint16_t nm = in.U16();
  // Checks slots and modulators together before anything is changed or reserved, so a false
  // modulator count is refused with `gens` and `mods` untouched.
  in.Need(static_cast<uint64_t>(kNumGens) * 3 + static_cast<uint64_t>(nm) * kModSize, "zone past the end");
  for (auto& g : gens) {
    g.Defined = in.U8() != 0;
    g.Amount = in.U16();
  }
  mods.clear();
  mods.reserve(nm);
  for (uint16_t m = 0; m < nm; ++m) mods.push_back(in.Mod());
}

// Makes paths comparable as text. It works on the spelling alone, so the file need not exist, and
// links are not followed.
std::string Normal(const std::string& path) { return fs::absolute(fs::path(path)).lexically_normal().string(); }

const char kCannotSave[] = "Cannot save Snapshot.";

void SaveFailed() {
  UserIO().Error(std::string(kCannotSave) + "\nPlease save you work now. Let Zanit create a backup file as well!");
}

// On false, `why` holds a short reason that the caller puts into its message.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  auto f = TFileStream::OpenRead(path);
  if (!f) {
    why = "cannot open";
    return false;
  }
  const uint64_t size = f->Size();
  if (size > kMaxSnapSize) {
    why = "too large";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  if (!f->ReadExact(0, bytes.data(), bytes.size())) {
    why = "cannot read";
    return false;
  }
  return true;
}

// What identifies the SF2 file a snapshot reads sample data from.
struct TSourceId {
  uint64_t Size = 0;
  int64_t ModTime = 0;  // file clock ticks
  uint64_t Checksum = 0;
};

// The byte ranges of the SF2 file that the document's samples read from it
// (16-bit points, and their low bytes when the file has them), sorted and
// merged.
std::vector<std::pair<uint64_t, uint64_t>> SourceRanges(const TSf2Riff& doc) {
  std::vector<std::pair<uint64_t, uint64_t>> r;  // begin, end
  for (const auto& sp : doc.AllSamples) {
    const RSampleData& s = *sp;
    // Left out are samples whose points do not come from the SF2 file: ROM samples, those that
    // refer to another file, those changed in memory and empty ones. WriteSnapshot decides by the
    // same flags what goes into the companion; the two must stay in step, or the checksum covers
    // the wrong data.
    if (IsRomType(s.SampleType) || s.sampleFile || s.wChanged || s.NumSamples == 0) continue;
    // FileOfs counts points, and a point takes two bytes here but one in the low-byte chunk. With
    // FileOfs 100 and 50 points the ranges are bytes 200 to 300 of the first chunk and 100 to 150
    // of the second.
    const uint64_t b = doc.SampleFPos + 2 * static_cast<uint64_t>(s.FileOfs);
    r.emplace_back(b, b + 2 * static_cast<uint64_t>(s.NumSamples));
    if (doc.SampleFPos24 > 0 && static_cast<uint64_t>(s.FileOfs) + s.NumSamples <= doc.SampleChunkSize24)
      r.emplace_back(doc.SampleFPos24 + s.FileOfs, doc.SampleFPos24 + s.FileOfs + s.NumSamples);
  }
  // Sorting makes the result independent of the sample order, and merging reads shared data once:
  // [0,100), [120,140) and [100,150) become [0,150).
  std::sort(r.begin(), r.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& x : r) {
    if (!merged.empty() && x.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, x.second);
    else
      merged.push_back(x);
  }
  return merged;
}

// A 64-bit checksum of those ranges as far as the file holds them (what
// lies beyond its end counts as missing, so a truncated file differs).
uint64_t SourceChecksum(const TFileStream& f, const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  // The result is stored in snapshots and compared when they are opened. A change to the mixing,
  // the block size or the ranges makes existing snapshots appear to belong to another SF2 file.
  uint64_t h = 0x9E3779B97F4A7C15ull;
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
  };
  std::vector<uint8_t> buf(1 << 16);
  for (const auto& [b, e] : ranges) {
    // With its limits mixed in, the same data at another place gives another checksum.
    mix(b);
    mix(e);
    for (uint64_t at = b; at < e;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), e - at));
      const size_t got = f.ReadAt(at, buf.data(), want);
      size_t k = 0;
      // The buffer size is a multiple of 8, so single bytes are left over only at the end of a
      // range or of the file. The copy avoids reading a 64-bit value through a byte pointer.
      for (; k + 8 <= got; k += 8) {
        uint64_t v;
        std::memcpy(&v, &buf[k], 8);
        mix(v);
      }
      for (; k < got; ++k) mix(buf[k]);
      if (got < want) {
        mix(~(at + got));  // the file ends inside the range
        break;
      }
      at += got;
    }
  }
  return h;
}

// The checksum depends on the samples in `doc` as well as on the file, so a comparison means
// something only when the document has the same sample offsets, lengths and flags as when the
// snapshot was made.
bool SourceIdOf(const TSf2Riff& doc, const TFileStream& f, TSourceId& id) {
  std::error_code ec;
  const auto t = fs::last_write_time(f.Path(), ec);
  if (ec) return false;
  id.Size = f.Size();
  id.ModTime = static_cast<int64_t>(t.time_since_epoch().count());
  id.Checksum = SourceChecksum(f, SourceRanges(doc));
  return true;
}

// Samples kept for undo (deleted, see Sf2Retired.h) may read their points
// from the companion that is about to be replaced or removed; the new one
// does not hold them, so their points go into memory first.
void KeepRetiredCompanionData(TSf2Riff& doc, const std::string& swavPath) {
  if (!doc.Retired) return;
  const std::string target = Normal(swavPath);
  std::shared_ptr<TFileStream> old;
  bool opened = false;
  for (auto& r : doc.Retired->Samples) {
    RSampleData& sd = *r.Obj;
    // Samples with points already in memory, or with a reference to some other file, lose nothing
    // when the companion goes.
    if (sd.Wave || !sd.sampleFile || Normal(sd.sampleFile->sFilename) != target) continue;
    // Opened at the first sample that needs it. The separate flag keeps a failed open from being
    // tried again for each further sample.
    if (!opened) {
      old = TFileStream::OpenRead(swavPath);
      opened = true;
    }
    TsampleFile& sf = *sd.sampleFile;
    const uint64_t n = sd.NumSamples;
    // The layout WriteSnapshot gives its own companions: 16-bit mono points. ConvertFrames is
    // called for just that layout.
    const bool plain = sf.sFormat == 1 && sf.SmplSize == 2 && !sf.IsStereo;
    // The position is compared first so that the subtraction cannot wrap. A position of kNoData
    // fails here and stays as it is.
    if (old && plain && sf.FPos <= old->Size() && 2 * n <= old->Size() - sf.FPos) {
      try {
        std::vector<uint8_t> bytes(2 * n);
        if (old->ReadExact(sf.FPos, bytes.data(), bytes.size())) {
          auto wave = std::make_shared<TWaveData>(n);
          ConvertFrames(bytes.data(), n, 2, false, 1, wave->data());
          sd.Wave = std::move(wave);
          sd.WaveX.reset();
          // Ends the life of the object `sf` refers to, so `sf` must not be used after this; the
          // `continue` below skips the line that would.
          sd.sampleFile.reset();
          // The points now exist only in memory. This flag makes a later WriteSnapshot store them,
          // should the sample be back in the document.
          sd.wChanged = true;
          sd.Changed = true;
          continue;
        }
      } catch (const std::bad_alloc&) {
      }
    }
    sf.FPos = kNoData;  // unreadable before, and not in the new companion either
  }
}

}  // namespace

// "bank.snap" gives "bank.swav". Reader and writer both find the companion this way, so a renamed
// snapshot needs its companion renamed too.
std::string CompanionName(const std::string& snapPath) {
  return fs::path(snapPath).replace_extension(".swav").string();
}

// Reads just the first field, in the layout of TOut::Wide, without loading the rest. An empty
// result stands for an unreadable file, a bad count and a snapshot that names no SF2 file alike.
std::string GetSnapshotSF2Name(const std::string& path) {
  auto f = TFileStream::OpenRead(path);
  if (!f) return {};
  uint8_t head[2];
  if (!f->ReadExact(0, head, 2)) return {};
  const uint16_t c = GetU16(head);
  if (c < 2) return {};
  if (c > kMaxText + 1) return {};
  std::vector<uint8_t> units(2ull * c);
  if (!f->ReadExact(2, units.data(), units.size())) return {};
  TIn in{units.data(), units.size()};
  std::u16string s;
  for (uint16_t i = 0; i + 1 < c; ++i) s.push_back(static_cast<char16_t>(in.U16()));
  if (auto z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
  std::string name = Utf16ToUtf8(s);
  if (name.empty()) return {};
  // A bare file name is taken to lie beside the snapshot: "a.sf2" named in "/x/b.snap" gives
  // "/x/a.sf2".
  if (!fs::path(name).has_parent_path()) name = (fs::path(path).parent_path() / name).string();
  return name;
}

// Encodes the snapshot in memory while the points go to a new companion, then commits the
// snapshot, and last replaces or removes the old companion. The old companion has to stay readable
// until then, because samples may still get their points from it. Also renumbers samples and
// instruments and updates the link slots in `doc` itself.
bool WriteSnapshot(TSf2Riff& doc, const std::string& path) {
  const std::string swavPath = CompanionName(path);
  TSafeFile swav;
  if (!swav.Create(swavPath)) {
    const std::string folder = fs::path(Normal(path)).parent_path().string();
    UserIO().Error(std::string(kCannotSave) + "\nYou may not have permissions to write into the folder \"" + folder +
                   "\"! You must save the SoundFont somewhere else at first.");
    return false;
  }
  // New positions of samples stored in the companion, to follow it once it
  // replaces the old one.
  std::vector<std::pair<RSampleData*, uint64_t>> stored;
  std::vector<RSampleData*> withoutData;
  // Sample index and companion position of the low bytes of 24-bit samples, kept until their table
  // is written behind the main records.
  std::vector<std::pair<uint16_t, uint64_t>> lowBytes;
  TOut o;
  try {
    o.Wide(doc.FileName);
    for (const std::string* t : {&doc.ISNG, &doc.INAM, &doc.IPRD, &doc.ISFT, &doc.ICOP, &doc.IROM, &doc.ICRD,
                                 &doc.ICMT, &doc.IENG, &doc.IKEY})
      o.Text(*t);
    o.U16(doc.ifil.wMajor);
    o.U16(doc.ifil.wMinor);
    o.U16(doc.iver.wMajor);
    o.U16(doc.iver.wMinor);
    o.U8(doc.FChanged ? 1 : 0);

    // Samples whose data the SF2 file named above does not hold unchanged.
    const bool ownFileUsable = doc.FileType == 1 && doc.FS && !doc.FileName.empty();
    // Must come before the loop: partner links and splits are stored as Indx, and the reader takes
    // a sample's position in the list as its index.
    RenumberSamples(doc);
    o.U32(static_cast<uint32_t>(doc.AllSamples.size()));
    for (auto& sp : doc.AllSamples) {
      RSampleData& s = *sp;
      o.U32(s.NumSamples);
      o.U32(s.Startloop);
      o.U32(s.Endloop);
      o.U32(s.SampleRate);
      o.U32(s.FileOfs);
      const bool rom = IsRomType(s.SampleType);
      // "!ROM: Piano" is stored as "Piano"; ReadSnapshotFile puts the prefix back according to the
      // sample type.
      o.Text(rom && s.SName.find("!ROM: ") != std::string::npos ? s.SName.substr(std::min<size_t>(6, s.SName.size()))
                                                              : s.SName);
      o.U16(s.Indx);
      o.U8(static_cast<uint8_t>(s.Correction));
      o.U8(0);
      o.U16(s.SampleLink ? s.SampleLink->Indx : 0);
      o.U16(s.SampleType);
      o.U8(s.OriginalKey);
      o.U8(s.Changed ? 1 : 0);
      o.U8(s.wChanged ? 1 : 0);
      // ROM samples have no points to store. Others are stored when they live in another file or
      // in memory, and all of them when there is no SF2 file to fall back on.
      const bool store = !rom && (s.sampleFile || s.wChanged || !ownFileUsable);
      if (!store) {
        o.U8(0);
        continue;
      }
      // Only a wave loaded for this save is released again, so that saving does not leave the
      // whole bank in memory. The shared pointers keep the points alive until they are written.
      const bool wasLoaded = s.WaveLoaded();
      TWaveArr wave = doc.GetWaveShared(&s);
      TWaveXArr waveX = wave ? doc.GetWaveXShared(&s) : nullptr;
      if (!wasLoaded) doc.ReleaseWave(&s);
      o.U8(1);
      if (!wave) {
        o.U64(kNoData);  // reads back as a sample without data
        withoutData.push_back(&s);
        continue;
      }
      const uint64_t at = swav.Position();
      o.U64(at);
      std::vector<uint8_t> bytes;
      bytes.reserve(2ull * s.NumSamples);
      // Writes exactly NumSamples points, with zeros for those a shorter wave lacks, because the
      // reader works out the length from NumSamples alone.
      for (uint32_t k = 0; k < s.NumSamples; ++k) PutU16(bytes, static_cast<uint16_t>(k < wave->size() ? (*wave)[k] : 0));
      if (!swav.Write(bytes.data(), bytes.size())) throw std::runtime_error(swav.Error());
      stored.emplace_back(&s, at);
      // Low bytes are stored only when there is one for each point, right behind the points: 100
      // points at position 0 take bytes 0 to 199 and their low bytes 200 to 299.
      if (waveX && waveX->size() >= s.NumSamples && s.NumSamples > 0) {
        lowBytes.emplace_back(s.Indx, swav.Position());
        if (!swav.Write(waveX->data(), s.NumSamples)) throw std::runtime_error(swav.Error());
      }
    }

    // Layers store IIndx further down, and the reader numbers instruments by position, so both
    // must agree before the first record is written.
    RenumberInsts(doc);
    o.U32(static_cast<uint32_t>(doc.AllInsts.size()));
    for (auto& ip : doc.AllInsts) {
      RInstData& I = *ip;
      std::array<char, 20> field{};
      Str30Copy(I.IName, field);
      o.Raw(field.data(), field.size());
      o.U16(0);
      o.U16(I.IIndx);
      o.Text(I.IName);
      o.U8(I.IChanged ? 1 : 0);
      o.U32(static_cast<uint32_t>(I.SplitIGENs.size()));
      for (size_t z = 0; z < I.SplitIGENs.size(); ++z) {
        RInstGenList& S = I.SplitIGENs[z];
        // Split 0 is the global one and names no sample. For the others the slot is set anew from
        // the pointer, since renumbering may have changed the index.
        if (S.Sample && z > 0)
          S.Gens[gSampleID] = {true, S.Sample->Indx};
        else
          S.Gens[gSampleID].Defined = false;
        S.numGens = CountDefined(S.Gens);
        WriteZone(o, S.Gens, S.Mods);
      }
    }

    o.U32(static_cast<uint32_t>(doc.AllPresets.size()));
    for (auto& pp : doc.AllPresets) {
      RPresetData& P = *pp;
      o.Text(P.PresetName);
      o.U8(P.Bank);
      o.U8(P.Preset);
      o.U32(static_cast<uint32_t>(P.Layers.size()));
      for (size_t l = 0; l < P.Layers.size(); ++l) {
        RPresetLayersData& L = P.Layers[l];
        // The index is only meaningful with slot 41; keep the two in step.
        if (L.Instrument && l > 0)
          L.Gens[gInstrument] = {true, L.Instrument->IIndx};
        else
          L.Gens[gInstrument].Defined = false;
        L.numGens = CountDefined(L.Gens);
        // A layer without an instrument stores 0, which is also a valid index. The reader tells
        // them apart by whether the instrument slot is defined.
        o.U16(L.Instrument && l > 0 ? L.Instrument->IIndx : 0);
        WriteZone(o, L.Gens, L.Mods);
      }
    }
    o.U64(doc.SampleChunkSize);
    o.U32(doc.SampleFPos);

    // Tagged blocks follow the fixed part. The reader tests for each tag, so a file that ends
    // before them is still accepted. The source block is looked for only behind this one, so their
    // order matters.
    o.Raw(kExt24, 4);
    o.U64(ownFileUsable ? doc.SampleFPos24 : 0);
    o.U64(ownFileUsable ? doc.SampleChunkSize24 : 0);
    o.U16(static_cast<uint16_t>(lowBytes.size()));
    for (auto& [idx, at] : lowBytes) {
      o.U16(idx);
      o.U64(at);
    }
    // What the SF2 file is now, so that reading the snapshot back can tell
    // when it has been replaced, changed or cut since.
    TSourceId src;
    // Without a usable SF2 file the block is left out, and OpenSnapshotDocument then has nothing
    // to compare.
    if (ownFileUsable && SourceIdOf(doc, *doc.FS, src)) {
      o.Raw(kExtSource, 4);
      o.U64(src.Size);
      o.U64(static_cast<uint64_t>(src.ModTime));
      o.U64(src.Checksum);
    }
  } catch (const std::exception& e) {
    Info("Snapshot: %s", e.what());
    SaveFailed();
    return false;
  }

  TSafeFile snap;
  if (!snap.Create(path) || !snap.Write(o.b.data(), o.b.size()) || !snap.Finish() || !snap.CommitTo(path)) {
    Info("Snapshot: %s", snap.Error().c_str());
    SaveFailed();
    return false;
  }
  // Has to run between the two commits: after the snapshot is in place, so that a failed save
  // leaves deleted samples as they were, and before the old companion is replaced or removed.
  KeepRetiredCompanionData(doc, swavPath);
  // Samples that could not be read from the old companion are not in the
  // new one either: they must not read whatever lies at their old place.
  const std::string target = Normal(swavPath);
  for (RSampleData* sd : withoutData)
    if (sd->sampleFile && Normal(sd->sampleFile->sFilename) == target) sd->sampleFile->FPos = kNoData;
  std::error_code ec;
  // No points were written, so the snapshot needs no companion and an empty file is not left
  // behind.
  if (swav.Position() == 0) {
    swav.Discard();
    fs::remove(swavPath, ec);  // an older companion no longer belongs to it
    return true;
  }
  if (!swav.Finish() || !swav.CommitTo(swavPath)) {
    Info("Snapshot: %s", swav.Error().c_str());
    return false;
  }
  // Samples that read their data from the companion now find it at the new place.
  for (auto& [sd, at] : stored)
    if (sd->sampleFile && Normal(sd->sampleFile->sFilename) == target) *sd->sampleFile = {at, 1, 2, swavPath, false};
  return true;
}

namespace {

// `source` may be null; it is filled only when the snapshot holds a source block. A failure before
// the old elements are retired leaves the document alone; after that it ends up empty.
bool ReadSnapshotFile(TSf2Riff& doc, const std::string& path, std::optional<TSourceId>* source) {
  const std::string sf2Name = GetSnapshotSF2Name(path);
  // A document that has a name accepts only a snapshot of the same SF2 file, compared as text with
  // the name GetSnapshotSF2Name worked out. A document without a name takes over that name further
  // down.
  if (!doc.FileName.empty() && doc.FileName != sf2Name) {
    UserIO().Error("This Snapshot cannot be read on top of the current SoundFont. Close it and try again!");
    return false;
  }
  // Elements already there are retired, not freed: someone may hold them.
  while (!doc.AllPresets.empty()) RetirePreset(doc, doc.AllPresets.back().get());
  while (!doc.AllInsts.empty()) RetireInst(doc, doc.AllInsts.back().get());
  while (!doc.AllSamples.empty()) RetireSample(doc, doc.AllSamples.back().get());
  doc.UndoStates.clear();
  ++doc.Generation;
  const std::string oldName = doc.FileName;
  if (doc.FileName.empty()) doc.FileName = sf2Name;
  // Drops what was read so far and puts the old file name back. Presets go first, then
  // instruments, then samples, so nothing is freed while an element still in the document points
  // to it. Returns false so that callers can return its result directly.
  auto refuse = [&](const std::string& why) {
    UserIO().Error("Bad snapshot file " + path + ": " + why);
    doc.AllPresets.clear();
    doc.AllInsts.clear();
    doc.AllSamples.clear();
    doc.FileName = oldName;
    doc.FileType = 255;
    return false;
  };

  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why)) return refuse(why);
  const std::string swavPath = CompanionName(path);
  TIn in{bytes.data(), bytes.size()};
  try {
    // Read only to get past it; the name was already taken from the file at the start.
    in.Wide();
    for (std::string* t : {&doc.ISNG, &doc.INAM, &doc.IPRD, &doc.ISFT, &doc.ICOP, &doc.IROM, &doc.ICRD, &doc.ICMT,
                           &doc.IENG, &doc.IKEY})
      *t = in.Text(kMaxText);
    doc.ifil.wMajor = in.U16();
    doc.ifil.wMinor = in.U16();
    doc.iver.wMajor = in.U16();
    doc.iver.wMinor = in.U16();
    doc.FChanged = in.U8() != 0;

    const uint16_t nS = static_cast<uint16_t>(in.U32());
    // Checked before the list is allocated and the loop begins: 1000 samples need at least 34,000
    // bytes.
    in.Need(nS * kMinSample, "sample count past the end");
    std::vector<uint16_t> partner(nS);
    for (uint16_t i = 0; i < nS; ++i) {
      auto s = std::make_unique<RSampleData>();
      s->NumSamples = in.U32();
      s->Startloop = in.U32();
      s->Endloop = in.U32();
      s->SampleRate = in.U32();
      s->FileOfs = in.U32();
      s->SName = in.Text(kMaxName);
      in.U16();  // Indx: the position counts
      s->Indx = i;
      s->Correction = static_cast<int8_t>(in.U8());
      in.U8();
      // Kept aside because the partner may come later in the file; the links are made once all
      // samples exist.
      partner[i] = in.U16();
      s->SampleType = in.U16();
      s->OriginalKey = in.U8();
      s->Changed = in.U8() != 0;
      s->wChanged = in.U8() != 0;
      // Only flag 1 is followed by a position. It may be kNoData, which then serves as the file
      // position of a sample without data.
      if (in.U8() == 1) {
        // Also when the companion is missing: such a sample then has no data,
        // rather than whatever lies at its old place in the SF2 file.
        s->sampleFile = TsampleFile{in.U64(), 1, 2, swavPath, false};
      }
      if (IsRomType(s->SampleType) && s->SName.find("!ROM: ") == std::string::npos)
        s->SName = ("!ROM: " + s->SName).substr(0, kMaxName);
      doc.AllSamples.push_back(std::move(s));
    }
    // Partner 0 also stands for "none": only a link both samples agree on counts.
    for (uint16_t i = 0; i < nS; ++i) {
      RSampleData* s = doc.AllSamples[i].get();
      if (s->SampleType != stLeft && s->SampleType != stRight) continue;
      const uint16_t k = partner[i];
      if (k >= nS) {
        s->SampleType = stMono;
        continue;
      }
      RSampleData* t = doc.AllSamples[k].get();
      // If 4 names 5 and 5 names 4, both get a link. A left sample 3 with partner 0 gets none
      // unless sample 0 names 3 in return, and sample 0 cannot become its own partner.
      if (k != i && partner[k] == i && (t->SampleType == stLeft || t->SampleType == stRight)) s->SampleLink = t;
    }

    const uint16_t nI = static_cast<uint16_t>(in.U32());
    in.Need(nI * kMinInst, "instrument count past the end");
    for (uint16_t i = 0; i < nI; ++i) {
      auto I = std::make_unique<RInstData>();
      I->Sf2 = &doc;
      I->IIndx = i;
      in.Skip(20 + 2 + 2);
      I->IName = in.Text(kMaxName);
      I->IChanged = in.U8() != 0;
      const uint32_t nz = in.U32();
      // A split count can be any 32-bit number, so it is multiplied in 64 bits and checked before
      // the resize below allocates that many splits.
      in.Need(static_cast<uint64_t>(nz) * kZone, "split count past the end");
      // An instrument keeps at least its global split, even when the file gives none.
      I->SplitIGENs.resize(std::max<uint32_t>(nz, 1));
      for (uint32_t z = 0; z < nz; ++z) {
        RInstGenList& S = I->SplitIGENs[z];
        ReadZone(in, S.Gens, S.Mods);
        RGenValue& g53 = S.Gens[gSampleID];
        // The slot stays defined only when it leads to a real sample, so slot and pointer agree.
        // This must precede the count of defined slots, which it can change.
        if (z > 0 && g53.Defined && g53.Amount < nS)
          S.Sample = doc.AllSamples[g53.Amount].get();
        else
          g53.Defined = false;
        S.numGens = CountDefined(S.Gens);
      }
      doc.AllInsts.push_back(std::move(I));
    }

    const uint16_t nP = static_cast<uint16_t>(in.U32());
    in.Need(nP * kMinPreset, "preset count past the end");
    for (uint16_t i = 0; i < nP; ++i) {
      auto P = std::make_unique<RPresetData>();
      P->Sf2 = &doc;
      P->PresetName = in.Text(kMaxName);
      P->Bank = in.U8();
      P->Preset = in.U8();
      const uint32_t nl = in.U32();
      in.Need(static_cast<uint64_t>(nl) * (2 + kZone), "layer count past the end");
      P->Layers.resize(std::max<uint32_t>(nl, 1));
      for (uint32_t l = 0; l < nl; ++l) {
        RPresetLayersData& L = P->Layers[l];
        const uint16_t inst = in.U16();
        ReadZone(in, L.Gens, L.Mods);
        // The index comes from the layer's own field, while the slot only says whether there is
        // one. The global layer 0 gets no instrument.
        if (l > 0 && L.Gens[gInstrument].Defined && inst < nI)
          L.Instrument = doc.AllInsts[inst].get();
        else
          L.Gens[gInstrument].Defined = false;
        L.numGens = CountDefined(L.Gens);
        const RGenValue& k = L.Gens[gKeyRange];
        const RGenValue& v = L.Gens[gVelRange];
        // These fields repeat the range slots; a layer without a range covers all of 0 to 127.
        L.KeyLo = k.Defined ? k.Lo() : 0;
        L.KeyHi = k.Defined ? k.Hi() : 127;
        L.VelLo = v.Defined ? v.Lo() : 0;
        L.VelHi = v.Defined ? v.Hi() : 127;
      }
      doc.AllPresets.push_back(std::move(P));
    }
    doc.SampleChunkSize = in.U64();
    doc.SampleFPos = in.U32();

    // Cleared first, since the document may carry values from before and the snapshot may lack
    // this block.
    doc.SampleFPos24 = doc.SampleChunkSize24 = 0;
    if (in.Left() >= 4 && std::memcmp(in.p + in.pos, kExt24, 4) == 0) {
      in.Skip(4);
      doc.SampleFPos24 = in.U64();
      doc.SampleChunkSize24 = in.U64();
      const uint16_t n24 = in.U16();
      in.Need(n24 * 10ull, "24-bit table past the end");
      auto companion = TFileStream::OpenRead(swavPath);
      for (uint16_t e = 0; e < n24; ++e) {
        const uint16_t idx = in.U16();
        const uint64_t at = in.U64();
        // Both fields of the entry are read before it is skipped, so the next entry starts at the
        // right place. Without the companion the sample keeps its file reference.
        if (idx >= nS || !companion) continue;
        RSampleData* s = doc.AllSamples[idx].get();
        if (!s->sampleFile) continue;
        // 24-bit data is read with its 16-bit part at once, as the companion
        // file cannot give it through the sample's file reference.
        const uint64_t n = s->NumSamples, size = companion->Size();
        // Each position is tested before it is subtracted, so nothing wraps. For 100 points at 0
        // and low bytes at 200 in a file of 300 bytes, 200 fits in 300 and 100 fits in the
        // remaining 100.
        if (s->sampleFile->FPos > size || 2 * n > size - s->sampleFile->FPos || at > size || n > size - at) continue;
        std::vector<uint8_t> b(2 * n);
        auto wx = std::make_shared<TWaveXData>(n);
        if (!companion->ReadExact(s->sampleFile->FPos, b.data(), b.size()) ||
            !companion->ReadExact(at, wx->data(), n))
          continue;
        auto w = std::make_shared<TWaveData>(n);
        // The low byte comes first: 0x34 0x12 gives 0x1234.
        for (size_t k = 0; k < n; ++k) (*w)[k] = static_cast<int16_t>(b[2 * k] | (b[2 * k + 1] << 8));
        s->Wave = std::move(w);
        s->WaveX = std::move(wx);
        s->wChanged = true;  // held in memory only, until written
      }
      if (in.Left() >= 4 && std::memcmp(in.p + in.pos, kExtSource, 4) == 0) {
        in.Skip(4);
        TSourceId id;
        id.Size = in.U64();
        id.ModTime = static_cast<int64_t>(in.U64());
        id.Checksum = in.U64();
        if (source) *source = id;
      }
    }
  } catch (const TMalformed& m) {
    return refuse(m.what);
  } catch (const std::bad_alloc&) {
    return refuse("out of memory");
  }
  // Set only after everything was read. WriteSnapshot requires this type before it leaves points
  // in the SF2 file.
  doc.FileType = 1;
  return true;
}

// Whether the SF2 file still holds what the snapshot read from it; `why`
// says what differs.
bool SourceMatches(const TSf2Riff& doc, const TSourceId& was, std::string& why) {
  TSourceId now;
  if (!SourceIdOf(doc, *doc.FS, now)) {
    why = "it cannot be examined";
    return false;
  }
  if (now.Size != was.Size) {
    why = "its size is " + std::to_string(now.Size) + " bytes, " + std::to_string(was.Size) + " when the snapshot was made";
    return false;
  }
  if (now.Checksum != was.Checksum) {
    why = now.ModTime != was.ModTime ? "it was modified after the snapshot was made"
                                     : "the sample data it holds are not those the snapshot was made with";
    return false;
  }
  // A new modification time alone (the file touched or copied) changes
  // nothing the snapshot reads.
  return true;
}

}  // namespace

// Leaves `doc.FS` as it is and makes no comparison with the SF2 file; a document opened from a
// snapshot goes through OpenSnapshotDocument instead.
bool ReadSnapshot(TSf2Riff& doc, const std::string& path) { return ReadSnapshotFile(doc, path, nullptr); }

// Reads the snapshot, opens the SF2 file it names and compares that with what was recorded. A
// missing SF2 file is not a failure, because samples in the companion or in memory still work.
bool OpenSnapshotDocument(TSf2Riff& doc, const std::string& path) {
  std::optional<TSourceId> source;
  const std::string oldName = doc.FileName;
  if (!ReadSnapshotFile(doc, path, &source)) return false;
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  if (!ec) doc.FileAge0 = t;
  doc.FS = doc.FileName.empty() ? nullptr : TFileStream::OpenRead(doc.FileName);
  if (!doc.FS) {
    if (!doc.FileName.empty())
      UserIO().Information("Could not find the original SoundFont file \"" + doc.FileName +
                           "\"\nSome samples may not be accessible!");
    doc.SampleFPos24 = doc.SampleChunkSize24 = 0;
    return true;
  }
  std::string why;
  if (source && !SourceMatches(doc, *source, why)) {
    const std::string text = "The SoundFont file \"" + doc.FileName + "\" is not the one this snapshot was made from:\n" +
                             why + ".\nSamples read from it may sound wrong.";
    // Anything but Yes counts as a refusal and undoes the reading, including the SF2 file opened
    // above.
    if (UserIO().AskRisky(text + "\n\nOpen the snapshot anyway?", btnYes | btnNo) != TAnswer::Yes) {
      UserIO().Error("The snapshot " + path + " was not opened.");
      doc.AllPresets.clear();
      doc.AllInsts.clear();
      doc.AllSamples.clear();
      doc.FS.reset();
      doc.FileName = oldName;
      doc.FileType = 255;
      return false;
    }
  }
  // The sizes the snapshot gives for the file's sample chunks are only
  // believed as far as the file reaches.
  const uint64_t size = doc.FS->Size();
  // Must come after SourceMatches, since the checksum uses the chunk sizes as stored in the
  // snapshot. With a file of 1000 bytes, a start at 400 and a stated size of 900, the size becomes
  // 600.
  if (doc.SampleFPos > size) doc.SampleChunkSize = 0;
  else doc.SampleChunkSize = std::min<uint64_t>(doc.SampleChunkSize, size - doc.SampleFPos);
  // The low-byte chunk is not shortened but given up as a whole when it does not fit, and both
  // fields become zero, which means there is none.
  if (doc.SampleFPos24 > size || doc.SampleChunkSize24 > size - doc.SampleFPos24)
    doc.SampleFPos24 = doc.SampleChunkSize24 = 0;
  return true;
}

}  // namespace zanit
