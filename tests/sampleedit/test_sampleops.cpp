// The sample editor's operations on a working copy: loop tools, smoothing,
// trim, silence, committing with undo, reverting from memory, links and
// WAV export.
#include <gtest/gtest.h>

#include <cmath>

#include "SampleOps.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "WavExport.h"

namespace zanit {
namespace {

using namespace zanit::test;

TFixSample Smp(const std::string& name, size_t n, uint32_t ls, uint32_t le, uint16_t type = 1, uint16_t link = 0) {
  TFixSample s;
  s.Name = name;
  s.Data = SineWave(n, 50);
  s.LoopStart = ls;
  s.LoopEnd = le;
  s.Type = type;
  s.Link = link;
  return s;
}

// Sample 0 mono 5000 frames looped 500..1000, 1/2 a pair "Piano L"/"Piano R"
// (the right one 3000 frames, loop 100..2000); instrument "Loops" plays
// sample 0 looped, "Plain" plays the pair with its global zone unlooped.
using TSpan = std::pair<int64_t, int64_t>;
TSpan LoopOf(const TSampleWork& w) { return {w.LoopStart, w.LoopEnd}; }
TSpan Span(int64_t a, int64_t b) { return {a, b}; }

struct TFixture {
  TTempDir dir;
  std::filesystem::path path = dir / "bank.sf2";
  std::unique_ptr<TSf2Riff> doc;
  TSampleWork w;
  explicit TFixture(int monoMode = 1) {
    TFixBank b;
    b.Samples = {Smp("Mono", 5000, 500, 1000), Smp("Piano L", 5000, 500, 1000, 4, 2),
                 Smp("Piano R", 3000, 100, 2000, 2, 1)};
    b.Insts.push_back({"Loops", {TFixZone{{Gen(54, monoMode), Gen(53, 0)}, {}}}});
    b.Insts.push_back({"Plain", {TFixZone{{Gen(54, 0)}, {}}, TFixZone{{Gen(53, 1)}, {}}, TFixZone{{Gen(53, 2)}, {}}}});
    b.Presets.push_back({"P", 0, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    WriteBytes(path, BuildSf2(b));
    doc = std::make_unique<TSf2Riff>(path.string(), false);
  }
  RSampleData* S(int i) { return doc->AllSamples[static_cast<size_t>(i)].get(); }
  TSampleWork& Load(int i) {
    EXPECT_EQ(LoadSampleWork(*doc, S(i), w), TLoadResult::Ok);
    return w;
  }
  TUndoRecorder Undo() {
    return [this](TUndoActions k) { return AddUndoState(doc.get(), k, {nullptr, nullptr, w.SampleData}); };
  }
};

TEST(SampleOps, LoopButtons) {
  struct Case { int64_t s, e; void (*op)(TSampleWork&); int64_t s2, e2; };
  const Case cases[] = {
      {0, 250, LoopStartDown, 150, 250},  {0, 80, LoopStartDown, 0, 80},
      {10, 11, LoopEndDown, 10, 4999},    {10, 20, LoopEndDown, 10, 19},
      {10, 20, LoopStartUp, 11, 20},      {20, 20, LoopStartUp, 20, 20},
      {10, 4999, LoopEndUp, 10, 4999},    {10, 4998, LoopEndUp, 10, 4999},
      {10, 20, RemoveLoop, 0, 0},
  };
  TFixture f;
  for (const Case& c : cases) {
    TSampleWork& w = f.Load(0);
    w.LoopStart = c.s;
    w.LoopEnd = c.e;
    c.op(w);
    EXPECT_EQ(w.LoopStart, c.s2) << c.s << "-" << c.e;
    EXPECT_EQ(w.LoopEnd, c.e2) << c.s << "-" << c.e;
    EXPECT_TRUE(w.HeaderPending);
  }
}

TEST(SampleOps, TypedValuesAreChecked) {
  TFixture f;
  TSampleWork& w = f.Load(0);
  struct Case { const char* text; bool ok; int64_t s, e; };
  const Case loops[] = {{"100 - 2000", true, 100, 2000}, {"100 - 50", false, 500, 1000}, {"-5", false, 500, 1000},
                        {"10 - 5000", false, 500, 1000}, {"0-0", true, 0, 0},           {"a - 9", false, 500, 1000}};
  for (const Case& c : loops) {
    f.Load(0);
    EXPECT_EQ(SetTypedLoop(w, c.text), c.ok) << c.text;
    EXPECT_EQ(w.LoopStart, c.s) << c.text;
    EXPECT_EQ(w.LoopEnd, c.e) << c.text;
  }
  for (auto [text, ok] : {std::pair{"119", true}, {"-119", true}, {"120", false}, {"x", false}})
    EXPECT_EQ(SetTypedCorrection(w, text), ok) << text;
  EXPECT_EQ(w.SampleDataX.Correction, -119);
  for (auto [text, ok] : {std::pair{"0", false}, {"128", false}, {"72", true}}) EXPECT_EQ(SetTypedRootKey(w, text), ok);
  EXPECT_EQ(w.SampleDataX.OriginalKey, 72);
}

TEST(SampleOps, DraggingKeepsTheLoopInsideTheSample) {
  TFixture f;
  TSampleWork& w = f.Load(0);  // 5000 frames, loop 500..1000
  EXPECT_FALSE(DragLoopEnd(w, 510));   // less than 11 after the start
  EXPECT_FALSE(DragLoopEnd(w, 4990));  // into the last 10 frames
  EXPECT_TRUE(DragLoopEnd(w, 1005));
  EXPECT_TRUE(DragLoopStart(w, 1000));
  EXPECT_EQ(w.LoopEnd, 1010);
  EXPECT_FALSE(DragLoopStart(w, 0));
  EXPECT_FALSE(DragLoopStart(w, 4999));
  // Near the end the start stops where the end still lies inside.
  EXPECT_TRUE(DragLoopStart(w, 4998));
  EXPECT_EQ(w.LoopEnd, 4999);
  EXPECT_EQ(w.LoopStart, 4989);
}

TEST(SampleOps, SmoothingCrossfadesAroundTheLoopEnd) {
  TWaveData ramp(40);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(1000 * i);
  TWaveData w = ramp;
  SmoothLoopPoints(w, 10, 30, 5);
  for (size_t i = 0; i < w.size(); ++i)
    if (i < 25 || i > 35) {
      EXPECT_EQ(w[i], ramp[i]) << i;
    }  // 11 frames from loop end - 5
  EXPECT_EQ(w[30], ramp[10]);                             // full weight on the loop start
  EXPECT_EQ(w[25], static_cast<int16_t>(std::nearbyint(5000.0f / 6 + 25000.0f * 5 / 6)));
  // A loop start below k takes its source from frame 0; the last frame stays.
  TWaveData x = ramp;
  SmoothLoopPoints(x, 2, 36, 5);
  EXPECT_EQ(x[39], ramp[39]);
  EXPECT_EQ(x[31], static_cast<int16_t>(std::nearbyint(0 + 31000.0f * 5 / 6)));
  TFixture f;
  TSampleWork& sw = f.Load(0);
  ASSERT_TRUE(SmoothLoop(sw, 5));
  SmoothLoop(sw, 50);  // every change starts again from the record's audio
  TWaveData ref(*f.S(0)->Wave);
  SmoothLoopPoints(ref, 500, 1000, 50);
  EXPECT_EQ(*sw.WaveCopy, ref);
  EXPECT_TRUE(sw.WavePending);
}

TEST(SampleOps, TrimToLoop) {
  {
    TFixture f;
    TSampleWork& w = f.Load(0);
    EXPECT_TRUE(TrimToLoopEnabled(w));
    EXPECT_EQ(TrimWarning(w), "");
    TrimToLoop(w, false);
    EXPECT_EQ(w.SampleDataX.NumSamples, 1010u);
    w.LoopStart = 900;
    EXPECT_FALSE(TrimToLoopEnabled(w));  // a loop of 100 frames
    w.LoopStart = 500;
    w.LoopEnd = 4992;
    EXPECT_FALSE(TrimToLoopEnabled(w));  // loop end at length - 8
    // The partner is cut behind its own loop and never beyond its length.
    TSampleWork& p = f.Load(1);
    f.S(2)->Endloop = 2995;
    TrimToLoop(p, true);
    EXPECT_EQ(p.SampleDataX.NumSamples, 1010u);
    EXPECT_EQ(p.SampleDataLinkX.NumSamples, 3000u);
    // An instrument that plays the pair without a loop refuses the trim.
    EXPECT_EQ(TrimWarning(p),
              "The instrument Plain uses this sample without looping!!\n"
              "Removing the trailing part is not a good idea afterall.");
  }
  TFixture f(3);
  EXPECT_NE(TrimWarning(f.Load(0)).find("continue to end after key up"), std::string::npos);
}

TEST(SampleOps, Silence) {
  TFixture f;
  TSampleWork& w = f.Load(0);
  EXPECT_EQ(AddSilence(w, TSilenceWhere::Beginning, 100, TSilenceLoop::TowardsEnd, false), "");
  EXPECT_EQ(w.WaveCopy->size(), 5100u);
  EXPECT_EQ(w.SampleDataX.NumSamples, 5100u);
  EXPECT_EQ((*w.WaveCopy)[99], 0);
  EXPECT_EQ((*w.WaveCopy)[100], (*f.S(0)->Wave)[0]);
  EXPECT_EQ(LoopOf(w), Span(600, 1100));
  f.Load(0);
  AddSilence(w, TSilenceWhere::Beginning, 100, TSilenceLoop::ToSilence, false);
  EXPECT_EQ(LoopOf(w), Span(0, 99));
  AddSilence(w, TSilenceWhere::End, 50, TSilenceLoop::ToSilence, false);  // builds on the copy
  EXPECT_EQ(w.WaveCopy->size(), 5150u);
  EXPECT_EQ(LoopOf(w), Span(5100, 5149));

  f.Load(0);
  EXPECT_EQ(AddSilence(w, TSilenceWhere::LoopRegion, 0, TSilenceLoop::DoNotMove, false), "");
  EXPECT_EQ((*w.WaveCopy)[500], 0);
  EXPECT_EQ((*w.WaveCopy)[999], 0);
  EXPECT_EQ((*w.WaveCopy)[1000], (*f.S(0)->Wave)[1000]);
  f.S(0)->Startloop = 8;
  f.Load(0);
  EXPECT_EQ(AddSilence(w, TSilenceWhere::LoopRegion, 0, TSilenceLoop::DoNotMove, false), "Invalid loop range!");
  EXPECT_FALSE(w.WaveCopy);

  // Deleting leading silence, on the pair together.
  TSampleWork& p = f.Load(1);
  TWaveData quiet(*f.S(1)->Wave);
  std::fill(quiet.begin(), quiet.begin() + 500, int16_t{3});
  p.WaveCopy = quiet;
  EXPECT_EQ(CountLeadingSilence(TWaveData(10, 2), 5), 0);
  EXPECT_EQ(SilenceToDelete(p, 5), 1);  // the partner's sine exceeds 5 at frame 1
  EXPECT_EQ(DeleteSilence(p, 3000), "Cannot delete the whole sample!");
  EXPECT_EQ(DeleteSilence(p, 500), "");
  EXPECT_EQ(p.SampleDataX.NumSamples, 4500u);
  EXPECT_EQ(LoopOf(p), Span(0, 500));
  EXPECT_EQ(p.SampleDataLinkX.NumSamples, 2500u);
  EXPECT_EQ(p.WaveCopyLink->size(), 2500u);
}

// Leading frames deleted in two goes move the loops as far as the audio.
TEST(SampleOps, DeletingSilenceTwiceMovesTheLoopsByBoth) {
  TFixture f;
  TSampleWork& w = f.Load(1);  // loop 500..1000, partner 3000 frames looped 100..2000
  ASSERT_EQ(DeleteSilence(w, 30), "");
  ASSERT_EQ(DeleteSilence(w, 30), "");
  EXPECT_EQ(w.WaveCopy->size(), 4940u);
  EXPECT_EQ(w.SampleDataX.NumSamples, 4940u);
  EXPECT_EQ(LoopOf(w), Span(440, 940));
  EXPECT_EQ(Span(w.SampleDataLinkX.Startloop, w.SampleDataLinkX.Endloop), Span(40, 1940));
  EXPECT_EQ(w.SampleDataLinkX.NumSamples, 2940u);
}

TEST(SampleOps, CommitUndoAndRevertKeepDataInMemory) {
  TFixture f;
  TSampleWork& w = f.Load(0);
  const TWaveArr original = f.S(0)->Wave;
  ASSERT_TRUE(SmoothLoop(w, 20));
  SetLoop(w, 600, 1200);
  ASSERT_TRUE(CommitHeader(w, false, f.Undo()));
  ASSERT_TRUE(CommitWave(w, f.Undo()));
  EXPECT_EQ(*f.S(0)->Wave, *w.WaveCopy);
  EXPECT_TRUE(f.S(0)->wChanged);
  EXPECT_EQ(f.S(0)->Endloop, 1200u);
  EXPECT_TRUE(f.doc->FChanged);

  // Pending edits are thrown away; the committed data stays (never re-read).
  const TWaveArr committed = f.S(0)->Wave;
  AddSilence(w, TSilenceWhere::End, 10, TSilenceLoop::DoNotMove, false);
  RevertWork(w);
  EXPECT_FALSE(w.WaveCopy);
  EXPECT_EQ(f.S(0)->Wave, committed);
  EXPECT_EQ(w.LoopEnd, 1200);

  // Undo brings back the data from before the wave commit, then the header.
  RestoreUndoState(f.doc.get());
  EXPECT_EQ(f.S(0)->Wave, original);
  RestoreUndoState(f.doc.get());
  EXPECT_EQ(f.S(0)->Endloop, 1000u);

  // A refusing recorder leaves the document alone.
  SetLoop(w, 10, 20);
  EXPECT_FALSE(CommitHeader(w, false, [](TUndoActions) { return false; }));
  EXPECT_EQ(f.S(0)->Startloop, 500u);
}

TEST(SampleOps, HeaderCommitKeepsLengthsWithinTheData) {
  TFixture f;
  TSampleWork& w = f.Load(1);
  AddSilence(w, TSilenceWhere::End, 100, TSilenceLoop::ToSilence, false);
  w.SampleDataLinkX.NumSamples = 9000;  // more than the partner holds
  ASSERT_TRUE(CommitHeader(w, true, f.Undo()));
  EXPECT_EQ(f.S(1)->NumSamples, 5000u);  // the longer copy comes with the wave commit
  EXPECT_EQ(f.S(2)->NumSamples, 3000u);
  EXPECT_LT(f.S(2)->Endloop, 3000u);
  ASSERT_TRUE(CommitWave(w, f.Undo()));
  EXPECT_EQ(f.S(1)->NumSamples, 5100u);
  EXPECT_EQ(f.S(1)->Endloop, 5099u);
}

// Silence added or deleted on both sides of a pair: after the header and the
// wave commit each side's loop sits where its audio moved, as the sample's
// own does.
TEST(SampleOps, PartnerLoopFollowsItsDataThroughBothCommits) {
  struct Case {
    const char* what;
    void (*edit)(TSampleWork&);
    bool updateLinkLoop;
    TSpan sample, partner;
  };
  const Case cases[] = {
      {"silent end, loop into it, partner takes the loop",
       [](TSampleWork& w) { AddSilence(w, TSilenceWhere::End, 100, TSilenceLoop::ToSilence, true); }, true,
       Span(3000, 3099), Span(3000, 3099)},
      {"silent start, loop moved along",
       [](TSampleWork& w) { AddSilence(w, TSilenceWhere::Beginning, 100, TSilenceLoop::TowardsEnd, true); }, false,
       Span(600, 1100), Span(200, 2100)},
      {"leading frames deleted", [](TSampleWork& w) { DeleteSilence(w, 50); }, false, Span(450, 950), Span(50, 1950)},
  };
  for (const Case& c : cases) {
    TFixture f;
    f.S(1)->NumSamples = 3000;  // as long as its partner (a committed trim)
    TSampleWork& w = f.Load(1);
    c.edit(w);
    ASSERT_TRUE(CommitHeader(w, c.updateLinkLoop, f.Undo())) << c.what;
    ASSERT_TRUE(CommitWave(w, f.Undo())) << c.what;
    EXPECT_EQ(Span(f.S(1)->Startloop, f.S(1)->Endloop), c.sample) << c.what;
    EXPECT_EQ(Span(f.S(2)->Startloop, f.S(2)->Endloop), c.partner) << c.what;
    EXPECT_LT(f.S(2)->Endloop, f.S(2)->NumSamples) << c.what;
  }
}

TEST(SampleOps, RootKeyCorrectionAndLinks) {
  TFixture f;
  TSampleWork& w = f.Load(1);
  ASSERT_TRUE(SetRootKeyNow(w, 64, nullptr));
  EXPECT_EQ(f.S(1)->OriginalKey, 64);
  EXPECT_EQ(f.S(2)->OriginalKey, 64);
  EXPECT_FALSE(SetRootKeyNow(w, 128, nullptr));
  EXPECT_TRUE(SetCorrectionNow(w, -128, nullptr));
  EXPECT_FALSE(SetCorrectionNow(w, 128, nullptr));
  SetDetected(w, 69, -150);
  EXPECT_EQ(w.SampleDataX.Correction, -128);
  SetDetected(w, 69, 140);
  EXPECT_EQ(w.SampleDataX.Correction, 127);

  EXPECT_EQ(CheckLink(w), 0);
  ChangeLink(w, nullptr);
  EXPECT_EQ(f.S(1)->SampleType, stMono);
  EXPECT_EQ(f.S(2)->SampleType, stMono);
  EXPECT_FALSE(w.HasLink());
  f.Load(0);
  ChangeLink(w, f.S(2));  // mono with mono: the sample Right, the partner Left
  EXPECT_EQ(f.S(0)->SampleType, stRight);
  EXPECT_EQ(f.S(2)->SampleType, stLeft);
  EXPECT_EQ(w.SampleDataLink, f.S(2));
  EXPECT_EQ(SampleTypeText(32772), "ROM, Left");
  EXPECT_EQ(KeyText(69, 440, false), "69 (A5=440.0Hz)");
  EXPECT_EQ(KeyText(69, 440, true), "69 (A3=440.0Hz)");
}

// Audio edited for the old partner never reaches the sample linked instead.
TEST(SampleOps, ChangingTheLinkDropsTheOldPartnersEditedAudio) {
  TFixture f;
  TSampleWork& w = f.Load(1);
  AddSilence(w, TSilenceWhere::End, 10, TSilenceLoop::DoNotMove, true);
  ASSERT_TRUE(w.WaveCopyLink);
  ASSERT_TRUE(f.doc->GetRSampleDataWav(f.S(0)));
  const TWaveArr mono = f.S(0)->Wave;
  ChangeLink(w, f.S(0));
  EXPECT_FALSE(w.WaveCopyLink);
  ASSERT_TRUE(CommitWave(w, f.Undo()));
  EXPECT_EQ(f.S(0)->Wave, mono);
  EXPECT_EQ(f.S(0)->NumSamples, 5000u);
  EXPECT_EQ(f.S(1)->NumSamples, 5010u);
}

TEST(SampleOps, WavExport) {
  TFixture f;
  TSampleWork& w = f.Load(2);  // the right one of the pair, shorter than its partner
  EXPECT_TRUE(ExportsStereo(w, true));
  EXPECT_EQ(ExportName(w, true), "Piano ");
  const auto out = f.dir / "x.wav";
  TExportResult r = ExportSampleWav(w, true, out.string());
  EXPECT_TRUE(r.Written);
  EXPECT_EQ(r.Error, "");
  auto b = ReadBytes(out);
  ASSERT_EQ(b.size(), 104u + 3000 * 4);
  auto u32 = [&](size_t at) { return uint32_t(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; };
  auto i16 = [&](size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); };
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "cue ");
  EXPECT_EQ(u32(4), 3000u * 4 + 96);
  EXPECT_EQ(u32(22) & 0xFFFF, 2u);
  EXPECT_EQ(u32(28), 44100u * 4);
  EXPECT_EQ(u32(68), 100u);
  EXPECT_EQ(u32(92), 2000u);
  EXPECT_EQ(std::string(b.begin() + 96, b.begin() + 100), "data");
  // The Left-typed sample goes first whichever is shown.
  EXPECT_EQ(i16(104 + 4 * 7), (*f.S(1)->Wave)[7]);
  EXPECT_EQ(i16(106 + 4 * 7), (*f.S(2)->Wave)[7]);

  // Shown from the longer Left sample: the missing frames are silent.
  f.Load(1);
  r = ExportSampleWav(w, true, out.string());
  EXPECT_TRUE(r.Written);
  EXPECT_EQ(r.Error, "An exception occured. The file \"" + out.string() + "\" may be invalid.");
  b = ReadBytes(out);
  EXPECT_EQ(i16(106 + 4 * 3500), 0);
  EXPECT_EQ(ExportSampleWav(w, false, (f.dir / "no/such/dir.wav").string()).Error.rfind("Cannot write to file ", 0), 0u);
}

}  // namespace
}  // namespace zanit

#include "WavePyramid.h"

namespace zanit {
namespace {

TEST(WavePyramid, MatchesAScanForAnyRange) {
  auto pts = std::make_shared<std::vector<int16_t>>(10007);
  uint32_t seed = 1;
  for (auto& v : *pts) v = static_cast<int16_t>((seed = seed * 1103515245 + 12345) >> 16);
  TWavePyramid pyr(pts);
  for (auto [a, b] : {std::pair<size_t, size_t>{0, 10007}, {0, 1}, {5, 6}, {15, 17}, {16, 32}, {3, 9000},
                      {1000, 1031}, {4095, 8193}, {9990, 20000}}) {
    const auto first = pts->begin() + a, last = pts->begin() + std::min<size_t>(b, pts->size());
    const auto [mn, mx] = std::minmax_element(first, last);
    EXPECT_EQ(pyr.MinMax(a, b), std::make_pair(*mn, *mx)) << a << ".." << b;
  }
  EXPECT_EQ(pyr.MinMax(7, 7), (std::pair<int16_t, int16_t>(0, 0)));
}

}  // namespace
}  // namespace zanit
