// Compressed banks: Ogg Vorbis samples read, decoded on demand and written;
// untouched streams kept as they were; damaged streams refused per sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2Paste.h"
#include "Sf2Retired.h"
#include "Sf2Undo.h"
#include "Sf2File_IO_2.h"
#include "Sf2Writer.h"
#include "VorbisCodec.h"

namespace zanit {
namespace {

using namespace test;
namespace fs = std::filesystem;

const char* kMuseScore = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

int Save(TSf2Riff& doc, const fs::path& to, float quality = kDefaultVorbisQuality) {
  std::string name = to.string();
  bool snap = false;
  TSaveHooks hooks;
  hooks.Sf3Quality = quality;
  return SaveSf2File(doc, name, true, true, false, false, snap, {}, &hooks);
}

// The body of the smpl chunk.
std::vector<uint8_t> SmplOf(const fs::path& file) {
  const auto b = ReadBytes(file);
  const long at = FindChunk(b, "smpl");
  if (at < 0) return {};
  uint32_t n = 0;
  std::memcpy(&n, &b[at + 4], 4);
  return {b.begin() + at + 8, b.begin() + at + 8 + n};
}

// A mono sample and a stereo pair, each looped.
TFixBank ThreeSamples() {
  TFixBank b = SimpleBank();
  b.Samples[0].Data = SineWave(20000, 100.3);
  b.Samples[0].LoopStart = 1000;
  b.Samples[0].LoopEnd = 19000;
  TFixSample l = b.Samples[0], r = b.Samples[0];
  l.Name = "Pad L";
  l.Data = SineWave(15000, 61.7, 9000);
  l.Type = 4;
  l.Link = 2;
  r.Name = "Pad R";
  r.Data = SineWave(15000, 80.9, 7000);
  r.Type = 2;
  r.Link = 1;
  b.Samples.push_back(l);
  b.Samples.push_back(r);
  b.Insts.push_back({"Pad", {TFixZone{{Gen(54, 1), Gen(53, 1)}, {}}, TFixZone{{Gen(54, 1), Gen(53, 2)}, {}}}});
  b.Presets.push_back({"Pad", 1, 0, {TFixZone{{Gen(41, 1)}, {}}}});
  return b;
}

std::vector<int16_t> Decoded(TSf2Riff& doc, size_t k) {
  TWaveArr w = doc.GetWaveShared(doc.AllSamples[k].get());
  return w ? *w : std::vector<int16_t>{};
}

TEST(VorbisCodec, StreamsKeepTheirLengthAndShape) {
  const std::vector<int16_t> sine = SineWave(20000, 37.1);
  // Rates with and without an encoder setup of their own; tiny samples.
  const struct {
    uint32_t rate;
    size_t n;
  } cases[] = {{44100, 20000}, {22050, 5000}, {96000, 20000}, {1000, 3000}, {44100, 1}, {44100, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.n) + " points");
    std::vector<uint8_t> ogg;
    std::string why;
    ASSERT_TRUE(EncodeVorbis(sine.data(), c.n, c.rate, 0.6f, 7, ogg, why)) << why;
    EXPECT_EQ(OggFinalGranule(ogg.data(), ogg.size()), c.n);
    std::vector<int16_t> back;
    ASSERT_TRUE(DecodeVorbis(ogg.data(), ogg.size(), c.n + 100, back, why)) << why;
    EXPECT_EQ(back.size(), c.n);
    if (c.n >= 1000) {
      EXPECT_GT(Correlation(sine, back), 0.99);
    }
    // A cut stream has no whole last page.
    EXPECT_EQ(OggFinalGranule(ogg.data(), ogg.size() - 1), std::nullopt);
  }
  // The decoder stops at the length it is told.
  std::vector<uint8_t> ogg;
  std::string why;
  ASSERT_TRUE(EncodeVorbis(sine.data(), sine.size(), 44100, 0.6f, 1, ogg, why));
  std::vector<int16_t> part;
  ASSERT_TRUE(DecodeVorbis(ogg.data(), ogg.size(), 1234, part, why));
  EXPECT_EQ(part.size(), 1234u);
  // Not Vorbis at all.
  const std::vector<uint8_t> junk(5000, 0x5A);
  EXPECT_FALSE(DecodeVorbis(junk.data(), junk.size(), 100, part, why));
  EXPECT_EQ(why, "the data is not Ogg Vorbis");
  EXPECT_TRUE(part.empty());
}

TEST(Sf3File, SavedOpenedAndSavedAgain) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(ThreeSamples()));
  TUserIOScope ui;
  TSf2Riff src((dir / "in.sf2").string(), true);
  ASSERT_EQ(src.FileType, 1);
  std::vector<std::vector<int16_t>> original;
  for (size_t k = 0; k < 3; ++k) original.push_back(Decoded(src, k));

  TSf2Riff orig((dir / "in.sf2").string(), true);
  ASSERT_EQ(Save(src, dir / "a.sf3"), srOk);
  // The document now reads what it wrote.
  EXPECT_EQ(src.FileName, (dir / "a.sf3").string());
  EXPECT_GT(Correlation(Decoded(src, 0), original[0]), 0.99);

  // The file: version 3, Ogg flags, byte offsets, loops from the decoded start.
  const auto bytes = ReadBytes(dir / "a.sf3");
  const long ifil = FindChunk(bytes, "ifil");
  EXPECT_EQ(bytes[ifil + 8], 3);
  const long shdr = FindChunk(bytes, "shdr");
  const uint32_t smplSize = static_cast<uint32_t>(SmplOf(dir / "a.sf3").size());
  for (int k = 0; k < 3; ++k) {
    sfSample h = DecodeShdr(&bytes[shdr + 8 + 46 * k]);
    EXPECT_TRUE(h.sfSampleType & 0x10) << k;
    EXPECT_LE(h.dwEnd, smplSize);
    EXPECT_EQ(h.dwStartloop, orig.AllSamples[k]->Startloop);
  }

  TSf2Riff a((dir / "a.sf3").string(), true);
  ASSERT_EQ(a.FileType, 1);
  EXPECT_TRUE(ui.io.Shown.empty());
  for (size_t k = 0; k < 3; ++k) {
    const RSampleData& x = *orig.AllSamples[k];
    const RSampleData& y = *a.AllSamples[k];
    SCOPED_TRACE(y.SName);
    EXPECT_EQ(y.SName, x.SName);
    EXPECT_EQ(y.NumSamples, x.NumSamples);
    EXPECT_EQ(y.Startloop, x.Startloop);
    EXPECT_EQ(y.Endloop, x.Endloop);
    EXPECT_EQ(y.SampleType, x.SampleType);
    EXPECT_EQ(a.IndexOfSample(y.SampleLink), orig.IndexOfSample(x.SampleLink));
    EXPECT_FALSE(y.WaveLoaded());  // nothing decoded by opening
    const auto w = Decoded(a, k);
    EXPECT_EQ(w.size(), x.NumSamples);
    EXPECT_GT(Correlation(w, original[k]), 0.99);
  }

  // Saved again: the streams are the same bytes (no second generation),
  // except the one sample whose points changed.
  ASSERT_EQ(Save(a, dir / "b.sf3"), srOk);
  EXPECT_EQ(SmplOf(dir / "b.sf3"), SmplOf(dir / "a.sf3"));
  TSf2Riff b((dir / "b.sf3").string(), true);
  std::vector<int16_t> edited(b.AllSamples[1]->NumSamples, 0);
  b.SetWave(b.AllSamples[1].get(), std::make_shared<const TWaveData>(edited), nullptr);
  ASSERT_EQ(Save(b, dir / "c.sf3"), srOk);
  TSf2Riff c((dir / "c.sf3").string(), true);
  EXPECT_EQ(Decoded(c, 0), Decoded(a, 0));
  EXPECT_EQ(Decoded(c, 2), Decoded(a, 2));
  const auto silent = Decoded(c, 1);
  ASSERT_EQ(silent.size(), edited.size());
  for (int16_t v : silent) ASSERT_LE(std::abs(v), 1);

  // As SF2: version 2, the decoded points exactly.
  TSf2Riff d((dir / "a.sf3").string(), true);
  ASSERT_EQ(Save(d, dir / "d.sf2"), srOk);
  TSf2Riff e((dir / "d.sf2").string(), true);
  EXPECT_EQ(e.ifil.wMajor, 2);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(e.AllSamples[k]->SampleType, orig.AllSamples[k]->SampleType);
    EXPECT_FALSE(e.AllSamples[k]->sampleFile.has_value());
    EXPECT_EQ(Decoded(e, k), Decoded(a, k));
  }
  EXPECT_TRUE(ui.io.Shown.empty());
}

// A sample deleted before the bank was saved over its own file comes back
// with its points: they are read from the replaced file, not from the new one.
TEST(Sf3File, DeletedSampleComesBackAfterTheFileWasReplaced) {
  TTempDir dir;
  TFixBank bank = ThreeSamples();
  TFixSample spare = bank.Samples[0];
  spare.Name = "Spare";
  spare.Data = SineWave(8000, 23.3);
  bank.Samples.push_back(spare);
  WriteBytes(dir / "in.sf2", BuildSf2(bank));
  TUserIOScope ui;
  {
    TSf2Riff src((dir / "in.sf2").string(), true);
    ASSERT_EQ(Save(src, dir / "a.sf3"), srOk);
  }
  TSf2Riff doc((dir / "a.sf3").string(), true);
  RSampleData* sd = doc.AllSamples[3].get();
  const auto before = Decoded(doc, 3);
  doc.ReleaseWave(sd);
  ASSERT_TRUE(RetireSample(doc, sd));
  ASSERT_EQ(Save(doc, dir / "a.sf3"), srOk);
  std::unique_ptr<RSampleData> back = TakeRetiredSample(doc, sd);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->Wave, nullptr);
  EXPECT_EQ(*back->Wave, before);
  EXPECT_TRUE(back->wChanged);
}

// A wave edit of a compressed sample undone: the sample reads its stream
// again, whether its points stay in memory, are dropped or are saved.
TEST(Sf3File, UndoneWaveEditReadsTheStreamAgain) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(ThreeSamples()));
  TUserIOScope ui;
  {
    TSf2Riff src((dir / "in.sf2").string(), true);
    ASSERT_EQ(Save(src, dir / "a.sf3"), srOk);
  }
  TSf2Riff doc((dir / "a.sf3").string(), true);
  RSampleData* sd = doc.AllSamples[0].get();
  const auto before = Decoded(doc, 0);
  ASSERT_EQ(before.size(), sd->NumSamples);
  ASSERT_TRUE(AddUndoState(&doc, UndoEditSample, TUndoSelection{nullptr, nullptr, sd}));
  // As the sample editor commits an edit.
  doc.SetWave(sd, std::make_shared<const TWaveData>(TWaveData(sd->NumSamples, 0)), nullptr);
  sd->Changed = sd->wChanged = true;
  RestoreUndoState(&doc);
  EXPECT_EQ(Decoded(doc, 0), before);
  doc.ReleaseWave(sd);
  EXPECT_EQ(Decoded(doc, 0), before);

  ASSERT_EQ(Save(doc, dir / "b.sf2"), srOk);
  TSf2Riff b((dir / "b.sf2").string(), true);
  EXPECT_EQ(Decoded(b, 0), before);
  EXPECT_TRUE(ui.io.Shown.empty());
}

// Paste from a compressed bank into an SF2 bank: the decoded points go
// with the preset, and the SF2 file holds them.
TEST(Sf3File, PresetPastedIntoAnSf2BankKeepsItsPoints) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(ThreeSamples()));
  TUserIOScope ui;
  {
    TSf2Riff src((dir / "in.sf2").string(), true);
    ASSERT_EQ(Save(src, dir / "a.sf3"), srOk);
  }
  TSf2Riff from((dir / "a.sf3").string(), true);
  TSf2Riff to((dir / "new.sf2").string(), true, false, true);
  RPresetData* pad = from.AllPresets[1].get();
  ASSERT_NE(PastePreset(&to, pad, pad->Bank, pad->Preset), nullptr);
  ASSERT_EQ(Save(to, dir / "pasted.sf2"), srOk);
  TSf2Riff back((dir / "pasted.sf2").string(), true);
  ASSERT_EQ(back.AllSamples.size(), 2u);
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(Decoded(back, k), Decoded(from, k + 1)) << k;
  EXPECT_EQ(back.AllSamples[0]->SampleLink, back.AllSamples[1].get());
}

// Every byte range an SF3 names may be wrong: the damaged sample is
// refused with a message, the others still play, and nothing reads past
// what the file holds (the sanitizer build runs this too).
TEST(Sf3File, DamagedStreamsAreRefusedPerSample) {
  TTempDir dir;
  WriteBytes(dir / "in.sf2", BuildSf2(ThreeSamples()));
  {
    TUserIOScope quiet;
    TSf2Riff src((dir / "in.sf2").string(), true);
    ASSERT_EQ(Save(src, dir / "good.sf3", 0.0f), srOk);
  }
  const auto good = ReadBytes(dir / "good.sf3");
  const long shdr = FindChunk(good, "shdr") + 8;
  const long smpl = FindChunk(good, "smpl") + 8;
  const sfSample h0 = DecodeShdr(&good[shdr]);
  const std::string damaged = "The compressed data of 1 sample(s) in % is damaged; they stay silent:\nSine";

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
    std::string warning;  // at opening; "" for none
    bool decodeFails;     // sample 0 refused when loaded
  };
  const Case cases[] = {
      {"end before start", [&](auto& b) { PatchU32(b, shdr + 24, h0.dwStart), PatchU32(b, shdr + 20, h0.dwEnd); }, damaged, false},
      {"end past the data", [&](auto& b) { PatchU32(b, shdr + 24, 0x7FFFFFF0); }, damaged, false},
      {"stream cut short", [&](auto& b) { PatchU32(b, shdr + 24, h0.dwEnd - 5); }, damaged, false},
      {"start inside the stream", [&](auto& b) { PatchU32(b, shdr + 20, h0.dwStart + 100); }, "", true},
      {"page damaged", [&](auto& b) { b[smpl + h0.dwStart + (h0.dwEnd - h0.dwStart) / 2] ^= 0x55; }, "", true},
      {"headers damaged", [&](auto& b) { b[smpl + h0.dwStart + 40] ^= 0xFF; }, "", true},
      {"length beyond belief",
       [&](auto& b) {
         // The last page's granule position, far beyond what the bytes hold.
         const size_t end = smpl + h0.dwEnd;
         for (size_t i = end - 27; i > static_cast<size_t>(smpl) + h0.dwStart; --i)
           if (!std::memcmp(&b[i], "OggS", 4)) {
             PatchU32(b, i + 6, 0x7FFFFFFF);
             break;
           }
       },
       damaged, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.patch(bytes);
    const fs::path path = dir / "bad.sf3";
    WriteBytes(path, bytes);
    TUserIOScope ui;
    TSf2Riff doc(path.string(), true);
    ASSERT_EQ(doc.FileType, 1);
    std::string want = c.warning;
    if (const auto at = want.find('%'); at != std::string::npos) want.replace(at, 1, path.string());
    EXPECT_EQ(ui.io.Of("warning"), want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want});
    RSampleData* s0 = doc.AllSamples[0].get();
    const bool loaded = doc.GetRSampleDataWav(s0);
    if (c.decodeFails) {
      EXPECT_FALSE(loaded);
      ASSERT_EQ(ui.io.Of("error").size(), 1u);
      EXPECT_EQ(ui.io.Of("error")[0].rfind("The compressed sample \"Sine\" of " + path.string() + " cannot be decoded: ", 0), 0u)
          << ui.io.Of("error")[0];
    } else {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(s0->NumSamples, 0u);
    }
    // The pair is untouched.
    EXPECT_EQ(Decoded(doc, 1).size(), doc.AllSamples[1]->NumSamples);
    EXPECT_GT(doc.AllSamples[1]->NumSamples, 0u);
  }

  // Cut anywhere: opening and decoding never read past the end.
  for (size_t cut = smpl; cut < good.size(); cut += 211) {
    WriteBytes(dir / "cut.sf3", {good.begin(), good.begin() + static_cast<long>(cut)});
    TUserIOScope ui;
    TSf2Riff doc((dir / "cut.sf3").string(), true);
    if (doc.FileType != 1) continue;
    for (auto& s : doc.AllSamples) doc.GetRSampleDataWav(s.get());
  }
}

TEST(Sf3RealBank, OpensWithWhatFluidSynthLists) {
  if (!fs::exists(kMuseScore)) GTEST_SKIP() << kMuseScore << " missing";
  TUserIOScope ui;
  TSf2Riff doc(kMuseScore, true);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_TRUE(ui.io.Shown.empty());
  // The tables' counts, terminal records aside.
  const auto bytes = ReadBytes(kMuseScore);
  // The tables follow "pdta"; sample data may hold any four letters.
  const std::vector<uint8_t> pdta(bytes.begin() + FindChunk(bytes, "pdta"), bytes.end());
  auto records = [&](const char* id, size_t size) {
    uint32_t n = 0;
    std::memcpy(&n, &pdta[FindChunk(pdta, id) + 4], 4);
    return n / size - 1;
  };
  EXPECT_EQ(doc.AllPresets.size(), records("phdr", 38));
  EXPECT_EQ(doc.AllInsts.size(), records("inst", 22));
  EXPECT_EQ(doc.AllSamples.size(), records("shdr", 46));
  for (auto& s : doc.AllSamples) {
    ASSERT_TRUE(s->sampleFile && s->sampleFile->IsOgg()) << s->SName;
    EXPECT_GT(s->NumSamples, 0u) << s->SName;
    EXPECT_LE(s->Endloop, s->NumSamples) << s->SName;
  }
  // Decoding gives the length the stream's last page promised.
  for (size_t k : {size_t{0}, doc.AllSamples.size() / 2, doc.AllSamples.size() - 1}) {
    RSampleData* s = doc.AllSamples[k].get();
    TWaveArr w = doc.GetWaveShared(s);
    ASSERT_NE(w, nullptr) << s->SName;
    EXPECT_EQ(w->size(), s->NumSamples);
  }

  if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0) GTEST_SKIP() << "fluidsynth missing";
  std::set<std::string> ours, theirs;
  char line[256];
  for (auto& p : doc.AllPresets) {
    std::snprintf(line, sizeof line, "%03d-%03d %s", p->Bank, p->Preset, p->PresetName.c_str());
    ours.insert(line);
  }
  FILE* f = popen((std::string("printf 'inst 1\\nquit\\n' | fluidsynth -n -a file -o audio.file.name=/dev/null ") +
                   kMuseScore + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(f, nullptr);
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (s.size() > 8 && std::isdigit(static_cast<unsigned char>(s[0])) && s[3] == '-') theirs.insert(s);
  }
  pclose(f);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace zanit
