// The split editor: what it shows of a split, each apply action's writes
// (one undo state each), the ranges with their stereo partner, apply to
// all, modulators, and the sound of an edit.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>

#include "EnvelopeShape.h"
#include "IgenEditForm.h"
#include "ModulatorPanel.h"
#include "PeerAudio.h"
#include "ScriptedUserIO.h"
#include "Sf2File_IO_2.h"
#include "SynthRender.h"
#include "ViewsFixture.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

const char kFluid[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class SplitEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    before_ = SetUserIO(&ui);
    form.resize(900, 500);
    form.show();
  }
  void TearDown() override { SetUserIO(before_); }
  const RGenValue& G(int split, int gen) const { return ID->SplitIGENs.at(static_cast<size_t>(split)).Gens[gen]; }
  size_t Undos() const { return ID->Sf2->UndoStates.size(); }

  TTempSettings settings_;
  TScriptedUserIO ui;
  IUserIO* before_ = nullptr;
  TIgenEditForm form;
  RInstData* ID = nullptr;
};

TEST_F(SplitEditorTest, ShowsASplitAndWritesEachGroup) {
  TLiveBank bank({{0, 40}, {41, 80}, {81, 127}});
  ID = bank.Inst;
  SetIGENValue(ID, 2, gInitialAttenuation, 60);
  SetIGENValue(ID, 2, gPan, -250);
  SetIGENValue(ID, 2, gInitialFilterFc, 13508);
  SetIGENValue(ID, 2, gSustainVolEnv, 0);
  SetIGENValue(ID, 2, gAttackVolEnv, -1200);
  SetIGENValue(ID, 1, gModLfoToFilterFc, 100);
  form.SetInstrument(ID);
  QSignalSpy changed(&form, &TIgenEditForm::documentChanged);

  form.UpdateParameters(2);
  EXPECT_EQ(form.seKeyLo->value(), 41);
  EXPECT_EQ(form.seKeyHi->value(), 80);
  EXPECT_EQ(form.edAttenuation->text(), "6.0");
  EXPECT_EQ(form.tbAttenuation->value(), 60);
  EXPECT_EQ(form.tbPan->value(), -250);
  EXPECT_EQ(form.seFilterFreq->value(), 20000);  // a stored 13508 shows as 20000 Hz
  EXPECT_EQ(form.Steppers.at(gAttackVolEnv)->Text()->text(), "0.500");
  EXPECT_EQ(form.Steppers.at(gHoldVolEnv)->Text()->text(), "");  // the default is blank
  EXPECT_EQ(form.cbLoop->checkState(), Qt::Checked);
  EXPECT_EQ(form.cbLoop->text(), "Loop on");
  EXPECT_EQ(form.stSampleName->text(), "sine");
  EXPECT_FALSE(form.btnApplyEnv->isEnabled());
  // A generator the split does not set shows its default after a split that did.
  form.UpdateParameters(1);
  form.UpdateParameters(2);
  EXPECT_EQ(form.Steppers.at(gModLfoToFilterFc)->Amount(), 0);

  // Envelopes: steps follow the step rule; Apply writes (a default removes).
  form.Steppers.at(gAttackVolEnv)->Step(+1);  // -1200 -> -1100
  for (int i = 0; i < 11; ++i) form.Steppers.at(gSustainVolEnv)->Step(+1);  // 0, 1, ... 11
  form.Steppers.at(gSustainVolEnv)->Step(+1);                               // 11 -> 21
  EXPECT_TRUE(form.btnApplyEnv->isEnabled());
  form.btnApplyEnv->click();
  EXPECT_EQ(G(2, gAttackVolEnv).sAmount(), -1100);
  EXPECT_EQ(G(2, gSustainVolEnv).sAmount(), 21);
  EXPECT_FALSE(G(2, gModLfoToFilterFc).Defined);  // nothing written for an untouched default
  EXPECT_EQ(Undos(), 1u);
  EXPECT_EQ(changed.count(), 1);

  // Filter: 1000 Hz is 8321 absolute cents; Remove takes it away again.
  form.seFilterFreq->setValue(1000);
  form.btnApplyFilter->click();
  EXPECT_EQ(G(2, gInitialFilterFc).sAmount(), 8321);
  form.btnRemoveFreq->click();
  EXPECT_FALSE(G(2, gInitialFilterFc).Defined);
  EXPECT_EQ(Undos(), 3u);

  // Pan alone leaves the attenuation as it was.
  form.btnCenter->click();
  form.btnApplyAttPan->click();
  EXPECT_FALSE(G(2, gPan).Defined);
  EXPECT_EQ(G(2, gInitialAttenuation).sAmount(), 60);

  // Wave data: the loop box's three states.
  form.cbLoop->setCheckState(Qt::PartiallyChecked);
  EXPECT_EQ(form.cbLoop->text(), "Loop undef (see Global)");
  form.btnApplyWave->click();
  EXPECT_FALSE(G(2, gSampleModes).Defined);
  form.cbLoop->setCheckState(Qt::Checked);
  form.cbContinue->setChecked(true);
  form.btnApplyWave->click();
  EXPECT_EQ(G(2, gSampleModes).sAmount(), 3);

  // Undo goes back step by step.
  const size_t n = Undos();
  RestoreUndoState(ID->Sf2);
  EXPECT_EQ(Undos(), n - 1);
  EXPECT_FALSE(G(2, gSampleModes).Defined);
}

TEST_F(SplitEditorTest, FilterApplyKeepsTheFieldNotChanged) {
  // The edits show whole Hz and whole dB: a stored amount between them must
  // survive an Apply that changes only the other field.
  TLiveBank bank({{0, 127}});
  ID = bank.Inst;
  SetIGENValue(ID, 1, gInitialFilterFc, 1600);  // shown as 21 Hz
  SetIGENValue(ID, 1, gInitialFilterQ, 15);     // 1.5 dB, shown as 1 dB
  form.SetInstrument(ID);
  form.UpdateParameters(1);
  ASSERT_EQ(form.seFilterFreq->value(), 21);
  ASSERT_EQ(form.seFilterRes->value(), 1);

  form.seFilterRes->setValue(6);
  form.btnApplyFilter->click();
  EXPECT_EQ(G(1, gInitialFilterQ).sAmount(), 60);
  EXPECT_EQ(G(1, gInitialFilterFc).sAmount(), 1600);

  SetIGENValue(ID, 1, gInitialFilterQ, 15);
  form.UpdatePars();
  form.seFilterFreq->setValue(1000);
  form.btnApplyFilter->click();
  EXPECT_EQ(G(1, gInitialFilterFc).sAmount(), 8321);
  EXPECT_EQ(G(1, gInitialFilterQ).sAmount(), 15);
}

TEST_F(SplitEditorTest, RangesFollowTheArrowsAndThePartner) {
  TLiveBank bank({{0, 40}, {41, 80}, {81, 127}});
  ID = bank.Inst;
  RSampleData* left = ID->SplitIGENs[1].Sample;
  // Split 3 plays the partner of split 1's sample.
  auto partner = std::make_unique<RSampleData>(*left);
  partner->SName = "partner";
  RSampleData* right = partner.get();
  ID->Sf2->AllSamples.push_back(std::move(partner));
  left->SampleLink = right;
  right->SampleLink = left;
  ID->SplitIGENs[3].Sample = right;
  form.SetInstrument(ID);
  form.UpdateParameters(1);
  QSignalSpy region(&form, &TIgenEditForm::regionChanged);
  // Typing alone writes nothing; an arrow writes.
  form.seKeyHi->setValue(71);
  EXPECT_EQ(G(1, gKeyRange).Hi(), 40);
  form.seKeyLo->setValue(59);
  form.seKeyLo->stepUp();
  EXPECT_EQ(G(1, gKeyRange).Amount, 60 + 256 * 71);
  EXPECT_EQ(G(3, gKeyRange).Amount, 60 + 256 * 71);
  EXPECT_EQ(Undos(), 1u);
  ASSERT_FALSE(region.isEmpty());
  EXPECT_EQ(region.last().at(0).toInt(), 60);
  // The high key's down arrow below the low key pulls the low key along.
  form.seKeyLo->setValue(71);
  form.seKeyHi->stepDown();
  EXPECT_EQ(G(1, gKeyRange).Amount, 70 + 256 * 70);

  // The global split has no ranges and no wave data page.
  form.UpdateParameters(0);
  EXPECT_FALSE(form.seKeyLo->isEnabled());
  EXPECT_FALSE(form.Pages()->isTabEnabled(2));
}

TEST_F(SplitEditorTest, ApplyToAllAndModulatorsAreEachOneUndoState) {
  TLiveBank bank({{0, 40}, {41, 80}, {81, 127}});
  ID = bank.Inst;
  form.SetInstrument(ID);
  form.UpdateParameters(1);
  form.WaveEdits.at(gCoarseTune)->setValue(12);
  form.btnApplyAll->click();
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(G(s, gCoarseTune).sAmount(), 12) << s;
  EXPECT_FALSE(G(0, gCoarseTune).Defined);
  EXPECT_EQ(Undos(), 1u);
  EXPECT_EQ(form.splitnr(), 3);  // the editor then shows the last split

  // Breath controller to vibrato depth.
  form.UpdateParameters(1);
  form.Pages()->setCurrentIndex(3);
  TModulatorPanel* m = form.Modulators;
  EXPECT_EQ(m->stModStatus->text(), "List is empty");
  m->cbGenerator->setCurrentIndex(m->cbGenerator->findText(GenTable[gVibLfoToPitch].Label));
  m->cbModContoller1->setCurrentIndex(GetController(2, 1));
  m->seModAmount->setValue(50);
  EXPECT_EQ(m->stModStatus->text(), "Not in list.");
  ASSERT_TRUE(m->btnAdd->isEnabled());
  m->btnAdd->click();
  ASSERT_EQ(ID->SplitIGENs[1].numMods(), 1);
  EXPECT_EQ(m->cbModulators->count(), 1);
  EXPECT_EQ(m->cbModulators->item(0)->text().toStdString(),
            "'" + MidiControllerCaption(2) + "' to 'Vib LFO->Pitch (c)', Amount=50 SEC: 'No control'");
  EXPECT_EQ(Undos(), 2u);
  // The same modulator with another amount exists: Update changes it.
  m->seModAmount->setValue(80);
  EXPECT_EQ(m->stModStatus->text(), "Exists. ");
  EXPECT_FALSE(m->btnAdd->isEnabled());
  m->btnUpdate->click();
  EXPECT_EQ(ID->SplitIGENs[1].Mods[0].modAmount, 80);
  m->btnDelete->click();
  EXPECT_EQ(ID->SplitIGENs[1].numMods(), 0);
  EXPECT_EQ(m->stModStatus->text(), "List is empty");
  EXPECT_EQ(Undos(), 4u);
  RestoreUndoState(ID->Sf2);
  EXPECT_EQ(ID->SplitIGENs[1].numMods(), 1);
}

TEST_F(SplitEditorTest, AnEditIsHeard) {
  if (!fs::exists(kFluid)) GTEST_SKIP() << "FluidR3_GM.sf2 missing";
  TSf2Riff doc(kFluid, false);
  RPresetData* PD = nullptr;
  ASSERT_TRUE(doc.GetRPresetData(0, 0, false, false, PD));
  ID = PD->Layers.at(1).Instrument;
  ASSERT_TRUE(ID);
  int split = 1;
  while (split < ID->numSplits() && !(G(split, gKeyRange).Lo() <= 60 && G(split, gKeyRange).Hi() >= 60)) ++split;
  ASSERT_LT(split, ID->numSplits());
  auto render = [&] {
    for (auto& z : ID->SplitIGENs)
      if (z.Sample) doc.GetRSampleDataWav(z.Sample);
    TSynth synth{TSynthConfig{44100, 64, 64, 64}};
    TPlaySource src;
    src.Instrument = ID;
    src.SelectedZone = split;
    src.UseGlobalZone = true;
    int vel = G(split, gVelRange).Defined ? G(split, gVelRange).Hi() : 127;
    synth.NoteOn(0, 60, vel, src);
    std::vector<TShortStereoSample> out(22050);
    synth.Render(out.data(), static_cast<uint32_t>(out.size()));
    std::vector<double> mono;
    for (const auto& s : out) mono.push_back(double(s.Le) + s.Ri);
    return mono;
  };
  const auto before = render();
  form.SetInstrument(ID);
  form.UpdateParameters(split);
  form.WaveEdits.at(gCoarseTune)->setValue(form.WaveEdits.at(gCoarseTune)->value() + 12);
  form.btnApplyWave->click();
  const auto after = render();
  EXPECT_NEAR(Cents(PitchHz(after, 2205, 8820, 523.3), PitchHz(before, 2205, 8820, 261.6)), 1200, 20);
}

TEST(EnvelopeShape, Corners) {
  // 1 s attack, 1 s decay to half level, 1 s release: T = 2.5 s + delay and
  // hold of 1 ms each; sustain shown for 0.2 T.
  const TEnvelopeShape e = EnvelopeShape(-12000, 0, -12000, 0, 500, 0, 400, 103);
  EXPECT_NEAR(e.Total, 2.502, 0.001);
  EXPECT_NEAR(e.Sustain, 0.5004, 0.001);
  EXPECT_EQ(e.AxisSeconds, 4);  // Round(T + S + 0.5)
  EXPECT_EQ(e.SustainY, 53);
  EXPECT_EQ(e.X[2], 100);  // end of attack: (0.001 + 1) * 400 / 4
  EXPECT_EQ(e.Y[2], 3);
  // No sustain level (0): no sustain time; T at least 1 s.
  const TEnvelopeShape f = EnvelopeShape(-12000, -12000, -12000, -12000, 0, -12000, 100, 50);
  EXPECT_EQ(f.Sustain, 0);
  EXPECT_EQ(f.Total, 1);
  EXPECT_EQ(f.AxisSeconds, 2);
}

}  // namespace
}  // namespace zanit
