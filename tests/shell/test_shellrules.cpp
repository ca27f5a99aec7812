// What the main window shows, computed from documents without a window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "ShellRules.h"
#include "Sf2Undo.h"

namespace zanit {
namespace {

using namespace zanit::test;

TEST(ShellRules, NodeTextsAndUse) {
  TFixBank b = SimpleBank();
  b.Samples.push_back(b.Samples[0]);
  b.Samples[1].Name = "Spare";
  // Lonely has two zones and no global one, yet after loading its index 0 reads "Global". So the
  // sample zone ends up at index 1 and the pan zone, which names no sample, at index 2. No preset
  // points to Lonely, which makes it the unused instrument below.
  b.Insts.push_back({"Lonely", {TFixZone{{Gen(gSampleID, 0)}, {}}, TFixZone{{Gen(gPan, 3)}, {}}}});
  b.Presets[0].Preset = 25;
  b.Presets[0].Name = "Strings";
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "b.sf2").string(), true);
  // Fatal on purpose: the lines below index AllPresets, AllInsts and AllSamples without a bounds
  // check.
  ASSERT_EQ(doc.FileType, 1);
  // Bank and number are padded to three digits, so 25 becomes "025" and the text order of presets
  // matches their numeric order.
  EXPECT_EQ(PresetNodeText(*doc.AllPresets[0]), "000:025 = Strings");
  EXPECT_EQ(LayerNodeText(*doc.AllPresets[0], 0), "Global");
  EXPECT_EQ(LayerNodeText(*doc.AllPresets[0], 1), "Sine Inst");
  const RInstData& lonely = *doc.AllInsts[1];
  EXPECT_EQ(SplitNodeText(lonely, 0), "Global");
  EXPECT_EQ(SplitNodeText(lonely, 1), "Sine");
  EXPECT_EQ(SplitNodeText(lonely, 2), "UNK?");  // a zone without a sample
  EXPECT_TRUE(SampleIsUsed(doc, doc.AllSamples[0].get()));
  EXPECT_FALSE(SampleIsUsed(doc, doc.AllSamples[1].get()));
  EXPECT_TRUE(InstrumentIsUsed(doc, doc.AllInsts[0].get()));
  EXPECT_FALSE(InstrumentIsUsed(doc, doc.AllInsts[1].get()));
  // Delete applies to unused samples and instruments, presets, and zones above 0.
  auto node = [](TNodeType t, int index = -1, RSampleData* sd = nullptr, RInstData* id = nullptr,
                 RPresetData* pd = nullptr) { return TTreeData{t, "", index, sd, id, pd}; };
  EXPECT_FALSE(NodeCanBeDeleted(doc, node(TNodeType::nSample, 0, doc.AllSamples[0].get())));
  EXPECT_TRUE(NodeCanBeDeleted(doc, node(TNodeType::nSample, 1, doc.AllSamples[1].get())));
  // The index is -1 for instruments and presets; for an instrument the answer depends on whether a
  // preset uses the object passed in.
  EXPECT_FALSE(NodeCanBeDeleted(doc, node(TNodeType::nInstrument, -1, nullptr, doc.AllInsts[0].get())));
  EXPECT_TRUE(NodeCanBeDeleted(doc, node(TNodeType::nInstrument, -1, nullptr, doc.AllInsts[1].get())));
  EXPECT_TRUE(NodeCanBeDeleted(doc, node(TNodeType::nPreset, -1, nullptr, nullptr, doc.AllPresets[0].get())));
  // Lonely itself may be deleted, as checked above, but its zone 0 may not: the rule for zones
  // looks at the index, not at use.
  EXPECT_FALSE(NodeCanBeDeleted(doc, node(TNodeType::nSplit, 0, nullptr, doc.AllInsts[1].get())));
  EXPECT_TRUE(NodeCanBeDeleted(doc, node(TNodeType::nSplit, 1, nullptr, doc.AllInsts[1].get())));
  EXPECT_FALSE(NodeCanBeDeleted(doc, node(TNodeType::nLayer, 0, nullptr, nullptr, doc.AllPresets[0].get())));
  EXPECT_TRUE(NodeCanBeDeleted(doc, node(TNodeType::nLayer, 1, nullptr, nullptr, doc.AllPresets[0].get())));
  // A heading node carries neither an index nor an object, so its type alone must settle the
  // answer before a pointer is followed.
  EXPECT_FALSE(NodeCanBeDeleted(doc, node(TNodeType::nSamples)));

  // One unused sample: no purge advice; the caption and document list.
  auto stats = ComputeStatistics(doc, false, false);
  // Rows are addressed by position, so a row inserted into the statistics shifts the indexes used
  // here.
  EXPECT_EQ(stats[1].Key, "Nr of samples not used");
  EXPECT_EQ(stats[1].Value, "1");
  EXPECT_EQ(stats[4].Key, "Nr of  presets");
  EXPECT_EQ(stats[5].Value, "5 (<=65536)");
  // The flag shows up in two forms: "[changed]" in the document list and "*" after the file name
  // in the caption.
  doc.FChanged = true;
  EXPECT_EQ(DocumentListText(0, &doc), "1: b [changed]");
  EXPECT_EQ(DocumentListText(3, nullptr), "4: empty");
  EXPECT_EQ(WindowCaption("0.994", &doc, "b 2026-12-13.snap"),
            "Zanit SoundFont Editor (0.994) - " + doc.FileName + "* (Snapshot: b 2026-12-13.snap)");
  EXPECT_EQ(WindowCaption("0.994", nullptr, ""), "Zanit SoundFont Editor (0.994)");
}

TEST(ShellRules, PurgeAdviceNeedsTwoUnused) {
  TFixBank b = SimpleBank();
  for (const char* n : {"A", "B"}) {
    // The copies differ from sample 0 in name alone. The zones keep pointing to the old sample
    // index, so A and B are both unused and the count is 2, the lowest that brings the advice.
    TFixSample s = b.Samples[0];
    s.Name = n;
    b.Samples.push_back(s);
  }
  TTempDir dir;
  TUserIOScope ui;
  WriteBytes(dir / "b.sf2", BuildSf2(b));
  TSf2Riff doc((dir / "b.sf2").string(), true);
  EXPECT_EQ(ComputeStatistics(doc, false, false)[1].Value, "2 - PURGE!");
  // With the second argument true the count stays and the advice goes.
  EXPECT_EQ(ComputeStatistics(doc, true, false)[1].Value, "2");
}

TEST(ShellRules, FileInfoEditing) {
  // The test writes no file at this path; the folder in row 0 is taken from the path text.
  TSf2Riff doc("/tmp/x/Info.sf2", false, false, true);
  doc.ifil = {2, 4};
  auto rows = FileInfoRows(doc);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].Value, "/tmp/x");
  EXPECT_EQ(rows[3].Value, "2.4");
  EXPECT_FALSE(rows[3].Editable);
  EXPECT_TRUE(rows[2].Editable);
  // The two halves of a version are read separately, and a half that is no number keeps the
  // document's value: from 2.4, "3.x" gives 3.4 and "x.7" gives 2.7. "2.01" has minor 1, as
  // numbers drop the leading zero. Text without a dot changes nothing.
  struct Case { const char* version; sfVersion expected; } cases[] = {
      {"3.x", {3, 4}}, {"2.01", {2, 1}}, {"x.7", {2, 7}}, {"27", {2, 4}}, {"", {2, 4}}};
  for (auto c : cases) {
    // ApplyFileInfoRows writes into the document, so each case needs a fresh start. Without the
    // reset, "27" would run on the 2.7 left by "x.7" and not yield the expected 2.4.
    doc.ifil = {2, 4};
    // Row 3 is marked as not editable, but ApplyFileInfoRows reads its text regardless of that
    // flag.
    rows[3].Value = c.version;
    ApplyFileInfoRows(doc, rows);
    EXPECT_EQ(doc.ifil, c.expected) << c.version;
  }
  rows[2].Value = "New Name";
  rows[7].Value = "A comment";
  EXPECT_TRUE(ApplyFileInfoRows(doc, rows));
  EXPECT_EQ(doc.INAM, "New Name");
  EXPECT_EQ(doc.ICMT, "A comment");
  // The result tells whether anything changed. The same rows applied twice give false, and the
  // empty version still in row 3 leaves 2.4 alone.
  EXPECT_FALSE(ApplyFileInfoRows(doc, rows));
  // Texts longer than the file holds are cut, and named.
  rows[5].Value = std::string(300, 'd');
  rows[7].Value = std::string(70000, 'c');
  std::vector<std::pair<std::string, size_t>> cut;
  EXPECT_TRUE(ApplyFileInfoRows(doc, rows, &cut));
  EXPECT_EQ(doc.IENG, std::string(255, 'd'));
  EXPECT_EQ(doc.ICMT, std::string(65535, 'c'));
  // Each pair holds the row's key and the length kept, not the length given: 300 characters are
  // reported as 255, and 70000 as 65535. The pairs follow the order of the rows.
  EXPECT_EQ(cut, (std::vector<std::pair<std::string, size_t>>{{rows[5].Key, 255}, {rows[7].Key, 65535}}));
}

TEST(ShellRules, CommandLineAndWindowCoords) {
  // Starting from -1 proves that the 0 for the bank was really parsed.
  int b = -1, p = -1;
  EXPECT_TRUE(ParsePresetArgument("/0:25", b, p));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(p, 25);
  for (const char* bad : {"0:25", "/0", "/0:25:1", "/a:1", "/1:", "/"}) EXPECT_FALSE(ParsePresetArgument(bad, b, p)) << bad;
  TWindowRect r;
  // The order is top, left, width, height. A left edge on the screen stays where it is and the
  // width is trimmed to what remains: 1920 - 30 = 1890. The height of 700 fits into 1080 - 40 and
  // is kept.
  ASSERT_TRUE(ParseWindowCoords("40,30,5000,700", 1920, 1080, r));
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(r.Left, 30);
  EXPECT_EQ(r.Width, 1890);
  EXPECT_EQ(r.Height, 700);
  EXPECT_FALSE(ParseWindowCoords("40,30,800", 1920, 1080, r));
  EXPECT_FALSE(ParseWindowCoords("a,b,c,d", 1920, 1080, r));
}

// A settings file from another screen, or one edited by hand, must not put
// the window out of sight or give it no size.
TEST(ShellRules, WindowCoordsStayOnTheScreen) {
  struct TCase {
    const char* Text;
    bool Ok;
    TWindowRect Want;
  };
  // A position beyond the screen is pulled back by the size, which is first capped to the screen:
  // left 2500 becomes 1920 - 800 = 1120, top 1500 becomes 1080 - 600 = 480. Left and width of
  // 2147483647 check that adding the two does not overflow an int, while 99999999999 does not fit
  // one and is refused, as are a size of zero or less and a fifth number.
  const TCase cases[] = {
      {"-20,-5,800,600", true, {0, 0, 800, 600}},
      // Saved on a second screen to the right of this one: moved on it.
      {"40,2500,800,600", true, {40, 1120, 800, 600}},
      {"1500,30,800,600", true, {480, 30, 800, 600}},
      {"5000,5000,3000,2000", true, {0, 0, 1920, 1080}},
      {"40,30,0,600", false, {}},
      {"40,30,800,-600", false, {}},
      {"40,2147483647,2147483647,600", true, {40, 0, 1920, 600}},
      {"99999999999,30,800,600", false, {}},
      {"40,30,800,600,7", false, {}},
  };
  for (const TCase& c : cases) {
    TWindowRect r;
    ASSERT_EQ(ParseWindowCoords(c.Text, 1920, 1080, r), c.Ok) << c.Text;
    // For refused text the contents of the rectangle are left open, so callers have to look at the
    // result first.
    if (!c.Ok) continue;
    EXPECT_EQ(r.Top, c.Want.Top) << c.Text;
    EXPECT_EQ(r.Left, c.Want.Left) << c.Text;
    EXPECT_EQ(r.Width, c.Want.Width) << c.Text;
    EXPECT_EQ(r.Height, c.Want.Height) << c.Text;
  }
}

TEST(ShellRules, StartArgumentsAndButtonLetters) {
  TTempDir dir;
  WriteBytes(dir / "a.sf2", BuildSf2(SimpleBank()));
  // This file exists, so it is refused for its kind and not for being absent.
  WriteBytes(dir / "notes.txt", std::vector<uint8_t>{1, 2});
  const std::string a = (dir / "a.sf2").string(), missing = (dir / "gone.sf2").string();
  // Six arguments go in: one file, one preset and three refusals come out, the latter in the order
  // given. The empty argument is dropped without a report.
  const TStartArguments r =
      SortStartArguments({missing, a, "/0:25", dir.Path().string(), (dir / "notes.txt").string(), ""});
  EXPECT_EQ(r.Files, std::vector<std::string>{a});
  ASSERT_EQ(r.Refused.size(), 3u);
  EXPECT_EQ(r.Refused[0], std::make_pair(missing, std::string("No such file or directory")));
  EXPECT_EQ(r.Refused[1].first, dir.Path().string());
  EXPECT_EQ(r.Refused[2].second, "Not a SoundFont, DLS or snapshot file");
  EXPECT_TRUE(r.GotoPreset);
  EXPECT_EQ(r.Preset, 25);

  // The letter comes back in upper case, and 0 means there is none. As in Qt captions, "&&" is a
  // literal ampersand, so "A&&B &c" yields C, and an ampersand at the end marks nothing.
  const std::pair<const char*, char> letters[] = {{"New Prese&t", 'T'}, {"Sn&apshot", 'A'}, {"&open File", 'O'},
                                                  {"Reverb", 0},        {"Save && go", 0},  {"A&&B &c", 'C'},
                                                  {"trailing&", 0}};
  for (auto& [caption, letter] : letters) EXPECT_EQ(MnemonicOf(caption), letter) << caption;
}

TEST(ShellRules, NodeSortingIgnoresCase) {
  // A plain byte comparison would put "Banana" first, since upper-case letters precede lower-case
  // ones in ASCII.
  EXPECT_LT(CompareNodeTexts("apple", "Banana"), 0);
  // A result of 0 therefore does not mean that the texts are identical.
  EXPECT_EQ(CompareNodeTexts("Piano", "piano"), 0);
  // The numbers decide before the names are reached.
  EXPECT_GT(CompareNodeTexts("000:001 = A", "000:000 = Z"), 0);
}


TEST(ShellRules, SnapshotNamesAreUniqueWithoutWaiting) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 116 and 10 stand for November 2016.
  t.tm_year = 116;
  t.tm_mon = 10;
  t.tm_mday = 17;
  t.tm_hour = 14;
  t.tm_min = 1;
  t.tm_sec = 27;
  EXPECT_EQ(SnapshotStamp(t), "[2016-11-17_14;01;27]");
  EXPECT_EQ(SnapshotEnding(""), ".snap");
  EXPECT_EQ(SnapshotEnding("before edit"), " (before edit).snap");
  // Characters that cannot stand in a file name (and path separators) are replaced.
  EXPECT_EQ(SnapshotEnding("a/b\\c:d*e?f\"g<h>i|j"), " (a_b_c_d_e_f_g_h_i_j).snap");
  // Dots are kept and just the separator is replaced, which is enough to keep the name inside its
  // folder.
  EXPECT_EQ(CleanFileNameText("../x"), ".._x");
  // Taken names move the stamp on by a second each: never overwritten.
  std::tm lt{};
  const std::time_t now = 1479391287;
  // The expected stamps use local time too, so the test holds in whatever time zone it runs.
  localtime_r(&now, &lt);
  const std::string first = "/d/Piano" + SnapshotStamp(lt) + ".snap";
  std::set<std::string> taken{first};
  // Whether a name is taken is asked through the callback, so no files are needed. The first name
  // is taken, so the stamp moves to now + 1 at once and may run ahead of the clock.
  const std::string n = UniqueSnapshotName("/d/Piano", now, ".snap", [&](const std::string& s) { return taken.count(s) > 0; });
  const std::time_t next = now + 1;
  localtime_r(&next, &lt);
  EXPECT_EQ(n, "/d/Piano" + SnapshotStamp(lt) + ".snap");
  // Unlike CleanFileNameText, which replaces such characters, this check rejects the name. Empty
  // text, ".." and control characters such as a tab fail as well.
  for (const char* bad : {"", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "..", "a\tb"})
    EXPECT_FALSE(IsValidFileName(bad)) << bad;
  EXPECT_TRUE(IsValidFileName("My Bank (2)"));
}

TEST(ShellRules, SnapshotListOfASoundFont) {
  TTempDir dir;
  const auto bank = dir / "Piano.sf2";
  WriteBytes(bank.string(), {1});
  for (const char* f : {"Piano[2016-11-17_14;01;27].snap", "Piano.snap", "PianoX[2016-11-17_14;01;27].snap",
                        "Piano[2016-11-17_14;01;27].swav"})
    WriteBytes((dir / f).string(), {1});
  // A snapshot names the SoundFont it was written from: "Piano[old].sf2"'s
  // begin with "Piano[" too, but are not Piano's.
  auto snapshotOf = [&](const char* file, const std::string& sf2) {
    // The count includes the closing zero unit: "Piano.sf2" has 9 characters, so 10 is stored, low
    // byte first. Each character then takes two bytes, the second zero, which holds for ASCII
    // names like these.
    const size_t units = sf2.size() + 1;
    std::vector<uint8_t> b{static_cast<uint8_t>(units), static_cast<uint8_t>(units >> 8)};
    for (char c : sf2) b.insert(b.end(), {static_cast<uint8_t>(c), 0});
    b.insert(b.end(), {0, 0});
    WriteBytes((dir / file).string(), b);
  };
  snapshotOf("Piano[2020-01-01_00;00;00] (x).snap", "Piano.sf2");
  snapshotOf("Piano[old][2016-11-17_14;01;27].snap", "Piano[old].sf2");
  // This one stores a full path instead of a bare file name and must be left out just the same.
  snapshotOf("Piano[old] (y).snap", (dir / "Piano[old].sf2").string());
  const auto all = ListSnapshotFiles(bank.string(), false);
  // The two hits are the 2016 and 2020 stamps. The first holds a single byte and names no
  // SoundFont, so its file name is enough to list it.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(std::filesystem::path(all[0]).filename(), "Piano[2016-11-17_14;01;27].snap");
  // Opening offers only snapshots written after the SoundFont.
  std::filesystem::last_write_time(all[0], std::filesystem::last_write_time(bank) - std::chrono::hours(1));
  // An hour either way keeps the outcome clear of the file system's time resolution. The file's
  // time decides, not the stamp in its name, which says 2020 although the SoundFont was written
  // during this run.
  std::filesystem::last_write_time(all[1], std::filesystem::last_write_time(bank) + std::chrono::hours(1));
  const auto newer = ListSnapshotFiles(bank.string(), true);
  ASSERT_EQ(newer.size(), 1u);
  EXPECT_EQ(newer[0], all[1]);
}

TEST(ShellRules, UndoHint) {
  EXPECT_EQ(UndoHintText({}), "");
  // The last entry of the list is the latest action and is printed first.
  EXPECT_EQ(UndoHintText({UndoNewSamples, UndoEditInfo}), "Undo actions:\nedit info\nnew sample");
  std::vector<int> eight(8, UndoDelPreset);
  // At most six actions are listed, so 8 - 6 = 2 are merely counted. Entry 0 is the oldest and
  // falls among those, so its text must not appear.
  eight[0] = UndoAll;
  EXPECT_EQ(UndoHintText(eight), "Undo actions:\ndelete preset\ndelete preset\ndelete preset\ndelete preset\n"
                                 "delete preset\ndelete preset\n  and 2 more...");
  EXPECT_EQ(UndoActionText(UndoEditLayer), "edit layer");
  // An unknown action number gives empty text.
  EXPECT_EQ(UndoActionText(99), "");
}

}  // namespace
}  // namespace zanit
