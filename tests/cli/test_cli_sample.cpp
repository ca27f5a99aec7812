// zanit-cli sample: the sample editor's operations on the command line.
#include <gtest/gtest.h>

#include "CliRun.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Builds a bank of four samples in a temporary folder, runs the command line on it, then opens the
// bank or WAV file that came out and checks frame counts, loops, keys and sample values against
// figures worked out from the input. Edits read in.sf2 and write out.sf2, so no edit builds on the
// one before it. Refused runs must leave no output file.
struct TFixture {
  TTempDir dir;
  // Both paths are built from dir, so dir has to stay declared above them: members are initialised
  // in order of declaration.
  std::filesystem::path in = dir / "in.sf2", out = dir / "out.sf2";
  TFixture() {
    TFixBank b;
    TFixSample s;
    s.Name = "A440";
    s.Data = SineWave(10000, 44100.0 / 440);  // A4 at 44100 Hz
    s.LoopStart = 2000;
    s.LoopEnd = 6000;
    s.Key = 60;
    // Both copies keep the loop 2000-6000. Link counts from 0 in the order of b.Samples below, so
    // l, at 1, names 2 and r, at 2, names 1.
    TFixSample l = s, r = s;
    l.Name = "Pad L", l.Type = 4, l.Link = 2;
    r.Name = "Pad R", r.Type = 2, r.Link = 1, r.Data = SineWave(8000, 90);
    TFixSample click = s;
    click.Name = "Click", click.Data = {1000}, click.LoopStart = click.LoopEnd = 0;
    b.Samples = {s, l, r, click};
    WriteBytes(in, BuildSf2(b));
  }
  std::unique_ptr<TSf2Riff> Out() { return std::make_unique<TSf2Riff>(out.string(), false); }
};

TEST(CliSample, DetectAndReadOnlyUse) {
  TFixture f;
  TCliRun r = RunCliFull("sample " + Q(f.in) + " --sample A440 --detect");
  EXPECT_EQ(r.Status, 0) << r.Err;
  // The stored key is 60, so 69 has to come from the wave itself, whose period of 44100/440 frames
  // is 440 Hz.
  EXPECT_NE(r.Out.find("69 (A5=440.0Hz)"), std::string::npos) << r.Out;
  // Edits need OUT; unknown samples and bad values are refused.
  EXPECT_EQ(RunCliFull("sample " + Q(f.in) + " --sample A440 --trim-to-loop").Status, 2);
  EXPECT_EQ(RunCliFull("sample " + Q(f.in) + " --sample Nope --detect").Status, 1);
  EXPECT_EQ(RunCliFull("sample " + Q(f.in) + " " + Q(f.out) + " --sample '#0' --smooth-loop 2").Status, 2);
  // The range is well formed, but 20000 lies behind the sample's 10000 frames: status 1, where
  // --smooth-loop 2 above gives 2.
  r = RunCliFull("sample " + Q(f.in) + " " + Q(f.out) + " --sample '#0' --loop 100-20000");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("does not fit"), std::string::npos) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(f.out));
}

TEST(CliSample, EditsReachTheSavedBank) {
  TFixture f;
  TCliRun r = RunCliFull("sample " + Q(f.in) + " " + Q(f.out) + " --sample A440 --pitch 62");
  ASSERT_EQ(r.Status, 0) << r.Err;
  auto doc = f.Out();
  RSampleData* sd = doc->AllSamples[0].get();
  // Going from key 60 to 62 scales by 2^(-2/12), about 0.8909: 10000 frames become 8909 and the
  // loop 2000-6000 becomes 1782-5345.
  EXPECT_EQ(sd->NumSamples, 8909u);
  EXPECT_EQ(sd->Startloop, 1782u);
  EXPECT_EQ(sd->Endloop, 5345u);
  EXPECT_EQ(sd->OriginalKey, 62);

  // One frame cannot be resampled: refused, not emptied.
  r = RunCliFull("sample " + Q(f.in) + " " + Q(f.dir / "click.sf2") + " --sample Click --pitch 72");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("too few frames"), std::string::npos) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(f.dir / "click.sf2"));

  r = RunCliFull("sample " + Q(f.in) + " " + Q(f.out) +
                 " --sample 'Pad R' --stereo --loop 1000-3000 --trim-to-loop --set-root 57 --correction -5");
  ASSERT_EQ(r.Status, 0) << r.Err;
  doc = f.Out();
  // The new loop end, 3000, plus 10 frames kept behind it.
  EXPECT_EQ(doc->AllSamples[2]->NumSamples, 3010u);
  EXPECT_EQ(doc->AllSamples[2]->OriginalKey, 57);
  EXPECT_EQ(doc->AllSamples[2]->Correction, -5);
  EXPECT_EQ(doc->AllSamples[1]->Endloop, 3000u);  // the partner's loop follows
  EXPECT_EQ(doc->AllSamples[1]->NumSamples, 6010u);  // behind its own loop

  r = RunCliFull("sample " + Q(f.in) + " " + Q(f.out) +
                 " --sample A440 --add-silence begin:100 --eq 0,0,0,0,0,0,0,0 --normalize max");
  ASSERT_EQ(r.Status, 0) << r.Err;
  doc = f.Out();
  // Fetched again because the assignment above destroyed the document the old pointer led into.
  sd = doc->AllSamples[0].get();
  ASSERT_TRUE(doc->GetRSampleDataWav(sd));
  EXPECT_EQ(sd->NumSamples, 10100u);  // the equalizer takes the silence along
  EXPECT_EQ((*sd->Wave)[99], 0);
  int peak = 0;
  // Widened to int, so a sample of -32768 would count as 32768 and fail the check below.
  for (int16_t v : *sd->Wave) peak = std::max(peak, std::abs(int{v}));
  EXPECT_EQ(peak, 32767);
}

TEST(CliSample, StereoEditsRefuseAnUnreadablePartner) {
  TFixture f;
  // "Pad R" points past the sample chunk: its data cannot be read.
  std::vector<uint8_t> bytes = ReadBytes(f.in);
  // 8 skips the chunk's id and size, 2 * 46 the headers of samples 0 and 1. In a header the start
  // is at byte 20, behind the name, and the end at 24; both move together, so the length stays
  // 8000.
  const size_t padR = static_cast<size_t>(FindChunk(bytes, "shdr")) + 8 + 2 * 46;
  PatchU32(bytes, padR + 20, 0x10000000);
  PatchU32(bytes, padR + 24, 0x10000000 + 8000);
  WriteBytes(f.in, bytes);
  for (const char* edit : {"--eq 3,0,0,0,0,0,0,0", "--pitch 62"}) {
    const TCliRun r = RunCliFull("sample " + Q(f.in) + " " + Q(f.out) + " --sample 'Pad L' --stereo " + edit);
    EXPECT_EQ(r.Status, 1) << edit << "\n" << r.Err;
    EXPECT_NE(r.Err.find("Invalid audio data for sample! Pad R"), std::string::npos) << edit << "\n" << r.Err;
    EXPECT_FALSE(std::filesystem::exists(f.out)) << edit;
  }
}

TEST(CliSample, ExportWavCarriesTheLoop) {
  TFixture f;
  const auto wav = f.dir / "pad.wav";
  TCliRun r = RunCliFull("sample " + Q(f.in) + " --sample 'Pad L' --stereo --export-wav " + Q(wav));
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("may be invalid"), std::string::npos);  // the right one is shorter
  // Imported again, the file gives the pair with its loop.
  TSf2Riff doc("new.sf2", false, false, true);
  int ix = -1;
  // Stops the test before ix is used as an index: a -1 left in it would turn into a huge size_t.
  ASSERT_EQ(ImportWaveFile(doc, wav.string(), ix), 2);
  EXPECT_EQ(doc.AllSamples[static_cast<size_t>(ix)]->NumSamples, 10000u);
  EXPECT_EQ(doc.AllSamples[static_cast<size_t>(ix)]->Startloop, 2000u);
  EXPECT_EQ(doc.AllSamples[static_cast<size_t>(ix)]->Endloop, 6000u);
}

}  // namespace
}  // namespace zanit
