// WAV files turned into instruments of one file per key: the keys, the
// second instrument after 128 files, stereo files, refused files, and the
// one undo state that takes it all back.
#include <gtest/gtest.h>

#include "FolderImport.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

using namespace zanit::test;

// `n` mono WAV files w000.wav ... in `dir`, plus the stereo and broken
// files asked for, in this order of names.
std::vector<std::string> WriteWavs(TTempDir& dir, int n) {
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) {
    TFixWav w;
    w.Data = Pcm16(SineWave(200, 20 + i % 7));
    char name[16];
    std::snprintf(name, sizeof name, "w%03d.wav", i);
    WriteBytes(dir / name, BuildWav(w));
    files.push_back((dir / name).string());
  }
  return files;
}

int KeyOf(const RInstGenList& s) { return s.Gens[43].Lo(); }

TEST(FolderImport, OneFilePerKeyAndASecondInstrumentAfter128) {
  const struct {
    int files;
    size_t instruments;
    int lastSplits;  // splits of the last instrument
  } cases[] = {{3, 1, 3}, {128, 1, 128}, {130, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    TTempDir dir;
    const auto files = WriteWavs(dir, c.files);
    TUserIOScope ui;
    TSf2Riff doc((dir / "new.sf2").string(), false, false, true);
    const TFolderImportResult r = AddSamplesAsInstruments(&doc, files, "NewInstr", "Piano");
    ASSERT_TRUE(r.Done);
    ASSERT_EQ(r.Instruments.size(), c.instruments);
    ASSERT_EQ(r.Presets.size(), c.instruments);
    EXPECT_EQ(r.Splits, c.files);
    EXPECT_EQ(r.Instruments[0]->IName, "NewInstr1");
    EXPECT_EQ(r.Presets.back()->PresetName, "Piano" + std::to_string(c.instruments));
    EXPECT_EQ(r.Instruments.back()->numSplits() - 1, c.lastSplits);
    // Each instrument: scaleTuning 0 globally, split n on key n and rooted there.
    for (RInstData* inst : r.Instruments) {
      EXPECT_TRUE(inst->SplitIGENs[0].Gens[56].Defined);
      EXPECT_EQ(inst->SplitIGENs[0].Gens[56].Amount, 0);
      for (int n = 1; n < inst->numSplits(); ++n) {
        const RInstGenList& s = inst->SplitIGENs[static_cast<size_t>(n)];
        EXPECT_EQ(KeyOf(s), n - 1);
        EXPECT_EQ(s.Gens[43].Hi(), n - 1);
        EXPECT_EQ(s.Gens[58].Amount, n - 1);
      }
    }
    // The presets sit at distinct free slots and play their instruments.
    for (size_t i = 0; i < r.Presets.size(); ++i) {
      ASSERT_EQ(r.Presets[i]->numLayers(), 2);
      EXPECT_EQ(r.Presets[i]->Layers[1].Instrument, r.Instruments[i]);
    }
    if (r.Presets.size() == 2) {
      EXPECT_FALSE(r.Presets[0]->Bank == r.Presets[1]->Bank && r.Presets[0]->Preset == r.Presets[1]->Preset);
    }
    EXPECT_TRUE(ui.io.Shown.empty());
  }
}

TEST(FolderImport, StereoFileTakesOneKeyAndRefusedFileNone) {
  TTempDir dir;
  auto files = WriteWavs(dir, 1);
  TFixWav st;
  st.Channels = 2;
  std::vector<int16_t> frames;
  for (int16_t v : SineWave(200, 25)) {
    frames.push_back(v);
    frames.push_back(static_cast<int16_t>(-v));
  }
  st.Data = Pcm16(frames);
  WriteBytes(dir / "stereo.wav", BuildWav(st));
  WriteBytes(dir / "broken.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0});
  files.push_back((dir / "broken.wav").string());
  files.push_back((dir / "stereo.wav").string());
  files.push_back(files[0]);  // the same file again: its sample is reused
  TUserIOScope ui;
  ui.io.DefaultAnswer = TAnswer::No;
  TSf2Riff doc((dir / "new.sf2").string(), false, false, true);
  const TFolderImportResult r = AddSamplesAsInstruments(&doc, files, "NewInstr", "P");
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(r.FilesWithoutSamples, 1);
  RInstData* inst = r.Instruments[0];
  ASSERT_EQ(inst->numSplits(), 1 + 4);
  EXPECT_EQ(KeyOf(inst->SplitIGENs[1]), 0);
  // The stereo file: left, then right, both on key 1.
  EXPECT_EQ(KeyOf(inst->SplitIGENs[2]), 1);
  EXPECT_EQ(KeyOf(inst->SplitIGENs[3]), 1);
  EXPECT_EQ(inst->SplitIGENs[2].Sample->SampleType, stLeft);
  EXPECT_EQ(inst->SplitIGENs[3].Sample->SampleType, stRight);
  EXPECT_EQ(inst->SplitIGENs[2].Sample->SampleLink, inst->SplitIGENs[3].Sample);
  EXPECT_EQ(KeyOf(inst->SplitIGENs[4]), 2);
  EXPECT_FALSE(ui.io.Of("error").empty());  // the broken file was reported
}

TEST(FolderImport, OneUndoStateTakesItAllBack) {
  TTempDir dir;
  WriteBytes(dir / "bank.sf2", BuildSf2(SimpleBank()));
  const auto files = WriteWavs(dir, 130);
  TUserIOScope ui;
  TSf2Riff doc((dir / "bank.sf2").string(), false);
  ASSERT_EQ(doc.FileType, 1);
  const size_t states = doc.UndoStates.size();
  const TFolderImportResult r = AddSamplesAsInstruments(&doc, files, "NewInstr", "P");
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(doc.UndoStates.size(), states + 1);
  // 0:0 is taken by the bank's own preset.
  EXPECT_FALSE(r.Presets[0]->Bank == 0 && r.Presets[0]->Preset == 0);
  EXPECT_EQ(doc.AllPresets.size(), 3u);
  RestoreUndoState(&doc);
  EXPECT_EQ(doc.AllPresets.size(), 1u);
  EXPECT_EQ(doc.AllInsts.size(), 1u);
  EXPECT_EQ(doc.AllSamples.size(), 1u);
}

TEST(FolderImport, NoFreeSlotMakesNothing) {
  TTempDir dir;
  TUserIOScope ui;
  TSf2Riff doc((dir / "new.sf2").string(), false, false, true);
  for (int b = 0; b < 128; ++b)
    for (int p = 0; p < 128; ++p) CreateNewPreset(&doc, "x", b, p);
  const size_t states = doc.UndoStates.size();
  const TFolderImportResult r = AddSamplesAsInstruments(&doc, WriteWavs(dir, 1), "NewInstr", "P");
  EXPECT_FALSE(r.Done);
  EXPECT_TRUE(ui.io.Saw("error", "No empty preset slot found!"));
  EXPECT_EQ(doc.UndoStates.size(), states);
  EXPECT_TRUE(doc.AllInsts.empty());
}

}  // namespace
}  // namespace zanit
