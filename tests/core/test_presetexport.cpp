// Presets saved as files of their own and the preset list text: file names,
// what each file holds, how it plays, the overwrite answers and Stop.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "PresetExport.h"
#include "RealBankSupport.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// An installed system file, so a test that uses it has to check that it exists first.
const char kTim[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// which also differs from "old"; the overwrite checks therefore need the file to exist to mean
// anything.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A bank of three presets on two instruments and three samples: "Lead"
// plays instrument A (sample 0), "Pad/Warm" plays A and B (samples 0 and 1),
// "Kit" plays C (sample 2).
TFixBank ThreeBank() {
  TFixBank b;
  for (const char* n : {"S0", "S1", "S2"}) {
    TFixSample s;
    s.Name = n;
    // The size is read before the push, so the three samples get 50, 70 and 90 here and differ in
    // their data.
    s.Data = SineWave(800, 50 + 20 * b.Samples.size());
    s.LoopStart = 100;
    s.LoopEnd = 700;
    b.Samples.push_back(s);
  }
  // Instrument i is named 'A' + i and plays sample i: generator 54 sets the loop mode, and 53, the
  // sample index, must close the zone.
  for (int i = 0; i < 3; ++i)
    b.Insts.push_back({std::string(1, static_cast<char>('A' + i)), {TFixZone{{Gen(54, 1), Gen(53, i)}, {}}}});
  // The two numbers are preset, then bank, so this is 0:3. It stands before 0:1 on purpose: the
  // export follows the order of the list, while the preset list text has to sort.
  b.Presets.push_back({"Lead", 3, 0, {TFixZone{{Gen(41, 0)}, {}}}});
  // The first zone names no instrument (no generator 41), which makes it the preset's global
  // layer. In the last zone the key range comes first and the instrument last, as the format
  // demands.
  b.Presets.push_back({"Pad/Warm", 1, 0, {TFixZone{{Gen(48, 40)}, {}}, TFixZone{{Gen(41, 0)}, {}},
                                          TFixZone{{Range(43, 60, 127), Gen(41, 1)}, {}}}});
  b.Presets.push_back({"Kit", 0, 128, {TFixZone{{Gen(41, 2)}, {}}}});
  b.Info["ICMT"] = "made for tests";
  return b;
}

// A set, so neither the order in the file nor a repeated name matters to the comparisons.
std::set<std::string> Names(const TSf2Riff& doc, bool samples) {
  std::set<std::string> r;
  if (samples)
    for (auto& s : doc.AllSamples) r.insert(s->SName);
  else
    for (auto& i : doc.AllInsts) r.insert(i->IName);
  return r;
}

TEST(PresetExport, FileNamesReplaceUnsafeCharacters) {
  struct {
    // The file name is bank, preset and name, the numbers padded to three digits. Each replaced
    // character becomes its own underscore: the seven in the third case give seven. In "tab\there"
    // the compiler reads \t as a tab, which is replaced as well.
    int bank, preset;
    std::string name, file;
  } cases[] = {
      {0, 5, "Flute", "000-005-Flute.sf2"},
      {0, 0, "A/B:C", "000-000-A_B_C.sf2"},
      {128, 127, "\\*?\"<>|x", "128-127-_______x.sf2"},
      {1, 2, "tab\there", "001-002-tab_here.sf2"},
      {0, 0, "Caf\xe9", "000-000-Caf\xc3\xa9.sf2"},  // 8-bit name, UTF-8 file name
      {0, 0, "", "000-000-.sf2"},
  };
  for (auto& c : cases) EXPECT_EQ(PresetFileName(c.bank, c.preset, c.name), c.file) << c.name;
}

TEST(PresetExport, EachFileHoldsOnlyItsPresetAndKeepsTheInfoTexts) {
  TTempDir dir;
  WriteBytes(dir / "three.sf2", BuildSf2(ThreeBank()));
  TUserIOScope ui;
  TSf2Riff doc((dir / "three.sf2").string(), false);
  ASSERT_EQ(doc.FileType, 1);
  std::vector<RPresetData*> all;
  // Plain pointers into the presets that doc owns; they are valid only while doc lives and its
  // list is left alone.
  for (auto& p : doc.AllPresets) all.push_back(p.get());
  // The export does not create its target folder; a missing one makes it fail.
  fs::create_directory(dir / "out");
  const TPresetExportResult r = SavePresetsAsFiles(&doc, all, (dir / "out").string());
  EXPECT_EQ(r.Saved, 3);
  EXPECT_FALSE(r.Stopped || r.Failed);
  EXPECT_TRUE(ui.io.Shown.empty());
  EXPECT_EQ(PresetsDoneText(r.Saved), "Done processing 3 presets!");
  // The expected contents follow from ThreeBank: each file needs the instruments its preset's
  // layers name and the samples those play, and nothing else of the bank.
  struct {
    const char* file;
    std::set<std::string> insts, samples;
  } want[] = {{"000-003-Lead.sf2", {"A"}, {"S0"}},
              {"000-001-Pad_Warm.sf2", {"A", "B"}, {"S0", "S1"}},
              {"128-000-Kit.sf2", {"C"}, {"S2"}}};
  for (auto& w : want) {
    SCOPED_TRACE(w.file);
    TSf2Riff one((dir / "out" / w.file).string(), false);
    // Asserted before the lists are read, since the checks below index AllPresets.
    ASSERT_EQ(one.FileType, 1);
    ASSERT_EQ(one.AllPresets.size(), 1u);
    EXPECT_EQ(Names(one, false), w.insts);
    EXPECT_EQ(Names(one, true), w.samples);
    EXPECT_EQ(one.INAM, "Test Bank");  // the source's INFO, not the file name
    EXPECT_EQ(one.ICMT, "made for tests");
  }
  // The global layer went along.
  TSf2Riff pad((dir / "out" / "000-001-Pad_Warm.sf2").string(), false);
  // The global layer plus the two that play A and B.
  ASSERT_EQ(pad.AllPresets[0]->numLayers(), 3);
  EXPECT_TRUE(pad.AllPresets[0]->Layers[0].Gens[48].Defined);
  EXPECT_EQ(pad.AllPresets[0]->Layers[0].Gens[48].Amount, 40);
}

// Files that exist before: 000-003-Lead.sf2 and 128-000-Kit.sf2.
struct TOverwriteCase {
  const char* what;
  std::vector<TAnswer> answers;
  int questions, saved, skipped;
  bool stopped, leadReplaced, kitReplaced, padWritten;
};

TEST(PresetExport, OverwriteAnswersDecideForThisAndLaterFiles) {
  // The export runs Lead, Pad/Warm, Kit. With "No to All" Lead is asked about and kept, Pad/Warm
  // is new and written without a question, and Kit is kept without another one: one question, one
  // saved, two skipped. Cancel ends at Lead, so even the new Pad/Warm is not written and nothing
  // counts as skipped.
  const TOverwriteCase cases[] = {
      {"No to All", {TAnswer::NoToAll}, 1, 1, 2, false, false, false, true},
      {"Yes to All", {TAnswer::YesToAll}, 1, 3, 0, false, true, true, true},
      {"Cancel", {TAnswer::Cancel}, 1, 0, 0, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    WriteBytes(dir / "three.sf2", BuildSf2(ThreeBank()));
    WriteBytes(dir / "000-003-Lead.sf2", {'o', 'l', 'd'});
    WriteBytes(dir / "128-000-Kit.sf2", {'o', 'l', 'd'});
    TUserIOScope ui;
    ui.io.Answers.assign(c.answers.begin(), c.answers.end());
    TSf2Riff doc((dir / "three.sf2").string(), false);
    std::vector<RPresetData*> all;
    for (auto& p : doc.AllPresets) all.push_back(p.get());
    // Exports into the folder that also holds the source bank, which is why the file count below
    // starts at 1.
    const TPresetExportResult r = SavePresetsAsFiles(&doc, all, dir.Path().string());
    const auto asked = ui.io.Of("ask");
    ASSERT_EQ(static_cast<int>(asked.size()), c.questions);
    EXPECT_EQ(asked[0], "Overwrite existing file? (" + (dir / "000-003-Lead.sf2").string() + ") ");
    EXPECT_EQ(r.Saved, c.saved);
    EXPECT_EQ(r.Skipped, c.skipped);
    EXPECT_EQ(r.Stopped, c.stopped);
    EXPECT_EQ(ReadAll(dir / "000-003-Lead.sf2") != "old", c.leadReplaced);
    EXPECT_EQ(ReadAll(dir / "128-000-Kit.sf2") != "old", c.kitReplaced);
    EXPECT_EQ(fs::exists(dir / "000-001-Pad_Warm.sf2"), c.padWritten);
    // Nothing left behind by the writes.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.Path())) files += e.is_regular_file();
    // The source bank, the two files that were there before, and Pad/Warm if it was written. A
    // leftover temporary file would raise the count.
    EXPECT_EQ(files, 1 + 2 + (c.padWritten ? 1 : 0));
  }
}

// Presets that share bank:preset and a name (or names alike after the
// replaced characters) each get a file: a later one never writes over the
// file an earlier one of the same export just made, whatever was answered
// about files that were there before.
TEST(PresetExport, PresetsOfTheSameFileNameEachGetAFile) {
  for (const TAnswer answer : {TAnswer::YesToAll, TAnswer::NoToAll}) {
    SCOPED_TRACE(answer == TAnswer::YesToAll ? "Yes to All" : "No to All");
    TTempDir dir;
    TFixBank b = ThreeBank();
    // Four presets now share two file names: both "Lead" at 0:3 give 000-003-Lead.sf2, and "Lea:d"
    // and "Lea/d" at 0:7 both become 000-007-Lea_d.sf2.
    b.Presets[1].Preset = 3;  // "Pad/Warm" at 0:3
    b.Presets[1].Name = "Lead";
    b.Presets[2] = {"Lea:d", 7, 0, {TFixZone{{Gen(41, 2)}, {}}}};
    b.Presets.push_back({"Lea/d", 7, 0, {TFixZone{{Gen(41, 1)}, {}}}});
    WriteBytes(dir / "bank.sf2", BuildSf2(b));
    fs::create_directory(dir / "out");
    WriteBytes(dir / "out" / "000-009-Old.sf2", {'o', 'l', 'd'});
    TUserIOScope ui;
    ui.io.Answers = {answer};
    TSf2Riff doc((dir / "bank.sf2").string(), false);
    ASSERT_EQ(doc.AllPresets.size(), 4u);
    std::vector<RPresetData*> all;
    for (auto& p : doc.AllPresets) all.push_back(p.get());
    const TPresetExportResult r = SavePresetsAsFiles(&doc, all, (dir / "out").string());
    EXPECT_TRUE(ui.io.Of("ask").empty());  // nothing existed before
    EXPECT_EQ(r.Saved, 4);
    ASSERT_EQ(r.Files.size(), 4u);
    // Files must list the paths really written, so four different entries mean that no name was
    // used twice.
    EXPECT_EQ(std::set<std::string>(r.Files.begin(), r.Files.end()).size(), 4u);
    std::multiset<std::string> insts;
    for (const std::string& f : r.Files) {
      EXPECT_EQ(fs::path(f).parent_path(), dir / "out");
      TSf2Riff one(f, false);
      ASSERT_EQ(one.FileType, 1) << f;
      ASSERT_EQ(one.AllPresets.size(), 1u);
      for (const std::string& n : Names(one, false)) insts.insert(n);
    }
    // A from the first Lead, A and B from the second, C from "Lea:d" and B from "Lea/d". A
    // multiset keeps the repeats, so a file that took the content of another preset would show
    // here.
    EXPECT_EQ(insts, (std::multiset<std::string>{"A", "A", "B", "B", "C"}));
    EXPECT_EQ(ReadAll(dir / "out" / "000-009-Old.sf2"), "old");
  }
}

TEST(PresetExport, StopEndsBeforeTheNextPresetAndKeepsWhatWasWritten) {
  TTempDir dir;
  WriteBytes(dir / "three.sf2", BuildSf2(ThreeBank()));
  TUserIOScope ui;
  ui.io.AbortAtStep = 1;  // Stop seen while the second preset comes up
  TSf2Riff doc((dir / "three.sf2").string(), false);
  std::vector<RPresetData*> all;
  for (auto& p : doc.AllPresets) all.push_back(p.get());
  fs::create_directory(dir / "out");
  const TPresetExportResult r = SavePresetsAsFiles(&doc, all, (dir / "out").string());
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.Saved, 1);
  ASSERT_EQ(r.Files.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "out" / "000-003-Lead.sf2"));
  // The directory holds exactly one entry, so the stopped export left no partial file either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

// The target folder does not exist. That counts as Failed, and the user sees a single error
// message.
TEST(PresetExport, UnwritableFolderFailsWithTheReasonShown) {
  TTempDir dir;
  WriteBytes(dir / "three.sf2", BuildSf2(ThreeBank()));
  TUserIOScope ui;
  TSf2Riff doc((dir / "three.sf2").string(), false);
  const TPresetExportResult r =
      SavePresetsAsFiles(&doc, {doc.AllPresets[0].get()}, (dir / "no such folder").string());
  EXPECT_TRUE(r.Failed);
  EXPECT_EQ(r.Saved, 0);
  EXPECT_EQ(ui.io.Of("error").size(), 1u);
}

TEST(PresetList, TextByteForByte) {
  TTempDir dir;
  TFixBank b = ThreeBank();
  // Replaces all of ThreeBank's INFO texts, including its comment, so the "Comments" line is
  // expected to stay empty.
  b.Info = {{"INAM", "My Bank"}, {"isng", "EMU8000"}, {"ICRD", "2024"}, {"IENG", "Me"}, {"ICOP", "(c)"}};
  // With "Zed" at 2:0 and "apple" at 2:7, the expected order shows that the numbers decide before
  // the names do.
  b.Presets.push_back({"apple", 7, 2, {TFixZone{{Gen(41, 0)}, {}}}});
  b.Presets.push_back({"Zed", 0, 2, {TFixZone{{Gen(41, 0)}, {}}}});
  WriteBytes(dir / "l.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "l.sf2").string(), false);
  ASSERT_EQ(doc.FileType, 1);
  EXPECT_EQ(PresetListText(doc),
            "Internal name = My Bank\r\n"
            "Version = 2.1\r\n"
            "Creation Date = 2024\r\n"
            "Designer = Me\r\n"
            "Copyright = (c)\r\n"
            "Comments = \r\n"
            "Target Engine = EMU8000\r\n"
            "\r\n"
            "Bank:Preset = Program(Instrument)\r\n"
            "000:001 = Pad/Warm\r\n"
            "000:003 = Lead\r\n"
            "002:000 = Zed\r\n"
            "002:007 = apple\r\n"
            "128:000 = Kit\r\n");
  // Without presets: the nine header lines only.
  TSf2Riff empty((dir / "e.sf2").string(), false, false, true);
  // Seven INFO lines, a blank one and the heading make nine. The heading is 33 characters plus CR
  // LF, so the last 35 must be the heading itself, with no preset line after it.
  const std::string t = PresetListText(empty);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 9);
  EXPECT_EQ(t.substr(t.size() - 35), "Bank:Preset = Program(Instrument)\r\n");
}

TEST(PresetList, SortedWithoutRegardToCase) {
  TTempDir dir;
  TSf2Riff doc((dir / "n.sf2").string(), false, false, true);
  // Same number part: the names decide, case aside.
  for (auto [n, p] : std::vector<std::pair<const char*, int>>{{"beta", 0}, {"Alpha", 0}, {"alpha2", 0}}) {
    // Built by hand and put straight into the document, which takes ownership. The bank is left at
    // its initial value, and all three share 0:0, so only the names can order them.
    auto pd = std::make_unique<RPresetData>();
    pd->Sf2 = &doc;
    pd->PresetName = n;
    pd->Preset = static_cast<uint8_t>(p);
    doc.AllPresets.push_back(std::move(pd));
  }
  const std::string t = PresetListText(doc);
  EXPECT_NE(t.find("000:000 = Alpha\r\n000:000 = alpha2\r\n000:000 = beta\r\n"), std::string::npos) << t;
}

// --- the real bank ---

std::vector<uint8_t> RenderBytes(const fs::path& bank, const fs::path& midi, const fs::path& wav) {
  // A negative peak means that rendering failed, and the result is then empty. Two failed renders
  // would compare equal, so the caller has to check the size before it compares.
  if (FluidSynthPeak(bank, midi, wav) < 0) return {};
  return ReadBytes(wav);
}

TEST(PresetExportRealBank, EveryPresetOfTimGM6mbAsItsOwnFile) {
  if (!fs::exists(kTim)) GTEST_SKIP() << "TimGM6mb.sf2 not installed";
  TTempDir dir;
  TUserIOScope ui;
  TSf2Riff src(kTim, false);
  ASSERT_EQ(src.FileType, 1);
  std::vector<RPresetData*> all;
  for (auto& p : src.AllPresets) all.push_back(p.get());
  const TPresetExportResult r = SavePresetsAsFiles(&src, all, dir.Path().string());
  // Shown may be empty when the count is wrong, so it is tested before its first message is read.
  ASSERT_EQ(r.Saved, static_cast<int>(all.size())) << (ui.io.Shown.empty() ? "" : ui.io.Shown[0].Text);
  EXPECT_TRUE(ui.io.Shown.empty());
  for (RPresetData* sp : all) {
    const fs::path file = dir / PresetFileName(sp);
    SCOPED_TRACE(file.filename().string());
    // What the preset plays: its instruments, their samples and the stereo
    // partners of those.
    std::set<std::string> insts, samples;
    // Builds the expected names from the source bank's own links, independently of the exporter,
    // to compare with what the written file holds.
    for (auto& L : sp->Layers) {
      // A global layer has no instrument, and likewise a global split no sample; both are passed
      // over.
      if (!L.Instrument) continue;
      insts.insert(L.Instrument->IName);
      for (auto& S : L.Instrument->SplitIGENs) {
        if (!S.Sample) continue;
        samples.insert(S.Sample->SName);
        // The partner belongs in the file even if no split of this preset plays it, as the link
        // would otherwise have no target.
        if (S.Sample->SampleLink) samples.insert(S.Sample->SampleLink->SName);
      }
    }
    TSf2Riff one(file.string(), false);
    ASSERT_EQ(one.FileType, 1);
    ASSERT_EQ(one.AllPresets.size(), 1u);
    const RPresetData& p = *one.AllPresets[0];
    EXPECT_EQ(p.Bank, sp->Bank);
    EXPECT_EQ(p.Preset, sp->Preset);
    EXPECT_EQ(p.PresetName, sp->PresetName);
    // The numbers of layers must match too, so a global layer that got lost is noticed although it
    // adds no instrument name.
    EXPECT_EQ(p.numLayers(), sp->numLayers());
    EXPECT_EQ(Names(one, false), insts);
    EXPECT_EQ(Names(one, true), samples);
  }
  // Returns instead of skipping: the checks on the files' contents have already run and count
  // without the synthesizer.
  if (!FluidSynthAvailable()) return;
  // A piano, strings, a drum kit and a layered preset play exactly as in the
  // whole bank.
  for (auto [bank, preset] : std::vector<std::pair<int, int>>{{0, 0}, {0, 48}, {0, 61}, {128, 0}}) {
    SCOPED_TRACE(std::to_string(bank) + ":" + std::to_string(preset));
    RPresetData* sp = nullptr;
    for (RPresetData* p : all)
      if (p->Bank == bank && p->Preset == preset) sp = p;
    // Stops here if the bank lacks the preset, before the pointer is used for the file name.
    ASSERT_NE(sp, nullptr);
    // Both renders play the same MIDI file, so the bank is the only thing that differs.
    WriteNoteMidi(dir / "n.mid", bank, preset);
    const auto before = RenderBytes(kTim, dir / "n.mid", dir / "a.wav");
    const auto after = RenderBytes(dir / PresetFileName(sp), dir / "n.mid", dir / "b.wav");
    // Guards the comparison below: an empty or very short render would prove nothing.
    ASSERT_GT(before.size(), 10000u);
    EXPECT_TRUE(before == after) << "the exported preset sounds different";
  }
}

}  // namespace
}  // namespace zanit
