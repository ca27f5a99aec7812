// The main window, offscreen: tabs, trees, selection, navigation, drag and
// drop of splits, closing a tab with a selected node, and a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QLabel>
#include <QTreeView>
#include <filesystem>

#include "BankScanner.h"
#include "BrowsePager.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "DocText.h"
#include "FoldersPage.h"
#include "LayersForm.h"
#include "SampleEditForm.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "ShellRules.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

using namespace zanit::test;

const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MainWindowTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  std::string bankB;
  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    TFixBank b = SimpleBank();
    b.Samples.push_back(b.Samples[0]);
    b.Samples[1].Name = "Second";
    b.Samples.push_back(b.Samples[0]);
    b.Samples[2].Name = "Third";
    b.Insts[0].Zones.push_back(TFixZone{{Range(gKeyRange, 61, 80), Gen(gSampleID, 1)}, {}});
    b.Insts[0].Zones.push_back(TFixZone{{Range(gKeyRange, 81, 127), Gen(gSampleID, 2)}, {}});
    b.Presets.push_back({"Other", 3, 1, {TFixZone{{Gen(gInstrument, 0)}, {}}}});
    bankB = (dir / "small.sf2").string();
    WriteBytes(bankB, BuildSf2(b));
  }
  static QModelIndex Child(TDocTreeModel* m, const QModelIndex& parent, int row) { return m->index(row, 0, parent); }
};

TEST_F(MainWindowTest, TabsTreesAndSelection) {
  if (!std::filesystem::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  ASSERT_TRUE(w.OpenSoundFont(kTim, 0));
  ASSERT_TRUE(w.OpenSoundFont(bankB, 1));
  EXPECT_EQ(w.ActiveTab(), 1);
  EXPECT_EQ(w.DocumentListRow(0), "1: TimGM6mb");
  EXPECT_EQ(w.DocumentListRow(1), "2: small");
  EXPECT_EQ(w.DocumentListRow(2), "3: empty");
  // Opening a file that is open already switches to its tab.
  ASSERT_TRUE(w.OpenSoundFont(kTim, 2));
  EXPECT_EQ(w.ActiveTab(), 0);
  EXPECT_EQ(w.DocumentListRow(2), "3: empty");

  TDocTreeModel* m = w.Model(0);
  const QModelIndex samples = m->RootIndex(TNodeType::nSamples), insts = m->RootIndex(TNodeType::nInstruments),
                    presets = m->RootIndex(TNodeType::nPresets);
  EXPECT_EQ(m->data(samples, Qt::DisplayRole).toString(), "Samples");
  EXPECT_EQ(m->rowCount(samples), 520);
  EXPECT_EQ(m->rowCount(insts), 210);
  EXPECT_EQ(m->rowCount(presets), 136);
  // Presets are sorted by bank, then number; samples alphabetically.
  EXPECT_EQ(m->data(Child(m, presets, 0), Qt::DisplayRole).toString(), "000:000 = Piano 1");
  EXPECT_TRUE(m->data(Child(m, presets, 135), Qt::DisplayRole).toString().startsWith("128:"));
  for (int r = 1; r < m->rowCount(samples); ++r)
    ASSERT_LE(CompareNodeTexts(m->NodeData(Child(m, samples, r - 1))->Name, m->NodeData(Child(m, samples, r))->Name), 0);

  // Selecting a preset shows the Preset page and makes it current.
  const QModelIndex piano = Child(m, presets, 0);
  w.Tree(0)->setCurrentIndex(piano);
  EXPECT_EQ(w.Selection().CurrentPreset->PresetName, "Piano 1");
  EXPECT_EQ(w.Pages()->currentIndex(), 1);
  ASSERT_NE(w.Selection().CurrentInstrument, nullptr);
  // Its layer 1 links to its instrument; going back returns to the layer.
  const QModelIndex layer1 = Child(m, piano, 1);
  w.Tree(0)->setCurrentIndex(layer1);
  EXPECT_TRUE(w.Action("actLinkNode")->isEnabled());
  RInstData* inst = m->NodeData(layer1)->Inst;
  w.GotoLink();
  EXPECT_EQ(m->NodeData(w.Tree(0)->currentIndex())->Inst, inst);
  EXPECT_EQ(m->NodeData(w.Tree(0)->currentIndex())->iType, TNodeType::nInstrument);
  EXPECT_EQ(w.Pages()->currentIndex(), 2);
  EXPECT_TRUE(w.Action("actPrevNode")->isEnabled());
  w.GoBack();
  EXPECT_EQ(w.Tree(0)->currentIndex(), layer1);
  EXPECT_FALSE(w.Action("actPrevNode")->isEnabled());

  // Next and previous preset follow the tree; no wrap-around.
  w.Tree(0)->setCurrentIndex(piano);
  w.NextPreset();
  EXPECT_EQ(w.Selection().CurrentPreset->PresetName, "Piano 2");
  w.PreviousPreset();
  w.PreviousPreset();
  EXPECT_EQ(w.Selection().CurrentPreset->PresetName, "Piano 1");
  w.GotoPreset(0, 25);
  EXPECT_EQ(w.Selection().CurrentPreset->Preset, 25);

  // Tabs remember their own selection.
  w.SelectTab(1);
  ASSERT_NE(w.Selection().CurrentPreset, nullptr);  // opening went to 0:0
  EXPECT_EQ(w.Selection().CurrentPreset->Sf2, w.GetCurrSf2());
  w.SelectTab(0);
  EXPECT_EQ(w.Selection().CurrentPreset->Preset, 25);
}

TEST_F(MainWindowTest, SplitDropAndClosingASelectedTab) {
  TCorvatForm w;
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  TDocTreeModel* m = w.Model(0);
  const QModelIndex inst = Child(m, m->RootIndex(TNodeType::nInstruments), 0);
  ASSERT_EQ(m->rowCount(inst), 4);  // Global + 3 splits
  RInstData* id = m->NodeData(inst)->Inst;
  // Split 3 dropped on split 1: former splits 1..3 now read 3, 1, 2. The
  // drop goes through the model as a view's drag would.
  std::unique_ptr<QMimeData> md(m->mimeData({Child(m, inst, 3)}));
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(m->mimeData({Child(m, inst, 0)}), nullptr);  // the global split stays
  EXPECT_FALSE(m->canDropMimeData(md.get(), Qt::MoveAction, -1, 0, Child(m, inst, 0)));
  EXPECT_FALSE(m->canDropMimeData(md.get(), Qt::MoveAction, -1, 0, inst));
  ASSERT_TRUE(m->canDropMimeData(md.get(), Qt::MoveAction, -1, 0, Child(m, inst, 1)));
  EXPECT_FALSE(w.DropSplit(id, 3, 0));
  m->dropMimeData(md.get(), Qt::MoveAction, -1, 0, Child(m, inst, 1));
  QTest::qWait(300);
  const QModelIndex inst2 = m->IndexOfInstrument(id);
  EXPECT_EQ(m->data(Child(m, inst2, 1), Qt::DisplayRole).toString(), "Third");
  EXPECT_EQ(m->data(Child(m, inst2, 2), Qt::DisplayRole).toString(), "Sine");
  EXPECT_EQ(m->data(Child(m, inst2, 3), Qt::DisplayRole).toString(), "Second");
  EXPECT_EQ(w.DocumentListRow(0), "1: small [changed]");
  EXPECT_TRUE(w.windowTitle().endsWith("small.sf2*"));

  // Close the tab while a split is selected: nothing points into it after.
  w.Tree(0)->setCurrentIndex(Child(m, inst2, 2));
  ASSERT_NE(w.Selection().CurrentSample, nullptr);
  w.CloseTab(0);
  EXPECT_EQ(w.Selection().CurrentSample, nullptr);
  EXPECT_EQ(w.Selection().CurrentInstrument, nullptr);
  EXPECT_EQ(w.GetCurrSf2(), nullptr);
  EXPECT_EQ(w.DocumentListRow(0), "1: empty");
  EXPECT_EQ(m->rowCount(m->RootIndex(TNodeType::nSamples)), 0);
  EXPECT_EQ(w.windowTitle(), "Zanit SoundFont Editor (0.994)");
  EXPECT_EQ(w.Pages()->currentIndex(), 0);
}

TEST_F(MainWindowTest, FileInfoSaveAndRestart) {
  {
    TCorvatForm w;
    ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
    auto* grid = w.findChild<QTableWidget*>("FileInfoGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->item(2, 0)->text(), "Internal name");
    EXPECT_EQ(grid->item(2, 1)->text(), "Test Bank");
    grid->item(2, 1)->setText("Renamed");
    w.findChild<QPushButton*>("btnSaveInfo")->click();
    EXPECT_EQ(w.GetCurrSf2()->INAM, "Renamed");
    EXPECT_TRUE(w.GetCurrSf2()->FChanged);
    TDocTreeModel* m = w.Model(0);
    w.Tree(0)->setCurrentIndex(Child(m, m->RootIndex(TNodeType::nPresets), 1));
    w.SaveSettings();
  }
  ConfigStore cs;
  EXPECT_EQ(cs.ReadString("Files", "Last Zanit SoundFont", ""), bankB);
  EXPECT_EQ(cs.ReadString("Files", "Last preset", ""), "6;Other;001:003");
  EXPECT_EQ(cs.ReadInteger("Options", "Load tab", -1), 0);
  TCorvatForm again;
  again.RestoreSettings();
  again.HandleArguments({QString::fromStdString(bankB), "/1:3"});
  ASSERT_NE(again.Selection().CurrentPreset, nullptr);
  EXPECT_EQ(again.Selection().CurrentPreset->PresetName, "Other");
}

TEST_F(MainWindowTest, SaveSaveAsAndTheSaveQuestion) {
  TScriptedPrompts prompts;
  TCorvatForm w;
  w.SetPrompts(&prompts);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  TSf2Riff* doc = w.GetCurrSf2();
  doc->INAM = "Edited";
  doc->FChanged = true;
  ASSERT_EQ(w.SaveCommand(), 0);
  EXPECT_FALSE(w.GetCurrSf2()->FChanged);
  EXPECT_EQ(TSf2Riff(bankB, false).INAM, "Edited");

  // Save as: the written file is what the tab shows afterwards.
  const std::string copy = (dir / "copy.sf2").string();
  prompts.SaveTarget = [&](std::string& name) {
    name = copy;
    return true;
  };
  ASSERT_EQ(w.SaveAsCommand(), 0);
  EXPECT_EQ(w.GetCurrSf2()->FileName, copy);
  EXPECT_EQ(w.DocumentListRow(0), "1: copy");

  // Closing a changed document asks; Cancel keeps it, No closes it.
  w.GetCurrSf2()->FChanged = true;
  ui.io.Answers = {TAnswer::Cancel};
  EXPECT_FALSE(w.CloseCommand(0));
  EXPECT_NE(w.GetCurrSf2(), nullptr);
  EXPECT_TRUE(ui.io.Saw("ask", "The SoundFont\n\"" + copy + "\"\nhas changed! Do you want to save the changes?"));
  // A save that fails keeps the document open and changed.
  std::filesystem::remove(copy);
  std::filesystem::rename(dir.Path(), dir.Path().string() + ".gone");
  ui.io.Answers = {TAnswer::Yes};
  EXPECT_FALSE(w.CloseCommand(0));
  ASSERT_NE(w.GetCurrSf2(), nullptr);
  EXPECT_TRUE(w.GetCurrSf2()->FChanged);
  std::filesystem::rename(dir.Path().string() + ".gone", dir.Path());
  ui.io.Answers = {TAnswer::No};
  EXPECT_TRUE(w.CloseCommand(0));
  EXPECT_EQ(w.GetCurrSf2(), nullptr);
}

// Closing a document, like a snapshot, offers the sample editor's
// uncommitted changes first: Yes puts them into the document, which then
// counts as changed. Once the document is closed, the editor shows nothing
// of it.
TEST_F(MainWindowTest, ClosingAndSnapshotsOfferTheSampleEditorsPendingChanges) {
  TScriptedPrompts prompts;
  TCorvatForm w;
  w.SetPrompts(&prompts);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  TDocTreeModel* m = w.Model(0);
  const QModelIndex sample = Child(m, m->RootIndex(TNodeType::nSamples), 0);
  w.Tree(0)->setCurrentIndex(sample);
  auto* editor = w.findChild<TSampleEditForm*>();
  ASSERT_NE(editor, nullptr);
  RSampleData* sd = m->NodeData(sample)->SD;
  ASSERT_NE(sd, nullptr);
  const uint32_t frames = sd->NumSamples;
  const std::string pending = "You have made changes to some audio sample parameters";
  const auto askedFirst = [&] { return !ui.io.Of("ask").empty() && ui.io.Of("ask")[0].rfind(pending, 0) == 0; };

  editor->AddSilenceWith(TSilenceWhere::End, 50, TSilenceLoop::DoNotMove);
  ui.io.Answers = {TAnswer::Yes};
  ASSERT_TRUE(w.SnapshotCommand());
  EXPECT_TRUE(askedFirst());
  EXPECT_EQ(sd->NumSamples, frames + 50);
  std::string snap;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().extension() == ".snap") snap = e.path().string();
  ASSERT_FALSE(snap.empty());
  const TSf2Riff fromSnap(snap, true);
  const auto same = std::find_if(fromSnap.AllSamples.begin(), fromSnap.AllSamples.end(),
                                 [&](const auto& s) { return s->SName == sd->SName; });
  ASSERT_NE(same, fromSnap.AllSamples.end());
  EXPECT_EQ((*same)->NumSamples, frames + 50);
  ASSERT_EQ(w.SaveCommand(), 0);
  ui.io.Shown.clear();

  editor->AddSilenceWith(TSilenceWhere::End, 100, TSilenceLoop::DoNotMove);
  ASSERT_FALSE(w.GetCurrSf2()->FChanged);
  ui.io.Answers = {TAnswer::Yes, TAnswer::Cancel};
  EXPECT_FALSE(w.CloseCommand(0));
  EXPECT_EQ(ui.io.Of("ask").size(), 2u);
  EXPECT_TRUE(askedFirst());
  ASSERT_NE(w.GetCurrSf2(), nullptr);
  EXPECT_TRUE(w.GetCurrSf2()->FChanged);
  EXPECT_EQ(sd->NumSamples, frames + 150);
  ui.io.Answers = {TAnswer::No};
  EXPECT_TRUE(w.CloseCommand(0));
  EXPECT_EQ(w.GetCurrSf2(), nullptr);
  EXPECT_TRUE(editor->stCaption->text().isEmpty());
  EXPECT_EQ(editor->lbUsedBy->count(), 0);
}

// Save As onto the file another tab holds is refused: that tab would go on
// showing the old contents, and its next save would overwrite the new ones.
// The extension the save adds counts.
TEST_F(MainWindowTest, SaveAsOntoAFileOpenInAnotherTabIsRefused) {
  TScriptedPrompts prompts;
  TCorvatForm w;
  w.SetPrompts(&prompts);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  const std::string other = (dir / "other.sf2").string();
  WriteBytes(other, ReadBytes(bankB));
  ASSERT_TRUE(w.OpenSoundFont(other, 1));
  const auto before = ReadBytes(bankB);
  w.GetCurrSf2()->ICMT = "Other";
  prompts.SaveTarget = [&](std::string& name) {
    name = bankB.substr(0, bankB.size() - 4);
    return true;
  };
  EXPECT_NE(w.SaveAsCommand(), 0);
  EXPECT_TRUE(ui.io.Saw("error", "\"" + bankB + "\" is open in another tab.\nClose it there first, or choose another name."));
  EXPECT_EQ(ReadBytes(bankB), before);
  EXPECT_EQ(w.GetCurrSf2()->FileName, other);
  // Onto its own file, or one no tab holds, it goes ahead.
  prompts.SaveTarget = [&](std::string& name) {
    name = other;
    return true;
  };
  EXPECT_EQ(w.SaveAsCommand(), 0);
  EXPECT_EQ(TSf2Riff(other, false).ICMT, "Other");
}

// Save As with the compressed file type: the tab then shows the SF3 file,
// whose samples decode. File > Export > SFZ writes every preset.
TEST_F(MainWindowTest, SaveAsCompressedAndExportSfz) {
  TScriptedPrompts prompts;
  TCorvatForm w;
  w.SetPrompts(&prompts);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  const std::string sf3 = (dir / "small.sf3").string();
  prompts.SaveTarget = [&](std::string& name) {
    name = sf3;
    return true;
  };
  ASSERT_EQ(w.SaveAsCommand(), 0);
  TSf2Riff* doc = w.GetCurrSf2();
  ASSERT_EQ(doc->FileName, sf3);
  RSampleData* sd = doc->AllSamples[0].get();
  ASSERT_TRUE(sd->sampleFile && sd->sampleFile->IsOgg());
  EXPECT_TRUE(doc->GetRSampleDataWav(sd));
  EXPECT_EQ(sd->Wave->size(), sd->NumSamples);

  const std::string out = (dir / "sfz").string();
  prompts.Folder = [&](std::string& folder) {
    folder = out;
    return true;
  };
  QAction* exportSfz = w.findChild<QAction*>("actExportSfz");
  ASSERT_NE(exportSfz, nullptr);
  ASSERT_TRUE(exportSfz->isEnabled());
  exportSfz->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir / "sfz" / "000-000 Sine Preset.sfz"));
  EXPECT_TRUE(std::filesystem::exists(dir / "sfz" / "001-003 Other.sfz"));
  EXPECT_TRUE(std::filesystem::exists(dir / "sfz" / "samples" / "Third.wav"));
  EXPECT_TRUE(ui.io.Saw("information", "2 SFZ file(s) and 3 sample(s) written to " + out + "."));
}

TEST_F(MainWindowTest, TreeShortcutsWinWhileTheTreeHasFocus) {
  TCorvatForm w;
  w.show();
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  QAction* save = w.Action("actSave");
  ASSERT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
  w.Tree(0)->setFocus();
  QApplication::processEvents();
  if (QApplication::focusWidget() != w.Tree(0)) GTEST_SKIP() << "no focus on this platform";
  EXPECT_TRUE(save->shortcut().isEmpty());
  w.findChild<QTabWidget*>("EditorPages")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
}

TEST_F(MainWindowTest, ToolBarOrderDropDownsAndAltLetters) {
  TCorvatForm w;
  w.show();
  auto* tb = w.findChild<QToolBar*>("MainToolBar");
  ASSERT_NE(tb, nullptr);
  QStringList shown;
  for (QAction* a : tb->actions())
    if (a->isVisible()) shown << a->text();
  EXPECT_EQ(shown, (QStringList{"     Exit     ", "&Open File", "&New file", "&Save", "Sn&apshot", "&Undo", "New Prese&t",
                                "Ne&w Instrument", "&Add Samples", "New &Layer", "New S&plit", "&Copy", "&Paste",
                                "Cop&y Presets", "Copy Sa&mples", "S&etup", "&Input", "Reverb"}));
  auto* save = qobject_cast<QToolButton*>(tb->widgetForAction(w.Action("actSave")));
  ASSERT_TRUE(save && save->menu());
  EXPECT_EQ(save->menu()->actions().value(0)->text(), "Save as...");

  // A letter goes to the first button that can take it; none while disabled,
  // and the menu bar keeps its own letters.
  EXPECT_EQ(w.ToolbarMnemonicTarget('t'), nullptr);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  EXPECT_EQ(w.ToolbarMnemonicTarget('t'), w.Action("actNewPreset"));
  EXPECT_EQ(w.ToolbarMnemonicTarget('A'), w.Action("actSnapshot"));
  EXPECT_EQ(w.ToolbarMnemonicTarget('O')->objectName(), "btnOpenFile");
  EXPECT_EQ(w.ToolbarMnemonicTarget('E'), nullptr);  // "&Edit"

  // Alt+U on the window undoes, as the button does.
  auto* grid = w.findChild<QTableWidget*>("FileInfoGrid");
  grid->item(2, 1)->setText("Renamed");
  w.findChild<QPushButton*>("btnSaveInfo")->click();
  ASSERT_EQ(w.GetCurrSf2()->INAM, "Renamed");
  w.activateWindow();
  QApplication::processEvents();
  if (QApplication::activeWindow() != &w) GTEST_SKIP() << "no active window on this platform";
  QTest::keyClick(&w, Qt::Key_U, Qt::AltModifier);
  EXPECT_EQ(w.GetCurrSf2()->INAM, "Test Bank");
}

TEST_F(MainWindowTest, PageTabsNavigateAndDeleteFollowsTheNode) {
  TCorvatForm w;
  w.show();
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  TDocTreeModel* m = w.Model(0);
  auto* bar = w.Pages()->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  auto clickPage = [&](int page) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center()); };
  auto current = [&] { return m->NodeData(w.Tree(0)->currentIndex()); };
  const QModelIndex preset0 = Child(m, m->RootIndex(TNodeType::nPresets), 0);
  w.Tree(0)->setCurrentIndex(preset0);
  EXPECT_TRUE(w.Action("actDelete")->isEnabled());
  // A layer makes no instrument current; the Instrument page then takes the
  // preset's first instrument.
  w.Tree(0)->setCurrentIndex(Child(m, preset0, 1));
  EXPECT_EQ(w.Selection().CurrentInstrument, nullptr);
  EXPECT_TRUE(w.Action("actDelete")->isEnabled());
  clickPage(2);
  ASSERT_EQ(current()->iType, TNodeType::nInstrument);
  EXPECT_EQ(current()->Inst->IName, "Sine Inst");
  EXPECT_EQ(w.Pages()->currentIndex(), 2);
  EXPECT_FALSE(w.Action("actDelete")->isEnabled());  // presets use it
  // The Sample page: the sample of the grid's split (split 1 from the global row).
  clickPage(3);
  ASSERT_EQ(current()->iType, TNodeType::nSample);
  EXPECT_EQ(current()->SD->SName, "Sine");
  EXPECT_FALSE(w.Action("actDelete")->isEnabled());  // a split uses it
  clickPage(1);
  ASSERT_EQ(current()->iType, TNodeType::nPreset);
  EXPECT_EQ(current()->Prst->PresetName, "Sine Preset");

  // "Used by:" lists the presets of the instrument; a double click goes there.
  w.Tree(0)->setCurrentIndex(Child(m, m->RootIndex(TNodeType::nInstruments), 0));
  auto* used = w.findChild<QListWidget*>("UsedByList");
  ASSERT_EQ(used->count(), 2);
  EXPECT_EQ(used->item(1)->text(), "001:003 = Other");
  emit used->itemDoubleClicked(used->item(1));
  ASSERT_NE(w.Selection().CurrentPreset, nullptr);
  EXPECT_EQ(w.Selection().CurrentPreset->PresetName, "Other");
  // Split 0 cannot be deleted; the other splits can.
  const QModelIndex inst = Child(m, m->RootIndex(TNodeType::nInstruments), 0);
  w.Tree(0)->setCurrentIndex(Child(m, inst, 0));
  EXPECT_FALSE(w.Action("actDelete")->isEnabled());
  w.Tree(0)->setCurrentIndex(Child(m, inst, 2));
  EXPECT_TRUE(w.Action("actDelete")->isEnabled());

  // Hovering the keyboard of the Preset page reports in the status bar,
  // which is in view there.
  w.Tree(0)->setCurrentIndex(preset0);
  QWidget* kb = w.findChild<QWidget*>("LayersKeyboard");
  ASSERT_NE(kb, nullptr);
  // Sent to the keyboard itself: the window may reach beyond the offscreen screen.
  const QPointF at(40, kb->height() - 5);
  QMouseEvent move(QEvent::MouseMove, at, kb->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(kb, &move);
  auto* panel = w.findChild<QLabel*>("StatusPanel1");
  EXPECT_TRUE(panel->text().startsWith("Key# ")) << panel->text().toStdString();
  EXPECT_TRUE(panel->isVisible());
}

TEST_F(MainWindowTest, StartUpAndOpenAskFirstAndTheFilesKeys) {
  const std::string other = (dir / "other.sf2").string(), missing = (dir / "gone.sf2").string();
  std::filesystem::copy_file(bankB, other);
  ConfigStore().WriteString("Files", "Last Zanit SoundFont", bankB);
  ConfigStore().WriteString("Files", "Last many files path", dir.Path().string());
  {
    TScriptedPrompts prompts;
    TCorvatForm w;
    w.SetPrompts(&prompts);
    w.RestoreSettings();
    EXPECT_EQ(w.ManyFilesPath(), dir.Path().string());
    // A missing file on the command line: the start goes on as without it,
    // then the file is reported.
    const QStringList args{QString::fromStdString(missing)};
    w.LoadWorkspaceAtStart(!SortStartArguments({missing}).Files.empty());
    w.HandleArguments(args);
    ASSERT_NE(w.GetCurrSf2(), nullptr);
    EXPECT_EQ(w.GetCurrSf2()->FileName, bankB);
    EXPECT_TRUE(ui.io.Saw("error", "Cannot open file!\n" + missing + "\nNo such file or directory"));

    // Open asks about the changed document before the file dialog; Cancel
    // shows no dialog.
    int dialogs = 0;
    prompts.AudioFiles = [&] {
      ++dialogs;
      return QStringList{QString::fromStdString(other)};
    };
    w.GetCurrSf2()->FChanged = true;
    ui.io.Answers = {TAnswer::Cancel};
    w.Action("actOpen")->trigger();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(w.GetCurrSf2()->FileName, bankB);
    // No: the file dialog, and the chosen file replaces the document without
    // a second question.
    ui.io.Answers = {TAnswer::No};
    w.Action("actOpen")->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.GetCurrSf2()->FileName, other);
    EXPECT_EQ(ui.io.Of("ask").size(), 2u);
    // Focus on a sample: the file to reopen is the one opened last.
    w.Tree(0)->setCurrentIndex(Child(w.Model(0), w.Model(0)->RootIndex(TNodeType::nSamples), 0));
    w.SaveSettings();
  }
  ConfigStore cs;
  EXPECT_EQ(cs.ReadString("Files", "Last Zanit SoundFont", ""), other);
  EXPECT_EQ(cs.ReadString("Files", "Last Zanit source path", ""), dir.Path().string());
  EXPECT_EQ(cs.ReadString("Files", "Last many files path", ""), dir.Path().string());
  // A folder that is gone is not kept.
  cs.WriteString("Files", "Last many files path", (dir / "nowhere").string());
  TCorvatForm again;
  again.RestoreSettings();
  EXPECT_NE(again.ManyFilesPath(), (dir / "nowhere").string());
}

// Files named together on the command line open side by side.
TEST_F(MainWindowTest, SeveralFilesOnTheCommandLineOpenInTabsOfTheirOwn) {
  const std::string second = (dir / "second.sf2").string(), third = (dir / "third.sf2").string();
  std::filesystem::copy_file(bankB, second);
  std::filesystem::copy_file(bankB, third);
  TCorvatForm w;
  w.HandleArguments({QString::fromStdString(bankB), QString::fromStdString(second), QString::fromStdString(third)});
  EXPECT_TRUE(ui.io.Of("ask").empty());
  std::vector<std::string> open;
  for (int t = 0; t < 3; ++t) {
    w.SelectTab(t);
    open.push_back(w.GetCurrSf2() ? w.GetCurrSf2()->FileName : std::string());
  }
  EXPECT_EQ(open, (std::vector<std::string>{bankB, second, third}));
}

// Two presets may share bank and number in a file. The "Used by:" list goes
// to the preset it names, not to the first one with those numbers.
TEST_F(MainWindowTest, UsedByGoesToTheListedPresetWhenTwoShareBankAndNumber) {
  TFixBank b = SimpleBank();
  b.Insts.push_back({"Other Inst", {TFixZone{{Gen(gSampleID, 0)}, {}}}});
  b.Presets.push_back({"Beta", 0, 0, {TFixZone{{Gen(gInstrument, 1)}, {}}}});
  const std::string bank = (dir / "twins.sf2").string();
  WriteBytes(bank, BuildSf2(b));
  TCorvatForm w;
  ASSERT_TRUE(w.OpenSoundFont(bank, 0));
  TDocTreeModel* m = w.Model(0);
  const QModelIndex presets = m->RootIndex(TNodeType::nPresets), insts = m->RootIndex(TNodeType::nInstruments);
  ASSERT_EQ(m->rowCount(presets), 2);
  ASSERT_EQ(m->data(Child(m, presets, 0), Qt::DisplayRole).toString(), "000:000 = Beta");
  auto* used = w.findChild<QListWidget*>("UsedByList");
  auto* gotoButton = w.findChild<QPushButton*>("btnGotoUsedBy");
  ASSERT_NE(gotoButton, nullptr);
  for (const char* inst : {"Sine Inst", "Other Inst"}) {
    SCOPED_TRACE(inst);
    QModelIndex node;
    for (int r = 0; r < m->rowCount(insts); ++r)
      if (m->NodeData(Child(m, insts, r))->Name == inst) node = Child(m, insts, r);
    ASSERT_TRUE(node.isValid());
    w.Tree(0)->setCurrentIndex(node);
    ASSERT_EQ(used->count(), 1);
    const QString listed = used->item(0)->text();
    // Double click and the button alike.
    emit used->itemDoubleClicked(used->item(0));
    ASSERT_NE(w.Selection().CurrentPreset, nullptr);
    EXPECT_EQ(FromDoc(PresetNodeText(*w.Selection().CurrentPreset)).toStdString(), listed.toStdString());
    EXPECT_EQ(m->data(w.Tree(0)->currentIndex(), Qt::DisplayRole).toString().toStdString(), listed.toStdString());
    w.GoBack();
    EXPECT_EQ(w.Tree(0)->currentIndex(), node);
    gotoButton->click();
    ASSERT_NE(w.Selection().CurrentPreset, nullptr);
    EXPECT_EQ(FromDoc(PresetNodeText(*w.Selection().CurrentPreset)).toStdString(), listed.toStdString());
  }
}

// A preset looked at from the folders page belongs to the browse document.
// Leaving the browse through the Preset page makes no preset of it current
// for the tab: its grid would edit a document that is not the tab's.
TEST_F(MainWindowTest, PresetOfTheBrowseDocumentIsNotCurrentForTheTab) {
  TFixBank other = SimpleBank();
  other.Presets[0].Name = "Browsed";
  other.Presets[0].Preset = 7;
  std::filesystem::create_directory(dir / "more");
  const std::string browsed = (dir / "more" / "browsed.sf2").string();
  WriteBytes(browsed, BuildSf2(other));
  TScriptedPrompts prompts;
  TCorvatForm w;
  w.SetPrompts(&prompts);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 0));
  TFoldersPage* page = w.BrowsePager()->Folders();
  prompts.Folder = [&](std::string& f) {
    f = (dir / "more").string();
    return true;
  };
  w.BrowsePager()->Button("Add a folder to list")->trigger();
  QStandardItemModel* fm = page->Model();
  QModelIndex file;
  for (int r = 0; r < fm->rowCount() && !file.isValid(); ++r)
    for (int c = 0; c < fm->rowCount(fm->index(r, 0)); ++c)
      if (fm->index(c, 0, fm->index(r, 0)).data().toString() == "browsed.sf2") file = fm->index(c, 0, fm->index(r, 0));
  ASSERT_TRUE(file.isValid());
  page->Tree()->setCurrentIndex(file);
  page->Click(file);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(30000));
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  ASSERT_EQ(fm->rowCount(file), 1);
  page->Tree()->setCurrentIndex(fm->index(0, 0, file));
  page->Click(fm->index(0, 0, file));
  ASSERT_TRUE(w.Browsing());
  ASSERT_NE(w.Selection().CurrentPreset, nullptr);
  ASSERT_EQ(w.Selection().CurrentPreset->PresetName, "Browsed");

  w.NavigatePresets();
  EXPECT_FALSE(w.Browsing());
  ASSERT_NE(w.Selection().CurrentPreset, nullptr);
  EXPECT_EQ(w.Selection().CurrentPreset->Sf2, w.GetCurrSf2());
  auto* layers = w.findChild<TLayersForm*>();
  ASSERT_NE(layers, nullptr);
  EXPECT_TRUE(!layers->Preset() || layers->Preset()->Sf2 == w.GetCurrSf2());
  EXPECT_TRUE(!w.PresetKeyRanges()->Preset() || w.PresetKeyRanges()->Preset()->Sf2 == w.GetCurrSf2());
}

}  // namespace
}  // namespace zanit
