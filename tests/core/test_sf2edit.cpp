// Structure operations: presets, layers, instruments, splits, samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;

// The same name in one dir gives the same path, so a later call writes over the earlier file;
// loops that reopen "edited.sf2" or "pdst.sf2" style names start from a fresh bank each time. A
// bank that fails to load is reported by EXPECT, and the document is returned all the same.
std::unique_ptr<TSf2Riff> Open(const TTempDir& dir, const TFixBank& bank, const std::string& name) {
  const auto path = dir / name;
  WriteBytes(path, BuildSf2(bank));
  auto doc = std::make_unique<TSf2Riff>(path.string(), false);
  EXPECT_EQ(doc->FileType, 1);
  return doc;
}

// `type` takes the SoundFont values: 1 mono, 2 right, 4 left; `link` is the zero-based position of
// the partner. The data depends only on `n` and the length of the name: "Str L" and "Str R" both
// pass 25 to SineWave and so hold identical data. A test that needs the same name with other data
// has to change `n`.
TFixSample Sample(const std::string& name, uint16_t type = 1, uint16_t link = 0, size_t n = 200) {
  TFixSample s;
  s.Name = name;
  s.Data = SineWave(n, 20 + name.size());
  s.Type = type;
  s.Link = link;
  return s;
}

// A bank whose one preset plays instrument "Used" (sample "Mono"); the
// instrument "Spare" plays the linked pair "Str L"/"Str R".
TFixBank PairBank() {
  TFixBank b;
  b.Samples = {Sample("Mono"), Sample("Str L", 4, 2), Sample("Str R", 2, 1)};
  // The first zone has no sample (generator 53), so it is the global one and loads as split 0; the
  // zone with the sample becomes split 1.
  b.Insts.push_back({"Used", {TFixZone{{Gen(17, 100)}, {}}, TFixZone{{Range(43, 0, 60), Gen(53, 0)}, {}}}});
  // Neither zone is global here, so loading puts an empty global split in front: "Str L" is split
  // 1 and "Str R" split 2, giving three splits for two zones. The tests below index `SplitIGENs`
  // on that basis.
  b.Insts.push_back({"Spare", {TFixZone{{Gen(17, -500), Gen(53, 1)}, {}}, TFixZone{{Gen(17, 500), Gen(53, 2)}, {}}}});
  b.Presets.push_back({"Main", 0, 0, {TFixZone{{Gen(41, 0)}, {}}}});
  return b;
}

TEST(Sf2Edit, NewFileDefaults) {
  // The last argument makes a new document instead of reading the path. Only the file name,
  // extension included, ends up in INAM.
  TSf2Riff doc("/tmp/nowhere/new bank.sf2", false, false, true);
  EXPECT_TRUE(doc.newFile);
  EXPECT_EQ(doc.FileType, 1);
  EXPECT_EQ(doc.ifil, (sfVersion{2, 1}));
  EXPECT_EQ(doc.iver, (sfVersion{2, 1}));
  EXPECT_EQ(doc.ISFT, "Harmex Zanit");
  EXPECT_EQ(doc.ISNG, "E-mu 10K1");
  EXPECT_EQ(doc.INAM, "new bank.sf2");
  EXPECT_TRUE(doc.AllPresets.empty() && doc.AllInsts.empty() && doc.AllSamples.empty());
}

TEST(Sf2Edit, PresetsAndLayers) {
  TSf2Riff doc("p.sf2", false, false, true);
  RPresetData* PD = CreateNewPreset(&doc, std::string(40, 'x'), 1, 2);
  ASSERT_TRUE(PD);
  // Creation cuts at 30 characters, while the name field of the file and the rename functions stop
  // at 20.
  EXPECT_EQ(PD->PresetName.size(), 30u);
  // A new preset starts with its global layer at index 0, so the first layer that plays an
  // instrument gets index 1.
  EXPECT_EQ(PD->numLayers(), 1);
  // Bank 256 is refused by an exception, not clamped; 128 is accepted just below.
  EXPECT_THROW(CreateNewPreset(&doc, "bad", 256, 0), std::out_of_range);
  EXPECT_EQ(ChangePresetNumber(&doc, 1, 2, 128, 5), 0);
  EXPECT_TRUE(doc.PresetExists(128, 5));
  // The preset has moved to 128:5, so there is no 1:2 left to renumber. The target 0:0 is free,
  // which leaves the missing source as the reason for -1.
  EXPECT_EQ(ChangePresetNumber(&doc, 1, 2, 0, 0), -1);

  RInstData* ID = CreateNewInstrument(&doc, "I", false);
  // The return value is the index of the new layer. Index 0 belongs to the global layer, so 0 can
  // stand for "nothing added".
  EXPECT_EQ(AddLayer(PD, nullptr), 0);
  EXPECT_EQ(AddLayer(PD, ID), 1);
  EXPECT_EQ(AddLayer(PD, ID), 2);
  EXPECT_TRUE(PD->Layers[1].Gens[gInstrument].Defined);
  // The instrument generator is the only one defined on a fresh layer.
  EXPECT_EQ(PD->Layers[1].numGens, 1);

  // Paste: ranges, defined slots except 41, modulators; destination keeps its own.
  RPresetLayersData& src = PD->Layers[1];
  // A range packs the low key in the low byte and the high key in the next one: 20 | (40 << 8) is
  // 10260, read back as KeyLo 20 and KeyHi 40.
  SetPGEN(src, gKeyRange, 20 | (40 << 8));
  SetPGEN(src, gPan, -200);
  src.Mods = {sfModList{2, 48, 960, 0, 0}};
  // Coarse tune is set on the destination alone, to show that a slot the source leaves undefined
  // is not cleared by the paste.
  SetPGEN(PD->Layers[2], gCoarseTune, 12);
  PasteLayerData(PD, PD, 1, 2);
  const RPresetLayersData& dst = PD->Layers[2];
  EXPECT_EQ(dst.KeyLo, 20);
  EXPECT_EQ(dst.KeyHi, 40);
  EXPECT_EQ(dst.Gens[gPan].sAmount(), -200);
  EXPECT_TRUE(dst.Gens[gCoarseTune].Defined);
  EXPECT_EQ(dst.Mods, src.Mods);
  EXPECT_EQ(dst.Instrument, ID);
  // `numGens` is a stored count beside the slots, so the paste has to bring it up to date with
  // what is now defined.
  EXPECT_EQ(dst.numGens, CountDefined(dst.Gens));

  DeleteLayer(PD, 0);  // the global layer stays
  EXPECT_EQ(PD->numLayers(), 3);
  DeleteLayer(PD, 1);
  EXPECT_EQ(PD->numLayers(), 2);
  DeletePreset(PD);
  EXPECT_TRUE(doc.AllPresets.empty());
  // PD still serves as a pointer to look up after the deletion: the document is asked whether it
  // lists that object.
  EXPECT_FALSE(doc.PresetDataExists(PD));
}

TEST(Sf2Edit, MakeUniqueFitsWhatTheFileKeeps) {
  TSf2Riff doc("u.sf2", false, false, true);
  // The plain name is kept because the list is empty. Once instruments exist, the names made below
  // carry a number even where the plain name itself is free.
  EXPECT_EQ(CreateNewInstrument(&doc, "Piano", true)->IName, "Piano");  // none present yet
  CreateNewInstrument(&doc, "Organ", false);
  // No instrument is called Piano1: that is the name, though Piano exists.
  EXPECT_EQ(CreateNewInstrument(&doc, "Piano", true)->IName, "Piano1");
  // Piano and Piano1 are both taken by now, so the count goes on to 2.
  EXPECT_EQ(CreateNewInstrument(&doc, "Piano", true)->IName, "Piano2");

  const std::string longName = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
  // These names are 18 letters plus one digit, 19 characters in all, which takes every one-digit
  // ending for the long name.
  for (int n = 1; n <= 9; ++n) CreateNewInstrument(&doc, longName.substr(0, 18) + std::to_string(n), false);
  RInstData* made = CreateNewInstrument(&doc, longName, true);
  // Nineteen characters are usable, as the 20-byte field needs its closing zero. With 1 to 9 taken
  // the number is 10, and its second digit costs one more letter: 17 letters plus "10" is 19
  // again. Keeping 18 letters would let the file cut the name back to the one ending in 1.
  EXPECT_EQ(made->IName, longName.substr(0, 17) + "10");
  std::array<char, 20> field{};
  Str30Copy(made->IName, field);
  EXPECT_EQ(NameFromField(field), made->IName);  // the number survives writing

  // An existing name that differs only past character 19 is the same in a file.
  CreateNewInstrument(&doc, "Strings Ensemble 01X", false);
  // The base has 18 characters, so adding 1 gives "Strings Ensemble 01". That equals the first 19
  // characters of the existing name, and the number moves on to 2.
  EXPECT_EQ(CreateNewInstrument(&doc, "Strings Ensemble 0", true)->IName, "Strings Ensemble 02");

  // `IIndx` has to equal the position in `AllInsts` after every insertion, since generator 41
  // refers to instruments by that number.
  for (size_t i = 0; i < doc.AllInsts.size(); ++i) EXPECT_EQ(doc.AllInsts[i]->IIndx, i);
}

TEST(Sf2Edit, PasteSplitZeroThenOne) {
  TTempDir dir;
  TScriptedUserIO* io;
  TUserIOScope scope;
  io = &scope.io;
  auto src = Open(dir, PairBank(), "src.sf2");
  TSf2Riff dst("dst.sf2", false, false, true);
  RInstData* used = src->AllInsts[0].get();
  RInstData* fresh = CreateNewInstrument(&dst, "Fresh", false);

  // The result is the sample of the pasted split. A global split has none, so nullptr is no sign
  // of failure here; the pan value checked below shows that the paste worked.
  EXPECT_EQ(PasteSplit(used, fresh, 0), nullptr);
  // Split 0 is written onto the global split the new instrument already has, so the count stays at
  // 1.
  EXPECT_EQ(fresh->numSplits(), 1);
  EXPECT_EQ(fresh->SplitIGENs[0].Gens[gPan].sAmount(), 100);

  RSampleData* got = PasteSplit(used, fresh, 1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(fresh->numSplits(), 2);
  ASSERT_EQ(dst.AllSamples.size(), 1u);
  EXPECT_EQ(got, dst.AllSamples[0].get());
  EXPECT_EQ(fresh->SplitIGENs[1].Sample, got);
  // The amount is the position of the sample in the target document, not the one it had in the
  // source.
  EXPECT_EQ(fresh->SplitIGENs[1].Gens[gSampleID].Amount, 0);
  EXPECT_EQ(fresh->SplitIGENs[1].Gens[gKeyRange].Hi(), 60);

  // Split 0 onto an instrument with splits goes onto its global split.
  fresh->SplitIGENs[0].Gens[gPan].Defined = false;
  PasteSplit(used, fresh, 0);
  EXPECT_EQ(fresh->numSplits(), 2);
  EXPECT_TRUE(fresh->SplitIGENs[0].Gens[gPan].Defined);
  EXPECT_EQ(fresh->SplitIGENs[1].Sample, got);

  // Within one instrument: a duplicate at the end.
  EXPECT_EQ(PasteSplit(fresh, fresh, 1), got);
  EXPECT_EQ(fresh->numSplits(), 3);
  EXPECT_EQ(dst.AllSamples.size(), 1u);

  // "Used" has splits 0 and 1, so 2 is the first index past the end and the next call tries 3.
  // Both return nullptr as a pasted global split does; the error message is what tells a refusal
  // apart.
  EXPECT_EQ(PasteSplit(used, fresh, used->numSplits()), nullptr);
  EXPECT_TRUE(io->Saw("error", "Sorry. Could not paste split"));
  EXPECT_EQ(PasteSplit(used, fresh, used->numSplits() + 1), nullptr);
}

TEST(Sf2Edit, NewSplitPansLinkedSamples) {
  TTempDir dir;
  auto doc = Open(dir, PairBank(), "pan.sf2");
  RInstData* ID = CreateNewInstrument(doc.get(), "New", false);
  struct Case {
    int sample;
    // Pan runs from -500, fully left, to 500, fully right. A linked left or right sample gets its
    // side when the split is made; a mono sample leaves the generator undefined.
    bool pan;
    int amount;
  } cases[] = {{1, true, -500}, {2, true, 500}, {0, false, 0}};
  for (const auto& c : cases) {
    RSampleData* sd = doc->AllSamples[c.sample].get();
    const int idx = CreateNewSplit(ID, sd);
    const RInstGenList& S = ID->SplitIGENs[idx];
    EXPECT_EQ(S.Sample, sd);
    EXPECT_TRUE(S.Gens[gSampleID].Defined);
    EXPECT_EQ(S.Gens[gSampleID].Amount, sd->Indx);
    EXPECT_EQ(S.Gens[gPan].Defined, c.pan);
    if (c.pan) {
      EXPECT_EQ(S.Gens[gPan].sAmount(), c.amount);
    }
    // The sample reference counts as one generator, the pan as the second.
    EXPECT_EQ(S.numGens, c.pan ? 2 : 1);
  }
  // Index 0 is the global split and stays, so the count is still one global plus three sample
  // splits. Index 3 is the last of those and does go.
  DeleteSplit(ID, 0);
  EXPECT_EQ(ID->numSplits(), 4);
  DeleteSplit(ID, 3);
  EXPECT_EQ(ID->numSplits(), 3);
}

// Samples of a pair copied from another document into an instrument: each
// copy gets its split, panned as a linked pair is, whichever of the two was
// asked for.
TEST(Sf2Edit, CopiedPairGetsPannedSplits) {
  TTempDir dir;
  auto src = Open(dir, PairBank(), "pair.sf2");
  for (int asked : {1, 2}) {
    TSf2Riff dst("dst.sf2", false, false, true);
    RInstData* ID = CreateNewInstrument(&dst, "New", false);
    // One sample is asked for and two are copied, as the partner comes along. The result counts
    // samples added to the document.
    ASSERT_EQ(CopySamplesWithPartners(&dst, src.get(), {src->AllSamples[asked].get()}, ID), 2);
    ASSERT_EQ(ID->numSplits(), 3) << asked;
    for (int z = 1; z < 3; ++z) {
      const RInstGenList& S = ID->SplitIGENs[z];
      ASSERT_TRUE(S.Sample);
      EXPECT_TRUE(S.Sample->SampleLink) << S.Sample->SName;
      EXPECT_TRUE(S.Gens[gPan].Defined) << S.Sample->SName;
      // The side is looked up by name, so the order in which the two splits are appended does not
      // matter.
      EXPECT_EQ(S.Gens[gPan].sAmount(), S.Sample->SName == "Str L" ? -500 : 500) << S.Sample->SName;
      EXPECT_EQ(S.numGens, 2);
    }
  }
}

// Samples this document holds already (equal ones, copied before) are not
// copied again, but a new instrument still gets its splits on them.
TEST(Sf2Edit, SamplesAlreadyThereStillGetSplits) {
  TTempDir dir;
  auto src = Open(dir, PairBank(), "pair.sf2");
  TSf2Riff dst("dst.sf2", false, false, true);
  const std::vector<RSampleData*> all = {src->AllSamples[0].get(), src->AllSamples[1].get()};
  RInstData* first = CreateNewInstrument(&dst, "First", false);
  // Two samples are listed, but "Str L" brings "Str R" with it, which makes three.
  ASSERT_EQ(CopySamplesWithPartners(&dst, src.get(), all, first), 3);
  RInstData* second = CreateNewInstrument(&dst, "Second", false);
  EXPECT_EQ(CopySamplesWithPartners(&dst, src.get(), all, second), 0);  // nothing new
  ASSERT_EQ(dst.AllSamples.size(), 3u);
  // The loop indexes both instruments with the count of the first, so a difference must end the
  // test here.
  ASSERT_EQ(second->numSplits(), first->numSplits());
  for (int z = 1; z < first->numSplits(); ++z) {
    const RInstGenList &a = first->SplitIGENs[z], &b = second->SplitIGENs[z];
    EXPECT_EQ(b.Sample, a.Sample) << z;
    EXPECT_EQ(b.Gens[gSampleID].Amount, a.Gens[gSampleID].Amount) << z;
    EXPECT_EQ(b.Gens[gPan].Defined, a.Gens[gPan].Defined) << z;
  }
  // The pair stays linked as it was.
  EXPECT_EQ(dst.AllSamples[1]->SampleLink, dst.AllSamples[2].get());
  EXPECT_EQ(dst.AllSamples[2]->SampleLink, dst.AllSamples[1].get());
  // Without an instrument an equal sample is simply not copied.
  EXPECT_EQ(CopySamplesWithPartners(&dst, src.get(), all), 0);
  EXPECT_EQ(dst.AllSamples.size(), 3u);
}

TEST(Sf2Edit, DeleteLinkedSample) {
  TTempDir dir;
  {
    // The partner is still used: it stays, as a mono sample.
    TFixBank b = PairBank();
    // "Used" now plays "Str R" as well, so the right sample keeps a user after "Spare" is deleted.
    b.Insts[0].Zones.push_back(TFixZone{{Gen(53, 2)}, {}});
    auto doc = Open(dir, b, "del1.sf2");
    RSampleData* left = doc->AllSamples[1].get();
    RSampleData* right = doc->AllSamples[2].get();
    DeleteInstrument(doc->AllInsts[1].get());  // "Spare" no longer uses the pair
    ASSERT_EQ(right->SampleLink, left);
    // The result is the number of samples removed, counting a partner that goes along.
    EXPECT_EQ(DeleteSample(doc.get(), left), 1);
    EXPECT_EQ(doc->AllSamples.size(), 2u);
    EXPECT_EQ(right->SampleType, stMono);
    EXPECT_EQ(right->SampleLink, nullptr);
    // Positions close up after a removal: "Str R" moves from 2 to 1, and its index has to follow
    // because splits refer to it by number.
    EXPECT_EQ(right->Indx, 1);
    EXPECT_EQ(left->SName, "Str L");  // retired, not freed
  }
  {
    // Nobody uses the partner: it goes too, and splits lose their references.
    auto doc = Open(dir, PairBank(), "del2.sf2");
    RInstData* spare = doc->AllInsts[1].get();
    EXPECT_EQ(DeleteSample(doc.get(), doc->AllSamples[2].get()), 1);  // the partner is used by "Spare"
    EXPECT_EQ(doc->AllSamples.size(), 2u);
    // Split 2 is the second file zone of "Spare", behind the added global split. Pointer and
    // generator have to be cleared together, or the number would refer to whichever sample sits
    // there next.
    EXPECT_EQ(spare->SplitIGENs[2].Sample, nullptr);
    EXPECT_FALSE(spare->SplitIGENs[2].Gens[gSampleID].Defined);
    DeleteInstrument(spare);
    // "Str L" has neither a user nor a partner by now, so it is the only one removed.
    EXPECT_EQ(DeleteSample(doc.get(), doc->AllSamples[1].get()), 1);
  }
  {
    TFixBank b = PairBank();
    b.Insts.pop_back();
    auto doc = Open(dir, b, "del3.sf2");
    // Without "Spare" nothing plays either half of the pair, so deleting one removes both.
    EXPECT_EQ(DeleteSample(doc.get(), doc->AllSamples[1].get()), 2);
    ASSERT_EQ(doc->AllSamples.size(), 1u);
    EXPECT_EQ(doc->AllInsts[0]->SplitIGENs[1].Sample, doc->AllSamples[0].get());
  }
}

TEST(Sf2Edit, PurgeRemovesInstrumentsFirstThenTheirSamples) {
  TTempDir dir;
  auto doc = Open(dir, PairBank(), "purge.sf2");
  RInstData* used = doc->AllInsts[0].get();
  int insts = -1, samples = -1;
  // The order decides the result. "Spare" is unused but still plays both halves of the pair; only
  // after it is gone do those two samples count as unused. Checking samples first would find none.
  PurgeUnused(doc.get(), insts, samples);
  EXPECT_EQ(insts, 1);
  EXPECT_EQ(samples, 2);
  ASSERT_EQ(doc->AllInsts.size(), 1u);
  ASSERT_EQ(doc->AllSamples.size(), 1u);
  EXPECT_EQ(doc->AllPresets[0]->Layers[1].Instrument, used);
  EXPECT_EQ(used->SplitIGENs[1].Sample->SName, "Mono");
  PurgeUnused(doc.get(), insts, samples);
  // The two counts are set anew by each call, not added to: they held 1 and 2 and must now be 0.
  EXPECT_EQ(insts + samples, 0);
}

TEST(Sf2Edit, InstrumentQueriesAndCopies) {
  TTempDir dir;
  auto src = Open(dir, PairBank(), "q.sf2");
  RInstData* used = src->AllInsts[0].get();
  RInstData* spare = src->AllInsts[1].get();
  RPresetData* second = CreateNewPreset(src.get(), "Another", 0, 1);
  AddLayer(second, used);
  EXPECT_TRUE(InstrumentInUse(used));
  EXPECT_FALSE(InstrumentInUse(spare));
  TPresetNameList list;
  EXPECT_EQ(InstrumentUsage(used, list), 2);
  // Entries are written as three-digit bank and preset, then the name.
  EXPECT_EQ(list[0].first, "000:000 = Main");
  EXPECT_EQ(list[1].first, "000:001 = Another");
  EXPECT_EQ(GetFirstPresetForInstrument(used), src->AllPresets[0].get());
  EXPECT_EQ(GetFirstInstrument(second), used);
  std::vector<RInstData*> users;
  EXPECT_EQ(InstrumentsUsingSample(src.get(), src->AllSamples[1].get(), users), 1);
  EXPECT_EQ(users[0], spare);
  EXPECT_TRUE(SampleInUse(src.get(), src->AllSamples[0].get()));

  TSf2Riff dst("copy.sf2", false, false, true);
  // Starting from true shows that the call itself sets the flag to false when it has to make a
  // copy.
  bool found = true;
  RInstData* copy = PasteInstrument(&dst, spare, true, found);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(found);
  EXPECT_EQ(copy->IName, "Spare");
  EXPECT_EQ(copy->numSplits(), spare->numSplits());
  ASSERT_EQ(dst.AllSamples.size(), 2u);  // the pair, linked in the copy too
  EXPECT_EQ(dst.AllSamples[0]->SampleLink, dst.AllSamples[1].get());
  EXPECT_EQ(dst.AllSamples[1]->SampleLink, dst.AllSamples[0].get());

  EXPECT_EQ(PasteInstrument(&dst, spare, true, found), copy);
  EXPECT_TRUE(found);
  // The flag reads the opposite way in the two functions: PasteInstrument given true returned the
  // instrument already there, while CopyInstrument does so with false and makes another copy with
  // true.
  EXPECT_EQ(CopyInstrument(&dst, spare, false, found), copy);
  RInstData* forced = CopyInstrument(&dst, spare, true, found);
  EXPECT_FALSE(found);
  EXPECT_NE(forced, copy);
  EXPECT_EQ(dst.AllSamples.size(), 2u);  // equal samples are shared
  EXPECT_EQ(forced->SplitIGENs[1].Sample, dst.AllSamples[0].get());

  // Deleting an instrument: layers lose it, positions are renumbered.
  ChangeInstruName("Renamed to something longer than twenty", used);
  // Twenty characters remain: "Renamed to something" is exactly that long.
  EXPECT_EQ(used->IName, "Renamed to something");
  EXPECT_TRUE(DeleteInstrument(used));
  EXPECT_EQ(src->AllPresets[0]->Layers[1].Instrument, nullptr);
  // The layer itself stays in its preset; it loses both the pointer and the generator, so no stale
  // index can be written.
  EXPECT_FALSE(src->AllPresets[0]->Layers[1].Gens[gInstrument].Defined);
  EXPECT_EQ(spare->IIndx, 0);
  // A second deletion of the same instrument is refused, as it is no longer in the list.
  EXPECT_FALSE(DeleteInstrument(used));
}

// Pasting reuses a target instrument only when it would play the same: an
// instrument of the same name and split count whose generator amounts,
// modulators or samples differ is the user's older version, not a match.
TEST(Sf2Edit, PasteReusesOnlyAnInstrumentThatPlaysTheSame) {
  TTempDir dir;
  auto src = Open(dir, PairBank(), "src.sf2");
  RInstData* spare = src->AllInsts[1].get();
  const sfModList velToAtten{2, 48, 960, 0, 0};
  // The loaded bank has no modulators here, so one is added to give the modulator edits below
  // something to change.
  spare->SplitIGENs[1].Mods.push_back(velToAtten);
  TSf2Riff dst("dst.sf2", false, false, true);
  bool found = false;
  RInstData* first = PasteInstrument(&dst, spare, true, found);
  ASSERT_TRUE(first);
  struct Edit {
    const char* what;
    void (*apply)(RInstData*);
  } edits[] = {
      {"a generator amount", [](RInstData* id) { id->SplitIGENs[1].Gens[gPan].Amount = 123; }},
      {"a generator defined", [](RInstData* id) { id->SplitIGENs[0].Gens[gCoarseTune] = {true, 2}; }},
      {"a modulator amount", [](RInstData* id) { id->SplitIGENs[1].Mods[0].modAmount = 100; }},
      {"a modulator destination", [](RInstData* id) { id->SplitIGENs[1].Mods[0].sfModDestOper = 8; }},
      {"a split without its sample", [](RInstData* id) { id->SplitIGENs[2].Sample = nullptr; }},
  };
  for (const Edit& e : edits) {
    // Every edit starts from a newly loaded bank with the same modulator added, so it is the only
    // difference from what `first` was copied from.
    auto edited = Open(dir, PairBank(), "edited.sf2");
    RInstData* inst = edited->AllInsts[1].get();
    inst->SplitIGENs[1].Mods.push_back(velToAtten);
    e.apply(inst);
    RInstData* pasted = PasteInstrument(&dst, inst, true, found);
    EXPECT_FALSE(found) << e.what;
    EXPECT_NE(pasted, first) << e.what;
    // The extra copy is removed so that the next searches find just `first` under this name. The
    // condition keeps `first` alive when the expectation above has failed.
    if (pasted != first) DeleteInstrument(pasted);
  }
  // Unchanged, it is still found.
  EXPECT_EQ(PasteInstrument(&dst, spare, true, found), first);
  EXPECT_TRUE(found);
}

TEST(Sf2Edit, CopiedSamplesCarryTheirOwnData) {
  TTempDir dir;
  TFixBank b = PairBank();
  // The sm24 chunk with the low bytes of 24-bit samples belongs to format 2.04, so the version is
  // raised along with writing it.
  b.ifil = {2, 4};
  b.WriteSm24 = true;
  for (auto& s : b.Samples) {
    s.Data24.resize(s.Data.size());
    // There is one low byte per sample point, wrapped to 8 bits: for "Str L" point 40 gives 280 +
    // 5 = 285, stored as 29.
    for (size_t i = 0; i < s.Data24.size(); ++i) s.Data24[i] = static_cast<uint8_t>(i * 7 + s.Name.size());
  }
  const auto srcPath = dir / "src24.sf2";
  WriteBytes(srcPath, BuildSf2(b));
  auto src = std::make_unique<TSf2Riff>(srcPath.string(), false);
  TSf2Riff dst("dst.sf2", false, false, true);
  RSampleData* copy = nullptr;
  // True means that a new copy was made. When an equal sample is already present the call below
  // returns false, and the last argument still receives that sample.
  EXPECT_TRUE(CopySampleToDocument(&dst, src.get(), src->AllSamples[1].get(), true, copy));
  ASSERT_TRUE(copy);
  ASSERT_EQ(dst.AllSamples.size(), 2u);  // the partner came along
  EXPECT_EQ(copy->SampleLink, dst.AllSamples[1].get());
  EXPECT_FALSE(src->AllSamples[1]->WaveLoaded());  // the source keeps no extra memory

  RSampleData* again = nullptr;
  EXPECT_FALSE(CopySampleToDocument(&dst, src.get(), src->AllSamples[1].get(), true, again));
  EXPECT_EQ(again, copy);

  // The source goes away, and its file with it: the copies still play right.
  src.reset();
  std::filesystem::remove(srcPath);
  for (size_t i = 0; i < 2; ++i) {
    RSampleData* sd = dst.AllSamples[i].get();
    ASSERT_TRUE(dst.GetRSampleDataWav(sd));
    // "Mono" was not copied, so sample `i` of the target is sample `i + 1` of the source bank.
    EXPECT_EQ(*sd->Wave, b.Samples[i + 1].Data);
    ASSERT_TRUE(sd->WaveX);
    EXPECT_EQ(*sd->WaveX, b.Samples[i + 1].Data24);
    dst.ReleaseWave(sd);  // changed data is never dropped
    EXPECT_TRUE(sd->WaveLoaded());
  }
  // Copying within one document returns true but hands back the same sample, unlike the repeated
  // copy from another document above.
  EXPECT_TRUE(CopySampleToDocument(&dst, &dst, copy, true, again));
  EXPECT_EQ(again, copy);
}

TEST(Sf2Edit, StereoLinksFromNames) {
  TTempDir dir;
  TFixBank b;
  // Both halves are stored as type 2, right. The check goes by the endings L and R of the names
  // and corrects the type of the first to left.
  b.Samples = {Sample("Strings L", 2), Sample("Strings R", 2), Sample("Flute", 1)};
  {
    auto doc = Open(dir, b, "links.sf2");
    // Asking who the partner would be links nothing.
    EXPECT_EQ(FindStereoPartner(doc.get(), doc->AllSamples[1].get()), doc->AllSamples[0].get());
    EXPECT_EQ(FindStereoPartner(doc.get(), doc->AllSamples[2].get()), nullptr);
    EXPECT_EQ(doc->AllSamples[0]->SampleLink, nullptr);
    EXPECT_FALSE(doc->FChanged);
    int count = 0;
    std::vector<std::string> found;
    TSampleNameList notFound;
    // A null sample means the whole document. `count` is the number of pairs newly linked, so two
    // samples joined count as 1.
    EXPECT_TRUE(CheckStereoLinks(doc.get(), nullptr, count, &found, &notFound));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "Strings L - Strings R");
    RSampleData* l = doc->AllSamples[0].get();
    RSampleData* r = doc->AllSamples[1].get();
    EXPECT_EQ(l->SampleType, stLeft);
    EXPECT_EQ(r->SampleType, stRight);
    EXPECT_EQ(l->SampleLink, r);
    EXPECT_EQ(r->SampleLink, l);
    EXPECT_TRUE(notFound.empty());
    // Now correct: nothing more to do, also for one sample.
    EXPECT_TRUE(CheckStereoLinks(doc.get(), nullptr, count, nullptr, nullptr));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(CheckStereoLinks(doc.get(), l, count, nullptr, nullptr));
  }
  {
    TFixBank two = b;
    two.Samples.pop_back();
    auto doc = Open(dir, two, "two.sf2");
    int count = 5;
    // The names are the ones paired above; only "Flute" is missing. With two samples in the
    // document the check succeeds, sets the count from 5 to 0 and leaves types and links as
    // loaded.
    EXPECT_TRUE(CheckStereoLinks(doc.get(), nullptr, count, nullptr, nullptr));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(doc->AllSamples[0]->SampleType, stRight);
    EXPECT_EQ(doc->AllSamples[0]->SampleLink, nullptr);
  }
  {
    TFixBank lone = b;
    lone.Samples[1].Name = "Violin R";
    lone.Samples[1].Rate = 22050;
    lone.Samples.push_back(Sample("Strings R"));
    lone.Samples.back().Rate = 22050;  // a name match at another rate is no pair
    auto doc = Open(dir, lone, "lone.sf2");
    int count = 0;
    TSampleNameList notFound;
    EXPECT_FALSE(CheckStereoLinks(doc.get(), nullptr, count, nullptr, &notFound));
    // More samples than this one may be listed, so only a lower bound is checked and then the
    // first entry.
    ASSERT_GE(notFound.size(), 1u);
    // Names are reported in lower case, as they are compared, with the sample itself beside them.
    EXPECT_EQ(notFound[0].first, "strings l");
    EXPECT_EQ(notFound[0].second, doc->AllSamples[0].get());
    EXPECT_FALSE(CheckStereoLinks(doc.get(), doc->AllSamples[0].get(), count, nullptr, nullptr));
    // For a single sample, -1 says that no partner was found, where 0 would mean that nothing had
    // to be changed.
    EXPECT_EQ(count, -1);
  }
}

// Every left or right sample is linked to a sample that is linked back.
void ExpectLinksPaired(const TSf2Riff& doc, const std::string& what) {
  for (auto& s : doc.AllSamples) {
    // Mono samples are passed over, so a half that lost its partner satisfies this check once its
    // type is mono.
    if (s->SampleType != stLeft && s->SampleType != stRight) continue;
    ASSERT_TRUE(s->SampleLink) << what << ": " << s->SName << " is stereo without a partner";
    EXPECT_EQ(s->SampleLink->SampleLink, s.get()) << what << ": " << s->SName << " is not its partner's partner";
    // The partner has to be listed in this document too: a deleted sample or one of another
    // document could still point back correctly.
    EXPECT_TRUE(doc.IndexOfSample(s->SampleLink) >= 0) << what << ": " << s->SName;
  }
}

TEST(Sf2Edit, RelinkedPartnerLeavesNoHalfPair) {
  TTempDir dir;
  auto src = Open(dir, PairBank(), "pairsrc.sf2");
  // The target has the same right sample, paired with a left one of other data.
  TFixBank t;
  // The length of 300 gives this "Str L" other data than the source's, so it is no match. "Str R"
  // has the same name, length and type as in the source and is reused.
  t.Samples = {Sample("Str L", 4, 1, 300), Sample("Str R", 2, 0)};
  t.Insts.push_back({"Old", {TFixZone{}, TFixZone{{Gen(53, 0)}, {}}, TFixZone{{Gen(53, 1)}, {}}}});
  for (int way = 0; way < 2; ++way) {
    auto dst = Open(dir, t, "pairdst.sf2");
    ASSERT_EQ(dst->AllSamples[0]->SampleLink, dst->AllSamples[1].get());
    RSampleData* srcL = src->AllSamples[1].get();
    RSampleData* copy = nullptr;
    if (way == 0) {
      EXPECT_TRUE(CopySampleToDocument(dst.get(), src.get(), srcL, true, copy));
    } else {
      EXPECT_EQ(CopySamplesWithPartners(dst.get(), src.get(), {srcL}), 1);
      copy = dst->AllSamples.back().get();
    }
    // Only the left sample is added. It takes over the existing right one, and the left sample
    // that was paired with it has to become mono, or it would point to a partner linked elsewhere.
    ASSERT_EQ(dst->AllSamples.size(), 3u) << way;
    EXPECT_EQ(copy->SampleLink, dst->AllSamples[1].get()) << way;
    ExpectLinksPaired(*dst, way == 0 ? "copied with link" : "copied with partners");
    EXPECT_EQ(dst->AllSamples[0]->SampleType, stMono) << way;
  }
  // The stereo check that pairs a sample anew lets the old partner go the same way.
  TFixBank c;
  // "Pad L" is loaded as the partner of "Other R", but its name matches "Pad R". The check follows
  // the name, so "Other R" is the one left over.
  c.Samples = {Sample("Pad L", 4, 1), Sample("Other R", 2, 0), Sample("Pad R", 2)};
  auto doc = Open(dir, c, "relink.sf2");
  int count = 0;
  CheckStereoLinks(doc.get(), nullptr, count, nullptr, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(doc->AllSamples[0]->SampleLink, doc->AllSamples[2].get());
  ExpectLinksPaired(*doc, "stereo check");
}

TEST(Sf2Edit, PasteIntoATargetOutsideTheDocumentChangesNothing) {
  TTempDir dir;
  TUserIOScope ui;
  auto src = Open(dir, PairBank(), "psrc.sf2");
  auto other = Open(dir, PairBank(), "pother.sf2");
  for (int deleted = 0; deleted < 2; ++deleted) {
    auto doc = Open(dir, PairBank(), "pdoc.sf2");
    // A target in another document, or one deleted from this one.
    RInstData* inst = other->AllInsts[1].get();
    RPresetData* preset = other->AllPresets[0].get();
    if (deleted) {
      RPresetData* gone = CreateNewPreset(doc.get(), "Gone", 5, 5);
      inst = CreateNewInstrument(doc.get(), "Gone", false);
      DeleteInstrument(inst);
      DeletePreset(gone);
      preset = gone;
      // Creating and deleting set the flag, so it is cleared to let the end of the loop see only
      // what the paste does. These direct calls leave no undo state, which is why the list is
      // expected to be empty in both passes.
      doc->FChanged = false;
    }
    const int splits = inst->numSplits(), layers = preset->numLayers();
    const size_t samples = doc->AllSamples.size(), insts = doc->AllInsts.size();
    // The last number is the index of the split or layer to copy. The layer item names its preset
    // as well as the instrument that layer plays.
    TPasteItem split{TPasteKind::Split, src.get(), nullptr, src->AllInsts[0].get(), nullptr, 1};
    TPasteItem layer{TPasteKind::Layer, src.get(), nullptr, src->AllInsts[0].get(), src->AllPresets[0].get(), 1};
    for (const TPasteItem& item : {split, layer}) {
      // The target names an instrument and a preset, so each kind of item meets an unusable target
      // of its own kind.
      const TPasteResult r = PasteElements(doc.get(), {item}, TPasteTarget{inst, preset});
      EXPECT_EQ(r.Pasted, 0) << deleted;
      EXPECT_EQ(r.UndoStates, 0) << deleted;
    }
    EXPECT_EQ(inst->numSplits(), splits) << deleted;
    EXPECT_EQ(preset->numLayers(), layers) << deleted;
    // A refusal must come before anything is imported; otherwise the source's samples or
    // instruments would be left behind with no split or layer using them.
    EXPECT_EQ(doc->AllSamples.size(), samples) << deleted;
    EXPECT_EQ(doc->AllInsts.size(), insts) << deleted;
    EXPECT_TRUE(doc->UndoStates.empty()) << deleted;
    EXPECT_FALSE(doc->FChanged) << deleted;
  }
  EXPECT_FALSE(other->FChanged);
}

TEST(Sf2Edit, DeletedPartnerDoesNotStaySelected) {
  TTempDir dir;
  TUserIOScope ui;
  TFixBank b = PairBank();
  b.Insts.pop_back();  // nobody uses the pair
  auto doc = Open(dir, b, "delsel.sf2");
  RSampleData* right = doc->AllSamples[2].get();
  TUndoSelection sel{nullptr, nullptr, right};
  bool noteOff = false;
  TDeleteRequest req;
  // Only the left sample is requested, while the right one is the current selection.
  req.Samples = {doc->AllSamples[1].get()};
  const TDeleteResult r = DeleteElements(doc.get(), req, sel, noteOff);
  EXPECT_TRUE(r.SamplesDeleted);
  ASSERT_EQ(doc->AllSamples.size(), 1u);  // the partner went along
  // The selection is updated in place. The right sample was removed as the unused partner, and a
  // selection still holding it would refer to something outside the document.
  EXPECT_EQ(sel.CurrentSample, nullptr);
  RestoreUndoState(doc.get());
  EXPECT_EQ(doc->AllSamples.size(), 3u);
  // Undo puts back the same objects, so `right` is valid again and its link is restored with it.
  EXPECT_EQ(right->SampleLink, doc->AllSamples[1].get());
}

TEST(Sf2Edit, ZonesReferToNothingOutsideTheirDocument) {
  TTempDir dir;
  auto doc = Open(dir, PairBank(), "own.sf2");
  auto other = Open(dir, PairBank(), "foreign.sf2");
  RInstData* spare = doc->AllInsts[1].get();
  RPresetData* main = doc->AllPresets[0].get();
  // A sample and an instrument deleted from this document (a window may still
  // hold them), and those of another document.
  RInstData* gone = CreateNewInstrument(doc.get(), "Gone", false);
  DeleteInstrument(gone);
  RSampleData* goneSample = doc->AllSamples[0].get();
  // "Mono" was at position 0, so from here on `AllSamples[0]` is "Str L".
  DeleteSample(doc.get(), goneSample);
  doc->FChanged = false;
  const int splits = spare->numSplits(), layers = main->numLayers();
  // Refusal is -1 for a split and 0 for a layer; on success both functions return the new index.
  // Membership goes by the object itself, so an equal sample of another document is refused too.
  for (RSampleData* sd : {goneSample, other->AllSamples[0].get()}) EXPECT_EQ(CreateNewSplit(spare, sd), -1) << sd->SName;
  for (RInstData* id : {gone, other->AllInsts[0].get()}) EXPECT_EQ(AddLayer(main, id), 0) << id->IName;
  EXPECT_EQ(spare->numSplits(), splits);
  EXPECT_EQ(main->numLayers(), layers);
  EXPECT_FALSE(doc->FChanged);
  // Its own elements still go in.
  EXPECT_EQ(CreateNewSplit(spare, doc->AllSamples[0].get()), splits);
  EXPECT_EQ(AddLayer(main, spare), layers);
}

TEST(Sf2Edit, PasteOfASplitThatIsGoneChangesNothing) {
  TTempDir dir;
  TUserIOScope ui;
  auto src = Open(dir, PairBank(), "gsrc.sf2");
  auto doc = Open(dir, PairBank(), "gdoc.sf2");
  RInstData* target = doc->AllInsts[0].get();
  RInstData* from = src->AllInsts[1].get();
  const int splits = target->numSplits();
  // The copied split was deleted from its instrument since.
  TPasteItem item{TPasteKind::Split, src.get(), nullptr, from, nullptr, from->numSplits()};
  const TPasteResult r = PasteElements(doc.get(), {item}, TPasteTarget{target, nullptr});
  EXPECT_EQ(r.Pasted, 0);
  // A paste that brings in nothing must not leave an undo step that would appear to do nothing.
  EXPECT_EQ(r.UndoStates, 0);
  EXPECT_EQ(target->numSplits(), splits);
  EXPECT_FALSE(doc->FChanged);
  // The whole list is compared, so the failure has to be reported exactly once.
  EXPECT_EQ(ui.io.Of("error"), std::vector<std::string>{"Sorry. Could not paste split"});
  // One that is there still comes in.
  item.Index = 1;
  EXPECT_EQ(PasteElements(doc.get(), {item}, TPasteTarget{target, nullptr}).Pasted, 1);
  EXPECT_EQ(target->numSplits(), splits + 1);
}

}  // namespace
}  // namespace zanit
