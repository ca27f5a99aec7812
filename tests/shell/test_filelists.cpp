// The history, the preset cache and the favourite folders as the settings
// keep them across restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ConfigStore.h"
#include "FileLists.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

// The second settings file lies beside the first, so both stay inside the test's temporary folder.
TConfigLocation IniAt(const fs::path& p) { return {true, p.string(), (p.parent_path() / "reg.ini").string()}; }

// A "-" stands for no position. The instrument and sample positions keep the defaults of
// THistoryEntry.
THistoryEntry Entry(const std::string& path, const std::string& preset = "-", int kind = 0) {
  THistoryEntry e;
  e.Path = path;
  e.PresetPos = preset;
  e.NodeKind = kind;
  return e;
}

// A path may itself contain ">", so the four fields after it are cut off from the end. In
// "/b/a>b<c.sf2>-:>->->0" the cuts give 0, "-", "-" and "-:", and what remains, "/b/a>b<c.sf2", is
// the path.
TEST(HistoryEntry, ParsedFromTheRight) {
  struct Case {
    std::string value;
    std::string path, preset, inst, sample;
    int kind;
  } cases[] = {
      {"/b/Piano.sf2>0:5:1>12:3>40>6", "/b/Piano.sf2", "0:5:1", "12:3", "40", 6},
      {"/b/a>b<c.sf2>-:>->->0", "/b/a>b<c.sf2", "-:", "-", "-", 0},  // ">" and "<" in the path
      {"/b/odd name é.sf2>1:2:0>->7>9", "/b/odd name é.sf2", "1:2:0", "-", "7", 9},
      {"/b/old.sf2", "/b/old.sf2", "-", "-", "-", 0},  // a path alone
  };
  for (auto& c : cases) {
    THistoryEntry e;
    ASSERT_TRUE(ParseHistoryEntry(c.value, e)) << c.value;
    EXPECT_EQ(e.Path, c.path);
    EXPECT_EQ(e.PresetPos, c.preset);
    EXPECT_EQ(e.InstPos, c.inst);
    EXPECT_EQ(e.SamplePos, c.sample);
    EXPECT_EQ(e.NodeKind, c.kind);
    // The entries are compared and not the texts, since a path alone need not be written back in
    // its short form.
    THistoryEntry back;
    ASSERT_TRUE(ParseHistoryEntry(FormatHistoryEntry(e), back));
    EXPECT_EQ(back, e);
  }
  THistoryEntry e;
  // All the fields are there but the path is empty, which makes the entry invalid.
  EXPECT_FALSE(ParseHistoryEntry(">1:2:3>->->0", e));
}

TEST(Sf2History, OrderLimitAndInPlaceUpdateAcrossRestarts) {
  TTempDir t;
  const auto loc = IniAt(t / "Zanit.ini");
  TSf2History h;
  // New entries go to the front and the oldest fall off the end: of f0 to f24, f24 is first, f4
  // last, and f0 to f3 are gone.
  for (int i = 0; i < 25; ++i) h.Update(Entry("/banks/f" + std::to_string(i) + ".sf2"));
  ASSERT_EQ(h.Entries().size(), TSf2History::kMaxEntries);
  EXPECT_EQ(h.Entries().front().Path, "/banks/f24.sf2");
  EXPECT_EQ(h.Entries().back().Path, "/banks/f4.sf2");
  // An entry already there is replaced where it stands.
  h.Update(Entry("/banks/f10.sf2", "0:5:1", 6));
  // With f24 at index 0, f10 stands at 24 - 10 = 14, and the update must not move it to the front.
  EXPECT_EQ(h.Entries()[14].PresetPos, "0:5:1");
  EXPECT_EQ(h.Entries().front().Path, "/banks/f24.sf2");
  {
    // The inner block ends the store's life before the file is opened again; a fresh ConfigStore
    // on the same file plays the part of a restart.
    ConfigStore cs(loc);
    ASSERT_TRUE(h.Write(cs));
  }
  // Fewer entries later: no old key comes back after a restart.
  TSf2History shorter;
  // One entry is written over the long list, so any key left from that list would show up as an
  // extra entry on reading.
  shorter.Update(Entry("/x/<odd> name ü.sf2", "1:2:0", 6));
  {
    ConfigStore cs(loc);
    shorter.Write(cs);
  }
  TSf2History read;
  // With no filter the entry is kept although no such file exists.
  read.Read(ConfigStore(loc), nullptr);
  ASSERT_EQ(read.Entries().size(), 1u);
  EXPECT_EQ(read.Entries()[0], shorter.Entries()[0]);
  EXPECT_TRUE(read.IsThere("/x/<odd> name ü.sf2"));
  EXPECT_FALSE(read.IsThere("/X/<odd> name ü.sf2"));  // file names differ by case here

  // Read keeps what the filter accepts, each path once.
  {
    ConfigStore cs(loc);
    // /a.sf2 is listed twice with different positions. The first one wins, so its preset position
    // stays "-" and 1:1:0 is dropped.
    cs.WriteList("Sf2Pool", {"/a.sf2>->->->0", "/gone.sf2>->->->0", "/a.sf2>1:1:0>->->6", "/b.sf2>->->->0"});
  }
  // Reading replaces what the object held before: two entries remain, and the one from the earlier
  // read is gone.
  read.Read(ConfigStore(loc), [](const std::string& p) { return p != "/gone.sf2"; });
  ASSERT_EQ(read.Entries().size(), 2u);
  EXPECT_EQ(read.Entries()[0].PresetPos, "-");
  EXPECT_EQ(read.Entries()[1].Path, "/b.sf2");
  {
    ConfigStore cs(loc);
    // Clear takes the store because the saved list has to be emptied too, not just the one in
    // memory.
    read.Clear(cs);
  }
  EXPECT_TRUE(ConfigStore(loc).ReadList("Sf2Pool").empty());
}

TEST(PresetCache, EntriesAndGroupsAcrossRestarts) {
  // The last "<" separates the path from bank and preset, so "/b/a<b>.sf2<000:005" keeps its inner
  // "<". A path alone means 0:0, while a tail such as "<12:5", without three digits on each side,
  // is refused and not taken as part of the path.
  struct Case {
    std::string value;
    bool ok;
    std::string path;
    int bank, preset;
  } cases[] = {
      {"/b/Piano.sf2<128:000", true, "/b/Piano.sf2", 128, 0},
      {"/b/a<b>.sf2<000:005", true, "/b/a<b>.sf2", 0, 5},
      {"/b/plain.sf2", true, "/b/plain.sf2", 0, 0},
      {"/b/x.sf2<12:5", false, "", 0, 0},
      {"/b/x.sf2<abc:def", false, "", 0, 0},
  };
  for (auto& c : cases) {
    TCacheEntry e;
    EXPECT_EQ(ParseCacheEntry(c.value, e), c.ok) << c.value;
    // For a refused value only the result counts; the path and numbers in its row are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(e.Path, c.path);
    EXPECT_EQ(e.Bank, c.bank);
    EXPECT_EQ(e.Preset, c.preset);
  }
  EXPECT_EQ(FormatCacheEntry({"/b/P.sf2", 128, 7}), "/b/P.sf2<128:007");

  TTempDir t;
  const auto loc = IniAt(t / "Zanit.ini");
  {
    ConfigStore cs(loc);
    TPresetCacheStore store(cs);
    EXPECT_TRUE(store.AddGroup("Pianos"));
    EXPECT_TRUE(store.AddGroup("Strings"));
    // A name differing only in case would share the group's section.
    EXPECT_FALSE(store.AddGroup("pianos"));
    EXPECT_FALSE(store.AddGroup("Pianos"));
    EXPECT_FALSE(store.AddGroup(""));
    // AddEntry returns the index of the new entry within its group, counted from 0.
    EXPECT_EQ(store.AddEntry("Pianos", {"/b/A.sf2", 0, 0}), 0);
    EXPECT_EQ(store.AddEntry("Pianos", {"/b/B.sf2", 0, 1}), 1);
    EXPECT_EQ(store.AddEntry("Pianos", {"/b/C.sf2", 128, 0}), 2);
  }
  {
    ConfigStore cs(loc);
    TPresetCacheStore store(cs);
    // The index continues at 3 in a new store, so it must come from the saved entries.
    EXPECT_EQ(store.AddEntry("Pianos", {"/b/D.sf2", 0, 2}), 3);  // after the earlier ones
    // Index 1 is B. The entries after it close the gap, leaving A, C, D.
    store.RemoveEntry("Pianos", 1);
    store.RemoveGroup("Strings");
  }
  ConfigStore cs(loc);
  TPresetCacheStore store(cs);
  EXPECT_EQ(store.Groups(), std::vector<std::string>{"Pianos"});
  EXPECT_EQ(store.RawEntries("Pianos"),
            (std::vector<std::string>{"/b/A.sf2<000:000", "/b/C.sf2<128:000", "/b/D.sf2<000:002"}));
  // The section is read directly, because Groups() would not show entries left behind under a name
  // no longer in the list.
  EXPECT_TRUE(cs.ReadSectionValues("Zanit Preset Cache Strings").empty());
}

TEST(PresetCache, GroupCannotTakeTheSectionOfTheGroupList) {
  // "Zanit Preset Cache " + "Groups" is the section of the group list itself:
  // such a group would write its entries into the list and, when removed,
  // erase every group.
  TTempDir t;
  const auto loc = IniAt(t / "Zanit.ini");
  ConfigStore cs(loc);
  TPresetCacheStore store(cs);
  ASSERT_TRUE(store.AddGroup("Pianos"));
  ASSERT_EQ(store.AddEntry("Pianos", {"/b/A.sf2", 0, 0}), 0);
  // Group names are compared without regard to case, so each spelling has to be refused.
  for (const char* name : {"Groups", "groups", "GROUPS"}) {
    EXPECT_FALSE(store.AddGroup(name)) << name;
    store.RemoveGroup(name);  // no such group: nothing is lost
  }
  // Only the whole name is reserved; a longer one that starts with it gets a section of its own.
  EXPECT_TRUE(store.AddGroup("Groups of pads"));
  // Read through a second ConfigStore while the first is still open, so the changes must be
  // visible outside the object that made them.
  ConfigStore again(loc);
  TPresetCacheStore read(again);
  EXPECT_EQ(read.Groups(), (std::vector<std::string>{"Pianos", "Groups of pads"}));
  EXPECT_EQ(read.RawEntries("Pianos"), std::vector<std::string>{"/b/A.sf2<000:000"});
}

TEST(FavouriteFolders, OneListAllViewsFollow) {
  TTempDir t;
  const auto loc = IniAt(t / "Zanit.ini");
  {
    ConfigStore cs(loc);
    // Holds a repeated folder, one with a slash at the end and one that need not exist. Loading
    // drops the repeat and the slash but keeps "/gone".
    cs.WriteList("FolderHistory SF2", {"/a", "/b/", "/a", "/gone"});
  }
  TFavouriteFolders fav("FolderHistory SF2");
  int told = 0;
  const int id = fav.Subscribe([&] { ++told; });
  fav.Load(ConfigStore(loc));
  EXPECT_EQ(fav.Folders(), (std::vector<std::string>{"/a", "/b", "/gone"}));
  {
    ConfigStore cs(loc);
    // "/b/" becomes "/b", which is already listed, so it is refused. "/B" differs in case and
    // counts as another folder.
    EXPECT_FALSE(fav.Add(cs, "/b/"));
    EXPECT_TRUE(fav.Add(cs, "/B"));
    EXPECT_TRUE(fav.Remove(cs, "/a"));
  }
  // Load, the accepted Add and the Remove each notify once; the refused Add does not.
  EXPECT_EQ(told, 3);
  fav.Unsubscribe(id);
  // Add and Remove save at once through the store they are given, and a new folder goes to the
  // end.
  EXPECT_EQ(ConfigStore(loc).ReadList("FolderHistory SF2"), (std::vector<std::string>{"/b", "/gone", "/B"}));
}

TEST(FileLists, NamesWithLineBreaksAddNoSettings) {
  // A file or folder name may hold line breaks; written as it is, the rest
  // of the name would become lines of the settings file of its own.
  const std::string evil = "/banks/a\n[Options]\nUpdate server=http://127.0.0.1:1/\r\n#.sf2";
  TTempDir t;
  const auto loc = IniAt(t / "Zanit.ini");
  {
    ConfigStore cs(loc);
    TSf2History h;
    h.Update(Entry("/banks/ok.sf2"));
    h.Update(Entry(evil));
    EXPECT_FALSE(h.IsThere(evil));
    h.Write(cs);
    TPresetCacheStore cache(cs);
    ASSERT_TRUE(cache.AddGroup("Pads"));
    EXPECT_LT(cache.AddEntry("Pads", {evil, 0, 0}), 0);
    EXPECT_EQ(cache.AddEntry("Pads", {"/banks/ok.sf2", 0, 0}), 0);
    TFavouriteFolders fav("FolderHistory SF2");
    EXPECT_FALSE(fav.Add(cs, evil));
    fav.SetAll(cs, {"/banks", evil});
    EXPECT_EQ(fav.Folders(), std::vector<std::string>{"/banks"});
  }
  const ConfigStore cs(loc);
  EXPECT_EQ(cs.ReadString("Options", "Update server", "none"), "none");
  EXPECT_EQ(cs.ReadList("Sf2Pool"), std::vector<std::string>{"/banks/ok.sf2>->->->0"});
  EXPECT_EQ(cs.ReadList("Zanit Preset Cache Pads"), std::vector<std::string>{"/banks/ok.sf2<000:000"});
  EXPECT_EQ(cs.ReadList("FolderHistory SF2"), std::vector<std::string>{"/banks"});
}

TEST(FavouriteFolders, NameEndingInABlankIsNotKept) {
  // The settings file reads a value without the blanks around it: a folder
  // "/banks/old " would come back as "/banks/old", another folder.
  TTempDir t;
  const auto loc = IniAt(t / "Zanit.ini");
  {
    ConfigStore cs(loc);
    TFavouriteFolders fav("FolderHistory SF2");
    EXPECT_FALSE(fav.Add(cs, "/banks/old "));
    EXPECT_FALSE(fav.Add(cs, "/banks/tab\t"));
    EXPECT_TRUE(fav.Add(cs, "/banks/ inner space"));
    // In the history and the cache the path is followed by its numbers.
    TSf2History h;
    h.Update(Entry("/banks/old /a.sf2 "));
    EXPECT_TRUE(h.IsThere("/banks/old /a.sf2 "));
  }
  EXPECT_EQ(ConfigStore(loc).ReadList("FolderHistory SF2"), std::vector<std::string>{"/banks/ inner space"});
}

}  // namespace
}  // namespace zanit
