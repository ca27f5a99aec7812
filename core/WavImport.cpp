/*
 * Brings a WAV file into the document as one mono sample or a linked stereo pair. The points
 * themselves are not read here: each sample records the path, position and layout of its channel
 * in the file. ImportWaveFile lists the chunks, checks the format and settles name clashes, then
 * attaches the data and gathers root, tuning and loop, which it applies last. A refusal or Cancel
 * comes before any sample is touched. The replace answers outlive a call until
 * ResetWaveImportAnswers clears them.
 */
#include "WavImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Sf2Records.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

namespace {

// Set by Yes to All; from then on, clashing samples are replaced without a question.
bool gReplaceAll = false;
// The "Keep root and tuning data" box as last answered: it starts the next
// question so, and answers for the files Yes to All replaces unasked.
bool gKeepRootAndTuning = false;

constexpr uint16_t kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxWavRate = 1000000;

struct TWavFmt {
  uint16_t wFormatTag = 0, nChannels = 0, wBitsPerSample = 0;
  uint32_t nSamplesPerSec = 0;
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes from 0x80 up can be as plain char.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The two names of a stereo pair: base + "l" and base + "r"; a long base
// first loses blanks, '_' and '-', then is cut to 18 characters.
std::pair<std::string, std::string> StereoNames(std::string base) {
  // The caller's base has at most 20 bytes, and the suffix must fit within that length too. "Grand
  // Piano C4 soft1" (20) loses its three blanks and becomes "GrandPianoC4soft1" (17), so no cut is
  // needed.
  if (base.size() > 18) {
    base.erase(std::remove_if(base.begin(), base.end(), [](char c) { return c == ' ' || c == '_' || c == '-'; }),
               base.end());
    if (base.size() > 18) base.resize(18);
  }
  return {base + "l", base + "r"};
}

// With both pointers null and no cancel, new samples are added. The pointers are borrowed from
// doc.AllSamples and stay valid while it grows, since the list holds owning pointers, not the
// samples themselves.
struct TReplace {
  bool cancel = false;
  bool keepRootAndTuning = false;
  RSampleData* left = nullptr;  // or the mono sample
  RSampleData* right = nullptr;
};

// Compares names without regard to case, and only within the same kind: a mono file with mono
// samples, a stereo file's two names with samples of the other types. ROM samples are never
// replaced. For stereo, one match is enough to raise the question.
TReplace CheckIfReplaceSameName(TSf2Riff& doc, const std::string& base, const std::string& leftName,
                                const std::string& rightName, bool stereo) {
  TReplace r;
  RSampleData* foundL = nullptr;
  RSampleData* foundR = nullptr;
  for (auto& s : doc.AllSamples) {
    if (IsRomType(s->SampleType)) continue;
    const std::string n = Lower(s->SName);
    if (!stereo) {
      if (s->SampleType == stMono && n == Lower(base)) {
        foundL = s.get();
        break;
      }
    } else if (s->SampleType > stMono) {
      if (n == Lower(leftName)) foundL = s.get();
      if (n == Lower(rightName)) foundR = s.get();
      if (foundL && foundR) break;
    }
  }
  if (!foundL && !foundR) return r;
  TAnswer a = TAnswer::YesToAll;
  bool keep = gKeepRootAndTuning;
  if (!gReplaceAll)
    a = UserIO().AskWithCheck("A sample with the same name already exists. Replace?",
                              btnYes | btnNo | btnYesToAll | btnCancel, "Keep root and tuning data", keep);
  // Stored whichever button was pressed, so the next question opens with the box as it was left.
  gKeepRootAndTuning = keep;
  r.keepRootAndTuning = keep;
  if (a == TAnswer::Cancel) {
    r.cancel = true;
    return r;
  }
  if (a == TAnswer::YesToAll) gReplaceAll = true;
  // No leaves both pointers null, so the file is added beside the sample of the same name.
  if (a == TAnswer::Yes || a == TAnswer::YesToAll) {
    r.left = foundL;
    r.right = foundR;
  }
  return r;
}

// Points `sd` at frames of the WAV file, dropping whatever data it held.
void AttachFile(TSf2Riff& doc, RSampleData* sd, uint64_t fpos, const TWavFmt& fmt, unsigned smplSize,
                const std::string& path, uint32_t frames) {
  doc.SetWave(sd, nullptr, nullptr);
  // `fpos` is the first point of this channel and `smplSize` the size of a whole frame, which is
  // the distance between two points of one channel: 4 bytes in 16-bit stereo.
  sd->sampleFile = TsampleFile{fpos, fmt.wFormatTag, static_cast<uint16_t>(smplSize), path, fmt.nChannels == 2};
  sd->SampleRate = fmt.nSamplesPerSec;
  sd->NumSamples = frames;
  sd->wChanged = false;
}

}  // namespace

void ResetWaveImportAnswers() {
  gReplaceAll = false;
  gKeepRootAndTuning = false;
}

// Splits the name at blanks, dots, brackets, '-' and '_', and takes a part made of a capital note
// name and a digit from 1 to 8. "Piano_C4.wav" gives 12 * (4 + 2) + 0 = 72, so C3 is key 60. Flats
// and lower case are not recognised, the last match wins, and -1 means none. Results may exceed
// 127: B8 gives 131.
int RootKeyFromFileName(const std::string& fileName) {
  static const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  int root = -1;
  std::string part;
  auto take = [&] {
    if (part.size() >= 2 && part.back() >= '1' && part.back() <= '8') {
      const std::string note = part.substr(0, part.size() - 1);
      for (int k = 0; k < 12; ++k)
        if (note == kNotes[k]) root = 12 * (part.back() - '0' + 2) + k;
    }
    part.clear();
  };
  for (char c : fileName) {
    // strchr also finds the terminating zero of its string, hence the extra test for c.
    if (std::strchr(" ()-.[]_", c) && c != 0) take();
    else part += c;
  }
  // The last part has no separator behind it.
  take();
  return root;
}

// Returns the number of samples the file filled, new or reused: 1 for mono, 2 for a pair, 0 when
// refused or cancelled. `sampleIndex` is set only on success.
int ImportWaveFile(TSf2Riff& doc, const std::string& path, int& sampleIndex) {
  // With 65534 samples present, a new pair still gets the indices 65534 and 65535, which fit the
  // 16-bit Indx.
  if (doc.AllSamples.size() >= 65535) {
    UserIO().Error("Cannot add more samples!");
    return 0;
  }
  std::string why;
  auto fs = TFileStream::OpenRead(path, &why);
  if (!fs) {
    UserIO().Error("Cannot open file!\n" + path + ": " + why);
    return 0;
  }
  const std::string fileName = std::filesystem::path(path).filename().string();
  const int nameRoot = RootKeyFromFileName(fileName);
  std::string reason = "Missing ID_WAVE chunk";
  const uint64_t fileSize = fs->Size();
  auto fail = [&](const std::string& why) {
    UserIO().Error("Invalid audio file!\n" + path + "\nReason: \n" + why);
    return 0;
  };

  uint8_t hdr[12];
  if (!fs->ReadExact(0, hdr, 12) || std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0)
    return fail(reason);
  // Walk the chunks; odd-sized chunks are followed by a pad byte.
  struct TChunk { char id[5]; uint64_t pos; uint32_t size; };
  std::vector<TChunk> chunks;
  // Only the chunk headers are read. A size reaching past the end of the file ends the walk but
  // stays in the list as claimed; whoever reads the chunk must limit it to the bytes present.
  for (uint64_t pos = 12; pos + 8 <= fileSize;) {
    uint8_t h[8];
    if (!fs->ReadExact(pos, h, 8)) break;
    TChunk c{};
    std::memcpy(c.id, h, 4);
    c.pos = pos + 8;
    c.size = GetU32(h + 4);
    chunks.push_back(c);
    // Data without a size run to the end of the file: nothing follows them.
    if (c.size == 0 && std::memcmp(c.id, "data", 4) == 0) break;
    pos = c.pos + c.size + (c.size & 1);
  }
  auto isId = [](const TChunk& c, const char* id) { return std::memcmp(c.id, id, 4) == 0; };
  size_t fmtAt = chunks.size();
  for (size_t i = 0; i < chunks.size(); ++i)
    if (isId(chunks[i], "fmt ")) {
      fmtAt = i;
      break;
    }
  if (fmtAt == chunks.size()) return fail("Missing ID_fmt chunk");
  const TChunk& fc = chunks[fmtAt];
  if (fc.size < 16) return fail("Bad format chunk (<16)");
  uint8_t f[40] = {};
  // Limited by the claimed size, the buffer and the bytes left in the file. The basic fields need
  // 16 bytes.
  const size_t fmtBytes = std::min<uint64_t>({fc.size, sizeof f, fileSize > fc.pos ? fileSize - fc.pos : 0});
  if (fmtBytes < 16 || !fs->ReadExact(fc.pos, f, fmtBytes)) return fail("Bad format chunk (<16)");
  TWavFmt fmt;
  fmt.wFormatTag = GetU16(f);
  fmt.nChannels = GetU16(f + 2);
  fmt.nSamplesPerSec = GetU32(f + 4);
  fmt.wBitsPerSample = GetU16(f + 14);
  // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
  if (fmt.wFormatTag == kFormatExtensible && fmtBytes >= 26) fmt.wFormatTag = GetU16(f + 24);
  if (fmt.nChannels > 2) {
    char b[96];
    std::snprintf(b, sizeof b, "It constains more than 2 channels (it says %d)", fmt.nChannels);
    return fail(b);
  }
  if (fmt.nChannels == 0 || fmt.wBitsPerSample == 0 || fmt.nChannels * fmt.wBitsPerSample <= 7)
    return fail("Bad wave format: nChannels*wBitsPerSample is 0");
  // Rounded up to whole bytes: 12-bit points take 2 bytes, 20-bit points 3.
  const unsigned bytesPerPoint = (fmt.wBitsPerSample + 7u) / 8u;
  const bool supported = (fmt.wFormatTag == kFormatPcm && bytesPerPoint >= 1 && bytesPerPoint <= 4) ||
                         (fmt.wFormatTag == kFormatFloat && bytesPerPoint == 4);
  if (!supported) {
    char b[96];
    std::snprintf(b, sizeof b, "Unsupported sample format (format %d, %d bits)", fmt.wFormatTag, fmt.wBitsPerSample);
    return fail(b);
  }
  // A rate of 0 plays no voice; beyond the highest rate any converter
  // offers, the header is broken rather than the recording unusual.
  if (fmt.nSamplesPerSec == 0 || fmt.nSamplesPerSec > kMaxWavRate) {
    char b[96];
    std::snprintf(b, sizeof b, "Bad sample rate (%u Hz)", fmt.nSamplesPerSec);
    return fail(b);
  }
  const unsigned smplSize = fmt.nChannels * bytesPerPoint;

  // File names are UTF-8; sample names are document texts.
  const std::string base = FileNameToDocText(fileName.substr(0, fileName.rfind('.')), 20);
  const auto [leftName, rightName] = StereoNames(base);
  const bool stereo = fmt.nChannels == 2;
  // Asked before the document is changed, so Cancel leaves it as it was.
  TReplace rep = CheckIfReplaceSameName(doc, base, leftName, rightName, stereo);
  if (rep.cancel) return 0;

  int root = 60, correction = 0;
  bool loopFound = false;
  uint32_t loopStart = 0, loopEnd = 0;
  bool haveData = false;
  uint64_t missingBytes = 0;  // of a data chunk the file cuts short
  RSampleData* first = nullptr;
  RSampleData* second = nullptr;
  bool firstReused = false, secondReused = false;
  uint32_t frames = 0;
  int result = 0;
  reason.clear();
  // Root, tuning and loop are only collected here, since their chunks may stand before or behind
  // the data, and the loop can be checked only once `frames` is known.
  for (size_t i = fmtAt + 1; i < chunks.size(); ++i) {
    const TChunk& c = chunks[i];
    const uint64_t avail = fileSize > c.pos ? fileSize - c.pos : 0;
    if (isId(c, "data")) {
      // One sound per file: a second data chunk would leave a sample behind
      // that nothing names.
      if (haveData) continue;
      uint64_t size = c.size ? c.size : avail;
      if (size > avail) {
        Info("WAV: data chunk of %s claims %u bytes, %llu present", path.c_str(), c.size,
             static_cast<unsigned long long>(avail));
        missingBytes = size - avail;
        size = avail;
      }
      // The reason is reported only if no later data chunk turns out usable.
      if (size == 0) {
        reason = "Missing wave data";
        continue;
      }
      // An incomplete last frame is dropped: 1003 bytes of 4-byte frames give 250 frames.
      const uint64_t n = size / smplSize;
      if (n == 0 || n > 0xFFFFFFFFull) {
        reason = "Unspecified error reading file";
        continue;
      }
      frames = static_cast<uint32_t>(n);
      haveData = true;
      // A right sample found alone brings its partner as the left one.
      first = rep.left ? rep.left : (stereo && rep.right ? rep.right->SampleLink : nullptr);
      // A right sample linked to itself must not serve as both halves.
      if (first == rep.right) first = nullptr;
      firstReused = first != nullptr;
      if (!first) {
        doc.AllSamples.push_back(std::make_unique<RSampleData>());
        first = doc.AllSamples.back().get();
        first->Indx = static_cast<uint16_t>(doc.AllSamples.size() - 1);
      }
      AttachFile(doc, first, c.pos, fmt, smplSize, path, frames);
      // A stereo file becomes a pair unless the left sample found has no partner and no right one
      // was found. That sample then stays single, as mono, and takes the first channel.
      const bool pair = stereo && (!rep.left || rep.left->SampleLink || rep.right);
      if (!pair) {
        first->SampleType = stMono;
        first->SName = base;
        first->SampleLink = nullptr;
        result = 1;
      } else {
        second = rep.right ? rep.right : (rep.left ? rep.left->SampleLink : nullptr);
        if (second == first) second = nullptr;
        secondReused = second != nullptr;
        if (!second) {
          doc.AllSamples.push_back(std::make_unique<RSampleData>());
          second = doc.AllSamples.back().get();
          second->Indx = static_cast<uint16_t>(doc.AllSamples.size() - 1);
        }
        // The right channel starts one point into the frame: at 16 bits, 2 bytes behind the left
        // one, with the same frame size.
        AttachFile(doc, second, c.pos + bytesPerPoint, fmt, smplSize, path, frames);
        first->SampleType = stLeft;
        first->SName = leftName;
        second->SampleType = stRight;
        second->SName = rightName;
        // Earlier partners of either let go of them.
        for (RSampleData* sd : {first, second})
          if (sd->SampleLink && sd->SampleLink != first && sd->SampleLink != second &&
              sd->SampleLink->SampleLink == sd)
            sd->SampleLink->SampleLink = nullptr;
        // Linked only now, because the loop above needs the old links to find the earlier
        // partners.
        first->SampleLink = second;
        second->SampleLink = first;
        result = 2;
      }
    } else if (isId(c, "smpl")) {
      uint8_t s[132] = {};
      const size_t n = std::min<uint64_t>({c.size, sizeof s, avail});
      fs->ReadExact(c.pos, s, n);
      if (n >= 36) {
        // Capped so that the value fits an int; anything above 127 is ignored when the root is
        // applied.
        root = static_cast<int>(std::min<uint32_t>(GetU32(s + 12), 1000));
        // A fraction of a semitone above the unity note, over 2^32: the
        // sample is that much sharp, so playback corrects it downwards.
        correction = -static_cast<int>(std::lround(GetU32(s + 16) * 100.0 / 4294967296.0));
        loopFound = GetU32(s + 28) > 0;
        if (loopFound && n >= 36 + 24) {
          loopStart = GetU32(s + 36 + 8);
          // The chunk names the last frame played, while Endloop is the one behind it: frames 100
          // to 199 give 100 and 200. The largest value is kept as it is, since adding 1 would wrap
          // to 0.
          const uint32_t endInclusive = GetU32(s + 36 + 12);
          loopEnd = endInclusive < 0xFFFFFFFFu ? endInclusive + 1 : endInclusive;
        } else {
          loopFound = false;
        }
      }
    } else if (isId(c, "cue ")) {
      uint8_t q[4 + 48] = {};
      const size_t n = std::min<uint64_t>({c.size, sizeof q, avail});
      fs->ReadExact(c.pos, q, n);
      // Two cue points also serve as a loop, the first as its start and the second as its end,
      // without adding 1. If a "smpl" chunk gives a loop too, the later chunk wins.
      if (n >= 4 + 48 && GetU32(q) >= 2) {
        loopFound = true;
        loopStart = GetU32(q + 4 + 20);
        loopEnd = GetU32(q + 4 + 24 + 20);
      }
    }
  }
  if (!haveData) return fail(reason.empty() ? "Unspecified error reading file" : reason);

  // A note in the file name outranks the root of the "smpl" chunk and the default of 60.
  if (nameRoot >= 0) root = nameRoot;
  // A loop must lie inside the sample.
  if (loopFound && (loopStart >= loopEnd || loopEnd > frames)) loopFound = false;
  // Both halves of a pair get the same root, tuning and loop.
  for (RSampleData* sd : {first, second}) {
    if (!sd) continue;
    const bool reused = sd == first ? firstReused : secondReused;
    sd->Changed = false;
    // Only a reused sample has a root and tuning of its own to keep.
    if (!(reused && rep.keepRootAndTuning)) {
      // A root above 127 is no MIDI key and leaves OriginalKey as it was.
      if (root < 128) sd->OriginalKey = static_cast<uint8_t>(root);
      // The value lies between -100 and 0, so it fits the signed byte. A fraction of 0x40000000 is
      // a quarter of a semitone and gives -25.
      if (correction <= 100) sd->Correction = static_cast<int8_t>(std::max(correction, -100));
    }
    if (loopFound) {
      sd->Startloop = loopStart;
      sd->Endloop = loopEnd;
    } else if (!reused || sd->Endloop > frames || sd->Startloop > sd->Endloop) {
      // A kept loop must still lie inside the new data.
      sd->Startloop = sd->Endloop = 0;
    }
  }
  // For a pair this is the index of the right half.
  sampleIndex = doc.IndexOfSample(second ? second : first);
  doc.FChanged = true;
  if (missingBytes > 0)
    UserIO().Warning("The file " + path + " is truncated: its data chunk lacks " + std::to_string(missingBytes) +
                     " bytes. The sample holds the " + std::to_string(frames) + " frames that are present.");
  return result;
}

}  // namespace zanit
