// The layer editor, the curve chooser, the default modulators dialog,
// change-for-all and the preset volume panel; and a layer modulator heard.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <cstdlib>

#include "ChangeParamAllForm.h"
#include "DefModulatorsForm.h"
#include "EditLayerForm.h"
#include "IgenEditForm.h"
#include "ModulCurvesForm.h"
#include "ModulatorPanel.h"
#include "PeerAudio.h"
#include "PresetVolumeForm.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "SynthRender.h"
#include "ViewsFixture.h"

namespace zanit {
namespace {

using namespace zanit::test;

class ModulatorDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    before_ = SetUserIO(&ui);
    TfDefModulators::ResetWarning();
  }
  void TearDown() override { SetUserIO(before_); }
  // A preset playing the bank's instrument.
  RPresetData* Preset(TLiveBank& bank) {
    RPresetData* PD = CreateNewPreset(bank.Doc.get(), "P", 0, 0);
    AddLayer(PD, bank.Inst);
    return PD;
  }
  void Choose(TModulatorPanel* m, int target, int source, int cc, int amount) {
    m->cbGenerator->setCurrentIndex(m->cbGenerator->findData(target));
    m->cbModContoller1->setCurrentIndex(GetController(source, cc));
    m->seModAmount->setValue(amount);
  }
  TTempSettings settings_;
  TScriptedUserIO ui;
  IUserIO* before_ = nullptr;
};

TEST_F(ModulatorDialogsTest, LayerEditorKeepsOneModulatorPerDestinationAndSource) {
  TLiveBank bank;
  RPresetData* PD = Preset(bank);
  TEditLayerForm dlg;
  QSignalSpy changed(&dlg, &TEditLayerForm::documentChanged);
  dlg.ShowData(PD, 1);
  TModulatorPanel* m = dlg.Modulators();
  // Real-time targets only.
  EXPECT_EQ(m->cbGenerator->findData(0), -1);
  EXPECT_EQ(m->cbGenerator->findData(60), -1);
  Choose(m, gVibLfoToPitch, 2, 1, 100);
  m->btnAdd->click();
  Choose(m, gPan, 2, 1, 300);
  m->cbModContoller2->setCurrentIndex(GetController(2, 0));
  m->btnAdd->click();
  ASSERT_EQ(PD->Layers[1].numMods(), 2);
  EXPECT_EQ(changed.count(), 2);
  // The same destination and primary source with another curve updates it.
  Choose(m, gPan, 2, 1, 200);
  m->cbModContoller2->setCurrentIndex(GetController(2, 0));
  m->btnUpdate->click();
  EXPECT_EQ(PD->Layers[1].numMods(), 2);
  EXPECT_EQ(PD->Layers[1].Mods[1].modAmount, 200);
  // Modulator 0 edited into a copy of modulator 1's destination and primary
  // source (without its amount source) would duplicate it: refused.
  m->cbModulators->setCurrentRow(0);
  m->cbGenerator->setCurrentIndex(m->cbGenerator->findData(gPan));
  m->btnUpdate->click();
  EXPECT_TRUE(ui.Saw("error", "Could not save modulator"));
  EXPECT_EQ(PD->Layers[1].Mods[0].sfModDestOper, gVibLfoToPitch);
  // Delete is undoable; the shown index is kept between showings.
  m->cbModulators->setCurrentRow(1);
  m->btnDelete->click();
  EXPECT_EQ(PD->Layers[1].numMods(), 1);
  const size_t undos = bank.Doc->UndoStates.size();
  EXPECT_EQ(undos, 4u);
  RestoreUndoState(bank.Doc.get());
  EXPECT_EQ(PD->Layers[1].numMods(), 2);
  dlg.ShowData(PD, 1);
  EXPECT_EQ(m->ModIx, 0);
  EXPECT_TRUE(PD->PChanged && bank.Doc->FChanged);
}

TEST_F(ModulatorDialogsTest, CurveChooserChecksTheCurrentChoice) {
  TfrmModulCurves dlg;
  dlg.T = 2;
  dlg.D = 1;
  dlg.P = 0;
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_TRUE(dlg.Radio(2, 1)->isChecked());  // "Negative Unipolar" in the convex row
    dlg.accept();
  });
  dlg.exec();
  EXPECT_EQ(dlg.T, 2);
  EXPECT_EQ(dlg.D, 1);
  EXPECT_EQ(dlg.P, 0);
  QTimer::singleShot(0, &dlg, [&] {
    dlg.Radio(3, 2)->click();  // switch, positive bipolar
    dlg.reject();
  });
  dlg.exec();
  EXPECT_EQ(dlg.T, 3);
  EXPECT_EQ(dlg.D, 0);
  EXPECT_EQ(dlg.P, 1);
}

TEST_F(ModulatorDialogsTest, DefaultModulatorCopies) {
  TLiveBank bank({{0, 127}});
  RInstData* ID = bank.Inst;
  TIgenEditForm form;
  form.SetInstrument(ID);
  form.UpdateParameters(1);
  TModulatorPanel* m = form.Modulators;
  // The split holds CC 10 to pan (another amount): row 6 cannot be copied.
  TModRec pan = kDefaultModulators[6].Rec;
  pan.Amount = 250;
  int at = -1;
  SaveSplitModulator(ID, 1, at, pan);
  form.UpdatePars();
  TfDefModulators dlg(m);
  dlg.List()->setCurrentRow(6);
  EXPECT_FALSE(dlg.AddCopyButton()->isEnabled());
  EXPECT_FALSE(dlg.AddNullCopyButton()->isEnabled());
  // A nullifying copy of row 3 becomes the split's last modulator.
  dlg.List()->setCurrentRow(3);
  ASSERT_TRUE(dlg.AddNullCopyButton()->isEnabled());
  dlg.AddNullCopyButton()->click();
  ASSERT_EQ(ID->SplitIGENs[1].numMods(), 2);
  EXPECT_EQ(ID->SplitIGENs[1].Mods[1].sfModDestOper, gVibLfoToPitch);
  EXPECT_EQ(ID->SplitIGENs[1].Mods[1].modAmount, 0);
  EXPECT_EQ(m->stModStatus->text(), "Exists. Default modulator.");
  EXPECT_FALSE(dlg.AddCopyButton()->isEnabled());
  // Row 1 warns once; Ignore keeps it quiet for the rest of the run.
  ui.Answers = {TAnswer::Ignore};
  dlg.List()->setCurrentRow(1);
  dlg.AddCopyButton()->click();
  dlg.List()->setCurrentRow(2);
  dlg.List()->setCurrentRow(1);
  EXPECT_EQ(ui.Of("ask").size(), 1u);
  EXPECT_EQ(ID->SplitIGENs[1].numMods(), 3);
}

// The pitch wheel default carries 12700 cents: a copy, and any later edit of
// such a modulator, keeps the amount instead of cutting it to 12000.
TEST_F(ModulatorDialogsTest, AmountsBeyond12000AreKept) {
  TLiveBank bank({{0, 127}});
  RInstData* ID = bank.Inst;
  TIgenEditForm form;
  form.SetInstrument(ID);
  form.UpdateParameters(1);
  TfDefModulators dlg(form.Modulators);
  dlg.List()->setCurrentRow(10);
  dlg.AddCopyButton()->click();
  ASSERT_EQ(ID->SplitIGENs[1].numMods(), 1);
  EXPECT_EQ(UnpackMod(ID->SplitIGENs[1].Mods[0]), kDefaultModulators[10].Rec);

  TLiveBank bank2;
  RPresetData* PD = Preset(bank2);
  TModRec wide = kDefaultModulators[10].Rec;
  wide.Amount = -12700;
  SetLayerMod(PD->Layers[1], -1, wide);
  TEditLayerForm layer;
  layer.ShowData(PD, 1);
  TModulatorPanel* m = layer.Modulators();
  EXPECT_EQ(m->seModAmount->value(), -12700);
  m->cbModContoller2->setCurrentIndex(0);  // amount source removed, amount untouched
  m->btnUpdate->click();
  ASSERT_EQ(PD->Layers[1].numMods(), 1);
  EXPECT_EQ(PD->Layers[1].Mods[0].sfModAmtSrcOper, 0);
  EXPECT_EQ(PD->Layers[1].Mods[0].modAmount, -12700);
}

// Sources the boxes do not list (controllers 6, 32 or 120 to 127, or other
// general sources) show no selection; changing the amount of such a
// modulator keeps its sources.
TEST_F(ModulatorDialogsTest, UnlistedSourcesSurviveAnUpdate) {
  TLiveBank bank;
  RPresetData* PD = Preset(bank);
  struct TCase {
    int s1, cc1, s2, cc2;
  };
  for (const TCase c : {TCase{32, 1, 0, 0}, TCase{2, 0, 121, 1}, TCase{127, 0, 6, 1}}) {
    PD->Layers[1].Mods.clear();
    TModRec r;
    r.Target = gPan;
    r.Source1 = static_cast<uint16_t>(c.s1);
    r.CCFlag1 = static_cast<uint8_t>(c.cc1);
    r.Source2 = static_cast<uint16_t>(c.s2);
    r.CCFlag2 = static_cast<uint8_t>(c.cc2);
    r.DirMod1 = 1;
    r.Amount = 100;
    SetLayerMod(PD->Layers[1], -1, r);
    TEditLayerForm dlg;
    dlg.ShowData(PD, 1);
    TModulatorPanel* m = dlg.Modulators();
    m->seModAmount->setValue(250);
    m->btnUpdate->click();
    ASSERT_EQ(PD->Layers[1].numMods(), 1);
    TModRec want = r;
    want.Amount = 250;
    EXPECT_EQ(UnpackMod(PD->Layers[1].Mods[0]), want) << c.s1 << " " << c.s2;
  }
}

// Controls that pass over another modulator's destination and source on
// the way to a new one still update the modulator shown.
TEST_F(ModulatorDialogsTest, UpdateChangesTheShownModulatorAfterPassingAnother) {
  TLiveBank bank;
  RPresetData* PD = Preset(bank);
  auto add = [&](int target, int cc, int amount) {
    TModRec r;
    r.Target = static_cast<uint16_t>(target);
    r.Source1 = static_cast<uint16_t>(cc);
    r.CCFlag1 = 1;
    r.Amount = static_cast<int16_t>(amount);
    SetLayerMod(PD->Layers[1], -1, r);
  };
  add(gVibLfoToPitch, 3, 10);
  add(gPan, 2, 20);
  add(gPan, 3, 30);
  TEditLayerForm dlg;
  dlg.ShowData(PD, 1);
  TModulatorPanel* m = dlg.Modulators();
  m->cbModulators->setCurrentRow(2);
  m->cbGenerator->setCurrentIndex(m->cbGenerator->findData(gVibLfoToPitch));
  EXPECT_EQ(m->stModStatus->text(), "Exists. ");
  m->cbGenerator->setCurrentIndex(m->cbGenerator->findData(gReverbEffectsSend));
  EXPECT_EQ(m->stModStatus->text(), "Not in list.");
  m->seModAmount->setValue(77);
  m->btnUpdate->click();
  ASSERT_EQ(PD->Layers[1].numMods(), 3);
  EXPECT_EQ(PD->Layers[1].Mods[0].sfModDestOper, gVibLfoToPitch);
  EXPECT_EQ(PD->Layers[1].Mods[0].modAmount, 10);
  EXPECT_EQ(PD->Layers[1].Mods[2].sfModDestOper, gReverbEffectsSend);
  EXPECT_EQ(PD->Layers[1].Mods[2].modAmount, 77);
}

// A split read from a file may list one modulator twice (the later one
// counts): changing the second one shown changes that one.
TEST_F(ModulatorDialogsTest, UpdateOfARepeatedSplitModulatorChangesTheOneShown) {
  TLiveBank bank({{0, 127}});
  RInstData* ID = bank.Inst;
  TModRec r;
  r.Target = gPan;
  r.Source1 = 3;
  r.CCFlag1 = 1;
  r.Amount = 10;
  SetSplitMod(ID->SplitIGENs[1], -1, r);
  r.Amount = 20;
  SetSplitMod(ID->SplitIGENs[1], -1, r);
  TIgenEditForm form;
  form.SetInstrument(ID);
  form.UpdateParameters(1);
  TModulatorPanel* m = form.Modulators;
  m->cbModulators->setCurrentRow(1);
  EXPECT_EQ(m->ModIx, 1);
  m->seModAmount->setValue(99);
  m->btnUpdate->click();
  EXPECT_EQ(ID->SplitIGENs[1].Mods[0].modAmount, 10);
  EXPECT_EQ(ID->SplitIGENs[1].Mods[1].modAmount, 99);
}

// Choosing another modulator with a pending change answered Yes saves the
// shown one and then shows the chosen one, highlighted in the list.
TEST_F(ModulatorDialogsTest, PendingChangeSavedThenTheChoiceIsShown) {
  TLiveBank bank;
  RPresetData* PD = Preset(bank);
  for (int i = 0; i < 3; ++i) {
    TModRec r;
    r.Target = gPan;
    r.Source1 = static_cast<uint16_t>(1 + i);
    r.CCFlag1 = 1;
    r.Amount = static_cast<int16_t>(10 * (i + 1));
    SetLayerMod(PD->Layers[1], -1, r);
  }
  TEditLayerForm dlg;
  dlg.ShowData(PD, 1);
  TModulatorPanel* m = dlg.Modulators();
  m->cbModulators->setCurrentRow(1);
  m->seModAmount->setValue(66);
  ui.Answers = {TAnswer::Yes};
  m->cbModulators->setCurrentRow(2);
  EXPECT_TRUE(ui.Saw("ask", "Save changes to current modulator?"));
  EXPECT_EQ(PD->Layers[1].Mods[1].modAmount, 66);
  EXPECT_EQ(m->ModIx, 2);
  EXPECT_EQ(m->cbModulators->currentRow(), 2);
  EXPECT_EQ(m->seModAmount->value(), 30);
  // Going back by a click reaches modulator 1 again.
  m->cbModulators->setCurrentRow(1);
  EXPECT_EQ(m->ModIx, 1);
  EXPECT_EQ(m->seModAmount->value(), 66);
}

TEST_F(ModulatorDialogsTest, ChangeParameterForAllInstruments) {
  TLiveBank bank({{0, 60}, {61, 127}});
  RInstData* ID = bank.Inst;
  SetIGENValue(ID, 1, gInitialAttenuation, 50);
  bank.Doc->FChanged = false;
  TChangeParamAllForm dlg;
  dlg.SetDocument(bank.Doc.get());
  QSignalSpy changed(&dlg, &TChangeParamAllForm::instrumentsChanged);
  EXPECT_EQ(dlg.Parameter()->count(), 39);
  EXPECT_EQ(dlg.Parameter()->currentText(), "Attenuation (dB)");
  dlg.Value()->setValue(30);
  dlg.Apply();
  EXPECT_EQ(ID->SplitIGENs[0].Gens[gInitialAttenuation].sAmount(), 30);
  EXPECT_FALSE(ID->SplitIGENs[1].Gens[gInitialAttenuation].Defined);
  EXPECT_TRUE(bank.Doc->FChanged);  // closing now asks to save
  EXPECT_EQ(bank.Doc->UndoStates.size(), 1u);
  EXPECT_EQ(changed.count(), 1);
  dlg.Erase()->setChecked(true);
  EXPECT_FALSE(dlg.Value()->isEnabled());
  dlg.Apply();
  EXPECT_FALSE(ID->SplitIGENs[0].Gens[gInitialAttenuation].Defined);
  RestoreUndoState(bank.Doc.get());
  RestoreUndoState(bank.Doc.get());
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gInitialAttenuation].sAmount(), 50);
}

TEST_F(ModulatorDialogsTest, PresetVolumePanel) {
  TLiveBank bank;
  RPresetData* PD = Preset(bank);
  SetPGENValue(PD, 1, gInitialAttenuation, 100);
  RPresetData* other = CreateNewPreset(bank.Doc.get(), "Q", 0, 1);
  AddLayer(other, bank.Inst);
  TfPresetVolume panel;
  QSignalSpy status(&panel, &TfPresetVolume::statusText);
  panel.SetPreset(PD);
  panel.Bar()->setValue(-12);
  EXPECT_EQ(panel.ValueLabel()->text(), "-12dB");
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.last().at(0).toString(), "Preset volume increase = -12 dB (quieter)");
  EXPECT_EQ(TfPresetVolume::StatusText(0), "Preset volume increase = 0 dB (no change)");
  EXPECT_EQ(TfPresetVolume::StatusText(3), "Preset volume increase = 3 dB (louder)");
  EXPECT_EQ(PD->PresetVolume, -12);
  // Another preset shows its own offset, not the last one's.
  panel.SetPreset(other);
  EXPECT_EQ(panel.Bar()->value(), 0);
  panel.Apply();
  EXPECT_TRUE(ui.Saw("information", "Value is equal to 0 = no change"));
  panel.SetPreset(PD);
  EXPECT_EQ(panel.Bar()->value(), -12);
  panel.Apply();
  EXPECT_EQ(PD->Layers[1].Gens[gInitialAttenuation].sAmount(), 220);
  EXPECT_EQ(PD->PresetVolume, 0);
  EXPECT_EQ(panel.ValueLabel()->text(), "0dB");
  EXPECT_EQ(bank.Doc->UndoStates.size(), 1u);
  RestoreUndoState(bank.Doc.get());
  EXPECT_EQ(PD->Layers[1].Gens[gInitialAttenuation].sAmount(), 100);
}

// Banks may hold two presets with the same bank and number: Apply changes
// the preset shown, not the first of that number.
TEST_F(ModulatorDialogsTest, PresetVolumeAppliesToThePresetShown) {
  TLiveBank bank;
  RPresetData* first = Preset(bank);
  SetPGENValue(first, 1, gInitialAttenuation, 100);
  RPresetData* second = CreateNewPreset(bank.Doc.get(), "Q", 0, 1);
  AddLayer(second, bank.Inst);
  SetPGENValue(second, 1, gInitialAttenuation, 50);
  second->Preset = first->Preset;
  first->PresetVolume = 2;  // pending, left for the save
  TfPresetVolume panel;
  panel.SetPreset(second);
  panel.Bar()->setValue(-3);
  panel.Apply();
  EXPECT_EQ(second->Layers[1].Gens[gInitialAttenuation].sAmount(), 80);
  EXPECT_EQ(second->PresetVolume, 0);
  EXPECT_EQ(first->Layers[1].Gens[gInitialAttenuation].sAmount(), 100);
  EXPECT_EQ(first->PresetVolume, 2);
}

// Pitch swing (max - min, in cents) of a clean tone after its first 0.1 s,
// from the length of each period between rising zero crossings.
double PitchSwing(const std::vector<double>& x, double hz) {
  double lo = 1e9, hi = -1e9, last = -1;
  for (size_t i = 4410; i + 1 < x.size(); ++i) {
    if (!(x[i] < 0 && x[i + 1] >= 0)) continue;
    const double t = i + x[i] / (x[i] - x[i + 1]);
    if (last >= 0) {
      const double c = Cents(44100 / (t - last), hz);
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
    last = t;
  }
  return hi - lo;
}

TEST_F(ModulatorDialogsTest, ALayerModulatorIsHeard) {
  TLiveBank bank;
  RPresetData* PD = Preset(bank);
  TEditLayerForm dlg;
  dlg.ShowData(PD, 1);
  Choose(dlg.Modulators(), gVibLfoToPitch, 2, 1, 100);  // breath controller to vibrato, 100 cents
  dlg.Modulators()->btnAdd->click();
  ASSERT_EQ(PD->Layers[1].numMods(), 1);
  auto render = [&](int cc) {
    TSynth synth{TSynthConfig{44100, 64, 64, 64}};
    synth.ApplyController(0, 2, cc);
    TPlaySource src;
    src.Preset = PD;
    synth.NoteOn(0, 60, 127, src);
    synth.ApplyController(0, 2, cc);
    std::vector<TShortStereoSample> out(44100);
    synth.Render(out.data(), static_cast<uint32_t>(out.size()));
    std::vector<double> mono;
    for (const auto& s : out) mono.push_back(double(s.Le) + s.Ri);
    return mono;
  };
  const double hz = 44100.0 / 100;  // the fixture's sine: 100 points a period at its root
  EXPECT_LT(PitchSwing(render(0), hz), 10);
  EXPECT_NEAR(PitchSwing(render(127), hz), 2 * 100 * 127 / 128.0, 30);

  // The saved bank does the same in FluidSynth.
  if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0) return;
  TTempDir dir;
  std::string saved = (dir / "vibrato.sf2").string();
  bool snapshot = false;
  ASSERT_EQ(SaveSf2File(*bank.Doc, saved, true, true, false, false, snapshot), srOk);
  auto fluid = [&](int cc) {
    // Breath controller, then one second of key 60 (480 ticks a quarter at 120 bpm).
    const std::vector<uint8_t> track = {0x00, 0xB0, 0x02, static_cast<uint8_t>(cc), 0x00, 0x90, 60, 127,
                                        0x87, 0x40, 0x80, 60,   0x00, 0x83, 0x60,    0xFF, 0x2F, 0x00};
    const uint8_t head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0,
                            static_cast<uint8_t>(track.size())};
    std::vector<uint8_t> mid(std::begin(head), std::end(head));
    for (uint8_t b : track) mid.push_back(b);
    const std::string midPath = (dir / "cc.mid").string(), wav = (dir / "fluid.wav").string();
    WriteBytes(midPath, mid);
    const std::string cmd = "fluidsynth -ni -q -R 0 -C 0 -g 1 -r 44100 -F '" + wav + "' '" + saved + "' '" + midPath +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return std::vector<double>{};
    auto x = ReadWavMono(wav);
    if (x.size() > 44100) x.resize(44100);
    return x;
  };
  const auto still = fluid(0), moving = fluid(127);
  ASSERT_GT(still.size(), 20000u);
  ASSERT_GT(moving.size(), 20000u);
  EXPECT_LT(PitchSwing(still, hz), 10);
  EXPECT_NEAR(PitchSwing(moving, hz), 2 * 100 * 127 / 128.0, 30);
}

}  // namespace
}  // namespace zanit
