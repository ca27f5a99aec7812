// Undo states: what each kind keeps and restores, and that restoring leaves
// no reference to a freed object and loses no unsaved sample data.
#include <gtest/gtest.h>

#include "DocCompare.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "WavBuilder.h"
#include "WavImport.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Each test records undo states on a small bank opened from a temporary file, edits the document,
// takes the states back and checks what returned. States form a stack: AddUndoState pushes one, or
// refuses and returns false, and RestoreUndoState consumes the newest, so edits must be undone in
// reverse order. Pointers taken before an edit are compared afterwards, because restoring has to
// bring back the same objects and not equal copies. Reopen supplies a second, independent document
// for comparison or as a foreign one.
TFixSample Sample(const std::string& name, uint16_t type = 1, uint16_t link = 0) {
  TFixSample s;
  s.Name = name;
  s.Data = SineWave(300, 10 + name.size());
  s.LoopStart = 20;
  s.LoopEnd = 250;
  s.Type = type;
  s.Link = link;
  return s;
}

TFixBank Bank() {
  TFixBank b;
  // Links are zero-based positions in this list: "Pad L" (type 4, left) names 2 and "Pad R" (type
  // 2, right) names 1, so each points at the other. Reordering the samples breaks the links and
  // the indexes the tests use.
  b.Samples = {Sample("Mono"), Sample("Pad L", 4, 2), Sample("Pad R", 2, 1)};
  // The first zone has no sample generator (53), which makes it the global split 0; the zone
  // playing "Mono" is split 1.
  b.Insts.push_back({"Lead", {TFixZone{{Gen(17, 100)}, {}}, TFixZone{{Range(43, 0, 60), Gen(53, 0)}, {}}}});
  // Both zones play a sample, so there is no global zone in the file, yet the document still keeps
  // index 0 for one: the left pad is found at split 1.
  b.Insts.push_back({"Pad", {TFixZone{{Gen(17, -500), Gen(53, 1)}, {}}, TFixZone{{Gen(17, 500), Gen(53, 2)}, {}}}});
  b.Presets.push_back({"Lead", 0, 0, {TFixZone{{Gen(41, 0)}, {}}}});
  b.Presets.push_back({"Pad", 0, 1, {TFixZone{{Range(43, 30, 90), Gen(41, 1)}, {}}}});
  return b;
}

// Members are initialised in declaration order, so dir must come before path. They are destroyed
// in reverse, so the document goes before the directory its file lies in.
struct TFixture {
  TTempDir dir;
  std::filesystem::path path = dir / "bank.sf2";
  std::unique_ptr<TSf2Riff> doc;
  TFixture() {
    WriteBytes(path, BuildSf2(Bank()));
    doc = Reopen();
  }
  // Reads the file as it is on disk at the time of the call: the unedited bank until a test saves
  // over it.
  std::unique_ptr<TSf2Riff> Reopen() const { return std::make_unique<TSf2Riff>(path.string(), false); }
};

TEST(Undo, PreconditionsNeedTheSelectionInThisDocument) {
  TFixture f;
  // Opened from the same file, so its instruments equal those of d. The states below are still
  // refused: belonging to the document goes by object, not by content.
  auto other = f.Reopen();
  TSf2Riff& d = *f.doc;
  TUndoSelection sel;
  sel.CurrentInstrument = other->AllInsts[0].get();
  EXPECT_FALSE(AddUndoState(&d, UndoEditSplit, sel));
  EXPECT_FALSE(AddUndoState(&d, UndoEditInstr, sel));
  EXPECT_FALSE(AddUndoState(&d, UndoEditLayer, sel));  // no current preset
  EXPECT_FALSE(AddUndoState(&d, UndoEditSample, sel));
  EXPECT_TRUE(d.UndoStates.empty());
  sel = {d.AllPresets[1].get(), d.AllInsts[1].get(), d.AllSamples[2].get()};
  for (TUndoActions k : {UndoEditSplit, UndoEditInstr, UndoEditLayer, UndoEditPreset, UndoEditSample, UndoAll})
    EXPECT_TRUE(AddUndoState(&d, k, sel)) << int(k);
  EXPECT_EQ(d.UndoStates.size(), 6u);
  DeleteLastUndoState(&d);
  EXPECT_EQ(d.UndoStates.size(), 5u);
  EXPECT_EQ(d.UndoStates[0]->numInsts, 1);  // the current instrument's position
  // State 2 is the UndoEditLayer one, third in the loop. Its numPresets holds position 1 of the
  // current preset, not a count; the bank has two presets.
  EXPECT_EQ(d.UndoStates[2]->numPresets, 1);
}

TEST(Undo, InfoTexts) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  d.ICMT = "old comment";
  ASSERT_TRUE(AddUndoState(&d, UndoEditInfo));
  d.ICMT = "new comment";
  d.IPRD = "new product";
  d.ifil = {2, 4};
  RestoreUndoState(&d);
  EXPECT_EQ(d.ICMT, "old comment");
  EXPECT_EQ(d.IPRD, "new product");  // not part of the state
  EXPECT_EQ(d.ifil, (sfVersion{2, 1}));
  EXPECT_TRUE(d.UndoStates.empty());
  RestoreUndoState(&d);  // nothing left: nothing happens
}

TEST(Undo, DeletionsComeBackAsTheSameObjects) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  // Raw pointers taken now serve as the identity checks after the objects have left the document
  // and come back.
  RPresetData* pad = d.AllPresets[1].get();
  RInstData* padInst = d.AllInsts[1].get();
  RSampleData* left = d.AllSamples[1].get();
  RSampleData* right = d.AllSamples[2].get();
  TUndoSelection sel{pad, padInst, left};

  ASSERT_TRUE(AddUndoState(&d, UndoDelPreset));
  DeletePreset(pad);
  ASSERT_TRUE(AddUndoState(&d, UndoPurgeUnused));
  int ni = 0, ns = 0;
  PurgeUnused(&d, ni, ns);
  // With preset "Pad" gone nothing uses its instrument, and with that gone nothing uses the two
  // pad samples: 1 and 2. "Lead" and "Mono" stay in use.
  EXPECT_EQ(ni, 1);
  EXPECT_EQ(ns, 2);
  // What the selection held is still there to look at, just not in the document.
  EXPECT_EQ(pad->PresetName, "Pad");
  EXPECT_EQ(padInst->SplitIGENs[1].Sample, left);
  EXPECT_FALSE(d.PresetDataExists(pad));

  const uint64_t gen = d.Generation;
  // Newest first: this takes back the purge, while the preset is still deleted. Passing the
  // selection lets the call clear the pointers in it that are not in the document.
  RestoreUndoState(&d, &sel);
  EXPECT_GT(d.Generation, gen);
  EXPECT_EQ(d.AllInsts[1].get(), padInst);
  EXPECT_EQ(d.AllSamples[1].get(), left);
  EXPECT_EQ(left->SampleLink, right);
  EXPECT_EQ(sel.CurrentInstrument, padInst);
  EXPECT_EQ(sel.CurrentPreset, nullptr);  // still deleted at this point: forgotten
  RestoreUndoState(&d, &sel);
  EXPECT_EQ(d.AllPresets[1].get(), pad);
  // The layer finds its instrument because the purge was undone before the preset deletion.
  EXPECT_EQ(pad->Layers[1].Instrument, padInst);
  auto fresh = f.Reopen();
  EXPECT_EQ(DiffDocuments(d, *fresh), "");
}

TEST(Undo, RestoringKeepsUnsavedSampleData) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  RSampleData* sd = d.AllSamples[0].get();
  auto edited = std::make_shared<const TWaveData>(TWaveData(120, 777));
  // The buffer is shared, so the later checks against edited prove that the very same data
  // survived, not a copy.
  d.SetWave(sd, edited, nullptr);
  sd->wChanged = true;
  sd->NumSamples = 120;
  sd->Endloop = 100;
  sd->Startloop = 10;

  ASSERT_TRUE(AddUndoState(&d, UndoEditSamples));
  sd->SName = "Renamed";
  sd->OriginalKey = 40;
  RestoreUndoState(&d);
  EXPECT_EQ(sd->SName, "Mono");
  EXPECT_EQ(sd->OriginalKey, 60);
  EXPECT_EQ(sd->Wave, edited);
  EXPECT_TRUE(sd->wChanged);

  // A header from before the edit cannot make the length exceed the data.
  auto sel = TUndoSelection{nullptr, nullptr, sd};
  sd->NumSamples = 300;
  ASSERT_TRUE(AddUndoState(&d, UndoEditSample, sel));
  RestoreUndoState(&d);
  // The state recorded a length of 300, but the wave in memory holds 120 samples, so restoring
  // cuts the length to 120. The loop end of 100 still fits and stays.
  EXPECT_EQ(sd->NumSamples, 120u);
  EXPECT_EQ(sd->Endloop, 100u);

  // As the delete command does it: first the split goes, then the sample.
  ASSERT_TRUE(AddUndoState(&d, UndoEditInstr, TUndoSelection{nullptr, d.AllInsts[0].get(), nullptr}));
  DeleteSplit(d.AllInsts[0].get(), 1);
  ASSERT_TRUE(AddUndoState(&d, UndoDelSample));
  DeleteSample(&d, sd);
  // The first restore returns the sample, the second the split. The other way round, the split
  // would be restored while its sample was missing.
  RestoreUndoState(&d);
  RestoreUndoState(&d);
  EXPECT_EQ(d.AllSamples[0].get(), sd);
  EXPECT_EQ(sd->Wave, edited);
  EXPECT_TRUE(sd->wChanged);
  EXPECT_EQ(d.AllInsts[0]->SplitIGENs[1].Sample, sd);
}

// A WAV file that replaced a sample of the bank is undone: the sample reads
// its own points from the bank again, not those of the WAV file.
TEST(Undo, ReplacingImportGivesTheOldDataBack) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  TUserIOScope ui;
  // An answer such as Yes to All outlasts a single import, so one left by another test would
  // suppress the question answered below.
  ResetWaveImportAnswers();
  RSampleData* sd = d.AllSamples[0].get();
  const TWaveData before = *d.GetWaveShared(sd);
  // Drops the loaded data, so that the read after the undo has to go back to the bank file.
  d.ReleaseWave(sd);
  TFixWav w;
  w.Data = Pcm16(SineWave(100, 3));
  WriteBytes(f.dir / "Mono.wav", BuildWav(w));

  ASSERT_TRUE(AddUndoState(&d, UndoNewSamples));
  ui.io.Answers = {TAnswer::Yes};
  int ix = -1;
  ASSERT_EQ(ImportWaveFile(d, (f.dir / "Mono.wav").string(), ix), 1);
  ASSERT_EQ(d.AllSamples[ix].get(), sd);
  ASSERT_EQ(*d.GetWaveShared(sd), SineWave(100, 3));
  RestoreUndoState(&d);
  ASSERT_EQ(d.AllSamples[0].get(), sd);
  EXPECT_EQ(sd->NumSamples, before.size());
  TWaveArr back = d.GetWaveShared(sd);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, before);
  EXPECT_TRUE(ui.io.Of("error").empty());
}

TEST(Undo, PasteIsUndoneWithoutDanglingSelection) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  TSf2Riff other("other.sf2", false, false, true);
  TUndoSelection sel;
  ASSERT_TRUE(AddUndoState(&other, UndoPasteInstr));
  bool found = false;
  sel.CurrentInstrument = PasteInstrument(&other, d.AllInsts[1].get(), true, found);
  ASSERT_TRUE(sel.CurrentInstrument);
  // Taken before the restore, to look at the pasted sample once it has left the document.
  RSampleData* copied = other.AllSamples[0].get();
  RestoreUndoState(&other, &sel);
  EXPECT_TRUE(other.AllInsts.empty());
  EXPECT_TRUE(other.AllSamples.empty());
  EXPECT_EQ(sel.CurrentInstrument, nullptr);
  EXPECT_EQ(copied->SName, "Pad L");  // still a valid object for whoever held it
}

TEST(Undo, RestoredZonesDropReferencesToElementsGoneSince) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  ASSERT_TRUE(AddUndoState(&d, UndoNewPreset));
  RInstData* lead = d.AllInsts[0].get();
  DeleteInstrument(lead);  // without an undo state of its own
  RestoreUndoState(&d);
  // An UndoNewPreset state does not bring the instrument back, so the restored layer must lose
  // both its pointer and its instrument generator.
  EXPECT_EQ(d.AllPresets[0]->Layers[1].Instrument, nullptr);
  EXPECT_FALSE(d.AllPresets[0]->Layers[1].Gens[gInstrument].Defined);

  // "Lead" is gone, so position 0 is now "Pad". Its state can only be put back into an instrument
  // that still exists, hence the error after the deletion.
  TUndoSelection sel{nullptr, d.AllInsts[0].get(), nullptr};
  ASSERT_TRUE(AddUndoState(&d, UndoEditInstr, sel));
  DeleteInstrument(sel.CurrentInstrument);
  TUserIOScope ui;
  RestoreUndoState(&d);
  EXPECT_TRUE(ui.io.Saw("error", "Error in RestoreSelInstr"));
  EXPECT_TRUE(d.AllInsts.empty());
}

TEST(Undo, DeletedSampleKeepsItsDataAcrossASave) {
  TFixture f;
  TSf2Riff& d = *f.doc;
  TUserIOScope ui;
  const auto data = Bank().Samples[0].Data;
  RSampleData* mono = d.AllSamples[0].get();
  // The data exists only in the bank file here. Unless it is fetched before the save rewrites that
  // file, the undo has nothing to return.
  ASSERT_FALSE(mono->WaveLoaded());
  ASSERT_TRUE(AddUndoState(&d, UndoAll));
  DeletePreset(d.AllPresets[0].get());
  DeleteInstrument(d.AllInsts[0].get());
  DeleteSample(&d, mono);
  // The save lays the file out anew: "Mono" is not in it any more.
  std::string name;
  bool asSnap = false;
  ASSERT_EQ(SaveSf2File(d, name, false, true, false, false, asSnap), 0);
  RestoreUndoState(&d);
  ASSERT_EQ(d.AllSamples[0].get(), mono);
  ASSERT_TRUE(d.GetRSampleDataWav(mono));
  EXPECT_EQ(*mono->Wave, data);
  // The new file lacks this sample, so it must count as changed for the next save to write it.
  EXPECT_TRUE(mono->wChanged);
  // The other samples read the new file.
  RSampleData* right = d.AllSamples[2].get();
  // "Mono" no longer precedes it in the file, so a read at the position it had when the state was
  // recorded would fetch the wrong data.
  ASSERT_TRUE(d.GetRSampleDataWav(right));
  EXPECT_EQ(*right->Wave, Bank().Samples[2].Data);
  // Saved again, the document is whole.
  name.clear();
  ASSERT_EQ(SaveSf2File(d, name, false, true, false, false, asSnap), 0);
  auto back = f.Reopen();
  EXPECT_EQ(DiffDocuments(d, *back), "");
  ASSERT_TRUE(back->GetRSampleDataWav(back->AllSamples[0].get()));
  EXPECT_EQ(*back->AllSamples[0]->Wave, data);
}

}  // namespace
}  // namespace zanit
