// Saving a document as an SF2 file: name and backup decisions, the file
// written into a temporary file beside the target, and the switch of the
// document onto the new file.
#include "Sf2Writer.h"
#include "Snapshot.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Cores.h"
#include "Sf2WriterTables.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

namespace {

namespace fs = std::filesystem;

std::atomic<bool> gNoBackupQuestion{false};  // "No to All" given in this run

constexpr size_t kBatch = 10;       // samples loaded, written and released together
constexpr size_t kInamBytes = 255;  // the format's limit, terminating zero aside

std::string LowerExt(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// A ".snap" target chosen for a save-as writes a snapshot instead.
bool WriteSnapshotFile(TSf2Riff& Sf2, const std::string& FileName) { return WriteSnapshot(Sf2, FileName); }

struct TProgress {
  bool On = false;
  // True when the user asked to abort.
  bool Step(int pos, const std::string& label) const { return On && UserIO().ProgressStep(pos, label); }
};

std::string Format(const char* fmt, int a, int b = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Writes `n` points of `wave` (zeros where it is shorter) as 16-bit
// little-endian.
bool WritePoints(TSafeFile& out, const TWaveData* wave, uint32_t n) {
  const size_t have = wave ? std::min<size_t>(wave->size(), n) : 0;
  if (have > 0) {
    if constexpr (std::endian::native == std::endian::little) {
      if (!out.Write(wave->data(), 2 * have)) return false;
    } else {
      std::vector<uint8_t> b;
      b.reserve(2 * have);
      for (size_t i = 0; i < have; ++i) PutU16(b, static_cast<uint16_t>((*wave)[i]));
      if (!out.Write(b.data(), b.size())) return false;
    }
  }
  return out.WriteZeros(static_cast<uint64_t>(n - have) * 2);
}

// A sample that is not in memory and lies inside the document's own SF2
// file is copied byte for byte: nothing to decode, no sample-sized buffer.
// `fileSize`: the size of `fs`, asked once for all samples.
bool CanCopyRaw(const TSf2Riff& Sf2, const TFileStream* fs, uint64_t fileSize, const RSampleData& sd) {
  return fs && !sd.WaveLoaded() && PointsLieInOwnFile(Sf2, sd, fileSize);
}

// Copies `n` bytes from `fs` at `from` to `out` (sequentially, or at `to`
// when `at`). A failed read writes zeros, so later data keeps its place;
// `readFailed` tells. False when writing failed.
bool CopyBytes(const TFileStream& fs, uint64_t from, uint64_t n, TSafeFile& out, bool at, uint64_t to,
               std::vector<uint8_t>& buf, bool& readFailed) {
  // Inside the kernel where it can; what it could not read goes the long way.
  uint64_t done = 0;
  if (n > 0 && !out.CopyFrom(fs.Fd(), from, n, done, at ? &to : nullptr)) return false;
  while (done < n) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(buf.capacity(), n - done));
    buf.resize(k);
    if (!fs.ReadExact(from + done, buf.data(), k)) {
      std::fill(buf.begin(), buf.end(), 0);
      readFailed = true;
    }
    if (!(at ? out.WriteAt(to + done, buf.data(), k) : out.Write(buf.data(), k))) return false;
    done += k;
  }
  return true;
}

// The samples' points, each followed by its zero points, in order. Samples
// that must be decoded (in memory, in another file) are loaded in batches
// and released again when they were not in memory before. With sm24, the
// low bytes go to `sm24Pos` (areas left out read as zeros). A sample whose
// data cannot be read is written as silence and named in `unreadable`.
int WriteSampleData(TSf2Riff& Sf2, TSafeFile& out, const TSampleLayout& layout, uint64_t sm24Pos,
                    const TProgress& progress, std::vector<std::string>& unreadable) {
  const size_t n = Sf2.AllSamples.size();
  if (progress.Step(0, Format("Writing %d samples", static_cast<int>(n)))) return srSamplesAborted;
  const std::shared_ptr<TFileStream> fs = Sf2.FS;
  const bool own24 = layout.With24 && Sf2.SampleFPos24 > 0;
  const uint64_t fileSize = fs ? fs->Size() : 0;
  std::vector<uint8_t> buf;
  buf.reserve(1 << 20);
  for (size_t b = 0; b < n; b += kBatch) {
    const size_t e = std::min(n, b + kBatch);
    bool wasLoaded[kBatch], raw[kBatch];
    TWaveArr waves[kBatch];
    TWaveXArr wavesX[kBatch];
    for (size_t k = b; k < e; ++k) {
      RSampleData* sd = Sf2.AllSamples[k].get();
      wasLoaded[k - b] = sd->WaveLoaded();
      raw[k - b] = false;
      if (IsRomType(sd->SampleType)) continue;  // its data is in ROM, not in the file
      raw[k - b] = sd->NumSamples > 0 && CanCopyRaw(Sf2, fs.get(), fileSize, *sd);
      if (sd->NumSamples == 0 || raw[k - b]) continue;
      waves[k - b] = Sf2.GetWaveShared(sd);
      if (layout.With24) wavesX[k - b] = Sf2.GetWaveXShared(sd);
    }
    bool ok = true;
    for (size_t k = b; k < e && ok; ++k) {
      const RSampleData* sd = Sf2.AllSamples[k].get();
      if (IsRomType(sd->SampleType)) continue;
      if (raw[k - b]) {
        bool readFailed = false;
        const uint64_t ofs = sd->FileOfs, cnt = sd->NumSamples;
        ok = CopyBytes(*fs, Sf2.SampleFPos + 2 * ofs, 2 * cnt, out, false, 0, buf, readFailed);
        if (ok && own24 && ofs + cnt <= Sf2.SampleChunkSize24)
          ok = CopyBytes(*fs, Sf2.SampleFPos24 + ofs, cnt, out, true, sm24Pos + layout.Start[k], buf, readFailed);
        if (readFailed) unreadable.push_back(sd->SName);
        // The zero points need no write of their own (one system call less
        // per sample).
        ok = ok && out.SkipZeros(2 * kSamplePadPoints);
      } else {
        if (sd->NumSamples > 0 && !waves[k - b]) unreadable.push_back(sd->SName);
        ok = WritePoints(out, waves[k - b].get(), sd->NumSamples);
        const TWaveXData* wx = wavesX[k - b].get();
        if (ok && wx && !wx->empty())
          ok = out.WriteAt(sm24Pos + layout.Start[k], wx->data(), std::min<size_t>(wx->size(), sd->NumSamples));
        ok = ok && out.WriteZeros(2 * kSamplePadPoints);
      }
    }
    for (size_t k = b; k < e; ++k) {
      waves[k - b].reset();
      wavesX[k - b].reset();
      if (!wasLoaded[k - b] && !raw[k - b]) Sf2.ReleaseWave(Sf2.AllSamples[k].get());
    }
    if (!ok) return srException;
    if (progress.Step(static_cast<int>(e), Format("Wrote %d of %d samples", static_cast<int>(e), static_cast<int>(n))))
      return srSamplesAborted;
  }
  return srOk;
}

// The streams of a compressed file, into `layout.Ogg`. A stream that was
// read from a compressed file and whose points were not changed since is
// taken as it is (no second lossy generation); other samples are encoded,
// a batch at a time on all cores. A sample whose data cannot be read gets
// no stream and is named in `unreadable`.
int BuildOggStreams(TSf2Riff& Sf2, float quality, TSampleLayout& layout, const TProgress& progress,
                    std::vector<std::string>& unreadable) {
  const size_t n = Sf2.AllSamples.size();
  layout.Ogg.assign(n, {});
  if (progress.Step(0, Format("Compressing %d samples", static_cast<int>(n)))) return srSamplesAborted;
  const unsigned workers = UsableCores();
  const size_t batch = 4 * static_cast<size_t>(workers);
  for (size_t b = 0; b < n; b += batch) {
    const size_t e = std::min(n, b + batch);
    std::vector<TWaveArr> waves(e - b);
    std::vector<bool> wasLoaded(e - b);
    for (size_t k = b; k < e; ++k) {
      RSampleData* sd = Sf2.AllSamples[k].get();
      if (IsRomType(sd->SampleType)) continue;
      const std::optional<TsampleFile>& f = sd->sampleFile;
      if (f && f->IsOgg() && !sd->wChanged) {
        std::shared_ptr<TFileStream> fs =
            Sf2.FS && f->sFilename == Sf2.FileName ? Sf2.FS : TFileStream::OpenRead(f->sFilename);
        std::vector<uint8_t>& o = layout.Ogg[k];
        if (fs && f->FPos <= fs->Size() && f->Bytes <= fs->Size() - f->FPos) {
          o.resize(static_cast<size_t>(f->Bytes));
          if (fs->ReadExact(f->FPos, o.data(), o.size())) continue;
        }
        o.clear();
        if (sd->NumSamples > 0) unreadable.push_back(sd->SName);
        continue;
      }
      if (sd->NumSamples == 0) continue;
      wasLoaded[k - b] = sd->WaveLoaded();
      waves[k - b] = Sf2.GetWaveShared(sd);
      if (!waves[k - b]) unreadable.push_back(sd->SName);
    }
    // Each worker takes the next sample of the batch that needs encoding.
    std::atomic<size_t> next{b};
    std::vector<std::string> why(e - b);
    auto work = [&]() {
      for (size_t k; (k = next++) < e;) {
        const TWaveData* w = waves[k - b].get();
        if (!w) continue;
        const RSampleData* sd = Sf2.AllSamples[k].get();
        try {
          if (!EncodeVorbis(w->data(), std::min<size_t>(w->size(), sd->NumSamples), sd->SampleRate, quality,
                            static_cast<int>(k), layout.Ogg[k], why[k - b]))
            layout.Ogg[k].clear();
        } catch (const std::bad_alloc&) {
          why[k - b] = "not enough memory";
          layout.Ogg[k].clear();
        }
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < workers && t < e - b; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    for (size_t k = b; k < e; ++k) {
      if (!why[k - b].empty()) unreadable.push_back(Sf2.AllSamples[k]->SName + " (" + why[k - b] + ")");
      waves[k - b].reset();
      if (!wasLoaded[k - b]) Sf2.ReleaseWave(Sf2.AllSamples[k].get());
    }
    if (progress.Step(static_cast<int>(e),
                      Format("Compressed %d of %d samples", static_cast<int>(e), static_cast<int>(n))))
      return srSamplesAborted;
  }
  return srOk;
}

// The streams of a compressed file, each padded to an even length.
bool WriteOggStreams(TSafeFile& out, const TSampleLayout& layout) {
  for (const auto& o : layout.Ogg) {
    if (!out.Write(o.data(), o.size())) return false;
    if ((o.size() & 1) && !out.WriteZeros(1)) return false;
  }
  return true;
}

// Steps 11 to 14: the whole file into `out`. Sizes are known before the
// first byte is written, so every chunk header is written once, correctly.
int WriteFile(TSf2Riff& Sf2, TSafeFile& out, TSampleLayout& layout, float quality, uint64_t& smplPos,
              uint64_t& sm24Pos, const TProgress& progress, std::vector<std::string>& unreadable) {
  // The version tells readers whether the samples are PCM or Ogg Vorbis.
  const sfVersion oldIfil = Sf2.ifil;
  if (layout.Compressed) Sf2.ifil = {3, 1};
  else if (Sf2.ifil.wMajor >= 3) Sf2.ifil = {2, 1};
  const std::vector<uint8_t> info = BuildInfoList(Sf2);
  Sf2.ifil = oldIfil;
  TPdtaTables t;
  if (layout.Compressed) {
    const int r = BuildOggStreams(Sf2, quality, layout, progress, unreadable);
    if (r != srOk) return r;
  }
  if (!LayoutSamples(Sf2, layout, t) || layout.Points == 0) return srNoLayout;
  // The tables are small: building them first refuses a document that does
  // not fit the format before hundreds of megabytes are written.
  if (!BuildPresetTables(Sf2, t)) return srPresetTables;
  if (!BuildInstTables(Sf2, t)) return srInstTables;
  const uint64_t riffSize = 4 + (8 + info.size()) + (8 + layout.SdtaBody()) + (8 + t.Size());
  if (riffSize > 0xFFFFFFFFull - 8) {
    UserIO().Error("The SoundFont would be larger than 4 GB.\nThe file cannot be saved.");
    return srNoLayout;
  }
  const auto fail = [&]() {
    Info("Save: %s", out.Error().c_str());
    return srException;
  };

  if (!out.WriteId("RIFF") || !out.WriteU32(static_cast<uint32_t>(riffSize)) || !out.WriteId("sfbk")) return fail();
  if (!out.WriteId("LIST") || !out.WriteU32(static_cast<uint32_t>(info.size())) || !out.Write(info.data(), info.size()))
    return fail();

  if (!out.WriteId("LIST") || !out.WriteU32(static_cast<uint32_t>(layout.SdtaBody())) || !out.WriteId("sdta") ||
      !out.WriteId("smpl") || !out.WriteU32(static_cast<uint32_t>(layout.SmplSize())))
    return fail();
  smplPos = out.Position();
  sm24Pos = layout.With24 ? smplPos + layout.SmplSize() + 8 : 0;
  const int r = layout.Compressed ? (WriteOggStreams(out, layout) ? srOk : srException)
                                  : WriteSampleData(Sf2, out, layout, sm24Pos, progress, unreadable);
  if (r == srException) return fail();
  if (r != srOk) return r;
  if (layout.With24 &&
      (!out.WriteId("sm24") || !out.WriteU32(static_cast<uint32_t>(layout.Sm24Size())) || !out.Skip(layout.Sm24Size())))
    return fail();
  const int n = static_cast<int>(Sf2.AllSamples.size());
  if (progress.Step(n, "Writing data...")) return srAfterSamples;

  if (!out.WriteId("LIST") || !out.WriteU32(static_cast<uint32_t>(t.Size())) || !out.WriteId("pdta")) return fail();
  const struct {
    const char id[5];
    const std::vector<uint8_t>* data;
    int abortResult;
  } chunks[] = {{"phdr", &t.phdr, srAfterPhdr}, {"pbag", &t.pbag, srAfterPbag}, {"pmod", &t.pmod, srAfterPmod},
                {"pgen", &t.pgen, srAfterPgen}, {"inst", &t.inst, srAfterInst}, {"ibag", &t.ibag, srAfterIbag},
                {"imod", &t.imod, srAfterImod}, {"igen", &t.igen, srAfterIgen}, {"shdr", &t.shdr, srAfterShdr}};
  int step = n;
  for (const auto& c : chunks) {
    if (!out.WriteId(c.id) || !out.WriteU32(static_cast<uint32_t>(c.data->size())) ||
        !out.Write(c.data->data(), c.data->size()))
      return fail();
    if (progress.Step(++step, "Writing SoundFont")) return c.abortResult;
  }
  if (out.Position() != riffSize + 8) {
    Info("Save: wrote %llu bytes, expected %llu", static_cast<unsigned long long>(out.Position()),
         static_cast<unsigned long long>(riffSize + 8));
    return srException;
  }
  if (!out.Finish()) return fail();
  return srOk;
}

// Step 15: the finished file replaces the target in one rename; a backup
// is a second name for the old file, made before. Nothing is deleted, so a
// failure leaves the target as it was.
int PutInPlace(TSafeFile& out, const std::string& target, bool backup, std::string& written) {
  std::error_code ec;
  // A symbolic link stays a link: the file it points at is replaced.
  std::string real = target;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path r = fs::weakly_canonical(target, ec);
    if (!ec) real = r.string();
  }
  if (backup && fs::exists(real, ec)) {
    const std::string bak = BackupName(target);
    if (!MakeBackup(real, bak)) {
      UserIO().Error("Could not create the backup " + bak + ".");
      return srNotMoved;
    }
  }
  if (out.CommitTo(real)) {
    written = target;
    return srOk;
  }
  Info("Save: %s", out.Error().c_str());
  // The target cannot be replaced (a folder of that name, a locked entry):
  // write beside it under a numbered name.
  const fs::path stem = fs::path(target).replace_extension("");
  for (int i = 1; i < 1000; ++i) {
    const std::string candidate = stem.string() + " (" + std::to_string(i) + ")" + LowerExt(target);
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    if (out.CommitToNew(candidate)) {
      UserIO().Error("File " + target + " is locked and could not be overwritten. Created file " + candidate +
                     " instead!");
      written = candidate;
      return srOk;
    }
  }
  return srNotMoved;
}

// After success: the document describes and reads the new file.
void SwitchToNewFile(TSf2Riff& Sf2, const std::string& written, const TSampleLayout& layout, uint64_t smplPos,
                     uint64_t sm24Pos) {
  {
    auto lock = Sf2.LockWaves();
    for (size_t k = 0; k < Sf2.AllSamples.size(); ++k) {
      RSampleData* sd = Sf2.AllSamples[k].get();
      sd->FileOfs = layout.Start[k];
      sd->sampleFile.reset();  // its data now lives in the new file
      sd->wChanged = false;    // what is in memory is what was written
      if (layout.Compressed && !IsRomType(sd->SampleType)) {
        // The file holds the encoded points, which differ from those in
        // memory: they are decoded again when next needed.
        TsampleFile f;
        f.FPos = smplPos + layout.Start[k];
        f.sFormat = kFormatOggVorbis;
        f.sFilename = written;
        f.Bytes = layout.Ogg[k].size();
        sd->sampleFile = f;
        if (f.Bytes == 0) sd->NumSamples = sd->Startloop = sd->Endloop = 0;
        sd->Wave.reset();
        sd->WaveX.reset();
      }
    }
    Sf2.SampleFPos = static_cast<uint32_t>(smplPos);
    Sf2.SampleChunkSize = layout.SmplSize();
    Sf2.SampleFPos24 = sm24Pos;
    Sf2.SampleChunkSize24 = layout.Sm24Size();
    Sf2.FileType = 1;  // an SF2 file now, whatever it was read from
    Sf2.FS = TFileStream::OpenRead(written);
  }
  if (!Sf2.FS) UserIO().Information("File was not written. Unknown reason. Please try again!");
  Sf2.FChanged = false;
  Sf2.FileName = written;
  Sf2.newFile = false;
  std::error_code ec;
  auto t = fs::last_write_time(written, ec);
  if (!ec) Sf2.FileAge0 = t;
}

}  // namespace

void ResetBackupQuestion() { gNoBackupQuestion = false; }

std::string ReadOnlyQuestion(const std::string& path) {
  return "File " + path + " is read-only.\nReplace it anyway?";
}

namespace {

// "The data of N sample(s) could not be read" + `what` + the names, one a line.
std::string UnreadableText(const std::vector<std::string>& samples, const std::string& what) {
  std::string text = "The data of " + std::to_string(samples.size()) + " sample(s) could not be read" + what;
  for (const auto& s : samples) text += "\n" + s;
  return text;
}

}  // namespace

std::string UnreadableQuestion(const std::vector<std::string>& samples) {
  return UnreadableText(samples, ":") + "\n\nWrite them as silence? (No: the file is not written.)";
}

std::string BackupName(const std::string& path) { return fs::path(path).replace_extension(".bak.sf2").string(); }

int SaveSf2File(TSf2Riff& Sf2, std::string& FileName, bool SaveAs, bool /*NoHourglass*/, bool ShowProgress,
                bool AskBackup, bool& SavedAsSnapshot, TScreenPoint /*DlgPos*/, const TSaveHooks* Hooks) {
  SavedAsSnapshot = false;
  if (Sf2.AllSamples.empty()) {
    UserIO().Error("Nothing to save! Add some samples, at least.");
    return srNotWritten;
  }
  std::string name = FileName.empty() ? Sf2.FileName : FileName;
  if (LowerExt(name).empty()) name += ".sf2";
  if (Sf2.newFile) SaveAs = true;
  if (Sf2.FileType != 1) {
    if (!SaveAs) {
      Info("Save: bad file type: %s, %d", name.c_str(), Sf2.FileType);
      UserIO().Information(Format("Saving of this file type (%d) not yet supported", Sf2.FileType));
      return srNotWritten;
    }
    name = fs::path(name).replace_extension(".sf2").string();
  }

  if (SaveAs || !fs::path(name).has_parent_path()) {
    if (Hooks && Hooks->ChooseTarget && !Hooks->ChooseTarget(name)) return srCancelled;
    const std::string ext = LowerExt(name);
    if (ext == ".snap") {
      if (IsReadOnlyFile(name) && !(Hooks && Hooks->ReplaceReadOnly) &&
          UserIO().Ask(ReadOnlyQuestion(name), btnYes | btnNo) != TAnswer::Yes)
        return srNotWritten;
      SavedAsSnapshot = WriteSnapshotFile(Sf2, name);
      FileName = name;
      return SavedAsSnapshot ? srOk : srSnapshotFailed;
    }
    if (ext.empty()) {
      name += ".sf2";
    } else if (ext != ".sf2" && ext != ".sf3") {
      UserIO().Error("File extension not supported! File NOT saved");
      return srNotWritten;
    }
    Sf2.INAM = FileNameToDocText(fs::path(name).filename().string(), kInamBytes);
  }

  std::error_code ec;
  // A write-protected file is one the user meant to keep: replacing it
  // (which the folder's permissions would allow) needs a yes.
  if (IsReadOnlyFile(name) && !(Hooks && Hooks->ReplaceReadOnly) &&
      UserIO().Ask(ReadOnlyQuestion(name), btnYes | btnNo) != TAnswer::Yes)
    return srNotWritten;
  bool backup = false;
  if (!gNoBackupQuestion && !SaveAs && AskBackup && fs::exists(name, ec)) {
    switch (UserIO().Ask("Create backup of original file?", btnYes | btnNo | btnCancel | btnNoToAll)) {
      case TAnswer::Yes: backup = true; break;
      case TAnswer::NoToAll: gNoBackupQuestion = true; break;
      case TAnswer::Cancel: return srNotWritten;
      default: break;
    }
  }

  if (!ApplyPresetVolume(Sf2, true, 0, 0)) return srCancelled;

  TSafeFile out;
  if (Hooks) out.WriteHook = Hooks->WriteHook;
  // Beside the file a link points at, so that the rename stays in one folder.
  fs::path tempBeside = name;
  if (fs::is_symlink(fs::symlink_status(name, ec))) tempBeside = fs::weakly_canonical(name, ec);
  if (ec) tempBeside = name;
  if (!out.Create(tempBeside.string())) {
    Info("Could not write to file! %s", name.c_str());
    Info("Save: %s", out.Error().c_str());
    UserIO().Error("Could not write to file! Any idea why not?\n" + name + ": " + std::strerror(out.ErrorCode()));
    return srNotWritten;
  }

  TProgress progress;
  progress.On = ShowProgress && Sf2.AllSamples.size() > 100;
  if (progress.On) UserIO().ProgressStart("Writing...", "Writing SoundFont", static_cast<int>(Sf2.AllSamples.size()) + 9);
  TSampleLayout layout;
  layout.Compressed = LowerExt(name) == ".sf3";
  const float quality = Hooks ? Hooks->Sf3Quality : kDefaultVorbisQuality;
  uint64_t smplPos = 0, sm24Pos = 0;
  std::vector<std::string> unreadable;
  bool declined = false;
  std::string written = name;
  int result;
  try {
    result = WriteFile(Sf2, out, layout, quality, smplPos, sm24Pos, progress, unreadable);
    if (result == srOk && !unreadable.empty()) {
      if (Hooks && Hooks->RefuseUnreadable) {
        result = srNotWritten;
      } else if (UserIO().Ask(UnreadableQuestion(unreadable), btnYes | btnNo) != TAnswer::Yes) {
        declined = true;  // the target keeps its data; the user knows why
        result = srNotWritten;
      }
    }
    if (result == srOk) result = PutInPlace(out, name, backup, written);
  } catch (const std::exception& e) {
    Info("Save: %s", e.what());
    result = srException;
  }
  if (progress.On) UserIO().ProgressEnd();
  out.Discard();
  if (declined) return result;
  if (result == srNotWritten && !unreadable.empty()) {
    UserIO().Error(UnreadableText(unreadable, ". File was not written:"));
    return result;
  }
  if (result != srOk) {
    std::string text = "File was not written. Error code=" + std::to_string(result);
    if (out.ErrorCode() != 0) text += "\n" + name + ": " + std::strerror(out.ErrorCode());
    UserIO().Error(text);
    return result;
  }
  SwitchToNewFile(Sf2, written, layout, smplPos, sm24Pos);
  FileName = written;
  if (!unreadable.empty()) UserIO().Warning(UnreadableText(unreadable, " and was written as silence:"));
  return srOk;
}

}  // namespace zanit
