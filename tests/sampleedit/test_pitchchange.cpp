// Pitch change: the resampler's lengths and loops, its pitch and level, and
// the change in the document with its undo state.
#include <gtest/gtest.h>

#include <cmath>

#include "PitchChange.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Zero crossings upward per frame, i.e. cycles per frame.
double CyclesPerFrame(const std::vector<int16_t>& v, size_t from, size_t to) {
  // Positions are whole frames, so the estimate is off by at most about one frame over the whole
  // span; a longer range gives a finer result.
  int first = -1, last = -1, n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (v[i - 1] < 0 && v[i] >= 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++n;
    }
  // n crossings enclose n - 1 whole periods: crossings at 50, 100 and 150 give 2 / 100 = 0.02.
  // Fewer than two give 0, which also avoids a division by zero.
  return n > 1 ? (n - 1) / double(last - first) : 0;
}

TEST(PitchChange, FilterAndFactor) {
  const auto& imp = PitchFilter();
  EXPECT_EQ(std::vector<int32_t>(imp.begin(), imp.begin() + 6),
            (std::vector<int32_t>{32767, 32766, 32764, 32760, 32755, 32749}));
  EXPECT_EQ(imp[kImpSize - 1], -1);
  // -1 is the step from the filter's first value, 32767, to its second, 32766.
  EXPECT_EQ(PitchFilterD()[0], -1);
  EXPECT_EQ(PitchFilterD()[kImpSize - 1], 0);
  // The factor is output length over input length. A root two semitones higher gives 2^(-2/12) =
  // 0.8909, and a correction of 100 counts as one semitone more.
  EXPECT_NEAR(PitchFactor(62, 60, 0), 0.8909, 1e-4);
  EXPECT_NEAR(PitchFactor(60, 60, 100), std::pow(2.0, -1 / 12.0), 1e-5);
  EXPECT_EQ(PitchFactor(60, 60, 0), 1.0f);
}

TEST(PitchChange, LengthPitchAndLevel) {
  const std::vector<int16_t> sine = SineWave(10000, 50, 10000);
  // The factors are about 0.891, 2, 0.5 and 0.944, so both lengthening and shortening are covered.
  for (float p : {PitchFactor(62, 60, 0), PitchFactor(48, 60, 0), PitchFactor(72, 60, 0), PitchFactor(60, 60, 100)}) {
    const size_t cap = PitchCapacity(10000, p);
    const auto y = ResampleFrames(sine.data(), sine.size(), p, cap);
    EXPECT_LE(y.size(), cap) << p;
    EXPECT_NEAR(double(y.size()), 10000 * p, 2) << p;
    // Every key keeps its pitch: the period grows with p.
    EXPECT_NEAR(CyclesPerFrame(y, 100, y.size() - 100), 1 / (50.0 * p), 1e-4) << p;
    int peak = 0;
    // The first and last 100 frames are left out, so only the steady part is measured. Adding to i
    // instead of subtracting from the unsigned size cannot wrap.
    for (size_t i = 100; i + 100 < y.size(); ++i) peak = std::max(peak, std::abs(int{y[i]}));
    EXPECT_NEAR(peak, 10000 * 0.9, 10000 * 0.06) << p;
  }
  // A shorter edited length caps the output.
  EXPECT_EQ(ResampleFrames(sine.data(), sine.size(), 0.5f, PitchCapacity(1000, 0.5f)).size(), 505u);
}

TEST(PitchChange, InTheDocumentWithUndo) {
  TTempDir dir;
  TFixBank b;
  TFixSample s;
  s.Name = "Pad L";
  s.Data = SineWave(10000, 50);
  s.LoopStart = 2000;
  s.LoopEnd = 6000;
  s.Type = 4;
  s.Link = 1;
  TFixSample r = s;
  r.Name = "Pad R";
  r.Type = 2;
  r.Link = 0;
  // The partner differs in length and period, so its result cannot be mistaken for the first
  // sample's.
  r.Data = SineWave(9000, 40);
  b.Samples = {s, r};
  WriteBytes(dir / "b.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "b.sf2").string(), false);
  RSampleData* sd = doc.AllSamples[0].get();
  RSampleData* partner = doc.AllSamples[1].get();
  TSampleWork w;
  ASSERT_EQ(LoadSampleWork(doc, sd, w), TLoadResult::Ok);
  const TWaveArr before = sd->Wave;
  auto undo = [&](TUndoActions k) { return AddUndoState(&doc, k, {nullptr, nullptr, sd}); };
  // Root and correction equal the sample's own, so the call must return before it records an undo
  // state.
  EXPECT_EQ(ApplyPitchChange(w, 60, 0, true, undo), TPitchResult::NothingToDo);
  EXPECT_TRUE(doc.UndoStates.empty());
  ASSERT_EQ(ApplyPitchChange(w, 62, 0, true, undo), TPitchResult::Done);
  // Length and loop points scale by the same 0.8909 and are rounded: 2000 gives 1781.8, stored as
  // 1782, and 6000 gives 5345.4, stored as 5345.
  EXPECT_EQ(sd->NumSamples, 8909u);
  EXPECT_EQ(sd->Wave->size(), 8909u);
  EXPECT_EQ(sd->Startloop, 1782u);
  EXPECT_EQ(sd->Endloop, 5345u);
  EXPECT_EQ(sd->OriginalKey, 62);
  EXPECT_EQ(sd->Correction, 0);
  EXPECT_TRUE(sd->wChanged);
  EXPECT_LE(partner->NumSamples, 8909u);  // its own data ran out first
  EXPECT_NEAR(double(partner->NumSamples), 9000 * 0.8909, 2);
  EXPECT_EQ(partner->OriginalKey, 62);
  EXPECT_EQ(w.SampleDataX.NumSamples, 8909u);  // the editor shows the new state

  // One state covers the pair: a single restore brings back the partner's 9000 frames too, though
  // only sd was named when it was recorded.
  ASSERT_EQ(doc.UndoStates.size(), 1u);
  RestoreUndoState(&doc);
  EXPECT_EQ(sd->Wave, before);
  EXPECT_EQ(sd->NumSamples, 10000u);
  EXPECT_EQ(sd->Endloop, 6000u);
  EXPECT_EQ(sd->OriginalKey, 60);
  EXPECT_EQ(partner->NumSamples, 9000u);

  // Raising the correction alone leaves the correction at 0.
  LoadSampleWork(doc, sd, w);
  // The correction goes into the data, shortening 10000 frames to about 9439.
  ASSERT_EQ(ApplyPitchChange(w, 60, 100, false, undo), TPitchResult::Done);
  EXPECT_EQ(sd->Correction, 0);
  EXPECT_NEAR(double(sd->NumSamples), 10000 * std::pow(2.0, -1 / 12.0), 2);
  // A callback that returns false stops the change.
  EXPECT_EQ(ApplyPitchChange(w, 64, 0, false, [](TUndoActions) { return false; }), TPitchResult::Refused);
}

// A sample (or partner) of one frame has nothing to resample between: it is
// left as it is instead of losing its only frame.
TEST(PitchChange, OneFrameIsLeftAlone) {
  for (bool partnerShort : {false, true}) {
    TTempDir dir;
    TFixBank b;
    TFixSample l, r;
    l.Name = "L", l.Type = 4, l.Link = 1, l.Data = partnerShort ? SineWave(1000, 50) : std::vector<int16_t>{1000};
    r.Name = "R", r.Type = 2, r.Link = 0, r.Data = partnerShort ? std::vector<int16_t>{1000} : SineWave(1000, 50);
    b.Samples = {l, r};
    WriteBytes(dir / "b.sf2", BuildSf2(b));
    TSf2Riff doc((dir / "b.sf2").string(), false);
    RSampleData* sd = doc.AllSamples[0].get();
    RSampleData* partner = doc.AllSamples[1].get();
    TSampleWork w;
    ASSERT_EQ(LoadSampleWork(doc, sd, w), TLoadResult::Ok);
    auto undo = [&](TUndoActions k) { return AddUndoState(&doc, k, {nullptr, nullptr, sd}); };
    // Root 72 would halve the 1000-frame side, but one short side rejects the whole pair: lengths,
    // key and undo list stay as they were, whichever side it is.
    EXPECT_EQ(ApplyPitchChange(w, 72, 0, true, undo), TPitchResult::NoData) << partnerShort;
    EXPECT_EQ(sd->NumSamples, partnerShort ? 1000u : 1u);
    EXPECT_EQ(partner->NumSamples, partnerShort ? 1u : 1000u);
    EXPECT_EQ(sd->OriginalKey, 60);
    EXPECT_TRUE(doc.UndoStates.empty());
  }
}

}  // namespace
}  // namespace zanit
