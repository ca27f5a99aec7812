// The browse pages and the file history in the main window, offscreen:
// history across restarts, the Open drop-down, the folders page, the preset
// cache and files dropped on the document list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

#include "AddToCacheForm.h"
#include "BankScanner.h"
#include "BrowsePager.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "FileLists.h"
#include "FoldersPage.h"
#include "LayersForm.h"
#include "PresetCachePage.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

class BrowseTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  TScriptedPrompts prompts;
  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
  }
  // A small bank with the presets 000:000 "Sine Preset" and 001:003 "Other".
  static TFixBank Small() {
    TFixBank b = SimpleBank();
    b.Presets.push_back({"Other", 3, 1, {TFixZone{{Gen(gInstrument, 0)}, {}}}});
    return b;
  }
  std::string Bank(const fs::path& folder, const std::string& name, const TFixBank& b = Small()) {
    fs::create_directories(folder);
    const std::string p = (folder / name).string();
    WriteBytes(p, BuildSf2(b));
    return p;
  }
  // The scanner's answers, then the pages' turns to show them.
  static void Wait() {
    ASSERT_TRUE(TBankScanner::Instance().WaitIdle(30000));
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  std::unique_ptr<TCorvatForm> Window() {
    auto w = std::make_unique<TCorvatForm>();
    w->SetPrompts(&prompts);
    return w;
  }
  static std::vector<std::string> Paths(const TCorvatForm& w) {
    std::vector<std::string> r;
    for (auto& e : w.Sf2History().Entries()) r.push_back(e.Path);
    return r;
  }
  static QStringList MenuTexts(QMenu* m) {
    emit m->aboutToShow();
    QStringList r;
    for (QAction* a : m->actions()) r << (a->isSeparator() ? "-" : a->text());
    return r;
  }
  static QModelIndex Child(const QModelIndex& parent, int row) { return parent.model()->index(row, 0, parent); }
  // Clicks a node the way the tree's mouse click does.
  static void ClickNode(QTreeView* tv, const QModelIndex& i) {
    if (!tv->isVisible()) {
      tv->window()->resize(1400, 900);
      tv->window()->show();
      // The window's activation settles first (it gives some tree the focus).
      for (int k = 0; k < 10; ++k) QApplication::processEvents();
    }
    tv->scrollTo(i);
    const QPoint at = tv->visualRect(i).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, at, tv->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(tv->viewport(), &e);
    }
  }
};

TEST_F(BrowseTest, HistoryAcrossRestarts) {
  // Names with the entry separators, spaces and non-ASCII letters.
  const fs::path banks = dir / "banks";
  std::vector<std::string> files;
  for (int i = 0; i < 23; ++i) {
    std::string name = "bank " + std::to_string(i) + (i % 3 == 0 ? " <a>" : i % 3 == 1 ? " Ä&ö" : "") + ".sf2";
    files.push_back(Bank(banks, name));
  }
  {
    auto w = Window();
    // Each open into tab 0 closes the one before: its entry goes in front.
    for (const auto& f : files) ASSERT_TRUE(w->OpenSoundFont(f, 0));
    EXPECT_EQ(w->Sf2History().Entries().size(), 21u);
    EXPECT_EQ(Paths(*w).front(), files[21]);
    w->close();  // shutdown stores the open tabs
  }
  {
    auto w = Window();
    const auto paths = Paths(*w);
    ASSERT_EQ(paths.size(), 21u);
    // Newest first; the oldest two went.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(paths[i], files[22 - i]) << i;
    // An older file reopened and left at another preset: its entry is
    // updated where it stands, not moved to the front.
    ASSERT_TRUE(w->OpenSoundFont(files[10], 1));
    w->GotoPreset(1, 3);
    ASSERT_TRUE(w->Selection().CurrentPreset);
    ASSERT_TRUE(w->CloseCommand(1));
    EXPECT_EQ(Paths(*w), paths);
    EXPECT_EQ(w->Sf2History().Find(files[10])->PresetPos, "1:3:0");
    EXPECT_EQ(w->Sf2History().Find(files[10])->NodeKind, 6);
    // Opened again, it goes back there.
    ASSERT_TRUE(w->OpenSoundFont(files[10], 1));
    ASSERT_TRUE(w->Selection().CurrentPreset);
    EXPECT_EQ(w->Selection().CurrentPreset->Bank, 1);
    EXPECT_EQ(w->Selection().CurrentPreset->Preset, 3);
    w->close();
  }
  // The stored section holds 21 keys, "0" to "20", in order.
  ConfigStore cs;
  EXPECT_EQ(cs.ReadList(TSf2History::kSection).size(), 21u);
  // A malformed entry gives no position: the first preset.
  {
    cs.WriteList(TSf2History::kSection, {files[5] + ">1:3:0>6"});
    auto w = Window();
    ASSERT_TRUE(w->OpenSoundFont(files[5], 0));
    ASSERT_TRUE(w->Selection().CurrentPreset);
    EXPECT_EQ(w->Selection().CurrentPreset->Bank, 0);
  }
}

TEST_F(BrowseTest, OpenDropDown) {
  const std::string a = Bank(dir / "x", "Rock & Roll.sf2"), b = Bank(dir / "x", "b.sf2");
  auto w = Window();
  QMenu* m = w->HistoryMenu();
  ASSERT_TRUE(m);
  EXPECT_EQ(MenuTexts(m), QStringList{"The history is empty"});
  ASSERT_TRUE(w->OpenSoundFont(a, 0));
  ASSERT_TRUE(w->OpenSoundFont(b, 0));
  // "&" doubled: no accelerator letter, the path as it is.
  EXPECT_EQ(MenuTexts(m), (QStringList{"Clear the history", "-", QString::fromStdString(dir.Path().string()) +
                                                                      "/x/Rock && Roll.sf2"}));
  // An entry closes the active tab's document and opens its file there.
  m->actions().last()->trigger();
  EXPECT_EQ(w->DocumentListRow(0), "1: Rock & Roll");
  EXPECT_EQ(MenuTexts(m).size(), 4);  // b.sf2 was closed: in front now
  m->actions().first()->trigger();
  EXPECT_EQ(MenuTexts(m), QStringList{"The history is empty"});
  EXPECT_TRUE(ConfigStore().ReadList(TSf2History::kSection).empty());
  // Until the next close.
  w->CloseCommand(0);
  EXPECT_EQ(MenuTexts(m).size(), 3);
}

TEST_F(BrowseTest, FoldersPage) {
  const fs::path one = dir / "one", two = dir / "two";
  // Two presets with the same bank, number and name: listed once.
  TFixBank dup = Small();
  dup.Presets.push_back(dup.Presets[1]);
  const std::string a = Bank(one, "a.sf2", dup);
  Bank(one, "b.sf2");
  Bank(two, "c.sf2");
  auto w = Window();
  TFoldersPage* page = w->BrowsePager()->Folders();
  page->BuildFolderTree();
  EXPECT_TRUE(page->ShownFolders().empty());
  ASSERT_TRUE(w->OpenSoundFont(a, 0));
  // No favourites: the open document's folder, shown only.
  EXPECT_EQ(page->ShownFolders(), std::vector<std::string>{one.string()});
  EXPECT_TRUE(ConfigStore().ReadList("FolderHistory SF2").empty());

  // Add two folders; the second is stored under "1".
  std::vector<std::string> answers{one.string(), two.string() + "/"};
  prompts.Folder = [&](std::string& f) {
    f = answers.front();
    answers.erase(answers.begin());
    return true;
  };
  w->BrowsePager()->Button("Add a folder to list")->trigger();
  w->BrowsePager()->Button("Add a folder to list")->trigger();
  EXPECT_EQ(ConfigStore().ReadList("FolderHistory SF2"), (std::vector<std::string>{one.string(), two.string()}));
  EXPECT_EQ(page->ShownFolders(), (std::vector<std::string>{one.string(), two.string()}));
  // A listed folder again: focused, nothing stored.
  answers = {two.string()};
  w->BrowsePager()->Button("Add a folder to list")->trigger();
  EXPECT_EQ(ConfigStore().ReadList("FolderHistory SF2").size(), 2u);
  EXPECT_EQ(page->NodePath(page->Tree()->currentIndex()), two.string());

  // Files are listed at once; presets as their summaries arrive.
  QStandardItemModel* m = page->Model();
  const QModelIndex folder = m->index(0, 0);
  ASSERT_EQ(m->rowCount(folder), 2);
  const QModelIndex file = Child(folder, 0);
  EXPECT_EQ(file.data().toString(), "a.sf2");
  ClickNode(page->Tree(), file);
  Wait();
  ASSERT_TRUE(w->Browsing());
  ASSERT_TRUE(w->BrowseDocument());
  EXPECT_EQ(w->BrowseDocument()->FileName, a);
  EXPECT_TRUE(w->BrowsePager()->Button("Open in editor")->isEnabled());
  ASSERT_EQ(m->rowCount(file), 2);
  EXPECT_EQ(Child(file, 0).data().toString(), "000:000 = Sine Preset");
  EXPECT_EQ(Child(file, 1).data().toString(), "001:003 = Other");
  // The browse file clicked again is not read again.
  TSf2Riff* doc = w->BrowseDocument();
  ClickNode(page->Tree(), file);
  Wait();
  EXPECT_EQ(w->BrowseDocument(), doc);
  // A preset: the Preset page with the label, copy and pin enabled.
  ClickNode(page->Tree(), Child(file, 1));
  Wait();
  ASSERT_TRUE(w->Selection().CurrentPreset);
  EXPECT_EQ(w->Selection().CurrentPreset->PresetName, "Other");
  EXPECT_EQ(w->Pages()->currentIndex(), 1);
  EXPECT_EQ(w->findChild<QLabel*>("PresetLabel")->text(), QString::fromStdString(a) + " - 001:003 = Other");
  EXPECT_TRUE(w->BrowsePager()->Button("Copy preset")->isEnabled());
  EXPECT_TRUE(w->BrowsePager()->Button("Pin preset in cache")->isEnabled());
  QWidget* layers = w->findChild<TLayersForm*>();
  ASSERT_TRUE(layers);
  EXPECT_FALSE(layers->isVisibleTo(w->Pages())) << "the layers grid is hidden while browsing";
  w->BrowsePager()->Button("Copy preset")->trigger();
  ASSERT_EQ(w->CopyList().size(), 1u);
  EXPECT_EQ(w->CopyList()[0].ElementName, "Other");
  // Editing commands stay off while browsing.
  EXPECT_FALSE(w->Action("actNewPreset")->isEnabled());
  // Back in the document tree: the tab's own selection and commands.
  {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w->Tree(0), &in);
  }
  EXPECT_FALSE(w->Browsing());
  EXPECT_TRUE(w->Action("actNewPreset")->isEnabled());
  ASSERT_TRUE(w->Selection().CurrentPreset);
  EXPECT_EQ(w->Selection().CurrentPreset->PresetName, "Sine Preset");
  EXPECT_TRUE(w->Pages()->isTabVisible(2));
  EXPECT_TRUE(layers->isVisibleTo(w->Pages()));
  ClickNode(page->Tree(), Child(file, 1));
  Wait();
  EXPECT_TRUE(w->Browsing());

  // Removing the first folder renumbers the rest from "0" and frees the
  // browse document.
  page->Tree()->setCurrentIndex(folder);
  page->Click(folder);
  w->BrowsePager()->Button("Remove folder from list")->trigger();
  EXPECT_EQ(ConfigStore().ReadList("FolderHistory SF2"), std::vector<std::string>{two.string()});
  EXPECT_EQ(page->ShownFolders(), std::vector<std::string>{two.string()});
  EXPECT_FALSE(w->BrowseDocument());
  EXPECT_FALSE(w->Selection().CurrentPreset);

  // Double-click on a file: opened in the first free tab.
  const QModelIndex c = Child(m->index(0, 0), 0);
  page->Tree()->setCurrentIndex(c);
  page->Click(c);
  page->OpenInFreeTab();
  Wait();
  EXPECT_EQ(w->DocumentListRow(1), "2: c");
  EXPECT_FALSE(w->Browsing());
}

TEST_F(BrowseTest, FolderPresetsFollowABankChangedOnDisk) {
  // The list of a file was made before the file was saved again with other
  // presets under the same numbers; opening it again must not show (or
  // copy) its new 001:003 under the old name.
  const fs::path one = dir / "one";
  const std::string a = Bank(one, "a.sf2");
  Bank(one, "b.sf2");
  {
    ConfigStore cs;
    TFavouriteFolders("FolderHistory SF2").Add(cs, one.string());
  }
  auto w = Window();
  TFoldersPage* page = w->BrowsePager()->Folders();
  page->BuildFolderTree();
  QStandardItemModel* m = page->Model();
  const QModelIndex folder = m->index(0, 0);
  const QModelIndex fileA = Child(folder, 0), fileB = Child(folder, 1);
  ClickNode(page->Tree(), fileA);
  Wait();
  ASSERT_EQ(m->rowCount(fileA), 2);
  ClickNode(page->Tree(), fileB);
  Wait();
  ASSERT_EQ(w->BrowseDocument()->FileName, Bank(one, "b.sf2"));

  TFixBank changed = Small();
  changed.Presets[1].Name = "Bass";
  changed.Presets.push_back({"Other", 4, 1, {TFixZone{{Gen(gInstrument, 0)}, {}}}});
  Bank(one, "a.sf2", changed);
  fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));

  // The old node "001:003 = Other".
  const QModelIndex stale = Child(fileA, 1);
  ASSERT_EQ(stale.data().toString(), "001:003 = Other");
  ClickNode(page->Tree(), stale);
  Wait();
  ASSERT_TRUE(w->BrowseDocument());
  EXPECT_EQ(w->BrowseDocument()->FileName, a);
  std::vector<std::string> shown;
  for (int r = 0; r < m->rowCount(fileA); ++r) shown.push_back(Child(fileA, r).data().toString().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"000:000 = Sine Preset", "001:003 = Bass", "001:004 = Other"}));
  const RPresetData* pd = w->Selection().CurrentPreset;
  const std::string label = w->findChild<QLabel*>("PresetLabel")->text().toStdString();
  if (pd) {
    EXPECT_TRUE(label.ends_with(" = " + pd->PresetName)) << label << " shows " << pd->PresetName;
  }
  // Copy takes the preset the focused node names.
  const std::string focused = page->Tree()->currentIndex().data().toString().toStdString();
  w->BrowsePager()->Button("Copy preset")->trigger();
  ASSERT_EQ(w->CopyList().size(), 1u);
  EXPECT_TRUE(focused.ends_with(" = " + w->CopyList()[0].ElementName)) << focused;
}

TEST_F(BrowseTest, PinTakesThePresetFocusedWhenAsked) {
  // While the group dialog is open another document opens (a second start
  // of the program hands its file over), and the folders shown without
  // favourites are listed anew: the pin still takes the preset it was
  // asked for.
  const std::string a = Bank(dir / "one", "a.sf2"), c = Bank(dir / "two", "c.sf2");
  {
    ConfigStore cs;
    ASSERT_TRUE(TPresetCacheStore(cs).AddGroup("Pads"));
  }
  auto w = Window();
  ASSERT_TRUE(w->OpenSoundFont(a, 0));
  TBrowsePager* pager = w->BrowsePager();
  TFoldersPage* folders = pager->Folders();
  folders->BuildFolderTree();
  const QModelIndex file = Child(folders->Model()->index(0, 0), 0);
  ClickNode(folders->Tree(), file);
  Wait();
  ASSERT_EQ(folders->Model()->rowCount(file), 2);
  ClickNode(folders->Tree(), Child(file, 1));
  Wait();
  prompts.Dialogs = [&](QDialog& d) {
    EXPECT_TRUE(w->OpenSoundFont(c, 1));
    EXPECT_EQ(folders->ShownFolders().size(), 2u);
    auto* list = d.findChild<QListWidget*>("GroupList");
    if (!list || list->count() != 1) return int(QDialog::Rejected);
    list->item(0)->setSelected(true);
    return int(QDialog::Accepted);
  };
  pager->PinPreset();
  EXPECT_EQ(ConfigStore().ReadList("Zanit Preset Cache Pads"), std::vector<std::string>{a + "<001:003"});
  const QModelIndex pads = pager->Cache()->Model()->index(0, 0);
  ASSERT_EQ(pager->Cache()->Model()->rowCount(pads), 1);
  EXPECT_EQ(Child(pads, 0).data().toString().toStdString(), "a.sf2 - 001:003 = Other");
}

TEST_F(BrowseTest, PresetCacheAcrossRestarts) {
  const std::string a = Bank(dir / "p", "a b.sf2"), b = Bank(dir / "p", "z.sf2");
  {
    ConfigStore cs;
    TPresetCacheStore store(cs);
    ASSERT_TRUE(store.AddGroup("Pads"));
    store.AddEntry("Pads", {b, 0, 0});
    store.AddEntry("Pads", {(dir / "gone.sf2").string(), 0, 0});  // not shown, kept
    TFavouriteFolders f("FolderHistory SF2");
    f.Add(cs, (dir / "p").string());
  }
  {
    auto w = Window();
    TBrowsePager* pager = w->BrowsePager();
    TPresetCachePage* cache = pager->Cache();
    pager->SetPage(TBrowsePage::Cache);
    Wait();
    QStandardItemModel* cm = cache->Model();
    ASSERT_EQ(cm->rowCount(), 1);
    ASSERT_EQ(cm->rowCount(cm->index(0, 0)), 1);
    EXPECT_EQ(Child(cm->index(0, 0), 0).data().toString(), "z.sf2 - 000:000 = Sine Preset");
    EXPECT_TRUE(pager->Button("Add cache group")->isEnabled());
    EXPECT_FALSE(pager->Button("Add a folder to list")->isEnabled());

    // New group; the same name again, or in other letter case, is refused.
    std::vector<std::string> names{"Keys", "Keys", "keys"};
    prompts.SnapshotComment = [&](std::string& t) {
      t = names.front();
      names.erase(names.begin());
      return true;
    };
    pager->Button("Add cache group")->trigger();
    ASSERT_EQ(cm->rowCount(), 2);
    EXPECT_FALSE(cm->item(1)->icon().isNull());
    pager->Button("Add cache group")->trigger();
    pager->Button("Add cache group")->trigger();
    EXPECT_EQ(ui.io.Of("error"), (std::vector<std::string>{"Group already exists", "Group already exists"}));
    EXPECT_EQ(ConfigStore().ReadList("Zanit Preset Cache Groups"), (std::vector<std::string>{"Pads", "Keys"}));

    // Pin without a preset in focus: the message.
    pager->SetPage(TBrowsePage::Folders);
    TFoldersPage* folders = pager->Folders();
    folders->BuildFolderTree();
    const QModelIndex file = Child(folders->Model()->index(0, 0), 0);
    ClickNode(folders->Tree(), file);
    Wait();
    pager->PinPreset();
    EXPECT_TRUE(ui.io.Saw("information", "You need to select a preset in \"Folders, Files\" at first!"));
    // Pin 001:003 of "a b.sf2" into "Pads", after its entries.
    ASSERT_EQ(folders->Model()->rowCount(file), 2);
    ClickNode(folders->Tree(), Child(file, 1));
    Wait();
    prompts.Dialogs = [](QDialog& d) {
      auto* list = d.findChild<QListWidget*>("GroupList");
      EXPECT_EQ(d.windowTitle(), "Preset Cache groups");
      if (!list || list->count() != 2) return int(QDialog::Rejected);
      list->item(0)->setSelected(true);
      return int(QDialog::Accepted);
    };
    pager->PinPreset();
    EXPECT_EQ(pager->Pages()->currentIndex(), 1);
    const QModelIndex pads = cm->index(0, 0);
    ASSERT_EQ(cm->rowCount(pads), 2);
    EXPECT_EQ(Child(pads, 1).data().toString(), "a b.sf2 - 001:003 = Other");
    EXPECT_EQ(ConfigStore().ReadList("Zanit Preset Cache Pads"),
              (std::vector<std::string>{b + "<000:000", (dir / "gone.sf2").string() + "<000:000", a + "<001:003"}));

    // A click on a cached preset makes its file the browse document.
    cache->Tree()->setCurrentIndex(Child(pads, 0));
    cache->Click(Child(pads, 0));
    Wait();
    ASSERT_TRUE(w->BrowseDocument());
    EXPECT_EQ(w->BrowseDocument()->FileName, b);
    EXPECT_EQ(w->findChild<QLabel*>("PresetLabel")->text(), "z.sf2 - 000:000 = Sine Preset");
    EXPECT_TRUE(pager->Button("Remove cached preset")->isEnabled());
    // Remove it: the others keep their values, renumbered.
    pager->Button("Remove cached preset")->trigger();
    EXPECT_EQ(ConfigStore().ReadList("Zanit Preset Cache Pads"),
              (std::vector<std::string>{(dir / "gone.sf2").string() + "<000:000", a + "<001:003"}));
    ASSERT_EQ(cm->rowCount(pads), 1);
    EXPECT_EQ(Child(pads, 0).data(TPresetCachePage::KeyRole).toInt(), 1);
  }
  {
    auto w = Window();
    TPresetCachePage* cache = w->BrowsePager()->Cache();
    cache->BuildPresetCacheTree();
    Wait();
    QStandardItemModel* cm = cache->Model();
    ASSERT_EQ(cm->rowCount(), 2);
    ASSERT_EQ(cm->rowCount(cm->index(0, 0)), 1);
    EXPECT_EQ(Child(cm->index(0, 0), 0).data().toString(), "a b.sf2 - 001:003 = Other");
    // Remove group.
    cache->Tree()->setCurrentIndex(cm->index(1, 0));
    cache->RemoveGroup();
    EXPECT_EQ(ConfigStore().ReadList("Zanit Preset Cache Groups"), std::vector<std::string>{"Pads"});
  }
}

TEST_F(BrowseTest, CachedPresetNamedAfterTheBankAsOpened) {
  // The file of a cached preset was saved again with another preset under
  // its numbers: the node and the Preset page name the one shown.
  const std::string a = Bank(dir / "p", "a.sf2"), b = Bank(dir / "p", "b.sf2");
  {
    ConfigStore cs;
    TPresetCacheStore store(cs);
    ASSERT_TRUE(store.AddGroup("Pads"));
    store.AddEntry("Pads", {a, 1, 3});
    store.AddEntry("Pads", {b, 0, 0});
  }
  auto w = Window();
  TPresetCachePage* cache = w->BrowsePager()->Cache();
  cache->BuildPresetCacheTree();
  Wait();
  QStandardItemModel* cm = cache->Model();
  const QModelIndex pads = cm->index(0, 0);
  ASSERT_EQ(cm->rowCount(pads), 2);
  ASSERT_EQ(Child(pads, 0).data().toString().toStdString(), "a.sf2 - 001:003 = Other");
  cache->Tree()->setCurrentIndex(Child(pads, 1));
  cache->Click(Child(pads, 1));
  Wait();
  ASSERT_EQ(w->BrowseDocument()->FileName, b);

  TFixBank changed = Small();
  changed.Presets[1].Name = "Bass";
  Bank(dir / "p", "a.sf2", changed);
  fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
  cache->Tree()->setCurrentIndex(Child(pads, 0));
  cache->Click(Child(pads, 0));
  Wait();
  ASSERT_TRUE(w->Selection().CurrentPreset);
  EXPECT_EQ(w->Selection().CurrentPreset->PresetName, "Bass");
  EXPECT_EQ(Child(pads, 0).data().toString().toStdString(), "a.sf2 - 001:003 = Bass");
  EXPECT_EQ(w->findChild<QLabel*>("PresetLabel")->text().toStdString(), "a.sf2 - 001:003 = Bass");
}

TEST_F(BrowseTest, NewGroupNameWithSpacesAroundKeepsItsPresets) {
  // The settings file drops the spaces around a value, not those inside a
  // section name: a group typed as " Strings " must still find its entries
  // after a restart.
  const std::string b = Bank(dir / "p", "z.sf2");
  {
    auto w = Window();
    TPresetCachePage* cache = w->BrowsePager()->Cache();
    cache->BuildPresetCacheTree();
    prompts.SnapshotComment = [](std::string& t) {
      t = " Strings ";
      return true;
    };
    const QString g = cache->NewGroup();
    EXPECT_EQ(g, "Strings");
    cache->AddEntry(g, {b, 0, 0}, "Sine Preset");
    EXPECT_EQ(cache->Model()->item(0)->text(), "Strings");
  }
  auto w = Window();
  TPresetCachePage* cache = w->BrowsePager()->Cache();
  cache->BuildPresetCacheTree();
  Wait();
  QStandardItemModel* cm = cache->Model();
  ASSERT_EQ(cm->rowCount(), 1);
  EXPECT_EQ(cm->item(0)->text(), "Strings");
  ASSERT_EQ(cm->rowCount(cm->index(0, 0)), 1);
  EXPECT_EQ(Child(cm->index(0, 0), 0).data().toString(), "z.sf2 - 000:000 = Sine Preset");
}

TEST_F(BrowseTest, FilesDroppedOnTheDocumentList) {
  const std::string a = Bank(dir / "d", "a.sf2"), b = Bank(dir / "d", "b.sf2");
  auto w = Window();
  ASSERT_TRUE(w->OpenSoundFont(a, 0));
  auto* list = w->findChild<QListWidget*>("DocumentList");
  ASSERT_TRUE(list);
  w->resize(1400, 900);
  w->show();
  QMimeData md;
  md.setUrls({QUrl::fromLocalFile(QString::fromStdString(b))});
  const QPoint at = list->visualItemRect(list->item(2)).center();
  QDragEnterEvent enter(at, Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
  QApplication::processEvents();
  EXPECT_EQ(w->DocumentListRow(2), "3: b");
  EXPECT_EQ(w->ActiveTab(), 2);
  // On a tab with a document: that one is closed first.
  const QPoint first = list->visualItemRect(list->item(0)).center();
  QDragEnterEvent enter0(first, Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter0);
  QDropEvent drop0(QPointF(first), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop0);
  QApplication::processEvents();

  EXPECT_EQ(w->DocumentListRow(0), "1: b");
}

}  // namespace
}  // namespace zanit
