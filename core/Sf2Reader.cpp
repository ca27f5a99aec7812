// Opening a document: the RIFF walk that copies the pdta tables, and the
// second pass that builds presets, instruments, samples and stereo pairs.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DlsImport.h"
#include "Sf2Model.h"
#include "Sf2Undo.h"
#include "Snapshot.h"
#include "Trace.h"
#include "UserIO.h"
#include "VorbisCodec.h"

namespace zanit {

namespace {

// Puts the first character in the lowest byte, the order in which the file's little-endian words
// are read: "RIFF" becomes 0x46464952. The array type admits exactly four characters and the
// closing zero.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

constexpr size_t kTextBuffer = 5000;  // longest INFO text kept

// The dot stays in the result: "Bank.SF2" gives ".sf2", and a name without an extension gives an
// empty string.
std::string LowerExt(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // Through unsigned char, because tolower is undefined for negative values, which characters
  // above 127 can be.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Sequential reader over the stream. A read past the end yields zeros and
// marks the reader short, so a truncated file never matches an expected ID.
struct TCursor {
  const TFileStream& fs;
  uint64_t pos = 0;
  uint64_t size;
  explicit TCursor(const TFileStream& f) : fs(f), size(f.Size()) {}
  uint32_t U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    fs.ReadAt(pos, b, 4);
    // Moves on even when nothing was read, so `pos` can lie past the end; Left then returns 0
    // instead of wrapping around.
    pos += 4;
    return GetU32(b);
  }
  uint64_t Left() const { return pos < size ? size - pos : 0; }
};

// Rounds an amount of the frequency or timecent class to four significant
// digits of its physical value, as editors display it.
int RoundToFourDigits(int gen, int amount) {
  const TGenInfo& gi = GenTable[gen];
  // An amount outside the generator's limits becomes the limit itself, without rounding.
  if (amount < gi.Min) return gi.Min;
  if (amount > gi.Max) return gi.Max;
  const double f = IsFreqGen(gen) ? 8.176 : 1.0;
  // One cent as a factor, 2^(1/1200). For timecent amount 1 the value is 1.000578, printed as
  // 1.001; its logarithm in this base is 1.73, so the amount becomes 2.
  const double base = 1.000577789;
  const double x = f * std::pow(base, amount);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3e", x);
  const float y = std::strtof(buf, nullptr);
  // Zero has no logarithm, so the amount is kept.
  if (y == 0.0f) return amount;
  const double a = std::log(static_cast<double>(y) / f) / std::log(base);
  if (!std::isfinite(a)) return gi.Default;
  int r = static_cast<int>(std::nearbyint(a));
  // Rounding can step just past a limit, so the limits are applied again.
  GetAmountWithinLimits(gen, r);
  return r;
}

}  // namespace

// Judges from at most 16 bytes. The wording for SoundFont and DLS says "damaged" because
// OpenDocument shows it after reading such a file has failed.
TFileKind SniffFileKind(const std::string& path) {
  TFileKind k;
  std::string why;
  auto fs = TFileStream::OpenRead(path, &why);
  if (!fs) {
    k.Kind = TFileKind::Unreadable;
    k.Found = "nothing readable (" + why + ")";
    return k;
  }
  uint8_t b[16] = {};
  const size_t n = fs->ReadAt(0, b, sizeof b);
  // Requires the four bytes to have been read, so a short file is not matched against the zeros
  // that fill the buffer.
  auto is = [&](size_t at, const char* id) { return n >= at + 4 && std::memcmp(b + at, id, 4) == 0; };
  auto fourcc = [&](size_t at) {
    std::string t(reinterpret_cast<const char*>(b + at), 4);
    // Unprintable bytes become '?', which keeps the message readable.
    for (auto& c : t)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return t;
  };
  if (is(0, "RIFF") && (is(8, "sfbk") || is(8, "sfpk"))) {
    k.Kind = TFileKind::SoundFont;
    k.Found = "a damaged SoundFont";
  } else if (is(0, "RIFF") && is(8, "DLS ")) {
    k.Kind = TFileKind::Dls;
    k.Found = "a damaged DLS bank";
  } else if (n == 0) {
    k.Found = "nothing (it is empty)";
  } else if (is(0, "RIFF") && is(8, "WAVE")) {
    // Comes before the general RIFF branch, which would otherwise claim WAV files too.
    k.Found = "a WAV sound (use Add Samples for it)";
  } else if (is(0, "RIFF") && n >= 12) {
    k.Found = "a RIFF file of the form \"" + fourcc(8) + "\"";
  } else if (is(0, "RIFF")) {
    k.Found = "the start of a RIFF file, cut short";
  } else if (is(0, "OggS")) {
    k.Found = "an Ogg stream";
  } else if (is(0, "MThd")) {
    k.Found = "a MIDI file";
  } else if (is(0, "fLaC")) {
    k.Found = "a FLAC sound";
  } else if (n >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4) {
    k.Found = "a ZIP archive";
  } else if (n >= 2 && b[0] == 0x1F && b[1] == 0x8B) {
    k.Found = "gzip-compressed data";
  } else {
    // Control characters other than newline, carriage return and tab rule text out. Bytes from 128
    // up are accepted, so accented 8-bit text passes.
    bool text = true;
    for (size_t i = 0; i < n; ++i)
      if (b[i] < 32 && b[i] != '\n' && b[i] != '\r' && b[i] != '\t') text = false;
    if (text) {
      k.Found = "text";
    } else {
      char hex[64] = {};
      size_t at = 0;
      // Eight bytes take 2 + 7 * 3 = 23 characters and a zero, which fits the buffer.
      for (size_t i = 0; i < std::min<size_t>(n, 8); ++i)
        at += static_cast<size_t>(std::snprintf(hex + at, sizeof hex - at, i ? " %02X" : "%02X", b[i]));
      k.Found = std::string("data starting with the bytes ") + hex;
    }
  }
  return k;
}

// Tries the readers in turn: SoundFont, DLS, snapshot. The first success returns; falling through
// to the end leaves FileType at 255 and the stream closed for this document.
void TSf2Riff::OpenDocument(const std::string& aFileName) {
  // ReadSf2File opens a stream only when FS is empty, so one left from an earlier file would be
  // read under the new name.
  FS.reset();
  UndoStates.clear();
  std::string path = aFileName;
  std::string ext = LowerExt(path);
  if (ext.empty()) {
    // ".sf2" is a default for a name that does not exist as given; an
    // existing file is read under its own name, as an SF2 file.
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing and keeps its name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) path += ".sf2";
    ext = ".sf2";
  }
  const std::string base = std::filesystem::path(path).filename().string();
  // The content decides; a snapshot has no mark of its own, so its name does.
  const TFileKind kind = SniffFileKind(path);
  // The name is consulted only when the content is not recognized: a SoundFont named "x.snap"
  // opens as a SoundFont, while unknown data in "snp12.tmp" is tried as a snapshot.
  const bool snapshot = (kind.Kind == TFileKind::Other || kind.Kind == TFileKind::Unreadable) &&
                        (ext == ".snap" || (ext == ".tmp" && base.rfind("snp", 0) == 0));
  FileName = snapshot ? std::string() : path;

  // Set once a reader has told the user the reason, so that the general message at the end is not
  // shown on top of it.
  bool errorShown = false;
  // An unreadable file is passed on as well, because ReadSf2File reports why it could not be
  // opened. DLS and snapshot names are left to their own readers.
  if (kind.Kind == TFileKind::SoundFont || (kind.Kind == TFileKind::Unreadable && ext != ".dls" && !snapshot)) {
    if (ReadSf2File(path)) {
      try {
        FillPresetPool();
      } catch (const ESf2RangeError& e) {
        UserIO().Error("Error in SoundFont file " + path + ": " + e.what());
        errorShown = true;
        // The element lists may be partly built when the exception arrives; FileType is what marks
        // the document as invalid.
        FileType = 255;
      }
      if (FileType != 255) {
        std::error_code ec;
        auto t = std::filesystem::last_write_time(path, ec);
        if (!ec) FileAge0 = t;
        return;
      }
    } else {
      errorShown = readErrorShown_;
    }
  }
  // A file named as a DLS bank that is not one hears why from the DLS reader.
  if (kind.Kind == TFileKind::Dls || (kind.Kind != TFileKind::SoundFont && ext == ".dls")) {
    TDLSFile dls(*this);
    const int32_t r = dls.ReadFile(path);
    if (r != 0) {
      // Told to the user: a bank that silently fails to open looks like nothing happened.
      UserIO().Error("Cannot open the DLS file " + path + ": " + dls.ErrorText);
      errorShown = true;
    } else {
      // Must be set before FillPresetPool, which takes from it how loop points are counted and
      // whether samples are held inside the smpl data.
      FileType = 3;
      SampleFPos = 0;
      try {
        FillPresetPool();
        // Has to follow FillPresetPool, which empties and rebuilds the sample list.
        dls.AttachSampleFiles();
        std::error_code ec;
        auto t = std::filesystem::last_write_time(path, ec);
        if (!ec) FileAge0 = t;
        return;
      } catch (const ESf2RangeError& e) {
        UserIO().Error("Cannot open the DLS file " + path + ": " + e.what());
        errorShown = true;
      }
    }
    // Takes back the 3 set above when building the lists failed.
    FileType = 255;
  }
  if (snapshot && OpenSnapshotDocument(*this, path)) return;
  TFileKind found = kind;
  if (snapshot) found.Found = "no snapshot that can be read";
  // Anything left is not a format this program reads.
  if (!errorShown)
    UserIO().Error("Unknown file format: " + (FileName.empty() ? path : FileName) + "\nThe file holds " +
                   found.Found + ".");
  FileType = 255;
  FS.reset();
}

// Fills Raw, PHDR, the INFO texts and the sample data positions, and creates no presets,
// instruments or samples; FillPresetPool does that afterwards. FileType stays 255 until the INFO
// list has been passed. On failure the fields may hold part of the new file.
bool TSf2Riff::ReadSf2File(const std::string& path) {
  FileName = path;
  FileType = 255;
  readErrorShown_ = false;
  if (!FS) {
    std::string why;
    FS = TFileStream::OpenRead(path, &why);
    if (!FS) {
      UserIO().Error("Could not open file " + path + "\n" + why);
      readErrorShown_ = true;
      return false;
    }
  }
  TCursor c(*FS);
  uint32_t id = 0;
  // Writes to the trace and returns false, so a failing branch can return its result directly.
  auto badFormat = [&]() {
    Info("UNKNOWNFILETYPE ckID=%d", static_cast<int>(id));
    Info_2("SF2: Bad file format!");
    FileType = 255;
    return false;
  };
  auto readId = [&]() { id = c.U32(); return id; };

  // 1. RIFF sfbk (or sfpk)
  if (readId() != FourCC("RIFF")) return badFormat();
  // The size stated for the whole RIFF is passed over and not checked.
  c.U32();
  readId();
  if (id != FourCC("sfbk") && id != FourCC("sfpk")) return false;
  // 2. LIST INFO
  if (readId() != FourCC("LIST")) return false;
  // Signed and 64 bits wide, so no 32-bit size from the file overflows it. A LIST size includes
  // the type word that follows, hence the minimum of 4.
  int64_t remaining = c.U32();
  if (remaining < 4) return badFormat();
  const uint32_t listType = c.U32();
  remaining -= 4;
  if (listType != FourCC("INFO")) return false;

  // 3. INFO sub-chunks, read once and walked in memory: a list that claims
  // more than the file holds is refused before anything is read, and one of
  // countless tiny sub-chunks costs no system call each.
  if (static_cast<uint64_t>(remaining) > c.Left()) return badFormat();
  const uint64_t infoStart = c.pos;
  std::vector<uint8_t> info(static_cast<size_t>(remaining));
  if (!FS->ReadExact(infoStart, info.data(), info.size())) return badFormat();
  // A word at `at`; one that reaches past the list (an ID the list's size
  // cuts in two) is read from the file.
  auto u32At = [&](uint64_t at) {
    if (at + 4 <= info.size()) return GetU32(info.data() + at);
    uint8_t b[4] = {0, 0, 0, 0};
    FS->ReadAt(infoStart + at, b, 4);
    return GetU32(b);
  };
  uint64_t p = 0;  // p + remaining == info.size() until the list ends
  // Tells step 4 that `id` already holds the next chunk's ID.
  bool takenOver = false;
  while (remaining > 0) {
    // A sub-chunk needs 8 bytes in the file for its ID and size. `p` is still inside the list
    // here, so the subtraction cannot wrap.
    if (c.size - (infoStart + p) < 8) return badFormat();
    id = u32At(p);
    p += 4;
    // With 2 bytes of the list left, the ID just read consists of those 2 and the 2 after them. It
    // is kept as the next chunk's ID, and `p` already stands behind it.
    if (remaining < 4) {
      remaining = 0;
      takenOver = true;
      break;
    }
    remaining -= 4;
    if (id == FourCC("ifil")) {
      // The size word at `p` is skipped and the value taken as four bytes, 8 in all with the size.
      // The low half is the major number: 0x00010002 gives 2 and 1.
      const uint32_t v = u32At(p + 4);
      p += 8;
      ifil = {static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16)};
      if (remaining < 8) return badFormat();
      remaining -= 8;
    } else if (id == FourCC("iver")) {
      // Unlike ifil, this one follows its stated size: a longer chunk is accepted and its further
      // bytes are skipped.
      const uint32_t size = u32At(p);
      const uint32_t v = u32At(p + 4);
      iver = {static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16)};
      if (size < 4 || remaining < static_cast<int64_t>(size) + 4) return badFormat();
      remaining -= static_cast<int64_t>(size) + 4;
      p += 4 + size;
    } else {
      const uint32_t size = u32At(p);
      p += 4;
      // `remaining` still includes the size word here, hence the 4. This check keeps the text copy
      // below inside `info`.
      if (remaining < static_cast<int64_t>(size) + 4) return badFormat();
      std::string text(reinterpret_cast<const char*>(info.data() + p), std::min<size_t>(size, kTextBuffer));
      p += size;
      remaining -= static_cast<int64_t>(size) + 4;
      // Cuts the text at its first zero, dropping the terminator and padding.
      text.resize(std::strlen(text.c_str()));
      // A text with an ID not listed here is skipped, and a repeated one replaces the earlier.
      if (id == FourCC("isng")) ISNG = text;
      else if (id == FourCC("INAM")) INAM = text;
      else if (id == FourCC("irom")) IROM = text;
      else if (id == FourCC("ICRD")) ICRD = text;
      else if (id == FourCC("IENG")) IENG = text;
      else if (id == FourCC("IPRD")) IPRD = text;
      else if (id == FourCC("ICOP")) ICOP = text;
      else if (id == FourCC("ICMT")) ICMT = text;
      else if (id == FourCC("ISFT")) ISFT = text;
      else if (id == FourCC("IKEY")) IKEY = text;
    }
  }
  // Continues behind the list, or behind the ID taken over from its edge.
  c.pos = infoStart + p;

  // 4. sdta: note where the sample data lies
  FileType = 1;
  // A chunk of odd size is followed by a pad byte in RIFF; some writers
  // leave it out. The pad is taken when the next ID starts after it.
  auto skipPad = [&](uint32_t size) {
    // For 101 bytes of data followed by 00 and "LIST", the position moves on by one. If "LIST"
    // follows at once, the first byte is 'L' and the position stays.
    if ((size & 1) == 0) return;
    uint8_t b[5] = {0xFF, 0, 0, 0, 0};
    if (FS->ReadAt(c.pos, b, 5) == 5 && b[0] == 0 &&
        (std::memcmp(b + 1, "LIST", 4) == 0 || std::memcmp(b + 1, "sm24", 4) == 0))
      ++c.pos;
  };
  if (!takenOver) readId();
  if (id == FourCC("LIST")) {
    const uint32_t size = c.U32();
    if (size < 4) return badFormat();
    remaining = static_cast<int64_t>(size) - 4;
    if (c.U32() == FourCC("sdta")) {
      if (remaining < 4) return badFormat();
      remaining -= 4;
      if (readId() == FourCC("smpl")) {
        if (remaining < 4) return badFormat();
        remaining -= 4;
        // Not compared with the file's length here. If it runs past the end, the next ID reads as
        // zero and the walk stops there.
        const uint32_t smplSize = c.U32();
        SampleFPos = static_cast<uint32_t>(c.pos);
        SampleChunkSize = smplSize;
        c.pos += smplSize;
        skipPad(smplSize);
        SampleFPos24 = 0;
        SampleChunkSize24 = 0;
        // The 24-bit part is looked for only when ifil is exactly 2.4; in other versions the pdta
        // list is expected right after smpl.
        if (ifil.wMajor == 2 && ifil.wMinor == 4) {
          if (readId() == FourCC("sm24")) {
            const uint32_t size24 = c.U32();
            SampleFPos24 = c.pos;
            SampleChunkSize24 = size24;
            // sm24 holds one byte per point and smpl two, with an optional pad: 1000 bytes of smpl
            // call for 500 or 501. Another size brings a message, and reading goes on.
            if (size24 != smplSize / 2 && size24 != smplSize / 2 + 1) UserIO().Information("SF2: Aargghhh!!!");
            c.pos += size24;
            skipPad(size24);
          } else {
            Info_2("SF2: No sm24 sub-chunk!!!");
            // The word just read may be the ID of the pdta list, so it is handed back for step 5.
            c.pos -= 4;
          }
        }
      }
    }
  }

  // 5. LIST pdta
  if (readId() != FourCC("LIST")) {
    UserIO().Error("Error in file " + path);
    FileType = 255;
    return false;
  }
  {
    const uint32_t size = c.U32();
    if (size < 4) return badFormat();
    remaining = static_cast<int64_t>(size) - 4;
  }
  if (c.U32() != FourCC("pdta")) {
    FileType = 255;
    return false;
  }

  // 6. the nine tables
  Raw = TSf2RawTables{};
  PHDR.clear();
  // The tables may come in varying order, since each is recognized by its ID.
  while (remaining > 0) {
    readId();
    int64_t size = c.U32();
    if (remaining < 8) return badFormat();
    remaining -= 8;
    // A table that claims more than the list has left is cut to the list, and becomes the last one
    // read.
    if (remaining < size) {
      size = remaining;
      remaining = 0;
    } else {
      remaining -= size;
    }
    // An ID that is none of the nine ends the walk, which leaves the tables after it empty.
    size_t recSize = 0;
    if (id == FourCC("phdr")) recSize = kPhdrSize;
    else if (id == FourCC("pbag") || id == FourCC("ibag")) recSize = kBagSize;
    else if (id == FourCC("pmod") || id == FourCC("imod")) recSize = kModSize;
    else if (id == FourCC("pgen") || id == FourCC("igen")) recSize = kGenSize;
    else if (id == FourCC("inst")) recSize = kInstSize;
    else if (id == FourCC("shdr")) recSize = kShdrSize;
    else break;
    // Bytes that do not make up a whole record are dropped, though the position below still moves
    // past them.
    const size_t n = static_cast<size_t>(size) / recSize;
    // A table larger than what is left of the file is a truncated file.
    if (static_cast<uint64_t>(n) * recSize > c.Left()) return badFormat();
    std::vector<uint8_t> bytes(n * recSize);
    if (!FS->ReadExact(c.pos, bytes.data(), bytes.size())) return badFormat();
    c.pos += static_cast<uint64_t>(size);
    const uint8_t* p = bytes.data();
    // With `atLeastOne`, an empty table receives one blank record; the two modulator tables use
    // this.
    auto fill = [&](auto& table, auto decode, bool atLeastOne) {
      table.clear();
      table.reserve(n);
      for (size_t i = 0; i < n; ++i) table.push_back(decode(p + i * recSize));
      if (atLeastOne && table.empty()) table.emplace_back();
    };
    if (id == FourCC("phdr")) fill(PHDR, DecodePhdr, false);
    else if (id == FourCC("pbag")) fill(Raw.pbag, DecodeBag, false);
    else if (id == FourCC("pmod")) fill(Raw.pmod, DecodeMod, true);
    else if (id == FourCC("pgen")) fill(Raw.pgen, DecodeGen, false);
    else if (id == FourCC("inst")) fill(Raw.inst, DecodeInst, false);
    else if (id == FourCC("ibag")) fill(Raw.ibag, DecodeBag, false);
    else if (id == FourCC("imod")) fill(Raw.imod, DecodeMod, true);
    else if (id == FourCC("igen")) fill(Raw.igen, DecodeGen, false);
    else if (id == FourCC("shdr")) fill(Raw.shdr, DecodeShdr, false);
  }
  // 7. banks written as MIDI bank-select words
  for (auto& h : PHDR)
    if (h.wBank > 255) h.wBank = static_cast<uint16_t>(h.wBank >> 7);

  return FileType != 255;
}

// Fills in the header fields first and the length last, so a false return leaves a sample of zero
// points without a loop, but with its type, rate and file position.
bool TSf2Riff::ReadOggHeader(RSampleData& sd, const sfSample& h) {
  // Without the flag the type compares equal to the plain values: 0x14 becomes stLeft.
  sd.SampleType = static_cast<uint16_t>(h.sfSampleType & ~kOggTypeFlag);
  sd.SampleRate = h.dwSampleRate;
  sd.OriginalKey = h.byOriginalKey;
  sd.Correction = h.shCorrection;
  sd.FileOfs = h.dwStart;
  sd.NumSamples = 0;
  sd.Startloop = sd.Endloop = 0;
  // Start and end are byte offsets of the stream in the smpl data.
  const uint64_t start = std::min<uint64_t>(h.dwStart, SampleChunkSize);
  // Both offsets are held inside the chunk, with the end not before the start, so the length below
  // cannot wrap. A stated end that had to be moved is refused further down.
  const uint64_t end = std::clamp<uint64_t>(h.dwEnd, start, SampleChunkSize);
  TsampleFile f;
  // From here on the position counts from the start of the file, not of the smpl data.
  f.FPos = SampleFPos + start;
  f.sFormat = kFormatOggVorbis;
  f.sFilename = FileName;
  f.Bytes = end - start;
  sd.sampleFile = f;
  if (!FS || f.Bytes == 0 || end != h.dwEnd) return false;
  // The decoded length is the granule position of the stream's last page,
  // so opening decodes nothing.
  std::vector<uint8_t> tail(static_cast<size_t>(std::min<uint64_t>(f.Bytes, 1024)));
  std::optional<uint64_t> points;
  // Runs at most twice. The last 1024 bytes usually hold the final page; if no granule is found
  // there, the tail grows once to the longest possible page or the whole stream.
  while (true) {
    if (!FS->ReadExact(f.FPos + f.Bytes - tail.size(), tail.data(), tail.size())) return false;
    points = OggFinalGranule(tail.data(), tail.size());
    if (points || tail.size() == std::min<uint64_t>(f.Bytes, kMaxOggPage)) break;
    tail.resize(static_cast<size_t>(std::min<uint64_t>(f.Bytes, kMaxOggPage)));
  }
  // Vorbis needs a few bits per point even for silence; a length far
  // beyond that is a damaged header, not a sample.
  if (!points || *points > kMaxOggPointsPerByte * f.Bytes || *points > 0x7FFFFFFFu) return false;
  // The limits checked above keep this in 31 bits. At 1024 points per byte, a stream of 1000 bytes
  // may state up to 1,024,000 points.
  sd.NumSamples = static_cast<uint32_t>(*points);
  // Loop points count from the decoded sample's first point.
  if (static_cast<uint64_t>(h.dwStartloop) + 10 <= sd.NumSamples && h.dwEndloop <= sd.NumSamples &&
      h.dwStartloop < h.dwEndloop) {
    // Reached when at least 10 points lie between the loop start and the end of the sample: with
    // 100 points, a start of 90 is accepted and 91 is not. Otherwise both loop points stay 0.
    sd.Startloop = h.dwStartloop;
    sd.Endloop = h.dwEndloop;
  }
  return true;
}

// Builds samples first, then instruments, then presets, because each stage points into the list
// before it. The last record of each header table is a terminator and becomes no element. A faulty
// instrument is reported and kept in part, while a faulty preset throws ESf2RangeError and ends
// the build. The preset headers are cleared at the end, so another run needs the file to be read
// again.
void TSf2Riff::FillPresetPool() {
  AllSamples.clear();
  AllPresets.clear();
  AllInsts.clear();
  const bool dls = FileType == 3;
  // Points available in the own file's smpl data; samples are kept inside it.
  const uint64_t smplPoints = SampleChunkSize / 2;

  // --- samples ---
  const size_t nSamples = Raw.shdr.empty() ? 0 : Raw.shdr.size() - 1;
  // Limits the ROM message to one, however many ROM samples there are.
  bool romWarned = false;
  std::vector<std::string> damaged;  // compressed samples that cannot be decoded
  for (size_t i = 0; i < nSamples; ++i) {
    const sfSample& h = Raw.shdr[i];
    auto sd = std::make_unique<RSampleData>();
    sd->Indx = static_cast<uint16_t>(i);
    sd->SampleType = h.sfSampleType;
    // An end before the start counts as an empty sample instead of wrapping to a huge length.
    sd->NumSamples = h.dwEnd >= h.dwStart ? h.dwEnd - h.dwStart : 0;
    sd->Changed = false;
    TString30 name = NameFromField(h.achSampleName);
    if (!dls && IsOggType(h.sfSampleType)) {
      sd->SName = name;
      if (!ReadOggHeader(*sd, h)) damaged.push_back(name);
      // A damaged sample is added too: zones and stereo links refer to samples by record number,
      // so list positions must match the table.
      AllSamples.push_back(std::move(sd));
      continue;
    } else if (!IsRomType(h.sfSampleType)) {
      sd->SName = name;
      sd->FileOfs = h.dwStart;
      // DLS loop points are taken as they are. Those of a SoundFont are positions in the smpl data
      // and are made relative to the sample's start.
      if (dls) {
        sd->Startloop = h.dwStartloop;
        sd->Endloop = h.dwEndloop;
      } else if (h.dwStartloop < h.dwStart || static_cast<uint64_t>(h.dwStartloop) + 10 > h.dwEnd) {
        sd->Startloop = sd->Endloop = 0;
      } else {
        // For a sample from 1000 to 2000 with a loop from 1200 to 1900, the result is 200 to 900.
        // A loop starting at 1995 leaves fewer than 10 points and has been set to 0 above.
        sd->Startloop = h.dwStartloop - h.dwStart;
        if (h.dwEndloop <= h.dwStart || h.dwEndloop > h.dwEnd) {
          sd->Startloop = sd->Endloop = 0;
        } else {
          sd->Endloop = h.dwEndloop - h.dwStart;
        }
        if (sd->Startloop > sd->Endloop) sd->Startloop = sd->Endloop = 0;
      }
      sd->SampleRate = h.dwSampleRate;
      sd->OriginalKey = h.byOriginalKey;
      sd->Correction = h.shCorrection;
    } else {
      if (RomAlarm && !romWarned) {
        romWarned = true;
        UserIO().Warning("The SoundFont " + FileName + " contains ROM samples and will not perform as expected");
      }
      // The mark is put in front once; a name that already contains it is kept.
      sd->SName = name.find("!ROM: ") != std::string::npos ? name : ("!ROM: " + name).substr(0, kMaxName);
      sd->RomHeader = h;
      sd->FileOfs = 0;
      sd->Startloop = sd->Endloop = 0;
      sd->SampleRate = 0;
      sd->OriginalKey = 0;
      sd->Correction = 0;
    }
    if (!dls) {
      // Keep every sample inside the smpl data, so loading never reads
      // outside it.
      const uint64_t start = sd->FileOfs;
      // With 1000 bytes of smpl there are 500 points, so a sample at 450 stating 100 points is cut
      // to 50, and a loop ending at 80 is dropped. A start past the data leaves 0.
      const uint64_t avail = start < smplPoints ? smplPoints - start : 0;
      if (sd->NumSamples > avail) {
        Info("SF2: sample %d (%s) reaches past the sample data; cut to %llu points", static_cast<int>(i),
             sd->SName.c_str(), static_cast<unsigned long long>(avail));
        sd->NumSamples = static_cast<uint32_t>(avail);
        if (sd->Endloop > sd->NumSamples) sd->Startloop = sd->Endloop = 0;
      }
    }
    AllSamples.push_back(std::move(sd));
  }
  if (!damaged.empty()) {
    std::string list;
    for (const auto& d : damaged) list += "\n" + d;
    UserIO().Warning("The compressed data of " + std::to_string(damaged.size()) + " sample(s) in " + FileName +
                     " is damaged; they stay silent:" + list);
  }
  // Stereo links: only a valid, mutual link between two L/R samples counts.
  for (size_t i = 0; i < nSamples; ++i) {
    // A second pass, because a link may name a sample that comes later in the table.
    RSampleData* sd = AllSamples[i].get();
    sd->SampleLink = nullptr;
    if (sd->SampleType != stLeft && sd->SampleType != stRight) continue;
    const size_t k = Raw.shdr[i].wSampleLink;
    // A link past the table or to the sample itself is ignored.
    if (k >= nSamples || k == i) continue;
    const RSampleData* partner = AllSamples[k].get();
    // The types come from the built samples, where a compressed sample has already lost its flag;
    // the raw record would not compare equal.
    if ((partner->SampleType == stLeft || partner->SampleType == stRight) && Raw.shdr[k].wSampleLink == i)
      sd->SampleLink = AllSamples[k].get();
  }

  // --- instruments ---
  const auto& ibag = Raw.ibag;
  const auto& igen = Raw.igen;
  const auto& imod = Raw.imod;
  const size_t nInst = Raw.inst.empty() ? 0 : Raw.inst.size() - 1;
  for (size_t i = 0; i < nInst; ++i) {
    auto id = std::make_unique<RInstData>();
    id->Sf2 = this;
    id->IIndx = static_cast<uint16_t>(i);
    id->IName = NameFromField(Raw.inst[i].achInstName);
    id->IChanged = false;
    // An instrument's zones run from its own bag index up to that of the next record, which for
    // the last instrument is the terminator. Falling indexes count as no zones.
    int numSplits = static_cast<int>(Raw.inst[i + 1].wInstBagNdx) - static_cast<int>(Raw.inst[i].wInstBagNdx);
    if (numSplits < 0) numSplits = 0;
    size_t j = Raw.inst[i].wInstBagNdx;
    bool bad = false;
    // Tells whether the file's first zone is a split (1) or the global zone (0), judged by whether
    // it names a sample. With three zones, the first naming a sample, entry 0 stays blank and the
    // zones become splits 1 to 3. If it names none, it fills entry 0 and two splits follow.
    size_t firstFileZone = 1;
    if (numSplits > 0) {
      // A zone's generators end where the next bag's begin, so the last bag cannot itself be a
      // zone.
      if (ibag.size() < 2 || j >= ibag.size() - 1) {
        bad = true;
      } else {
        bool has53 = false;
        for (size_t g = ibag[j].wGenNdx; g < ibag[j + 1].wGenNdx && g < igen.size(); ++g)
          has53 = has53 || igen[g].sfGenOper == gSampleID;
        if (!has53) firstFileZone = 0;
      }
    }
    if (firstFileZone == 1) ++numSplits;
    // Zones are added as they are read; a bad instrument keeps those read
    // before the fault.
    id->SplitIGENs.emplace_back();  // global split, possibly refilled below
    for (int e = static_cast<int>(firstFileZone); e < numSplits && !bad; ++e) {
      if (j + 1 >= ibag.size()) {
        bad = true;
        break;
      }
      // Collected apart from the instrument, so a zone found faulty halfway is dropped as a whole.
      RInstGenList z;
      const size_t g0 = ibag[j].wGenNdx, g1 = ibag[j + 1].wGenNdx;
      bool keyRangeSeen = false;
      for (size_t g = g0; g < g1; ++g) {
        if (g >= igen.size()) {
          bad = true;
          break;
        }
        const int gen = igen[g].sfGenOper;
        int amount = static_cast<int16_t>(igen[g].genAmount);
        uint16_t raw = igen[g].genAmount;
        // Generators beyond the slots are ignored.
        if (gen >= kNumGens) continue;
        // A key range belongs first in its zone, and a velocity range first or right behind it.
        // Other orders are traced and still accepted.
        if (gen == gKeyRange && g != g0) Info_2("Error in SoundFont: Split Key range!");
        if (gen == gVelRange && ((keyRangeSeen && g != g0 + 1) || (!keyRangeSeen && g != g0)))
          Info_2("Error in SoundFont: Split Vel range!");
        if (gen == gKeyRange) keyRangeSeen = true;
        if (gen == gSampleID) {
          // A number past the list leaves the pointer null, but the slot keeps the number, so the
          // pairing below has to check it again.
          z.Sample = raw < AllSamples.size() ? AllSamples[raw].get() : nullptr;
        } else if (gen == gVelRange) {
          uint8_t lo = raw & 0xFF, hi = raw >> 8;
          if (hi > 127) hi = 127;
          // The full range is the same as none, so its slot is not defined: 0xFF00 has low 0 and
          // high 255, is limited to 0..127 and skipped.
          if (lo == 0 && hi == 127) continue;
          raw = static_cast<uint16_t>(lo | (hi << 8));
        } else if (IsFreqGen(gen) || IsTimecentGen(gen)) {
          raw = static_cast<uint16_t>(static_cast<int16_t>(RoundToFourDigits(gen, amount)));
        }
        z.Gens[gen].Defined = true;  // a later duplicate wins
        z.Gens[gen].Amount = raw;
      }
      if (bad) break;
      z.numGens = CountDefined(z.Gens);
      const int m0 = ibag[j].wModNdx, m1 = ibag[j + 1].wModNdx;
      // Equal or falling indexes mean the zone has no modulators.
      if (m1 > m0) {
        if (static_cast<size_t>(m1) > imod.size()) {
          bad = true;
          break;
        }
        z.Mods.assign(imod.begin() + m0, imod.begin() + m1);
      }
      // `e` is 0 only when the file's first zone is the global one; it then replaces the blank
      // entry.
      if (e == 0)
        id->SplitIGENs[0] = std::move(z);
      else
        id->SplitIGENs.push_back(std::move(z));
      ++j;
    }
    if (bad) UserIO().Error("Error in SoundFont file. Bad instrument: " + id->IName);
    // A bad instrument stays in the list as well, since presets refer to instruments by position.
    AllInsts.push_back(std::move(id));
  }

  // --- stereo pairs ---
  for (auto& inst : AllInsts) {
    auto& splits = inst->SplitIGENs;
    // For a split whose sample has a stereo partner, looks for a split of the same instrument that
    // plays this partner. The first split then gets StereoSample and the second is marked Paired.
    // The global split is left out.
    for (size_t i = 1; i < splits.size(); ++i) {
      RInstGenList& zi = splits[i];
      if (zi.Paired || !zi.Gens[gSampleID].Defined) continue;
      // Marking a split with an invalid sample number as Paired keeps it out of the search below
      // too.
      if (zi.Gens[gSampleID].Amount >= AllSamples.size()) {
        zi.Paired = true;
        continue;
      }
      RSampleData* s = AllSamples[zi.Gens[gSampleID].Amount].get();
      if ((s->SampleType != stRight && s->SampleType != stLeft) || !s->SampleLink) continue;
      RSampleData* t = s->SampleLink;
      std::string a = s->SName, b = t->SName;
      for (auto& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      for (auto& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (a.size() != b.size()) continue;
      // Equal names pass with their types as stored. Otherwise exactly one character may differ,
      // and it must be l against r: "Piano L" and "Piano R" match, "Bass1" and "Bass2" do not.
      if (a != b) {
        size_t diffs = 0, at = 0;
        for (size_t k = 0; k < a.size(); ++k)
          if (a[k] != b[k]) {
            ++diffs;
            at = k;
          }
        if (diffs != 1) continue;
        RSampleData* left = nullptr;
        RSampleData* right = nullptr;
        if (a[at] == 'l' && b[at] == 'r') {
          left = s;
          right = t;
        } else if (a[at] == 'r' && b[at] == 'l') {
          left = t;
          right = s;
        } else {
          continue;
        }
        // The names overrule the types stored in the file. This changes the samples themselves, so
        // instruments handled later see the corrected sides.
        left->SampleType = stLeft;
        right->SampleType = stRight;
        left->SampleLink = right;
        right->SampleLink = left;
      }
      // Worked out after the names have been applied, since they may have changed the side of `s`.
      const uint16_t opposite = s->SampleType == stLeft ? stRight : stLeft;
      for (size_t k = 1; k < splits.size(); ++k) {
        RInstGenList& zk = splits[k];
        if (k == i || zk.Paired || !zk.Gens[gSampleID].Defined) continue;
        // The partner must also be on the other side; if both have the same type, nothing is found
        // and StereoSample stays null.
        if (zk.Gens[gSampleID].Amount != t->Indx || !zk.Sample || zk.Sample->SampleType != opposite) continue;
        zk.Paired = true;
        zi.StereoSample = t;
        break;
      }
    }
  }
  // A link between two samples of the same side cannot be played as a pair.
  for (auto& sd : AllSamples)
    if (sd->SampleLink && sd->SampleLink->SampleType == sd->SampleType) {
      // The partner's link goes first, as it is reached through this sample's own link.
      sd->SampleLink->SampleLink = nullptr;
      sd->SampleLink = nullptr;
    }

  // --- presets ---
  const auto& pbag = Raw.pbag;
  const auto& pgen = Raw.pgen;
  const auto& pmod = Raw.pmod;
  const size_t nPresets = PHDR.empty() ? 0 : PHDR.size() - 1;
  for (size_t i = 0; i < nPresets; ++i) {
    const sfPresetHeader& h = PHDR[i];
    auto pd = std::make_unique<RPresetData>();
    pd->Sf2 = this;
    pd->PresetVolume = 0;
    // A preset number above 127 becomes 0.
    pd->Preset = h.wPreset > 127 ? 0 : static_cast<uint8_t>(h.wPreset);
    // The same rule for bank-select words as in ReadSf2File: 16256 >> 7 is 127.
    unsigned bank = h.wBank > 255 ? (h.wBank >> 7) : h.wBank;
    pd->Bank = static_cast<uint8_t>(std::min(bank, 255u));
    pd->PresetName = NameFromField(h.achPresetName);
    pd->PChanged = false;
    int numLayers = static_cast<int>(PHDR[i + 1].wPresetBagNdx) - static_cast<int>(h.wPresetBagNdx);
    if (numLayers < 0) numLayers = 0;
    size_t j = h.wPresetBagNdx;
    // Works as for instruments, except that here a zone naming an instrument is the one that is
    // not global.
    size_t firstFileZone = 1;
    if (numLayers > 0 && pbag.size() >= 2 && j < pbag.size() - 1) {
      bool has41 = false;
      for (size_t g = pbag[j].wGenNdx; g < pbag[j + 1].wGenNdx && g < pgen.size(); ++g)
        has41 = has41 || pgen[g].sfGenOper == gInstrument;
      if (!has41) firstFileZone = 0;
    }
    if (firstFileZone == 1) ++numLayers;
    const size_t fileZones = static_cast<size_t>(numLayers) - firstFileZone;
    // The end of the last zone is read from the bag after it: 3 zones from bag 4 need bag 7.
    // Checked once here, so the loop can read the following bag without a test.
    if (fileZones > 0 && j + fileZones >= pbag.size())
      throw ESf2RangeError("preset " + pd->PresetName + " refers to bags past the table");
    // All layers are created at once, so layer 0 stays blank with full ranges when the file has no
    // global zone.
    pd->Layers.resize(static_cast<size_t>(numLayers));
    for (int e = static_cast<int>(firstFileZone); e < numLayers; ++e) {
      RPresetLayersData& L = pd->Layers[e];
      const size_t g0 = pbag[j].wGenNdx, g1 = pbag[j + 1].wGenNdx;
      bool keyRangeSeen = false;
      for (size_t g = g0; g < g1; ++g) {
        if (g >= pgen.size()) throw ESf2RangeError("preset " + pd->PresetName + " refers to generators past the table");
        const int gen = pgen[g].sfGenOper;
        if (gen >= kNumGens) continue;
        if (gen == gKeyRange && g != g0) Info_2("Error in SoundFont: Layer Key range!");
        if (gen == gVelRange && ((keyRangeSeen && g != g0 + 1) || (!keyRangeSeen && g != g0)))
          Info_2("Error in SoundFont: Layer Vel range!");
        if (gen == gKeyRange) keyRangeSeen = true;
        // Amounts are stored as read, without the rounding that instrument zones get.
        L.Gens[gen].Defined = true;
        L.Gens[gen].Amount = pgen[g].genAmount;
      }
      // KeyLo to VelHi repeat the range slots for quick use; without such a slot they keep 0 to
      // 127.
      if (L.Gens[gKeyRange].Defined) {
        L.KeyLo = L.Gens[gKeyRange].Lo();
        L.KeyHi = L.Gens[gKeyRange].Hi();
      }
      if (L.Gens[gVelRange].Defined) {
        L.VelLo = L.Gens[gVelRange].Lo();
        L.VelHi = L.Gens[gVelRange].Hi();
      }
      if (L.Gens[gInstrument].Defined) {
        // The global layer takes no instrument, and a number past the list counts as none.
        if (e == 0 || L.Gens[gInstrument].Amount >= AllInsts.size())
          L.Gens[gInstrument].Defined = false;
        else
          L.Instrument = AllInsts[L.Gens[gInstrument].Amount].get();
      }
      // Counted after the instrument check, so a slot dropped there is not included.
      L.numGens = CountDefined(L.Gens);
      const int m0 = pbag[j].wModNdx, m1 = pbag[j + 1].wModNdx;
      if (m1 > m0) {
        if (static_cast<size_t>(m1) > pmod.size())
          throw ESf2RangeError("preset " + pd->PresetName + " refers to modulators past the table");
        L.Mods.assign(pmod.begin() + m0, pmod.begin() + m1);
      }
      ++j;
    }
    AllPresets.push_back(std::move(pd));
  }
  // The elements hold their own copies of the generators and modulators by now, so the zone tables
  // can go.
  Raw.ClearZoneTables();
  PHDR.clear();
}

}  // namespace zanit
