// What the browse pages show and enable, and the history position, without
// a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BrowseRules.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

using zanit::test::TTempDir;

// The seven flags are all bool and fill TBrowseButtons by position, so a reordered field still
// compiles but shifts every expectation below.
TBrowseButtons B(bool add, bool rmFolder, bool copy, bool open, bool pin, bool rmCached, bool group) {
  return {add, rmFolder, copy, open, pin, rmCached, group};
}

TEST(BrowseRules, ButtonsFollowClicksAndPages) {
  const TBrowseButtons start = B(true, false, false, false, false, false, false);
  struct Case {
    TFolderLevel level;
    TBrowseButtons want;
  };
  // Each click from the starting state; copy only for a preset, pin only
  // for a preset, open only after a file.
  const Case cases[] = {
      {TFolderLevel::Folder, B(true, true, false, false, false, false, false)},
      {TFolderLevel::File, B(true, false, false, true, false, false, false)},
      {TFolderLevel::Preset, B(true, false, true, false, true, false, false)},
      {TFolderLevel::None, start},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderClickButtons(c.level, start), c.want) << static_cast<int>(c.level);
  // A file, then one of its presets: open stays, pin and copy come.
  EXPECT_EQ(FolderClickButtons(TFolderLevel::Preset, FolderClickButtons(TFolderLevel::File, start)),
            B(true, false, true, true, true, false, false));
  // A preset, then a file: pin and copy go.
  EXPECT_EQ(FolderClickButtons(TFolderLevel::File, FolderClickButtons(TFolderLevel::Preset, start)),
            B(true, false, false, true, false, false, false));

  // Starting with everything on shows which buttons a page forces off. The second argument matters
  // for the remove-cached flag on the cache page, while on the folders page it stays off even when
  // true is passed.
  const TBrowseButtons all = B(true, true, true, true, true, true, true);
  EXPECT_EQ(PageButtons(TBrowsePage::Cache, false, all), B(false, false, false, false, false, false, true));
  EXPECT_EQ(PageButtons(TBrowsePage::Cache, true, all), B(false, false, false, false, false, true, true));
  EXPECT_EQ(PageButtons(TBrowsePage::Folders, true, all), B(true, true, true, true, true, false, false));
  // A click on a cached preset switches open and remove-cached on together, any other click
  // switches both off, and the group button is left as it was.
  EXPECT_EQ(CacheClickButtons(true, B(false, false, false, false, false, false, true)),
            B(false, false, false, true, false, true, true));
  EXPECT_EQ(CacheClickButtons(false, B(false, false, false, true, false, true, true)),
            B(false, false, false, false, false, false, true));
}

TEST(BrowseRules, HistoryPositions) {
  struct Case {
    const char* value;
    bool ok;
    THistoryPosition want;
  };
  // The last four fields are bank:preset:layer, instrument:split, sample and node kind, and a lone
  // "-" marks a field as absent. So ">0:5:1>12:3>40>6" gives bank 0, preset 5, layer 1, instrument
  // 12, split 3, sample 40 and kind 6, while an absent field leaves its Has flag false and its
  // numbers 0.
  const Case cases[] = {
      {"/b/x.sf2>0:5:1>12:3>40>6", true, {true, 0, 5, 1, true, 12, 3, true, 40, 6}},
      {"/b/x.sf2>128:0:0>->->6", true, {true, 128, 0, 0, false, 0, 0, false, 0, 6}},
      {"/b/x.sf2>->->7>4", true, {false, 0, 0, 0, false, 0, 0, true, 7, 4}},
      {"/b/x.sf2>->->->0", false, {}},
      // Fields between the fifth and the third missing: no position.
      {"/b/x.sf2>0:5:1>6", false, {}},
      {"/b/x.sf2>0:5:1>12:3>6", false, {}},
      {"/b/x.sf2", false, {}},
      // Not numbers, the wrong count of them, or out of range.
      {"/b/x.sf2>0:5>12:3>40>6", false, {}},
      {"/b/x.sf2>a:5:1>->->6", false, {}},
      {"/b/x.sf2>0:5:1:2>->->6", false, {}},
      {"/b/x.sf2>65536:0:0>->->6", false, {}},
      {"/b/x.sf2>0:65535:0>->->6", true, {true, 0, 65535, 0, false, 0, 0, false, 0, 6}},
      {"/b/x.sf2>->-1:0>->5", false, {}},
      {"/b/x.sf2>->->->11", false, {}},
      // A path with the separators in it.
      {"/b/a>b<c.sf2>1:2:0>->->6", true, {true, 1, 2, 0, false, 0, 0, false, 0, 6}},
  };
  for (const Case& c : cases) {
    THistoryEntry e;
    // The parse result is not checked here, because malformed rows are judged by what
    // HistoryPosition returns.
    ParseHistoryEntry(c.value, e);
    THistoryPosition p;
    EXPECT_EQ(HistoryPosition(e, p), c.ok) << c.value;
    // After a refusal the contents of p are not compared, so callers must not rely on them.
    if (!c.ok) continue;
    EXPECT_EQ(p.HasPreset, c.want.HasPreset) << c.value;
    EXPECT_EQ(p.Bank, c.want.Bank) << c.value;
    EXPECT_EQ(p.Preset, c.want.Preset) << c.value;
    EXPECT_EQ(p.Layer, c.want.Layer) << c.value;
    EXPECT_EQ(p.HasInstrument, c.want.HasInstrument) << c.value;
    EXPECT_EQ(p.Instrument, c.want.Instrument) << c.value;
    EXPECT_EQ(p.Split, c.want.Split) << c.value;
    EXPECT_EQ(p.HasSample, c.want.HasSample) << c.value;
    EXPECT_EQ(p.Sample, c.want.Sample) << c.value;
    EXPECT_EQ(p.NodeKind, c.want.NodeKind) << c.value;
  }
}

TEST(BrowseRules, HistoryEntriesRoundTrip) {
  // The path itself contains ">" and "<", so the entry can only be read back by taking its fields
  // from the end.
  const THistoryEntry e = MakeHistoryEntry("/m/Ä b>c<d.sf2", 0, 5, 1, 12, 3, 40, 6);
  EXPECT_EQ(FormatHistoryEntry(e), "/m/Ä b>c<d.sf2>0:5:1>12:3>40>6");
  // A bank, instrument or sample of -1 is written as "-", and the layer or split that belongs to
  // it is dropped.
  EXPECT_EQ(FormatHistoryEntry(MakeHistoryEntry("/x.sf2", -1, -1, 0, -1, 0, -1, 0)), "/x.sf2>->->->0");
  THistoryEntry back;
  ASSERT_TRUE(ParseHistoryEntry(FormatHistoryEntry(e), back));
  EXPECT_EQ(back, e);
}

TEST(BrowseRules, TextsAndPaths) {
  // Each "&" is doubled on its own, so a pair already in the name becomes four.
  EXPECT_EQ(MenuCaption("/banks/Rock & Roll/a&&b.sf2"), "/banks/Rock && Roll/a&&&&b.sf2");
  EXPECT_EQ(CachedPresetText({"/banks/My Piano.sf2", 128, 0}, "Drums"), "My Piano.sf2 - 128:000 = Drums");
  EXPECT_EQ(BrowseFilePath("/banks", "a.sf2"), "/banks/a.sf2");
  // The root already ends in a slash, so joining must not add a second one.
  EXPECT_EQ(BrowseFilePath("/", "a.sf2"), "/a.sf2");
  EXPECT_EQ(FolderOf("/a.sf2"), "/");
  EXPECT_EQ(FileNameOnly("/x/y/z.sf2"), "z.sf2");
  // The folders of the open documents, each once (exact: case counts).
  EXPECT_EQ(FoldersOfDocuments({"/a/x.sf2", "", "/a/y.sf2", "/A/z.sf2"}),
            (std::vector<std::string>{"/a", "/A"}));
}

TEST(BrowseRules, ListsSf2FilesOfTheFolderOnly) {
  TTempDir dir;
  namespace fs = std::filesystem;
  // The extension is matched in any letter case but must come last, which admits "A.SF2" and drops
  // "d.sf2.bak". Each temporary stream closes at once, so the files are complete before the
  // listing.
  for (const char* n : {"b.sf2", "A.SF2", "c.sf3", "notes.txt", "d.sf2.bak"}) std::ofstream((dir / n).string()) << "x";
  fs::create_directory(dir / "sub");
  std::ofstream((dir / "sub" / "e.sf2").string()) << "x";
  // A folder with a matching name must not be listed as a file.
  fs::create_directory(dir / "folder.sf2");
  // A link counts by what it points to: the one to b.sf2 is listed, the dangling one is left out.
  fs::create_symlink(dir / "b.sf2", dir / "link.sf2");
  fs::create_symlink(dir / "gone", dir / "dangling.sf2");
  EXPECT_EQ(ListSf2Files(dir.Path().string()), (std::vector<std::string>{"A.SF2", "b.sf2", "link.sf2"}));
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(ListSf2Files((dir / "missing").string()).empty());
}

}  // namespace
}  // namespace zanit
