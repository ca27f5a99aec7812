// The editing and file commands of the main window, offscreen, driven
// through their actions with every dialog and question answered by script.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "FileDialogs.h"
#include "NewZoneDialogs.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2Edit.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class EditCommandsTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  TScriptedPrompts prompts;
  fs::path mono, stereo;
  // What the next dialogs do, in order; each returns the dialog's result.
  std::deque<std::function<int(QDialog&)>> dialogs;
  std::vector<QString> dialogTitles;

  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    TFixWav w;
    w.Data = Pcm16(SineWave(4410, 100.0));
    w.SmplNote = 60;
    mono = dir / "Flute_C4.wav";
    WriteFile(mono, BuildWav(w));
    TFixWav s;
    s.Channels = 2;
    std::vector<int16_t> frames;
    for (int16_t v : SineWave(2205, 50.0)) {
      frames.push_back(v);
      frames.push_back(static_cast<int16_t>(-v));
    }
    s.Data = Pcm16(frames);
    stereo = dir / "Pad.wav";
    WriteFile(stereo, BuildWav(s));
  }

  void Hook(TCorvatForm& w) {
    w.SetPrompts(&prompts);
    prompts.Dialogs = [this](QDialog& d) {
      dialogTitles.push_back(d.windowTitle());
      if (dialogs.empty()) return static_cast<int>(QDialog::Rejected);
      auto f = std::move(dialogs.front());
      dialogs.pop_front();
      return f(d);
    };
  }

  static void Focus(TCorvatForm& w, const QModelIndex& i) { w.Tree(w.ActiveTab())->setCurrentIndex(i); }

  // Builds "MyBank" from the two WAV files: samples, one instrument with a
  // split per sample, one preset playing it.
  void BuildBank(TCorvatForm& w) {
    dialogs.push_back([](QDialog& d) {
      auto& n = dynamic_cast<TfNewSF2Name&>(d);
      n.edName->setText("MyBank");
      return static_cast<int>(QDialog::Accepted);
    });
    w.Action("actNew")->trigger();
    ASSERT_NE(w.GetCurrSf2(), nullptr);
    prompts.AudioFiles = [this] { return QStringList{QString::fromStdString(mono), QString::fromStdString(stereo)}; };
    w.Action("actAddSamples")->trigger();
    ASSERT_EQ(w.GetCurrSf2()->AllSamples.size(), 3u);
    dialogs.push_back([](QDialog& d) {
      auto& f = dynamic_cast<TNewSplitsForm&>(d);
      EXPECT_EQ(f.edName->text(), "NewInstr");
      f.edName->setText("Lead");
      f.rbSamples->click();
      EXPECT_EQ(f.clbSamples->count(), 3);
      return static_cast<int>(QDialog::Accepted);
    });
    w.Action("actNewInstrument")->trigger();
    ASSERT_EQ(w.GetCurrSf2()->AllInsts.size(), 1u);
    dialogs.push_back([](QDialog& d) {
      auto& f = dynamic_cast<TNewPresetForm&>(d);
      // The command asks for a new name ("?").
      EXPECT_EQ(f.edName->text(), "?");
      f.cbInstruments->item(0)->setCheckState(Qt::Checked);
      f.edName->setText("My Lead");
      return static_cast<int>(QDialog::Accepted);
    });
    w.Action("actNewPreset")->trigger();
  }
};

TEST_F(EditCommandsTest, BuildSaveReopenAndUndoToTheStart) {
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  TSf2Riff* doc = w.GetCurrSf2();
  ASSERT_EQ(doc->AllPresets.size(), 1u);
  RPresetData* pd = doc->AllPresets[0].get();
  EXPECT_EQ(pd->PresetName, "My Lead");
  EXPECT_EQ(pd->Bank, 0);
  EXPECT_EQ(pd->Preset, 0);
  ASSERT_EQ(pd->numLayers(), 2);
  RInstData* id = doc->AllInsts[0].get();
  EXPECT_EQ(pd->Layers[1].Instrument, id);
  EXPECT_EQ(id->IName, "Lead");
  ASSERT_EQ(id->numSplits(), 4);  // global + three samples
  // The stereo file gave two linked samples, each with its own split.
  int linked = 0;
  for (int s = 1; s < 4; ++s) {
    RSampleData* sd = id->SplitIGENs[s].Sample;
    ASSERT_NE(sd, nullptr);
    if (sd->SampleLink) {
      ++linked;
      EXPECT_EQ(sd->SampleLink->SampleLink, sd);
    }
  }
  EXPECT_EQ(linked, 2);
  EXPECT_EQ(w.Selection().CurrentPreset, pd);
  EXPECT_EQ(w.UndoHint().toStdString(), "Undo actions:\nnew preset\nnew instrument\nnew sample");
  EXPECT_EQ(dialogTitles, (std::vector<QString>{"New file name", "New Instrument", "New Preset"}));

  // Save on a new document asks for a name; the tab then shows the file as read back.
  const fs::path target = dir / "MyBank.sf2";
  prompts.SaveTarget = [&](std::string& name) {
    name = target.string();
    return true;
  };
  ASSERT_EQ(w.SaveCommand(), 0);
  doc = w.GetCurrSf2();
  EXPECT_EQ(doc->FileName, target.string());
  EXPECT_FALSE(doc->FChanged);
  EXPECT_EQ(doc->AllSamples.size(), 3u);
  EXPECT_EQ(doc->AllInsts.size(), 1u);
  EXPECT_EQ(w.DocumentListRow(0), "1: MyBank");

  // Edit, then undo everything back: the document is as saved.
  const QModelIndex presets = w.Model(0)->RootIndex(TNodeType::nPresets);
  Focus(w, w.Model(0)->index(0, 0, presets));
  w.Action("actDelete")->trigger();
  EXPECT_TRUE(doc->AllPresets.empty());
  EXPECT_TRUE(doc->FChanged);
  EXPECT_TRUE(ui.io.Saw("ask", "NOTE: You must separately remove all unused Instruments and Audio Samples\nlater using "
                               "the \"Purge ...\" command in \"Edit\""));
  EXPECT_TRUE(w.Action("actUndo")->isEnabled());
  w.Action("actUndo")->trigger();
  EXPECT_EQ(doc->AllPresets.size(), 1u);
  EXPECT_FALSE(doc->FChanged);
  EXPECT_FALSE(w.Action("actUndo")->isEnabled());
  EXPECT_EQ(w.Model(0)->rowCount(presets), 1);

  // Close without saving after a change, then reopen: the file is as saved.
  doc->INAM = "scratch";
  doc->FChanged = true;
  ui.io.Answers = {TAnswer::No};
  EXPECT_TRUE(w.CloseCommand(0));
  ASSERT_TRUE(w.OpenSoundFont(target.string(), 0));
  EXPECT_NE(w.GetCurrSf2()->INAM, "scratch");
  EXPECT_EQ(w.GetCurrSf2()->AllPresets[0]->PresetName, "My Lead");
}

TEST_F(EditCommandsTest, CopyPresetsFromAnotherTabAndPasteTwice) {
  if (!fs::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  ASSERT_TRUE(w.OpenSoundFont(kTim, 1));
  TDocTreeModel* m = w.Model(1);
  const QModelIndex piano = m->index(0, 0, m->RootIndex(TNodeType::nPresets));
  Focus(w, piano);
  RPresetData* src = w.Selection().CurrentPreset;
  ASSERT_EQ(src->PresetName, "Piano 1");
  // Copying the same preset twice and pasting once pastes two presets; the
  // second finds its slot taken and asks for the next free one.
  w.Action("actCopy")->trigger();
  w.Action("actCopy")->trigger();
  EXPECT_EQ(w.CopyList().size(), 2u);
  w.SelectTab(0);
  EXPECT_TRUE(w.Action("actPaste")->isEnabled());
  ui.io.Answers = {TAnswer::Yes, TAnswer::Yes};
  w.Action("actPaste")->trigger();
  TSf2Riff* doc = w.GetCurrSf2();
  EXPECT_TRUE(w.CopyList().empty());
  EXPECT_FALSE(w.Action("actPaste")->isEnabled());
  // 0:0 was taken by "My Lead": both asked, both went to free slots.
  EXPECT_EQ(ui.io.Of("ask").size(), 2u);
  EXPECT_EQ(doc->AllPresets.size(), 3u);
  int pianos = 0;
  for (auto& p : doc->AllPresets)
    if (p->PresetName == "Piano 1") {
      ++pianos;
      ASSERT_EQ(p->numLayers(), src->numLayers());
      for (int l = 1; l < p->numLayers(); ++l) {
        ASSERT_NE(p->Layers[l].Instrument, nullptr);
        EXPECT_EQ(p->Layers[l].Instrument->Sf2, doc);
        EXPECT_EQ(p->Layers[l].Instrument->IName, src->Layers[l].Instrument->IName);
      }
    }
  EXPECT_EQ(pianos, 2);
  // The equal instrument was reused by the second paste.
  EXPECT_EQ(doc->AllInsts.size(), 1u + static_cast<size_t>(src->numLayers() - 1));

  // A copy whose source tab is closed before the paste still pastes (the
  // file is read again); one whose element went away is skipped.
  w.SelectTab(1);
  const QModelIndex insts = m->RootIndex(TNodeType::nInstruments);
  Focus(w, m->index(3, 0, insts));
  const std::string instName = w.Selection().CurrentInstrument->IName;
  w.Action("actCopy")->trigger();
  ui.io.Answers = {TAnswer::No};
  ASSERT_TRUE(w.CloseCommand(1));
  w.SelectTab(0);
  w.Action("actPaste")->trigger();
  EXPECT_EQ(doc->AllInsts.back()->IName, instName);
  EXPECT_EQ(w.Selection().CurrentInstrument, doc->AllInsts.back().get());

  // Pasting a split while a preset is focused pastes nothing and empties the list.
  const QModelIndex mine = w.Model(0)->RootIndex(TNodeType::nInstruments);
  w.Tree(0)->expand(w.Model(0)->index(0, 0, mine));
  Focus(w, w.Model(0)->index(1, 0, w.Model(0)->index(0, 0, mine)));
  w.Action("actCopy")->trigger();
  Focus(w, w.Model(0)->index(0, 0, w.Model(0)->RootIndex(TNodeType::nPresets)));
  const size_t presetsBefore = doc->AllPresets.size(), undoBefore = doc->UndoStates.size();
  w.Action("actPaste")->trigger();
  EXPECT_TRUE(w.CopyList().empty());
  EXPECT_EQ(doc->AllPresets.size(), presetsBefore);
  EXPECT_EQ(doc->UndoStates.size(), undoBefore);

  // A copied preset deleted before the paste: said so, nothing pasted.
  Focus(w, w.Model(0)->index(0, 0, w.Model(0)->RootIndex(TNodeType::nPresets)));
  w.Action("actCopy")->trigger();
  w.DeleteCommand();
  ASSERT_EQ(doc->AllPresets.size(), presetsBefore - 1);
  w.Action("actPaste")->trigger();
  EXPECT_TRUE(ui.io.Saw("error", "Paste: Invalid Preset source!"));
  EXPECT_EQ(doc->AllPresets.size(), presetsBefore - 1);
}

TEST_F(EditCommandsTest, DeleteRefusalsAndLayerFocus) {
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  TSf2Riff* doc = w.GetCurrSf2();
  RPresetData* pd = doc->AllPresets[0].get();
  RInstData* id = doc->AllInsts[0].get();
  // Three more layers: 0 (global) to 4.
  for (int i = 0; i < 3; ++i) {
    dialogs.push_back([](QDialog& d) {
      auto& f = dynamic_cast<TNewPresetForm&>(d);
      EXPECT_EQ(f.windowTitle(), "Add layers");
      EXPECT_TRUE(f.edName->isReadOnly());
      f.cbInstruments->item(0)->setCheckState(Qt::Checked);
      return static_cast<int>(QDialog::Accepted);
    });
    w.Action("actNewLayer")->trigger();
  }
  ASSERT_EQ(pd->numLayers(), 5);
  TDocTreeModel* m = w.Model(0);
  // The global layer cannot go, and no undo state is left behind.
  const size_t undo0 = doc->UndoStates.size();
  Focus(w, m->IndexOfLayer(pd, 0));
  EXPECT_FALSE(w.Action("actDelete")->isEnabled());
  w.DeleteCommand();
  EXPECT_TRUE(ui.io.Saw("error", "The Global layer cannot be deleted!"));
  EXPECT_EQ(doc->UndoStates.size(), undo0);
  // Deleting the last layer focuses the one before it.
  Focus(w, m->IndexOfLayer(pd, 4));
  w.Action("actDelete")->trigger();
  EXPECT_EQ(pd->numLayers(), 4);
  const TTreeData* f = m->NodeData(w.Tree(0)->currentIndex());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->iType, TNodeType::nLayer);
  EXPECT_EQ(f->SLIndex, 3);
  // A used instrument and used samples are refused with one message each.
  QItemSelectionModel* sm = w.Tree(0)->selectionModel();
  Focus(w, m->IndexOfInstrument(id));
  sm->select(m->index(0, 0, m->RootIndex(TNodeType::nSamples)), QItemSelectionModel::Select);
  w.Action("actDelete")->trigger();
  EXPECT_EQ(ui.io.Of("information"),
            (std::vector<std::string>{"Some instruments are used by presets and cannot be deleted now",
                                      "Some samples are used by instruments and cannot be deleted now"}));
  EXPECT_EQ(doc->AllInsts.size(), 1u);
  EXPECT_EQ(doc->AllSamples.size(), 3u);
  // The global split cannot go either.
  Focus(w, m->IndexOfSplit(id, 0));
  EXPECT_FALSE(w.Action("actDelete")->isEnabled());
  w.DeleteCommand();
  EXPECT_TRUE(ui.io.Saw("error", "The Global split cannot be deleted!"));
}

TEST_F(EditCommandsTest, SplitsFromAnotherInstrumentKeepStereoPairs) {
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  TSf2Riff* doc = w.GetCurrSf2();
  RInstData* lead = doc->AllInsts[0].get();
  // A second instrument made of the first one's splits: the dialog lists
  // "Global" and the three splits; pasting the left split brings its right
  // partner along even though only one was checked.
  dialogs.push_back([&](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    f.edName->setText("Copy");
    f.rbSplits->click();
    EXPECT_EQ(f.SourceInstrument(), lead);
    EXPECT_EQ(f.clbSamples->count(), 4);
    EXPECT_EQ(f.clbSamples->item(0)->text(), "Global");
    f.CheckAll(false);
    for (int i = 1; i < 4; ++i)
      if (lead->SplitIGENs[i].Sample->SampleLink) {
        f.clbSamples->item(i)->setCheckState(Qt::Checked);
        break;
      }
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actNewInstrument")->trigger();
  ASSERT_EQ(doc->AllInsts.size(), 2u);
  RInstData* copy = doc->AllInsts[1].get();
  ASSERT_EQ(copy->numSplits(), 3);
  EXPECT_EQ(copy->SplitIGENs[1].Sample->SampleLink, copy->SplitIGENs[2].Sample);
  EXPECT_EQ(doc->AllSamples.size(), 3u);
}

// Only the global split of another instrument checked: the target's global
// split takes it over, and that change can be undone like any other.
TEST_F(EditCommandsTest, NewSplitsWithOnlyTheGlobalSplitCanBeUndone) {
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  TSf2Riff* doc = w.GetCurrSf2();
  RInstData* lead = doc->AllInsts[0].get();
  lead->SplitIGENs[0].Gens[gPan] = {true, 200};
  lead->SplitIGENs[0].numGens = 1;
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    f.edName->setText("Other");
    f.rbSamples->click();
    f.CheckAll(false);
    f.clbSamples->item(0)->setCheckState(Qt::Checked);
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actNewInstrument")->trigger();
  ASSERT_EQ(doc->AllInsts.size(), 2u);
  RInstData* other = doc->AllInsts[1].get();
  ASSERT_FALSE(other->SplitIGENs[0].Gens[gPan].Defined);
  Focus(w, w.Model(0)->IndexOfInstrument(other));
  const size_t states = doc->UndoStates.size();
  dialogs.push_back([&](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    f.rbSplits->click();
    f.cbSourceInstru->setCurrentIndex(f.cbSourceInstru->findText("Lead"));
    EXPECT_EQ(f.SourceInstrument(), lead);
    f.CheckAll(false);
    f.clbSamples->item(0)->setCheckState(Qt::Checked);  // "Global"
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actNewSplit")->trigger();
  EXPECT_EQ(other->numSplits(), 2);
  EXPECT_TRUE(other->SplitIGENs[0].Gens[gPan].Defined);
  EXPECT_EQ(other->SplitIGENs[0].Gens[gPan].Amount, 200);
  ASSERT_EQ(doc->UndoStates.size(), states + 1);
  EXPECT_EQ(doc->UndoStates.back()->UndoAction, UndoEditInstr);
  w.Action("actUndo")->trigger();
  EXPECT_FALSE(other->SplitIGENs[0].Gens[gPan].Defined);
  EXPECT_EQ(other->numSplits(), 2);
}

TEST_F(EditCommandsTest, UndoHintListsSixStatesAndCounts) {
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  TSf2Riff* doc = w.GetCurrSf2();
  // BuildBank left 3 states; five File Info edits make 8.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.AddUndo(UndoEditInfo));
  ASSERT_EQ(doc->UndoStates.size(), 8u);
  EXPECT_EQ(w.UndoHint().toStdString(),
            "Undo actions:\nedit info\nedit info\nedit info\nedit info\nedit info\nnew preset\n  and 2 more...");
  EXPECT_EQ(w.Action("actUndo")->toolTip(), w.UndoHint());
}

TEST_F(EditCommandsTest, SnapshotsAndWorkspaceAcrossARestart) {
  const fs::path bank = dir / "Bank.sf2";
  WriteBytes(bank.string(), BuildSf2(SimpleBank()));
  {
    TCorvatForm w;
    Hook(w);
    ASSERT_TRUE(w.OpenSoundFont(bank.string(), 0));
    w.GetCurrSf2()->INAM = "Snapped";
    w.GetCurrSf2()->FChanged = true;
    // Two snapshots in the same second get different names; none is overwritten.
    ConfigStore().WriteBool("Files", "Snapshot Comments", true);
    prompts.SnapshotComment = [](std::string& c) {
      c = "before: edit/1";
      return true;
    };
    ASSERT_TRUE(w.SnapshotCommand());
    ASSERT_TRUE(w.SnapshotCommand());
    const auto snaps = ListSnapshotFiles(bank.string(), false);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_NE(snaps[0], snaps[1]);
    for (auto& s : snaps) {
      const std::string n = fs::path(s).filename().string();
      EXPECT_EQ(n.rfind("Bank[", 0), 0u) << n;
      EXPECT_NE(n.find("] (before_ edit_1).snap"), std::string::npos) << n;
    }
    // The question on close mentions the snapshot.
    ui.io.Answers = {TAnswer::Cancel};
    EXPECT_FALSE(w.CloseCommand(0));
    EXPECT_NE(ui.io.Of("ask").back().find("\nNOTE: A Snapshot was saved recently!"), std::string::npos);
    EXPECT_EQ(ui.io.LastCaption, "Save SoundFont?");
    w.SaveWorkspaceCommand();
    w.GetCurrSf2()->FChanged = false;
  }
  // Restart: the workspace comes back without asking ("Load config"), and the
  // newer snapshots are offered; reading one shows its state.
  TCorvatForm w;
  Hook(w);
  std::string offered;
  dialogs.push_back([&](QDialog& d) {
    auto& f = dynamic_cast<TfSnapshotFiles&>(d);
    EXPECT_EQ(f.lblText->text(), "Newer Snapshot files exist for this SoundFont! Read one now?");
    EXPECT_EQ(f.lbFiles->count(), 2);
    EXPECT_EQ(f.lbFiles->currentRow(), 1);
    f.btnRead->click();
    offered = f.Chosen();
    return f.result();
  });
  w.LoadWorkspaceAtStart();
  ASSERT_NE(w.GetCurrSf2(), nullptr);
  EXPECT_FALSE(offered.empty());
  EXPECT_EQ(w.GetCurrSf2()->INAM, "Snapped");
  EXPECT_EQ(w.GetCurrSf2()->FileName, bank.string());
  EXPECT_NE(w.windowTitle().indexOf("Snapshot"), -1);

  // The manager deletes a snapshot and its companion only after asking.
  std::vector<std::string> snaps = ListSnapshotFiles(bank.string(), false);
  WriteFile(CompanionName(snaps[0]), {1, 2, 3});
  {
    TfSnapshotFiles mgr("Bank.sf2", snaps, false, nullptr);
    mgr.lbFiles->setCurrentRow(0);
    ui.io.Answers = {TAnswer::No};
    mgr.DeleteSelected();
    EXPECT_TRUE(fs::exists(snaps[0]));
    ui.io.Answers = {TAnswer::Yes};
    mgr.DeleteSelected();
    EXPECT_FALSE(fs::exists(snaps[0]));
    EXPECT_FALSE(fs::exists(CompanionName(snaps[0])));
    EXPECT_EQ(mgr.lbFiles->count(), 1);
  }

  // "Open SF2 workspace" with nothing saved for tab 1 leaves it empty.
  const fs::path other = dir / "Other.sf2";
  WriteBytes(other.string(), BuildSf2(SimpleBank()));
  ASSERT_TRUE(w.OpenSoundFont(other.string(), 1));
  ui.io.Answers = {TAnswer::Yes, TAnswer::No, TAnswer::No};
  dialogs.push_back([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
  w.OpenWorkspaceCommand();
  EXPECT_EQ(w.DocumentListRow(1).toStdString(), "2: empty");
  EXPECT_EQ(w.DocumentListRow(0).toStdString(), "1: Bank");
}

TEST_F(EditCommandsTest, StartLoadAsksAndRepairsTheWorkspace) {
  const fs::path a = dir / "A.sf2", b = dir / "B.sf2";
  WriteBytes(a.string(), BuildSf2(SimpleBank()));
  WriteBytes(b.string(), BuildSf2(SimpleBank()));
  {
    ConfigStore cs;
    cs.WriteBool("Files", "Saved Zanit Config", true);
    cs.WriteString("Files", "Zanit SoundFont 0", (dir / "gone.sf2").string());
    cs.WriteString("Files", "Zanit SoundFont 2", a.string());
    cs.WriteString("Files", "Zanit SoundFont 3", b.string());
  }
  TCorvatForm w;
  Hook(w);
  // Without "Load config" and without a last SoundFont the user is asked;
  // Yes to All also sets "Load config". The files that open fill tabs 1
  // and 2; the missing one is dropped from the saved workspace.
  ui.io.Answers = {TAnswer::YesToAll};
  w.LoadWorkspaceAtStart();
  EXPECT_TRUE(ui.io.Saw("ask", "Restore saved configuration?"));
  EXPECT_TRUE(ui.io.Saw("error", "File not found: " + (dir / "gone.sf2").string()));
  EXPECT_EQ(w.DocumentListRow(0).toStdString(), "1: A");
  EXPECT_EQ(w.DocumentListRow(1).toStdString(), "2: B");
  ConfigStore cs;
  EXPECT_TRUE(cs.ReadBool("Options", "Load config", false));
  EXPECT_EQ(cs.ReadString("Files", "Zanit SoundFont 0", ""), a.string());
  EXPECT_EQ(cs.ReadString("Files", "Zanit SoundFont 1", ""), b.string());
  EXPECT_EQ(cs.ReadString("Files", "Zanit SoundFont 2", ""), "");
  // Written by the opens meanwhile; the repair keeps it.
  EXPECT_EQ(cs.ReadString("Files", "Last Zanit source path", ""), a.parent_path().string());
  // The about-themes notice follows a second later, once.
  QTest::qWait(1200);
  EXPECT_EQ(std::count(dialogTitles.begin(), dialogTitles.end(), "About Color Themes"), 1);
}

TEST_F(EditCommandsTest, UndoPastASaveKeepsTheDocumentChanged) {
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  const fs::path target = dir / "Saved.sf2";
  prompts.SaveTarget = [&](std::string& name) {
    name = target.string();
    return true;
  };
  ASSERT_EQ(w.SaveCommand(), 0);  // save as, then the file is read back
  TSf2Riff* doc = w.GetCurrSf2();
  TDocTreeModel* m = w.Model(0);
  auto deleteFirstPreset = [&] {
    Focus(w, m->index(0, 0, m->RootIndex(TNodeType::nPresets)));
    w.Action("actDelete")->trigger();
  };
  // Undoing back to what the file holds: unchanged.
  deleteFirstPreset();
  w.Action("actUndo")->trigger();
  EXPECT_FALSE(doc->FChanged);
  // A change without an undo state (a dragged split) keeps it changed.
  RInstData* id = doc->AllInsts[0].get();
  ASSERT_TRUE(w.DropSplit(id, 1, 2));
  deleteFirstPreset();
  w.Action("actUndo")->trigger();
  EXPECT_TRUE(doc->FChanged);
  // Edit, save, undo: the document differs from its file again.
  ASSERT_EQ(w.SaveCommand(), 0);
  EXPECT_FALSE(doc->FChanged);
  deleteFirstPreset();
  ASSERT_EQ(w.SaveCommand(), 0);
  ASSERT_FALSE(doc->UndoStates.empty());
  EXPECT_TRUE(w.Action("actUndo")->isEnabled());
  w.Action("actUndo")->trigger();
  EXPECT_TRUE(doc->FChanged);
  EXPECT_EQ(doc->AllPresets.size(), 1u);
}

TEST_F(EditCommandsTest, ChangeInstrumentAndCopySamplesFromAnotherTab) {
  if (!fs::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  Hook(w);
  BuildBank(w);
  TSf2Riff* doc = w.GetCurrSf2();
  RPresetData* pd = doc->AllPresets[0].get();
  // A second instrument to switch layer 1 to.
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    f.edName->setText("Other");
    f.rbSamples->click();
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actNewInstrument")->trigger();
  ASSERT_EQ(doc->AllInsts.size(), 2u);
  RInstData* other = nullptr;
  for (auto& i : doc->AllInsts)
    if (i->IName == "Other") other = i.get();
  ASSERT_NE(other, nullptr);
  // A preset of the same bank and number that sorts first (files may hold
  // such pairs): the command goes back to the layer it changed all the same.
  RPresetData* twin = CreateNewPreset(doc, "AAA", pd->Bank, pd->Preset);
  ASSERT_NE(twin, nullptr);
  AddLayer(twin, other);
  TDocTreeModel* m = w.Model(0);
  w.Tree(0)->expand(m->IndexOfPreset(pd));
  Focus(w, m->IndexOfLayer(pd, 1));
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TFormSelectInstr&>(d);
    EXPECT_TRUE(f.btnOK->isEnabled());
    EXPECT_EQ(f.lbInstruments->currentItem()->text(), "Lead");
    for (int i = 0; i < f.lbInstruments->count(); ++i)
      if (f.lbInstruments->item(i)->text() == "Other") f.lbInstruments->setCurrentRow(i);
    return static_cast<int>(QDialog::Accepted);
  });
  w.findChild<QAction*>("tmChangeInst")->trigger();
  const TTreeData* focused = m->NodeData(w.Tree(0)->currentIndex());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->Prst, pd);
  EXPECT_EQ(focused->iType, TNodeType::nLayer);
  EXPECT_EQ(pd->Layers[1].Instrument, other);
  EXPECT_EQ(pd->Layers[1].Gens[gInstrument].Amount, other->IIndx);
  w.Action("actUndo")->trigger();
  EXPECT_EQ(pd->Layers[1].Instrument->IName, "Lead");

  // Samples copied from TimGM6mb in another tab.
  ASSERT_TRUE(w.OpenSoundFont(kTim, 1));
  w.SelectTab(0);
  const size_t before = doc->AllSamples.size();
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    EXPECT_EQ(f.windowTitle(), "Copy/Paste Wave Samples");
    EXPECT_EQ(f.cbFiles->currentText(), "TimGM6mb.sf2");
    EXPECT_FALSE(f.cbAssignToKeys->isEnabled());
    f.CheckAll(false);
    f.clbSamples->item(0)->setCheckState(Qt::Checked);
    f.clbSamples->item(1)->setCheckState(Qt::Checked);
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actCopySamples")->trigger();
  EXPECT_GE(doc->AllSamples.size(), before + 2);
  for (size_t i = before; i < doc->AllSamples.size(); ++i) {
    ASSERT_TRUE(doc->GetRSampleDataWav(doc->AllSamples[i].get()));
    EXPECT_GT(doc->AllSamples[i]->NumSamples, 0u);
  }
}

TEST_F(EditCommandsTest, SnapshotWithANonAsciiCommentCanBeReadBack) {
  const fs::path bank = dir / "Fl\xc3\xb6te.sf2";
  WriteBytes(bank.string(), BuildSf2(SimpleBank()));
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bank.string(), 0));
  EXPECT_EQ(w.DocumentListRow(0), QString::fromUtf8("1: Fl\xc3\xb6te"));
  ConfigStore().WriteBool("Files", "Snapshot Comments", true);
  prompts.SnapshotComment = [](std::string& c) {
    c = "vor \xc3\x84nderung";
    return true;
  };
  ASSERT_TRUE(w.SnapshotCommand());
  std::string chosen;
  dialogs.push_back([&](QDialog& d) {
    auto& f = dynamic_cast<TfSnapshotFiles&>(d);
    f.btnRead->click();
    chosen = f.Chosen();
    return f.result();
  });
  EXPECT_EQ(w.ListSnapshots({}, false, true), chosen);
  EXPECT_TRUE(fs::exists(chosen)) << chosen;
  EXPECT_NE(chosen.find("(vor \xc3\x84nderung).snap"), std::string::npos);
}

TEST_F(EditCommandsTest, NewFileNameRefusesInvalidCharacters) {
  TfNewSF2Name d;
  EXPECT_EQ(d.edName->text(), "NewSoundFont");
  EXPECT_TRUE(d.btnOK->isEnabled());
  EXPECT_FALSE(d.lblInvalid->isEnabled());
  for (const char* bad : {"a/b", "a:b", "what?", "x|y", ""}) {
    d.edName->setText(bad);
    EXPECT_FALSE(d.btnOK->isEnabled()) << bad;
    EXPECT_TRUE(d.lblInvalid->isEnabled()) << bad;
  }
}

}  // namespace
}  // namespace zanit
