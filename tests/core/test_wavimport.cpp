// Importing WAV files as samples: names, root keys, loops, every sample
// format, stereo pairs, replacing, and refused files.
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "WavBuilder.h"
#include "WavImport.h"

namespace zanit {
namespace {

using namespace zanit::test;

struct Fixture {
  TTempDir dir;
  TUserIOScope ui;
  TSf2Riff doc{"new.sf2", false, false, true};
  Fixture() { ResetWaveImportAnswers(); }
  int Import(const std::string& name, const TFixWav& w, int* index = nullptr) {
    WriteBytes(dir / name, BuildWav(w));
    int ix = -1;
    const int r = ImportWaveFile(doc, (dir / name).string(), ix);
    if (index) *index = ix;
    return r;
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
};

TFixWav Mono(size_t n = 1000) {
  TFixWav w;
  w.Data = Pcm16(SineWave(n, 50));
  return w;
}

TEST(WavImport, RootKeyFromFileName) {
  struct Case { const char* name; int root; } cases[] = {
      {"Flute_A3.wav", 69}, {"Flute.wav", -1}, {"Piano C3 soft.wav", 60}, {"x-C#4-D2.wav", 50},
      {"c3.wav", -1}, {"A9.wav", -1}, {"Bass(E1).wav", 40}, {"G#8.wav", 128}};
  for (auto c : cases) EXPECT_EQ(RootKeyFromFileName(c.name), c.root) << c.name;
}

TEST(WavImport, MonoFileNamesRootAndData) {
  Fixture f;
  int ix = -1;
  ASSERT_EQ(f.Import("Flute_A3.wav", Mono(), &ix), 1);
  ASSERT_EQ(f.doc.AllSamples.size(), 1u);
  EXPECT_EQ(ix, 0);
  RSampleData& s = *f.doc.AllSamples[0];
  EXPECT_EQ(s.SName, "Flute_A3");
  EXPECT_EQ(s.OriginalKey, 69);
  EXPECT_EQ(s.Correction, 0);
  EXPECT_EQ(s.Endloop, 0u);
  EXPECT_EQ(s.SampleType, stMono);
  EXPECT_EQ(s.NumSamples, 1000u);
  EXPECT_TRUE(f.doc.FChanged);
  ASSERT_TRUE(s.sampleFile.has_value());
  EXPECT_FALSE(s.WaveLoaded());  // the data stays in the file until needed
  ASSERT_TRUE(f.doc.GetRSampleDataWav(&s));
  EXPECT_EQ(*s.Wave, SineWave(1000, 50));

  ASSERT_EQ(f.Import("Flute.wav", Mono()), 1);
  EXPECT_EQ(f.doc.AllSamples[1]->OriginalKey, 60);
}

TEST(WavImport, SamplerChunkAndCuePoints) {
  Fixture f;
  TFixWav w = Mono(8000);
  w.SmplNote = 64;
  w.SmplFraction = 0x80000000u;  // half a semitone sharp
  w.SmplLoops = {{100, 4999}};   // the end point is the last one played
  ASSERT_EQ(f.Import("Flute_C3.wav", w), 1);
  RSampleData& a = *f.doc.AllSamples[0];
  EXPECT_EQ(a.OriginalKey, 60);  // the name wins over the sampler chunk
  EXPECT_EQ(a.Correction, -50);
  EXPECT_EQ(a.Startloop, 100u);
  EXPECT_EQ(a.Endloop, 5000u);

  TFixWav c = Mono(8000);
  c.Cues = {100, 5000, 7000};
  ASSERT_EQ(f.Import("Cued.wav", c), 1);
  EXPECT_EQ(f.doc.AllSamples[1]->Startloop, 100u);
  EXPECT_EQ(f.doc.AllSamples[1]->Endloop, 5000u);

  // Whichever of smpl and cue comes later wins.
  TFixWav both = Mono(8000);
  both.SmplNote = 50;
  both.SmplLoops = {{10, 19}};
  both.Cues = {300, 600};
  both.CueBeforeSmpl = true;
  ASSERT_EQ(f.Import("Both.wav", both), 1);
  EXPECT_EQ(f.doc.AllSamples[2]->Startloop, 10u);
  EXPECT_EQ(f.doc.AllSamples[2]->OriginalKey, 50);

  // A loop reaching past the sample is dropped.
  TFixWav past = Mono(1000);
  past.SmplNote = 60;
  past.SmplLoops = {{100, 5000}};
  ASSERT_EQ(f.Import("Past.wav", past), 1);
  EXPECT_EQ(f.doc.AllSamples[3]->Endloop, 0u);
}

TEST(WavImport, StereoPairNamesAndOffsets) {
  Fixture f;
  TFixWav w;
  w.Channels = 2;
  std::vector<int16_t> frames;
  for (int i = 0; i < 500; ++i) {
    frames.push_back(static_cast<int16_t>(i));
    frames.push_back(static_cast<int16_t>(-i));
  }
  w.Data = Pcm16(frames);
  int ix = -1;
  ASSERT_EQ(f.Import("Strings.wav", w, &ix), 2);
  ASSERT_EQ(f.doc.AllSamples.size(), 2u);
  RSampleData& l = *f.doc.AllSamples[0];
  RSampleData& r = *f.doc.AllSamples[1];
  EXPECT_EQ(ix, 1);
  EXPECT_EQ(l.SName, "Stringsl");
  EXPECT_EQ(r.SName, "Stringsr");
  EXPECT_EQ(l.SampleType, stLeft);
  EXPECT_EQ(r.SampleType, stRight);
  EXPECT_EQ(l.SampleLink, &r);
  EXPECT_EQ(r.SampleLink, &l);
  EXPECT_EQ(r.sampleFile->FPos, l.sampleFile->FPos + 2);
  ASSERT_TRUE(f.doc.GetRSampleDataWav(&l));
  ASSERT_TRUE(f.doc.GetRSampleDataWav(&r));
  EXPECT_EQ((*l.Wave)[7], 7);
  EXPECT_EQ((*r.Wave)[7], -7);

  ASSERT_EQ(f.Import("Grand Piano Extra Long.wav", w), 2);
  EXPECT_EQ(f.doc.AllSamples[2]->SName, "GrandPianoExtraLol");
  EXPECT_EQ(f.doc.AllSamples[3]->SName, "GrandPianoExtraLor");
  ASSERT_EQ(f.Import("Grand Piano Extra Long mono.wav", Mono()), 1);
  EXPECT_EQ(f.doc.AllSamples[4]->SName, "Grand Piano Extra Lo");
}

TEST(WavImport, EverySampleFormatConverts) {
  auto f32 = [](std::initializer_list<float> xs) {
    std::vector<uint8_t> o;
    for (float x : xs) {
      uint8_t b[4];
      std::memcpy(b, &x, 4);
      o.insert(o.end(), b, b + 4);
    }
    return o;
  };
  struct Case {
    const char* what;
    uint16_t tag, bits, fmtSize, sub;
    std::vector<uint8_t> data;
    std::vector<int16_t> expected;
  } cases[] = {
      {"8-bit", 1, 8, 16, 1, {0, 128, 255, 64}, {-32768, 128, 32767, -16320}},
      {"16-bit", 1, 16, 16, 1, {0x00, 0x80, 0xFF, 0x7F}, {-32768, 32767}},
      {"24-bit", 1, 24, 18, 1, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF}, {-32768, -1}},
      {"32-bit", 1, 32, 16, 1, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}, {16384, -16384}},
      {"float", 3, 32, 18, 1, f32({0.25f, -1.5f}), {8192, -32767}},
      {"extensible 24-bit", 0xFFFE, 24, 40, 1, {0x00, 0x34, 0x12, 0x00, 0x00, 0x00}, {0x1234, 0}},
      {"extensible float", 0xFFFE, 32, 40, 3, f32({0.5f, 1.0f}), {16384, 32767}},
  };
  for (auto& c : cases) {
    Fixture f;
    TFixWav w;
    w.FormatTag = c.tag;
    w.Bits = c.bits;
    w.FmtSize = c.fmtSize;
    w.SubFormat = c.sub;
    w.Data = c.data;
    ASSERT_EQ(f.Import("fmt.wav", w), 1) << c.what;
    RSampleData& s = *f.doc.AllSamples[0];
    ASSERT_TRUE(f.doc.GetRSampleDataWav(&s)) << c.what;
    EXPECT_EQ(*s.Wave, c.expected) << c.what;
  }
}

TEST(WavImport, OddChunksAndShortData) {
  Fixture f;
  TFixWav w = Mono(100);
  w.OddChunk = true;  // a 3-byte chunk and its pad byte before "data"
  ASSERT_EQ(f.Import("odd.wav", w), 1);
  ASSERT_TRUE(f.doc.GetRSampleDataWav(f.doc.AllSamples[0].get()));
  EXPECT_EQ(*f.doc.AllSamples[0]->Wave, SineWave(100, 50));
  // A data size larger than the file: only the frames present are taken.
  TFixWav big = Mono(100);
  big.DataSizeField = 100000;
  ASSERT_EQ(f.Import("big.wav", big), 1);
  EXPECT_EQ(f.doc.AllSamples[1]->NumSamples, 100u);
  EXPECT_TRUE(f.doc.GetRSampleDataWav(f.doc.AllSamples[1].get()));
  // ... and the user hears that the file was cut short.
  EXPECT_EQ(f.ui.io.Of("warning"),
            std::vector<std::string>{"The file " + f.P("big.wav") +
                                     " is truncated: its data chunk lacks 99800 bytes. The sample holds the 100 "
                                     "frames that are present."});
  // A size of 0 means: to the end of the file.
  TFixWav zero = Mono(64);
  zero.DataSizeField = 0;
  ASSERT_EQ(f.Import("zero.wav", zero), 1);
  EXPECT_EQ(f.doc.AllSamples[2]->NumSamples, 64u);
}

// Sample names come from UTF-8 file names: stored in the documents' code
// page (Windows-1252), '?' for what it cannot hold, cut to 20 characters
// without splitting one.
TEST(WavImport, NamesFromUtf8FileNames) {
  Fixture f;
  struct Case { std::string file, name; } cases[] = {
      {"Fl\xC3\xB6te.wav", "Fl\xF6te"},                                       // ö is in Windows-1252
      {"\xE2\x82\xAC uro.wav", "\x80 uro"},                                   // so is the euro sign, at 0x80
      {"Snow \xE2\x98\x83.wav", "Snow ?"},                                    // a snowman is not
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.wav",  // 12 x é: 24 bytes in UTF-8
       "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"},
      {"Latin1 \xF6.wav", "Latin1 ?"},                                          // not UTF-8 at all
      {"abcdefghijklmnopqrs\xC3\xB6xyz.wav", "abcdefghijklmnopqrs\xF6"},  // the 20th character is two bytes
  };
  for (const auto& c : cases) {
    int ix = -1;
    ASSERT_EQ(f.Import(c.file, Mono(100), &ix), 1) << c.file;
    EXPECT_EQ(f.doc.AllSamples[ix]->SName, c.name) << c.file;
  }
}

TEST(WavImport, RefusedFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  TFixWav three = Mono();
  three.Channels = 3;
  TFixWav zeroBits = Mono();
  zeroBits.Bits = 0;
  TFixWav noData = Mono();
  noData.WriteData = false;
  TFixWav adpcm = Mono();
  adpcm.FormatTag = 2;
  TFixWav rate0 = Mono();
  rate0.Rate = 0;  // would play no voice
  TFixWav rateHuge = Mono();
  rateHuge.Rate = 1000001;
  auto shortFmt = BuildWav(Mono());
  PatchU32(shortFmt, 16, 14);
  Case cases[] = {
      {"3 channels", BuildWav(three), "It constains more than 2 channels (it says 3)"},
      {"0 bits", BuildWav(zeroBits), "Bad wave format: nChannels*wBitsPerSample is 0"},
      {"no data", BuildWav(noData), "Unspecified error reading file"},
      {"not wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "Missing ID_WAVE chunk"},
      {"no fmt", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Missing ID_fmt chunk"},
      {"short fmt", shortFmt, "Bad format chunk (<16)"},
      {"adpcm", BuildWav(adpcm), "Unsupported sample format (format 2, 16 bits)"},
      {"rate 0", BuildWav(rate0), "Bad sample rate (0 Hz)"},
      {"rate above 1 MHz", BuildWav(rateHuge), "Bad sample rate (1000001 Hz)"},
  };
  for (auto& c : cases) {
    Fixture f;
    WriteBytes(f.dir / "bad.wav", c.bytes);
    int ix = -1;
    EXPECT_EQ(ImportWaveFile(f.doc, f.P("bad.wav"), ix), 0) << c.what;
    EXPECT_TRUE(f.doc.AllSamples.empty()) << c.what;
    EXPECT_EQ(f.ui.io.Of("error"),
              std::vector<std::string>{"Invalid audio file!\n" + f.P("bad.wav") + "\nReason: \n" + c.reason})
        << c.what;
  }
  Fixture f;
  int ix = -1;
  EXPECT_EQ(ImportWaveFile(f.doc, f.P("missing.wav"), ix), 0);
  EXPECT_EQ(f.ui.io.Of("error"),
            std::vector<std::string>{"Cannot open file!\n" + f.P("missing.wav") + ": No such file or directory"});
}

TEST(WavImport, TruncatedFilesAreRefusedOrReadSafely) {
  TFixWav w = Mono(300);
  w.SmplNote = 61;
  w.SmplLoops = {{10, 200}};
  w.Cues = {5, 9};
  const auto bytes = BuildWav(w);
  for (size_t n = 0; n < bytes.size(); n += 3) {
    Fixture f;
    WriteBytes(f.dir / "cut.wav", std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    int ix = -1;
    if (ImportWaveFile(f.doc, f.P("cut.wav"), ix) > 0) {
      RSampleData& s = *f.doc.AllSamples[0];
      EXPECT_TRUE(f.doc.GetRSampleDataWav(&s));
      EXPECT_LE(s.Endloop, s.NumSamples);
    }
  }
}

TEST(WavImport, ReplacingSameName) {
  Fixture f;
  TFixWav a = Mono(500);
  a.SmplNote = 50;
  ASSERT_EQ(f.Import("Pad.wav", a), 1);
  RSampleData* old = f.doc.AllSamples[0].get();
  // Data edited in memory (24-bit too) must not survive the replacement.
  f.doc.SetWave(old, std::make_shared<TWaveData>(500, 7), std::make_shared<TWaveXData>(500, 1));
  old->wChanged = true;

  // No: a second sample beside the first.
  f.ui.io.Answers = {TAnswer::No};
  ASSERT_EQ(f.Import("Pad.wav", Mono(300)), 1);
  EXPECT_EQ(f.doc.AllSamples.size(), 2u);
  EXPECT_TRUE(f.ui.io.Saw("ask", "A sample with the same name already exists. Replace?"));

  // Yes, keeping root and tuning: the same object, new data, old root.
  f.ui.io.Answers = {TAnswer::Yes};
  f.ui.io.CheckAnswer = true;
  int ix = -1;
  ASSERT_EQ(f.Import("Pad.wav", Mono(400), &ix), 1);
  EXPECT_EQ(ix, 0);
  EXPECT_EQ(f.doc.AllSamples[0].get(), old);
  EXPECT_EQ(old->NumSamples, 400u);
  EXPECT_EQ(old->OriginalKey, 50);
  EXPECT_FALSE(old->WaveLoaded());
  EXPECT_EQ(old->WaveX, nullptr);
  EXPECT_FALSE(old->wChanged);
  ASSERT_TRUE(f.doc.GetRSampleDataWav(old));
  EXPECT_EQ(*old->Wave, SineWave(400, 50));

  // Cancel imports nothing; Yes to All stops the questions.
  f.ui.io.Answers = {TAnswer::Cancel};
  EXPECT_EQ(f.Import("Pad.wav", Mono(10)), 0);
  EXPECT_EQ(f.doc.AllSamples.size(), 2u);
  f.ui.io.Answers = {TAnswer::YesToAll};
  f.ui.io.CheckAnswer = false;
  ASSERT_EQ(f.Import("Pad.wav", Mono(20)), 1);
  const size_t asked = f.ui.io.Of("ask").size();
  ASSERT_EQ(f.Import("Pad.wav", Mono(30)), 1);
  EXPECT_EQ(f.ui.io.Of("ask").size(), asked);
  EXPECT_EQ(old->NumSamples, 30u);
  EXPECT_EQ(old->OriginalKey, 60);
}

// Yes to All with "Keep root and tuning data" ticked answers for the later
// files too: they are replaced without a question and keep their roots.
TEST(WavImport, YesToAllKeepsTheRootOfEveryLaterFile) {
  Fixture f;
  TFixWav a = Mono(500);
  a.SmplNote = 50;
  ASSERT_EQ(f.Import("Pad.wav", a), 1);
  TFixWav b = Mono(500);
  b.SmplNote = 70;
  b.SmplFraction = 0x40000000u;
  ASSERT_EQ(f.Import("Lead.wav", b), 1);
  TFixWav c = Mono(300);
  c.SmplNote = 40;
  f.ui.io.Answers = {TAnswer::YesToAll};
  f.ui.io.CheckAnswer = true;
  ASSERT_EQ(f.Import("Pad.wav", c), 1);
  ASSERT_EQ(f.Import("Lead.wav", c), 1);
  EXPECT_EQ(f.ui.io.Of("ask").size(), 1u);
  ASSERT_EQ(f.doc.AllSamples.size(), 2u);
  for (auto& s : f.doc.AllSamples) EXPECT_EQ(s->NumSamples, 300u) << s->SName;
  EXPECT_EQ(f.doc.AllSamples[0]->OriginalKey, 50);
  EXPECT_EQ(f.doc.AllSamples[1]->OriginalKey, 70);
  EXPECT_EQ(f.doc.AllSamples[1]->Correction, -25);
}

// A replaced sample keeps its loop only while the loop still lies inside
// the new data; "Keep root and tuning data" keeps what a replaced sample
// had, and a sample created beside it (No) still takes the file's root.
TEST(WavImport, ReplacedLoopsAndRootsStayValid) {
  Fixture f;
  TFixWav looped = Mono(8000);
  looped.SmplNote = 50;
  looped.SmplLoops = {{100, 4999}};
  ASSERT_EQ(f.Import("Pad.wav", looped), 1);
  RSampleData* old = f.doc.AllSamples[0].get();
  ASSERT_EQ(old->Endloop, 5000u);

  f.ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(f.Import("Pad.wav", Mono(6000)), 1);
  EXPECT_EQ(old->Startloop, 100u);  // still fits: kept
  EXPECT_EQ(old->Endloop, 5000u);
  f.ui.io.Answers = {TAnswer::Yes};
  ASSERT_EQ(f.Import("Pad.wav", Mono(1000)), 1);
  EXPECT_EQ(old->NumSamples, 1000u);
  EXPECT_LE(old->Endloop, old->NumSamples);
  EXPECT_LE(old->Startloop, old->Endloop);

  const uint8_t oldRoot = old->OriginalKey;
  TFixWav other = Mono(500);
  other.SmplNote = 72;
  other.SmplFraction = 0x40000000u;
  f.ui.io.Answers = {TAnswer::No};
  f.ui.io.CheckAnswer = true;
  int ix = -1;
  ASSERT_EQ(f.Import("Pad.wav", other, &ix), 1);
  ASSERT_EQ(f.doc.AllSamples.size(), 2u);
  EXPECT_EQ(f.doc.AllSamples[ix]->OriginalKey, 72);
  EXPECT_EQ(f.doc.AllSamples[ix]->Correction, -25);
  EXPECT_EQ(old->OriginalKey, oldRoot);
}

// A two-channel file replacing samples by name reuses a whole pair: the
// right sample found alone brings its partner as the left one, and a
// partner left behind by the new link no longer points at the pair.
TEST(WavImport, ReplacedPairsStayLinkedToEachOther) {
  TFixWav st;
  st.Channels = 2;
  st.Data = Pcm16(std::vector<int16_t>(200, 5));
  auto add = [](TSf2Riff& d, const char* name, uint16_t type) {
    d.AllSamples.push_back(std::make_unique<RSampleData>());
    RSampleData* s = d.AllSamples.back().get();
    s->Indx = static_cast<uint16_t>(d.AllSamples.size() - 1);
    s->SName = name;
    s->SampleType = type;
    return s;
  };
  {
    Fixture f;
    RSampleData* l = add(f.doc, "Other", stLeft);
    RSampleData* r = add(f.doc, "Strr", stRight);
    l->SampleLink = r;
    r->SampleLink = l;
    f.ui.io.Answers = {TAnswer::Yes};
    ASSERT_EQ(f.Import("Str.wav", st), 2);
    ASSERT_EQ(f.doc.AllSamples.size(), 2u);
    EXPECT_EQ(l->SName, "Strl");
    EXPECT_EQ(l->NumSamples, 100u);
    EXPECT_EQ(r->NumSamples, 100u);
    EXPECT_EQ(l->SampleLink, r);
    EXPECT_EQ(r->SampleLink, l);
  }
  {
    Fixture f;
    RSampleData* a = add(f.doc, "Xl", stLeft);
    RSampleData* b = add(f.doc, "Bx", stRight);
    RSampleData* c = add(f.doc, "Xr", stRight);
    RSampleData* d = add(f.doc, "Dx", stLeft);
    a->SampleLink = b;
    b->SampleLink = a;
    c->SampleLink = d;
    d->SampleLink = c;
    f.ui.io.Answers = {TAnswer::Yes};
    ASSERT_EQ(f.Import("X.wav", st), 2);
    ASSERT_EQ(f.doc.AllSamples.size(), 4u);
    EXPECT_EQ(a->SampleLink, c);
    EXPECT_EQ(c->SampleLink, a);
    EXPECT_EQ(b->SampleLink, nullptr);
    EXPECT_EQ(d->SampleLink, nullptr);
  }
}

// Only the first "data" chunk holds the sound; a second one (or chunk-like
// bytes after a data chunk that runs to the end of the file) adds nothing.
TEST(WavImport, OneDataChunkMakesOneSample) {
  Fixture f;
  auto bytes = BuildWav(Mono(100));
  const auto extra = Pcm16(std::vector<int16_t>(50, 9));
  for (const char c : std::string("data")) bytes.push_back(static_cast<uint8_t>(c));
  PutU32(bytes, static_cast<uint32_t>(extra.size()));
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  PatchU32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  WriteBytes(f.dir / "twice.wav", bytes);
  int ix = -1;
  ASSERT_EQ(ImportWaveFile(f.doc, f.P("twice.wav"), ix), 1);
  ASSERT_EQ(f.doc.AllSamples.size(), 1u);
  EXPECT_EQ(f.doc.AllSamples[0]->NumSamples, 100u);

  // A data size of 0 reaches to the end of the file: its frames are not
  // chunks, even where they spell one.
  TFixWav open = Mono(0);
  open.DataSizeField = 0;
  open.Data = {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
  WriteBytes(f.dir / "open.wav", BuildWav(open));
  ASSERT_EQ(ImportWaveFile(f.doc, f.P("open.wav"), ix), 1);
  ASSERT_EQ(f.doc.AllSamples.size(), 2u);
  EXPECT_EQ(f.doc.AllSamples[1]->NumSamples, 6u);
}

TEST(WavImport, RealThirdPartyFiles) {
  const auto suite = PeerSuiteDir(ZANIT_SOURCE_DIR);
  const std::string base = suite.empty() ? std::string() : (suite / "interpolation" / "samples").string();
  if (base.empty() || !std::filesystem::exists(base)) GTEST_SKIP() << "peer test files not found";
  Fixture f;
  for (auto& e : std::filesystem::directory_iterator(base)) {
    if (e.path().extension() != ".wav") continue;
    int ix = -1;
    const int r = ImportWaveFile(f.doc, e.path().string(), ix);
    ASSERT_GT(r, 0) << e.path();
    RSampleData* s = f.doc.AllSamples[ix].get();
    ASSERT_TRUE(f.doc.GetRSampleDataWav(s)) << e.path();
    EXPECT_LE(s->Endloop, s->NumSamples);
    int16_t peak = 0;
    for (int16_t v : *s->Wave) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_GT(peak, 1000) << e.path();
  }
  EXPECT_TRUE(f.ui.io.Of("error").empty());
}

}  // namespace
}  // namespace zanit
