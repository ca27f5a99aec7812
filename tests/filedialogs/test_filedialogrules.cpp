// What the own file dialogs decide, without a window: completion, the Open
// and Save buttons, the favourites menu and the preview's preset list.
#include <gtest/gtest.h>

#include <set>

#include "FileDialogRules.h"

namespace zanit {
namespace {

// A folder "/d" with a few files and a sub-folder, as the buttons see it.
TFileProbe FakeFolder(std::set<std::string> files, std::set<std::string> folders) {
  TFileProbe p;
  // A folder counts as existing too, so only IsFolder tells it from a file. The sets are captured
  // by copy, which keeps the probe valid after the arguments are gone.
  p.Exists = [=](const std::string& s) { return files.count(s) || folders.count(s); };
  p.IsFolder = [=](const std::string& s) { return folders.count(s) > 0; };
  // Text containing ".." gives an empty string; other paths come back unchanged, so the expected
  // paths below are simply folder, slash and name.
  p.Canonical = [](const std::string& s) { return s.find("..") == std::string::npos ? s : std::string(); };
  return p;
}

// "Epiano.sf2" contains "pia" but does not begin with it, so it must stay out. Matches keep the
// order of the input list, and empty text offers nothing rather than everything.
TEST(FileDialogRules, CompletionMatchesNamesBeginningWithTheTextIgnoringCase) {
  const std::vector<std::string> files = {"Organ.sf2", "Piano.sf2", "piano2.sf2", "Epiano.sf2"};
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"pia", {"Piano.sf2", "piano2.sf2"}},
      {"PIANO2", {"piano2.sf2"}},
      {"o", {"Organ.sf2"}},
      {"x", {}},
      {"", {}},
      {std::string("pi\x01", 3), {}},  // not a path: no list
  };
  for (const auto& c : cases) EXPECT_EQ(CompletionMatches(files, c.text), c.want) << c.text;
}

TEST(FileDialogRules, ListedFilesMatchThePatternsIgnoringCaseAndAreKeptOnce) {
  std::vector<std::string> files;
  // Of these nine names three remain. A pattern must match up to the end, which drops "d.sf2x" and
  // "sub.sf2/x"; a bare ".sf2" has no name before the extension; the second "a.SF2" is a
  // duplicate.
  for (const char* n : {"a.SF2", "b.dls", "c.sf", "d.sf2x", "e", ".sf2", "a.SF2", "f.Dls", "sub.sf2/x"})
    AddListedFile(files, n, "*.sf2;*.dls");
  EXPECT_EQ(files, (std::vector<std::string>{"a.SF2", "b.dls", "f.Dls"}));
}

// The name as typed is tried before the extension is added: "noext" exists and is accepted as it
// stands, while "Piano" does not and becomes "Piano.sf2". A full path may contain slashes, a
// relative name may not.
TEST(FileDialogRules, OpenButtonSteps) {
  const TFileProbe fs = FakeFolder({"/d/Piano.sf2", "/d/x.sf2.sf2", "/d/noext"}, {"/d", "/d/sub", "/"});
  struct Case {
    std::string text;
    TDlgStep step;
    std::string path;
  } cases[] = {
      {"", TDlgStep::Nothing, ""},
      {"Piano.sf2", TDlgStep::Accept, "/d/Piano.sf2"},
      {"Piano", TDlgStep::Accept, "/d/Piano.sf2"},  // the default extension added
      {"noext", TDlgStep::Accept, "/d/noext"},
      {"sub", TDlgStep::ShowFolder, "/d/sub"},      // a folder is entered, never returned
      {"/d/sub", TDlgStep::ShowFolder, "/d/sub"},
      {"Organ", TDlgStep::NotExist, ""},
      {"a/b", TDlgStep::InvalidName, ""},
      {std::string("a\tb"), TDlgStep::InvalidName, ""},
  };
  for (const auto& c : cases) {
    const TDlgAction a = OpenButtonAction("/d", c.text, ".sf2", fs);
    EXPECT_EQ(a.Step, c.step) << c.text;
    EXPECT_EQ(a.Path, c.path) << c.text;
  }
}

// The probe compares case exactly. If "X.SF2" got a second extension, "/d/X.SF2.sf2" would be
// looked up, found missing and accepted without the question.
TEST(FileDialogRules, SaveAsksBeforeWritingOverAnyExistingFile) {
  const TFileProbe fs = FakeFolder({"/d/X.SF2", "/d/Y.sf2", "/d/S.snap"}, {"/d", "/d/sub"});
  // The order matters: the first extension is the one added. ".sf3" is kept when typed because it
  // is listed, whereas ".bank" is not, so "my.bank" gets ".sf2" appended.
  const std::vector<std::string> sf2 = {".sf2", ".sf3"};
  const std::vector<std::string> snap = {".snap"};
  struct Case {
    std::string text;
    std::vector<std::string> exts;
    TDlgStep step;
    std::string path;
  } cases[] = {
      // Upper-case extension: no second ".sf2", and the question is asked.
      {"X.SF2", sf2, TDlgStep::AskOverwrite, "/d/X.SF2"},
      {"Y", sf2, TDlgStep::AskOverwrite, "/d/Y.sf2"},
      {"Y.sf2", sf2, TDlgStep::AskOverwrite, "/d/Y.sf2"},
      {"New", sf2, TDlgStep::Accept, "/d/New.sf2"},
      {"New.sf3", sf2, TDlgStep::Accept, "/d/New.sf3"},
      {"my.bank", sf2, TDlgStep::Accept, "/d/my.bank.sf2"},
      {"S", snap, TDlgStep::AskOverwrite, "/d/S.snap"},
      {"sub", sf2, TDlgStep::ShowFolder, "/d/sub"},
      {"", sf2, TDlgStep::Nothing, ""},
      {"bad/", sf2, TDlgStep::InvalidName, ""},
  };
  for (const auto& c : cases) {
    const TDlgAction a = SaveButtonAction("/d", c.text, c.exts, fs);
    EXPECT_EQ(a.Step, c.step) << c.text;
    EXPECT_EQ(a.Path, c.path) << c.text;
  }
}

TEST(FileDialogRules, FileTypesGiveTheirPatterns) {
  EXPECT_EQ(FilterOfFileType("All supported files (*.sf2;*.dls)"), "*.sf2;*.dls");
  // The star is dropped, the dot stays and the order is kept, which is the form SaveButtonAction
  // takes.
  EXPECT_EQ(ExtensionsOfFileType("All supported files (*.sf2;*.dls)"), (std::vector<std::string>{".sf2", ".dls"}));
  EXPECT_EQ(ExtensionsOfFileType("Zanit Snapshot files (*.snap)"), (std::vector<std::string>{".snap"}));
  EXPECT_TRUE(ExtensionsOfFileType("no pattern").empty());
}

TEST(FileDialogRules, FavouritesMenuHidesMissingFoldersAndChecksTheShownOne) {
  const auto exists = [](const std::string& f) { return f != "/gone"; };
  const std::vector<std::string> stored = {"/a", "/gone", "/b"};

  // The trailing slash must not keep "/b/" from matching the stored "/b".
  TFavMenu m = FavouritesMenu(stored, "/b/", exists);
  // Fatal on a mismatch, because the lines below index both items.
  ASSERT_EQ(m.Items.size(), 2u);
  EXPECT_EQ(m.Items[0].Folder, "/a");
  EXPECT_FALSE(m.Items[0].Checked);
  EXPECT_TRUE(m.Items[1].Checked);
  EXPECT_FALSE(m.AddEnabled);  // the shown folder is a favourite already
  EXPECT_TRUE(m.ShowRemove);

  m = FavouritesMenu(stored, "/c", exists);
  EXPECT_TRUE(m.AddEnabled);
  EXPECT_FALSE(m.Items[0].Checked || m.Items[1].Checked);
  // Paths differ by case on Linux.
  EXPECT_TRUE(FavouritesMenu(stored, "/A", exists).AddEnabled);

  m = FavouritesMenu({}, "/c", exists);
  EXPECT_TRUE(m.Items.empty());
  EXPECT_FALSE(m.ShowRemove);
}

TEST(FileDialogRules, FavouritesButtonCyclesAndRemovalSelectsTheNextLine) {
  TFavMenu m;
  m.Items = {{"/a"}, {"/b"}, {"/c"}};
  EXPECT_EQ(NextFavourite(m, 0), 1);
  EXPECT_EQ(NextFavourite(m, 2), 0);
  // An index past the end starts again at the first line; plain wrapping, (7 + 1) % 3, would give
  // 2.
  EXPECT_EQ(NextFavourite(m, 7), 0);
  EXPECT_EQ(NextFavourite(TFavMenu{}, 0), -1);

  // The arguments are the line count before the removal and the removed row. The row number stays,
  // so the line that followed is selected; -1 means none is left.
  EXPECT_EQ(SelectionAfterRemove(3, 0), 0);
  EXPECT_EQ(SelectionAfterRemove(3, 1), 1);
  EXPECT_EQ(SelectionAfterRemove(3, 2), 1);  // the last went: the new last
  EXPECT_EQ(SelectionAfterRemove(1, 0), -1);
}

TEST(FileDialogRules, PresetListOrderAndSortByName) {
  // Unsorted and with "Piano" twice: the four entries must come out as three lines, by bank and
  // then preset.
  const std::vector<TBankPresetLine> three = {
      {"128:000 = Drums", 128, 0}, {"000:001 = Bright", 0, 1}, {"000:000 = Piano", 0, 0}, {"000:000 = Piano", 0, 0}};
  TPresetList l = PresetListLines(three, false);
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"000:000 = Piano", "000:001 = Bright", "128:000 = Drums"}));
  EXPECT_TRUE(l.SortEnabled);
  l = PresetListLines(three, true);
  EXPECT_TRUE(l.SortChecked);
  // Sorting looks at the name after the "=", so bank 128 lands between the two presets of bank 0.
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"000:001 = Bright", "128:000 = Drums", "000:000 = Piano"}));

  // Two presets: nothing to sort, the box is off.
  l = PresetListLines({three[0], three[1]}, true);
  EXPECT_FALSE(l.SortEnabled);
  EXPECT_FALSE(l.SortChecked);
  EXPECT_EQ(l.Lines.size(), 2u);
}

TEST(FileDialogRules, PresetLineGivesBankAndPreset) {
  struct Case {
    std::string line;
    int bank, preset;
  } cases[] = {{"001:005 = Strings", 1, 5}, {"128:127 = x", 128, 127}, {"abc:005 = x", 0, 5}, {"12", 0, 0}, {"", 0, 0}};
  for (const auto& c : cases) {
    // Starting at -1 shows that both outputs are written even for a malformed line. An unreadable
    // bank becomes 0 while its preset is still read, and "12" without a colon gives 0 for both.
    int b = -1, p = -1;
    ParsePresetLine(c.line, b, p);
    EXPECT_EQ(b, c.bank) << c.line;
    EXPECT_EQ(p, c.preset) << c.line;
  }
}

}  // namespace
}  // namespace zanit
