// Loading one sample's points on demand, from the document's own file or
// from the file a sample refers to.
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "Cores.h"
#include "SampleConvert.h"
#include "Sf2Model.h"
#include "Sf2WriterTables.h"
#include "UserIO.h"
#include "VorbisCodec.h"

namespace zanit {

bool TSf2Riff::GetRSampleDataWav(RSampleData* SD) {
  std::lock_guard<std::mutex> lock(WaveLock_);
  return LoadWaveLocked(SD);
}

TWaveArr TSf2Riff::GetWaveShared(RSampleData* SD) {
  std::lock_guard<std::mutex> lock(WaveLock_);
  if (!SD || !LoadWaveLocked(SD)) return nullptr;
  return SD->Wave;
}

TWaveXArr TSf2Riff::GetWaveXShared(RSampleData* SD) {
  std::lock_guard<std::mutex> lock(WaveLock_);
  return SD ? SD->WaveX : nullptr;
}

void TSf2Riff::SetWave(RSampleData* SD, TWaveArr wave, TWaveXArr waveX) {
  std::lock_guard<std::mutex> lock(WaveLock_);
  SD->Wave = std::move(wave);
  SD->WaveX = std::move(waveX);
  // The compressed stream no longer holds this sample: the new points live
  // in memory only until they are saved (and are never dropped before).
  if (SD->sampleFile && SD->sampleFile->IsOgg()) {
    SD->sampleFile.reset();
    SD->wChanged = true;
  }
}

namespace {

// A compressed sample to decode away from the wave lock.
struct TOggJob {
  RSampleData* SD;
  TsampleFile File;
  uint32_t Points;
  std::shared_ptr<TWaveData> Wave;
  bool Ok = false;
};

// Decodes the jobs on `threads` threads (0: one per core). The document's
// own file is shared; other files are opened by each job.
void DecodeJobs(std::vector<TOggJob>& jobs, const std::shared_ptr<TFileStream>& own, const std::string& ownName,
                unsigned threads) {
  if (threads == 0) threads = UsableCores();
  std::atomic<size_t> next{0};
  auto work = [&]() {
    for (size_t k; (k = next++) < jobs.size();) {
      TOggJob& j = jobs[k];
      std::shared_ptr<TFileStream> fs = own && j.File.sFilename == ownName ? own : TFileStream::OpenRead(j.File.sFilename);
      std::string why;
      try {
        j.Wave = std::make_shared<TWaveData>();
        j.Ok = fs && DecodeVorbisAt(*fs, j.File.FPos, j.File.Bytes, j.Points, *j.Wave, why);
        if (j.Ok) j.Wave->resize(j.Points);
      } catch (const std::bad_alloc&) {
        j.Ok = false;
      }
      if (!j.Ok) j.Wave.reset();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < jobs.size(); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

}  // namespace

std::vector<std::string> TSf2Riff::LoadAllWaves(unsigned threads) {
  std::vector<std::string> failed;
  std::vector<TOggJob> jobs;
  std::shared_ptr<TFileStream> own;
  {
    std::lock_guard<std::mutex> lock(WaveLock_);
    own = FS;
    for (auto& sp : AllSamples) {
      RSampleData* SD = sp.get();
      if (IsRomType(SD->SampleType) || SD->Wave) continue;
      if (SD->sampleFile && SD->sampleFile->IsOgg() && SD->NumSamples > 0)
        jobs.push_back({SD, *SD->sampleFile, SD->NumSamples, nullptr});
    }
  }
  DecodeJobs(jobs, own, FileName, threads);
  {
    std::lock_guard<std::mutex> lock(WaveLock_);
    for (auto& j : jobs) {
      // Published only where nothing changed the sample meanwhile.
      if (!j.Ok || j.SD->Wave || !j.SD->sampleFile || !(*j.SD->sampleFile == j.File) || j.SD->NumSamples != j.Points)
        continue;
      j.SD->Wave = std::move(j.Wave);
      j.SD->WaveX.reset();
    }
  }
  for (auto& j : jobs)
    if (!j.Ok) failed.push_back(j.SD->SName);
  for (auto& sp : AllSamples) {
    RSampleData* SD = sp.get();
    if (IsRomType(SD->SampleType) || (SD->sampleFile && SD->sampleFile->IsOgg())) continue;
    if (!GetRSampleDataWav(SD)) failed.push_back(SD->SName);
  }
  return failed;
}

std::vector<std::string> TSf2Riff::UnreadableSamples() {
  std::vector<std::string> names;
  // Compressed samples are decoded on all cores, and dropped again.
  std::vector<TOggJob> jobs;
  std::shared_ptr<TFileStream> own;
  {
    std::lock_guard<std::mutex> lock(WaveLock_);
    own = FS;
    for (auto& sp : AllSamples) {
      RSampleData* SD = sp.get();
      if (!IsRomType(SD->SampleType) && !SD->Wave && SD->sampleFile && SD->sampleFile->IsOgg() && SD->NumSamples > 0)
        jobs.push_back({SD, *SD->sampleFile, SD->NumSamples, nullptr});
    }
  }
  // In slices, so that no more than a slice's points are held at once.
  const size_t slice = 64;
  std::vector<const RSampleData*> bad;
  for (size_t b = 0; b < jobs.size(); b += slice) {
    std::vector<TOggJob> part(jobs.begin() + b, jobs.begin() + std::min(jobs.size(), b + slice));
    DecodeJobs(part, own, FileName, 0);
    for (auto& j : part)
      if (!j.Ok) bad.push_back(j.SD);
  }
  const uint64_t fileSize = own ? own->Size() : 0;
  for (auto& sp : AllSamples) {
    RSampleData* SD = sp.get();
    if (IsRomType(SD->SampleType)) continue;
    if (std::find(bad.begin(), bad.end(), SD) != bad.end()) {
      names.push_back(SD->SName);
      continue;
    }
    if (SD->sampleFile && SD->sampleFile->IsOgg() && !SD->Wave) continue;  // decoded above
    std::lock_guard<std::mutex> lock(WaveLock_);
    // Points of the open file that lie inside it are readable: a save
    // copies them as they are, without loading them first.
    if (!SD->Wave && own && FS == own && PointsLieInOwnFile(*this, *SD, fileSize)) continue;
    const bool was = SD->Wave != nullptr;
    if (!LoadWaveLocked(SD)) {
      names.push_back(SD->SName);
    } else if (!was && !SD->wChanged) {
      SD->Wave.reset();
      SD->WaveX.reset();
    }
  }
  return names;
}

void TSf2Riff::ReleaseWave(RSampleData* SD) {
  std::lock_guard<std::mutex> lock(WaveLock_);
  if (SD->wChanged) return;
  SD->Wave.reset();
  SD->WaveX.reset();
}

bool TSf2Riff::LoadWaveLocked(RSampleData* SD) {
  if (!SD || SD->Wave) return true;
  if (FileType == 255 || IndexOfSample(SD) < 0) return false;
  try {
    if (SD->sampleFile && SD->sampleFile->IsOgg()) {
      const TsampleFile& sf = *SD->sampleFile;
      // The document's own compressed file is open already.
      std::shared_ptr<TFileStream> fs = FS && sf.sFilename == FileName ? FS : TFileStream::OpenRead(sf.sFilename);
      if (!fs) {
        UserIO().Error("File not found: " + sf.sFilename);
        return false;
      }
      auto wave = std::make_shared<TWaveData>();
      std::string why;
      if (SD->NumSamples > 0 && !DecodeVorbisAt(*fs, sf.FPos, sf.Bytes, SD->NumSamples, *wave, why)) {
        UserIO().Error("The compressed sample \"" + SD->SName + "\" of " + sf.sFilename + " cannot be decoded: " +
                       why + ".");
        return false;
      }
      wave->resize(SD->NumSamples);  // a stream that ends early is silent to its stated end
      SD->Wave = std::move(wave);
      SD->WaveX.reset();
    } else if (SD->sampleFile) {
      const TsampleFile& sf = *SD->sampleFile;
      auto fs = TFileStream::OpenRead(sf.sFilename);
      if (!fs) {
        UserIO().Error("File not found: " + sf.sFilename);
        return false;
      }
      // The right channel of a pair starts one point into the first frame,
      // so its last frame ends that much before a whole frame would.
      const unsigned point = sf.IsStereo ? sf.SmplSize / 2u : sf.SmplSize;
      const uint64_t n = SD->NumSamples;
      const uint64_t need = n == 0 ? 0 : (n - 1) * sf.SmplSize + point;
      if (static_cast<int32_t>(SD->NumSamples) < 0 || sf.FPos > fs->Size() || need > fs->Size() - sf.FPos) {
        UserIO().Error("Bad samples size: " + sf.sFilename);
        return false;
      }
      // Sized by what the file was just found to hold, and not zero-filled.
      auto bytes = std::make_unique_for_overwrite<uint8_t[]>(n * sf.SmplSize);
      if (!fs->ReadExact(sf.FPos, bytes.get(), need)) {
        UserIO().Error("Bad samples size: " + sf.sFilename);
        return false;
      }
      auto wave = std::make_shared<TWaveData>(SD->NumSamples);
      ConvertFrames(bytes.get(), SD->NumSamples, sf.SmplSize, sf.IsStereo, sf.sFormat, wave->data());
      SD->Wave = std::move(wave);
      SD->WaveX.reset();
    } else if (FS) {
      const uint64_t n = SD->NumSamples;
      uint64_t pos;
      if (FileType == 3) {
        pos = SD->FileOfs;
        if (pos > FS->Size() || 2 * n > FS->Size() - pos) {
          UserIO().Error("Bad samples size: " + FileName);
          return false;
        }
      } else {
        if (static_cast<uint64_t>(SD->FileOfs) + n > SampleChunkSize / 2) {
          UserIO().Error("Bad samples size: " + FileName);
          return false;
        }
        pos = SampleFPos + 2 * static_cast<uint64_t>(SD->FileOfs);
        // The chunk size may come from a snapshot, not from this file.
        if (pos > FS->Size() || 2 * n > FS->Size() - pos) {
          UserIO().Error("Bad samples size: " + FileName);
          return false;
        }
      }
      auto bytes = std::make_unique_for_overwrite<uint8_t[]>(2 * n);
      if (!FS->ReadExact(pos, bytes.get(), 2 * n)) {
        UserIO().Error("Cannot read the samples of " + FileName);
        return false;
      }
      auto wave = std::make_shared<TWaveData>(n);
      for (size_t i = 0; i < n; ++i) (*wave)[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      SD->Wave = std::move(wave);
      SD->WaveX.reset();
      if (SampleFPos24 > 0 && FileType != 3 && static_cast<uint64_t>(SD->FileOfs) + n <= SampleChunkSize24) {
        auto wx = std::make_shared<TWaveXData>(n);
        if (FS->ReadExact(SampleFPos24 + SD->FileOfs, wx->data(), n)) SD->WaveX = std::move(wx);
      }
    }
  } catch (const std::bad_alloc&) {
    SD->Wave.reset();
    SD->WaveX.reset();
    return false;
  }
  if (!SD->Wave) return false;
  SD->wChanged = false;
  return true;
}

}  // namespace zanit
