// The preset transfer, rename, auto-name, purge and stereo-pair commands of
// the main window, offscreen, with their dialogs answered by script.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>
#include <filesystem>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "KeyRegionForm.h"
#include "Sf2Generators.h"
#include "TransferDialogs.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// Runs main-window commands from start to finish: banks are written to temporary files, opened in
// tabs, and changed by triggering the window's actions. The fixture keeps a queue of dialog
// answers, and each dialog that opens takes the next one, fills in the form and returns the result
// code. Message questions are answered separately through ui.io.Answers. Both must be filled
// before trigger(), because the dialogs run inside that call. Afterwards the tests compare the
// document, the tree and the recorded messages, and some undo the command to see the old state
// return.
class TransferCommandsTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  TScriptedPrompts prompts;
  std::deque<std::function<int(QDialog&)>> dialogs;
  std::string bankA, bankB;

  void SetUp() override {
    // Both settings files are placed in the temporary directory before a window exists, since
    // SetUp runs ahead of each test body.
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    TFixBank a = SimpleBank();
    // In the SoundFont format generator 41 links a preset zone to an instrument and 53 an
    // instrument zone to a sample. Five and Six occupy 000:005 and 000:006 for the collision
    // tests.
    a.Presets.push_back({"Five", 5, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    a.Presets.push_back({"Six", 6, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    // An unused instrument and two unused samples, one a left sample
    // without its partner.
    a.Insts.push_back({"Spare", {TFixZone{{Gen(53, 0)}, {}}}});
    TFixSample lonely = a.Samples[0];
    lonely.Name = "Lonely L";
    lonely.Type = 4;
    // The bank ends up with three samples, numbered 0 to 2, so link 9 matches none of them.
    lonely.Link = 9;
    a.Samples.push_back(lonely);
    a.Samples.push_back(a.Samples[0]);
    a.Samples.back().Name = "Unused";
    bankA = (dir / "a.sf2").string();
    WriteBytes(bankA, BuildSf2(a));
    TFixBank b = SimpleBank();
    // Number 5 collides with Five in the first bank and number 10 is free there, so one copy
    // exercises both the renumbering and the unchanged case.
    b.Presets[0] = {"Source Five", 5, 0, {TFixZone{{Gen(41, 0)}, {}}}};
    b.Presets.push_back({"Source Ten", 10, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    bankB = (dir / "b.sf2").string();
    WriteBytes(bankB, BuildSf2(b));
  }

  void Hook(TCorvatForm& w) {
    w.SetPrompts(&prompts);
    prompts.Dialogs = [this](QDialog& d) {
      // With no answer queued the dialog is cancelled, so an unexpected one cannot block the test.
      // The cast keeps both returns of the lambda at int, which its deduced return type requires.
      if (dialogs.empty()) return static_cast<int>(QDialog::Rejected);
      // The answer leaves the queue before it runs, so a dialog opened while it is still running
      // takes the next entry and not the same one.
      auto f = std::move(dialogs.front());
      dialogs.pop_front();
      return f(d);
    };
  }
  // The pointer still belongs to the document, and null means that no preset has this number.
  // Tests call it again after a command or undo instead of keeping the result.
  static RPresetData* At(TSf2Riff* doc, int bank, int preset) {
    for (auto& p : doc->AllPresets)
      if (p->Bank == bank && p->Preset == preset) return p.get();
    return nullptr;
  }
};

TEST_F(TransferCommandsTest, CopyPresetsFromAnotherTab) {
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bankB, 1));
  ASSERT_TRUE(w.OpenSoundFont(bankA, 0));
  ASSERT_TRUE(w.Action("actCopyPresets")->isEnabled());
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TCopyPresetsForm&>(d);
    // Two files are open, but the target document is not offered as its own source.
    EXPECT_EQ(f.cbFiles->count(), 1);
    EXPECT_EQ(f.clbPresets->count(), 2);
    EXPECT_EQ(f.clbPresets->item(0)->text(), "000:005 = Source Five");
    for (int i = 0; i < 2; ++i) f.clbPresets->item(i)->setCheckState(Qt::Checked);
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actCopyPresets")->trigger();
  TSf2Riff* doc = w.GetCurrSf2();
  // 000:005 and 000:006 are taken: the next free preset is 000:007.
  ASSERT_NE(At(doc, 0, 7), nullptr);
  EXPECT_EQ(At(doc, 0, 7)->PresetName, "Source Five");
  EXPECT_NE(At(doc, 0, 10), nullptr);
  EXPECT_EQ(w.Selection().CurrentPreset, At(doc, 0, 10));  // the last one pasted
  EXPECT_TRUE(doc->FChanged);
  // Nothing checked: said so.
  dialogs.push_back([](QDialog&) { return static_cast<int>(QDialog::Accepted); });
  w.Action("actCopyPresets")->trigger();
  EXPECT_TRUE(ui.io.Saw("information", "Nothing to do..."));
  // The paste is one undo step.
  w.UndoCommand();
  // The empty run above left no undo step of its own, otherwise this single undo would not have
  // reached the paste.
  EXPECT_EQ(At(doc, 0, 7), nullptr);
  EXPECT_EQ(At(doc, 0, 10), nullptr);
}

TEST_F(TransferCommandsTest, EditNamesAutoNamesAndPurge) {
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bankA, 0));
  TSf2Riff* doc = w.GetCurrSf2();
  TDocTreeModel* m = w.Model(0);
  RPresetData* five = At(doc, 0, 5);
  w.Tree(0)->setCurrentIndex(m->IndexOfPreset(five));
  ASSERT_TRUE(w.Action("actEditName")->isEnabled());
  // A taken bank:preset: the error, then the dialog again with the input kept.
  int shown = 0;
  // The returned lambda copies preset and name because it runs after answer() has returned. It
  // refers to shown, so that both showings count in one variable.
  auto answer = [&](int preset, const char* name) {
    return [&shown, preset, name](QDialog& d) {
      auto& f = dynamic_cast<TEditNameForm&>(d);
      ++shown;
      if (shown == 2) {
        EXPECT_EQ(f.spPreset->value(), 6);  // what the user typed
      }
      f.spPreset->setValue(preset);
      // The second answer passes " Nine " with blanks around it, and the preset ends up as "Nine":
      // the name is trimmed on the way in.
      f.edName->setText(name);
      return static_cast<int>(QDialog::Accepted);
    };
  };
  dialogs.push_back(answer(6, "Taken"));
  dialogs.push_back(answer(9, " Nine "));
  w.Action("actEditName")->trigger();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(ui.io.Saw("error", "Bank:Preset combination already exists"));
  EXPECT_EQ(five->Preset, 9);
  EXPECT_EQ(five->PresetName, "Nine");
  EXPECT_EQ(m->data(m->IndexOfPreset(five), Qt::DisplayRole).toString(), "000:009 = Nine");
  // A sample: the index is shown, the split nodes follow the new name.
  w.Tree(0)->setCurrentIndex(m->IndexOfSample(doc->AllSamples[0].get()));
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TEditSNameForm&>(d);
    EXPECT_EQ(f.edIndex->text(), "0000");
    f.edName->setText("Flute");
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actEditName")->trigger();
  EXPECT_EQ(doc->AllSamples[0]->SName, "Flute");
  // Split 1 plays sample 0 and shows that sample's name, so a rename has to reach this node
  // although the instrument itself was not edited.
  EXPECT_EQ(m->data(m->IndexOfSplit(doc->AllInsts[0].get(), 1), Qt::DisplayRole).toString(), "Flute");

  // Auto-name presets, extended format, and its undo.
  ui.io.Answers = {TAnswer::No};
  w.Action("actAutoNamePresets")->trigger();
  // The answer No selects the extended format, which puts bank and preset in front of the old
  // name.
  EXPECT_EQ(At(doc, 0, 6)->PresetName, "000:006 Six");
  w.UndoCommand();
  EXPECT_EQ(At(doc, 0, 6)->PresetName, "Six");

  // Purge: one instrument and the samples only it and nobody used.
  ui.io.Answers = {TAnswer::Yes};
  w.Action("actPurge")->trigger();
  EXPECT_TRUE(ui.io.Saw("information", "1 Instrument and 2 Audio Samples were removed.")) << ui.io.Of("information").back();
  // Spare is removed, but its sample 0 stays because the first instrument also plays it. The two
  // samples counted are Lonely L and Unused.
  EXPECT_EQ(doc->AllInsts.size(), 1u);
  EXPECT_EQ(m->rowCount(m->RootIndex(TNodeType::nSamples)), static_cast<int>(doc->AllSamples.size()));
}

TEST_F(TransferCommandsTest, StereoPairAnalysisListsAndClears) {
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bankA, 0));
  TSf2Riff* doc = w.GetCurrSf2();
  ASSERT_TRUE(w.Action("actCheckLinks")->isEnabled());
  const fs::path report = dir / "bad.txt";
  // The name arrives as the suggested file and is overwritten with the target, so the report lands
  // in the temporary directory. Returning true confirms the save.
  prompts.SaveTarget = [&](std::string& name) {
    EXPECT_EQ(fs::path(name).filename(), "BadSampleLinks.txt");
    name = report.string();
    return true;
  };
  dialogs.push_back([&](QDialog& d) {
    auto& f = dynamic_cast<TfCheckLRResults&>(d);
    f.btnRun->click();
    EXPECT_EQ(f.lbNotFound->count(), 1);
    EXPECT_EQ(f.lbNotFound->item(0)->text(), "Lonely L");
    EXPECT_TRUE(f.lbMessage->text().startsWith("Links could not be found for 1 samples.")) << f.lbMessage->text().toStdString();
    f.btnSave->click();
    // The order matters: the list is saved first, and the later check for an empty "ask" record
    // relies on that.
    f.btnClear->click();  // saved: no question
    EXPECT_EQ(f.lbNotFound->count(), 0);
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actCheckLinks")->trigger();
  // The report holds one sample name per line, ended by CR and LF on every platform, which is why
  // the bytes are compared and not the text.
  EXPECT_EQ(ReadBytes(report), (std::vector<uint8_t>{'L', 'o', 'n', 'e', 'l', 'y', ' ', 'L', '\r', '\n'}));
  EXPECT_TRUE(ui.io.Of("ask").empty());
  EXPECT_EQ(doc->AllSamples[1]->SampleType, stMono);
  EXPECT_EQ(doc->AllSamples[1]->SampleLink, nullptr);
  EXPECT_TRUE(doc->FChanged);
}

TEST_F(TransferCommandsTest, ArrangeDistributesOrLeavesNoTrace) {
  TFixBank b = SimpleBank();
  for (const char* n : {"B", "C", "D"}) {
    b.Samples.push_back(b.Samples[0]);
    b.Samples.back().Name = n;
  }
  b.Samples[0].Key = 40;
  b.Samples[1].Key = 70;
  b.Samples[2].Key = 50;
  b.Samples[3].Key = 60;
  b.Insts[0].Zones.clear();
  // Each zone plays one sample, so with slot 0 kept for the global zone, sample s belongs to split
  // s + 1. The bank's own zones are cleared first because they would shift these numbers.
  for (int s = 0; s < 4; ++s) b.Insts[0].Zones.push_back(TFixZone{{Gen(53, s)}, {}});
  const std::string path = (dir / "four.sf2").string();
  WriteBytes(path, BuildSf2(b));
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(path, 0));
  TSf2Riff* doc = w.GetCurrSf2();
  RInstData* id = doc->AllInsts[0].get();
  TDocTreeModel* m = w.Model(0);
  w.Tree(0)->setCurrentIndex(m->IndexOfInstrument(id));
  ASSERT_TRUE(w.Action("actArrangeSplits")->isEnabled());
  // Closed untouched: the document stays unchanged, no undo state.
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TKeyRegionForm&>(d);
    EXPECT_EQ(f.Entries(), 4);
    EXPECT_EQ(f.ComboBox1->itemText(0), "01:Sine");  // root 40 sorts first
    EXPECT_EQ(f.ComboBox1->itemText(1), "03:C");
    return static_cast<int>(QDialog::Rejected);
  });
  w.Action("actArrangeSplits")->trigger();
  EXPECT_FALSE(doc->FChanged);
  EXPECT_TRUE(doc->UndoStates.empty());
  // Distributed over 36..59, in root order.
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TKeyRegionForm&>(d);
    f.edFrom->setValue(36);
    f.edTo->setValue(59);
    // The range 36 to 59 has 24 keys, so each of the four samples gets 24 / 4 = 6. The root keys
    // 40, 50, 60 and 70 put the splits in the order 1, 3, 4, 2.
    EXPECT_TRUE(f.Distribute());
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actArrangeSplits")->trigger();
  auto range = [&](int split) {
    const RGenValue& g = id->SplitIGENs[split].Gens[gKeyRange];
    return std::make_pair(static_cast<int>(g.Lo()), static_cast<int>(g.Hi()));
  };
  EXPECT_EQ(range(1), std::make_pair(36, 41));  // root 40
  EXPECT_EQ(range(3), std::make_pair(42, 47));  // root 50
  EXPECT_EQ(range(4), std::make_pair(48, 53));  // root 60
  EXPECT_EQ(range(2), std::make_pair(54, 59));  // root 70
  EXPECT_TRUE(doc->FChanged);
  // Too many for the range: said so, nothing written.
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TKeyRegionForm&>(d);
    f.edFrom->setValue(36);
    f.edTo->setValue(37);
    // Keys 36 and 37 are only two places for four samples, so not even one key each is possible.
    EXPECT_FALSE(f.Distribute());
    return static_cast<int>(QDialog::Rejected);
  });
  ui.io.Answers = {TAnswer::No};  // "Save changes?" for the typed range
  w.Action("actArrangeSplits")->trigger();
  EXPECT_TRUE(ui.io.Saw("error", "The number of samples is too large for the range."));
  EXPECT_EQ(range(1), std::make_pair(36, 41));
  // A root key picked and saved reaches the sample, and undo takes it back.
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TKeyRegionForm&>(d);
    // No entry is picked first, so the value goes to the one shown on opening, the sample with
    // root 40. The Save click is what writes it before the dialog closes.
    f.edOriginal->setValue(45);
    f.btnSave->click();
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actArrangeSplits")->trigger();
  EXPECT_EQ(doc->AllSamples[0]->OriginalKey, 45);
  w.UndoCommand();
  EXPECT_EQ(doc->AllSamples[0]->OriginalKey, 40);
}

}  // namespace
}  // namespace zanit
