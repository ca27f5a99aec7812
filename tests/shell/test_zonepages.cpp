// The zone editors in the main window: selecting a split or layer in the
// tree shows it in the grid and the split editor, an edit there marks the
// document and can be undone, and the menu commands reach the dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include "ChangeParamAllForm.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

using namespace zanit::test;

class ZonePagesTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  std::string bank;
  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    TFixBank b = SimpleBank();
    b.Samples.push_back(b.Samples[0]);
    b.Samples[1].Name = "Second";
    b.Insts[0].Zones[0].Gens[0] = Range(gKeyRange, 0, 60);
    b.Insts[0].Zones.push_back(TFixZone{{Range(gKeyRange, 61, 127), Gen(gSampleID, 1)}, {}});
    bank = (dir / "bank.sf2").string();
    WriteBytes(bank, BuildSf2(b));
  }
};

TEST_F(ZonePagesTest, GridAndSplitEditorFollowTheTreeAndEditTheDocument) {
  TCorvatForm w;
  TScriptedPrompts prompts;
  w.SetPrompts(&prompts);
  ASSERT_TRUE(w.OpenSoundFont(bank, 0));
  TSf2Riff* doc = w.GetCurrSf2();
  RInstData* id = doc->AllInsts.at(0).get();
  auto* splits = w.findChild<TSplitsForm*>();
  auto* editor = w.findChild<TIgenEditForm*>();
  auto* layers = w.findChild<TLayersForm*>();
  ASSERT_TRUE(splits && editor && layers);

  // A split node shows that split in the grid and the editor.
  w.Tree(0)->setCurrentIndex(w.Model(0)->IndexOfSplit(id, 2));
  EXPECT_EQ(splits->Instrument(), id);
  EXPECT_EQ(splits->Xsplit(), 2);
  EXPECT_EQ(editor->splitnr(), 2);
  EXPECT_EQ(editor->seKeyLo->value(), 61);

  // A value typed into the grid: the document is changed, the editor
  // follows, and Undo takes it back.
  TZoneGridModel* m = splits->Model();
  ASSERT_TRUE(m->setData(m->index(m->RowOfGen(gCoarseTune), m->ColumnOfZone(2)), "7", Qt::EditRole));
  EXPECT_EQ(id->SplitIGENs[2].Gens[gCoarseTune].sAmount(), 7);
  EXPECT_TRUE(doc->FChanged);
  EXPECT_EQ(editor->WaveEdits.at(gCoarseTune)->value(), 7);
  w.UndoCommand();
  EXPECT_FALSE(id->SplitIGENs[2].Gens[gCoarseTune].Defined);
  EXPECT_EQ(m->index(m->RowOfGen(gCoarseTune), m->ColumnOfZone(2)).data().toString(), "");

  // The split editor's scroll bar moves the grid and the tree to split 1.
  emit editor->splitRequested(1);
  EXPECT_EQ(splits->Xsplit(), 1);
  EXPECT_EQ(w.Model(0)->NodeData(w.Tree(0)->currentIndex())->SLIndex, 1);

  // A preset node shows its layers.
  w.Tree(0)->setCurrentIndex(w.Model(0)->IndexOfPreset(doc->AllPresets.at(0).get()));
  EXPECT_EQ(layers->Preset(), doc->AllPresets.at(0).get());
  EXPECT_EQ(layers->Model()->columnCount(), 2);
  // Ctrl+wheel over the layers keyboard moves the preset volume offset.
  auto* kb = w.findChild<TKeyboardForm*>("LayersKeyboard");
  ASSERT_TRUE(kb);
  for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
    QWheelEvent wheel(QPointF(5, 5), kb->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(kb, &wheel);
  }
  EXPECT_EQ(doc->AllPresets.at(0)->PresetVolume, 1 - 10);

  // Change parameter for all Instruments: refused without an instrument
  // node, else the dialog works on the document.
  w.findChild<QAction*>("actChangeForAll")->trigger();
  EXPECT_TRUE(ui.io.Saw("information", "You must select an Instrument or the tree branch of Instruments"));
  w.Tree(0)->setCurrentIndex(w.Model(0)->IndexOfInstrument(id));
  prompts.Dialogs = [](QDialog& d) {
    auto* f = dynamic_cast<TChangeParamAllForm*>(&d);
    if (!f) return 0;
    f->Value()->setValue(30);  // attenuation, the first parameter
    f->Apply();
    return 1;
  };
  w.findChild<QAction*>("actChangeForAll")->trigger();
  EXPECT_EQ(id->SplitIGENs[0].Gens[gInitialAttenuation].sAmount(), 30);
  EXPECT_EQ(m->index(m->RowOfGen(gInitialAttenuation), m->ColumnOfZone(0)).data().toString(), "3.0");

  // A starting engine takes the test controller into its history.
  auto* cc = splits->findChild<QComboBox*>("cbModContoller1");
  ASSERT_TRUE(cc);
  cc->setCurrentIndex(cc->findData(2));
  splits->findChild<QSlider*>()->setValue(90);
  int seeded = -1, value = -1;
  prompts.Engine = [&](TEngineConfig& c) {
    c.Output = TOutputKind::Null;
    seeded = c.SeedController;
    value = c.SeedControllerValue;
  };
  TRender* r = w.EngineToPlay(false);
  ASSERT_TRUE(r);
  EXPECT_EQ(seeded, 2);
  EXPECT_EQ(value, 90);
  r->InspectSynth([&](const TSynth& s) { EXPECT_EQ(s.CCHistory[0][2], 90); });
  w.StopPlayback();
}

// A note held on the keyboard follows an edit of its split at once.
TEST_F(ZonePagesTest, AHeldNoteFollowsAnEdit) {
  TCorvatForm w;
  TScriptedPrompts prompts;
  prompts.Engine = [](TEngineConfig& c) { c.Output = TOutputKind::Null; };
  w.SetPrompts(&prompts);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.OpenSoundFont(bank, 0));
  RInstData* id = w.GetCurrSf2()->AllInsts.at(0).get();
  w.Tree(0)->setCurrentIndex(w.Model(0)->IndexOfSplit(id, 1));
  TKeyboardForm* kb = w.SplitsKeyboard();
  kb->resize(964, 100);
  QTest::mousePress(kb, Qt::LeftButton, {}, QPoint(static_cast<int>(35.5 * 964 / 75), 80));  // key 60
  ASSERT_NE(w.Engine(), nullptr);
  auto factor = [&] {
    float f = 0;
    w.Engine()->InspectSynth([&](const TSynth& s) {
      for (const EventRec* e : s.Events())
        if (e->Note == 60 && e->WKeyState == TKeyStates::KEY_DOWN && !e->WTRz.empty()) f = e->WTRz[0]->WShiftFactor0;
    });
    return f;
  };
  const float before = factor();
  ASSERT_GT(before, 0);
  TZoneGridModel* m = w.findChild<TSplitsForm*>()->Model();
  m->setData(m->index(m->RowOfGen(gCoarseTune), m->ColumnOfZone(1)), "12", Qt::EditRole);
  EXPECT_NEAR(factor() / before, 2.0, 1e-3);
  QTest::mouseRelease(kb, Qt::LeftButton, {}, QPoint(static_cast<int>(35.5 * 964 / 75), 80));

  // The keyboard plays the split selected in the grid (61-127 here), or
  // every split with "Play all splits".
  w.Tree(0)->setCurrentIndex(w.Model(0)->IndexOfSplit(id, 2));
  TSplitsForm* splits = w.findChild<TSplitsForm*>();
  ASSERT_EQ(splits->Xsplit(), 2);
  EXPECT_EQ(w.PlaySourceFor(false).SelectedZone, 2);
  EXPECT_EQ(w.Engine()->PlayOneNote(60, 100), 0);
  for (auto* box : splits->findChildren<QCheckBox*>())
    if (box->text() == "Play all splits") box->setChecked(true);
  EXPECT_TRUE(w.PlaySourceFor(false).PlayAllZones);
  w.StopPlayback();
}

}  // namespace
}  // namespace zanit
