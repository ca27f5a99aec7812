// The splits and layers grids: what they show, values typed into cells
// (heard in a render), the split tools with their questions, and undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "AssignAudioForm.h"
#include "ConfigStore.h"
#include "LayersForm.h"
#include "ReplaceSamplesForm.h"
#include "PeerAudio.h"
#include "ScriptedUserIO.h"
#include <QPushButton>
#include "Sf2File_IO_2.h"
#include "SplitsForm.h"
#include "SynthRender.h"
#include "ViewsFixture.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

const char kFluid[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const char kTim[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Types `text` into a cell's editor and presses Enter, as a user does.
void TypeInto(QTableView* grid, const QModelIndex& index, const QString& text) {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // earlier editors
  grid->setCurrentIndex(index);
  grid->edit(index);
  auto* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  editor->insert(text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QApplication::processEvents();
}

// One second of `key` on split `split` alone (0: all splits) of `ID`.
std::vector<double> RenderSplit(RInstData* ID, int key, int split, int vel) {
  for (auto& z : ID->SplitIGENs)
    if (z.Sample) ID->Sf2->GetRSampleDataWav(z.Sample);
  TSynth synth{TSynthConfig{44100, 64, 64, 64}};
  TPlaySource src;
  src.Instrument = ID;
  src.SelectedZone = split;
  src.UseGlobalZone = true;
  synth.NoteOn(0, key, vel, src);
  std::vector<TShortStereoSample> out(44100);
  synth.Render(out.data(), static_cast<uint32_t>(out.size()));
  std::vector<double> mono;
  for (const auto& s : out) mono.push_back(double(s.Le) + s.Ri);
  return mono;
}

double Db(const std::vector<double>& a, const std::vector<double>& b) {
  return 20 * std::log10(Rms(a, 4410, 22050) / Rms(b, 4410, 22050));
}

class ZoneGridsTest : public testing::Test {
 protected:
  void SetUp() override { before_ = SetUserIO(&ui); }
  void TearDown() override { SetUserIO(before_); }
  TTempSettings settings_;
  TScriptedUserIO ui;
  IUserIO* before_ = nullptr;
};

TEST_F(ZoneGridsTest, SplitsGridShowsAndEditsARealInstrument) {
  if (!fs::exists(kFluid)) GTEST_SKIP() << "FluidR3_GM.sf2 missing";
  TSf2Riff doc(kFluid, false);
  ASSERT_NE(doc.FileType, 255);
  // The tonal (looped) instrument with the most splits.
  auto looped = [](const RInstData& i) {
    int16_t mode = 0;
    return i.numSplits() > 1 && GetSplitGenOrGlobal(i.SplitIGENs[1], gSampleModes, mode, &i.SplitIGENs[0]) && mode == 1;
  };
  RInstData* ID = nullptr;
  for (auto& i : doc.AllInsts)
    if (looped(*i) && (!ID || i->numSplits() > ID->numSplits())) ID = i.get();
  ASSERT_TRUE(ID);
  ASSERT_GT(ID->numSplits(), 20);

  TSplitsForm form;
  form.resize(1000, 800);
  form.show();
  QSignalSpy changed(&form, &TSplitsForm::documentChanged);
  QSignalSpy region(&form, &TSplitsForm::regionChanged);
  form.SplitsUpdate(ID, 1);
  TZoneGridModel* m = form.Model();
  ASSERT_EQ(m->columnCount(), ID->numSplits() + 1);
  EXPECT_EQ(m->rowCount(), 41);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Global");
  EXPECT_TRUE(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString().startsWith("1:"));
  EXPECT_EQ(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "Key Range");
  EXPECT_TRUE(form.Grid()->isColumnHidden(0));  // "Show default values" is off
  EXPECT_EQ(form.Xsplit(), 1);
  ASSERT_FALSE(region.isEmpty());
  for (int s = 0; s < ID->numSplits(); ++s)
    for (int row = 0; row < 41; ++row)
      ASSERT_EQ(m->index(row, s + 1).data().toString().toStdString(),
                QString::fromStdString(SplitCellText(*ID, s, kSplitRowGens[row])).trimmed().toStdString());

  // A key that split 1 plays.
  const RInstGenList S1 = ID->SplitIGENs[1];  // as it was
  ASSERT_TRUE(S1.Gens[gKeyRange].Defined);
  const int key = (S1.Gens[gKeyRange].Lo() + S1.Gens[gKeyRange].Hi()) / 2;
  const int vel = S1.Gens[gVelRange].Defined ? S1.Gens[gVelRange].Hi() : 127;
  const auto before = RenderSplit(ID, key, 1, vel);
  ASSERT_GT(Rms(before, 4410, 22050), 10);
  const double f0 = 440 * std::pow(2.0, (key - 69) / 12.0);

  // Coarse tune +12: the pitch doubles.
  const size_t undos = doc.UndoStates.size();
  TypeInto(form.Grid(), m->index(m->RowOfGen(gCoarseTune), 2), "12");
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gCoarseTune].sAmount(), 12);
  EXPECT_EQ(doc.UndoStates.size(), undos + 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(doc.FChanged);
  const auto up = RenderSplit(ID, key, 1, vel);
  EXPECT_NEAR(Cents(PitchHz(up, 4410, 8820, 2 * f0), PitchHz(before, 4410, 8820, f0)), 1200, 20);

  // Attenuation 6 dB: the level falls by 0.4 of the change, as in other
  // SoundFont players.
  int16_t was = 0;
  GetSplitGenOrGlobal(S1, gInitialAttenuation, was, &ID->SplitIGENs[0]);
  TypeInto(form.Grid(), m->index(m->RowOfGen(gInitialAttenuation), 2), "6");
  const auto quiet = RenderSplit(ID, key, 1, vel);
  EXPECT_NEAR(Db(quiet, up), -0.04 * (60 - was), 0.5);

  // A key range that leaves the key: split 1 no longer plays it.
  const int away = key > 10 ? 0 : 127;
  TypeInto(form.Grid(), m->index(m->RowOfGen(gKeyRange), 2), QString("%1-%1").arg(away));
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gKeyRange].Amount, away + 256 * away);
  EXPECT_LT(Rms(RenderSplit(ID, key, 1, vel), 4410, 22050), 1);
  EXPECT_EQ(region.last().at(0).toInt(), away);  // the keyboard shows the new range

  // Refused texts: "Invalid number" for keys above 127, silence for words.
  const size_t states = doc.UndoStates.size();
  TypeInto(form.Grid(), m->index(m->RowOfGen(gKeyRange), 2), "130-127");
  EXPECT_TRUE(ui.Saw("error", "Invalid number"));
  TypeInto(form.Grid(), m->index(m->RowOfGen(gPan), 2), "left");
  EXPECT_EQ(doc.UndoStates.size(), states);
  EXPECT_EQ(ui.Of("error").size(), 1u);
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gPan], S1.Gens[gPan]);

  // Undo brings back the values, and the grid shows them.
  while (doc.UndoStates.size() > undos) RestoreUndoState(&doc);
  form.SplitsUpdate(ID, -1);
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gKeyRange].Amount, S1.Gens[gKeyRange].Amount);
  EXPECT_EQ(m->index(m->RowOfGen(gCoarseTune), 2).data().toString(),
            QString::fromStdString(SplitCellText(*ID, 1, gCoarseTune)).trimmed());
  EXPECT_LT(std::fabs(Db(RenderSplit(ID, key, 1, vel), before)), 0.01);
}

TEST_F(ZoneGridsTest, SplitToolsAskTheirQuestions) {
  TLiveBank bank({{0, 40}, {41, 80}, {81, 127}});
  RInstData* ID = bank.Inst;
  ID->Sf2->FChanged = false;
  TSplitsForm form;
  form.resize(800, 600);
  form.show();
  form.SplitsUpdate(ID, 1);
  QSignalSpy reordered(&form, &TSplitsForm::splitsReordered);

  // The sample mode all three splits set moves; then nothing is common.
  form.SelectRow(gPan);
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  form.MoveToGlobal();
  EXPECT_TRUE(ID->SplitIGENs[0].Gens[gSampleModes].Defined);
  EXPECT_FALSE(ID->SplitIGENs[2].Gens[gSampleModes].Defined);
  EXPECT_EQ(ID->Sf2->UndoStates.size(), 1u);
  ui.Shown.clear();
  ui.Answers = {TAnswer::Yes, TAnswer::Yes};
  form.MoveToGlobal();
  EXPECT_EQ(ui.LastCaption, "Move to global split");
  ASSERT_EQ(ui.Of("ask").size(), 2u);
  EXPECT_EQ(ui.Of("ask")[0],
            "This function will move common generator values into the respective empty positions in the global "
            "split. Press [Yes] or [Yes to All] to proceed.");
  EXPECT_EQ(ui.Of("ask")[1],
            "The selected generator (\"Pan\") is not defined for this split and cannot be moved. Do you want to "
            "move all other generators that can be moved?");
  EXPECT_TRUE(ui.Saw("information", "Nothing moved. Reason: Not enough splits with this generator value."));
  EXPECT_EQ(ID->Sf2->UndoStates.size(), 1u);

  for (int s = 1; s <= 3; ++s) ApplySplitTexts(ID, s, {{gPan, "10"}});
  const size_t undos = ID->Sf2->UndoStates.size();
  ui.Shown.clear();
  ui.Answers = {TAnswer::YesToAll, TAnswer::Yes};  // Yes to All: never asked again; Yes: this row only
  form.MoveToGlobal();
  EXPECT_EQ(ui.Of("ask").back(),
            "Do you want to move the selected generator (\"Pan\") only [Yes] or all generators that can be moved "
            "[Yes to All]?");
  EXPECT_EQ(ID->SplitIGENs[0].Gens[gPan].sAmount(), 100);
  EXPECT_EQ(ID->Sf2->UndoStates.size(), undos + 1);
  ui.Shown.clear();
  form.SelectRow(gCoarseTune);
  ui.Answers = {TAnswer::Cancel};
  form.MoveToGlobal();
  EXPECT_EQ(ui.Of("ask").size(), 1u);  // the first question is not asked again

  // Root keys: the global split cannot be changed alone.
  form.SelectSplit(0);
  ui.Answers = {TAnswer::Yes};
  form.SetRootKeyToKeyRange();
  EXPECT_TRUE(ui.Saw("error", "The Global split cannot be changed now"));
  ui.Answers = {TAnswer::YesToAll};
  form.SetRootKeyToKeyRange();
  EXPECT_EQ(ID->SplitIGENs[2].Gens[gOverridingRootKey].sAmount(), 60);

  // Sorting asks under its caption; moving reorders and tells the tree.
  ui.Answers = {TAnswer::No};
  form.AutosortSplits();
  EXPECT_EQ(ui.LastCaption, "Sort splits after key range");
  RSampleData* s1 = ID->SplitIGENs[1].Sample;
  form.SelectSplit(1);
  form.MoveSelectedSplit(TSplitMove::Last);
  EXPECT_EQ(ID->SplitIGENs[3].Sample, s1);
  EXPECT_EQ(form.Xsplit(), 3);
  EXPECT_EQ(reordered.count(), 1);
  ui.Answers = {TAnswer::Yes};
  form.AutosortSplits();
  EXPECT_EQ(ID->SplitIGENs[1].Sample, s1);
  EXPECT_EQ(reordered.count(), 2);
}

TEST_F(ZoneGridsTest, EraseValueTakesTheCellClicked) {
  TLiveBank bank({{0, 40}, {41, 80}});
  RInstData* ID = bank.Inst;
  for (int s = 1; s <= 2; ++s) ApplySplitTexts(ID, s, {{gPan, "10"}});
  ConfigStore().WriteBool("Options", "Show default values", true);
  TSplitsForm form;
  form.resize(800, 600);
  form.show();
  form.SplitsUpdate(ID, 2);
  TZoneGridModel* m = form.Model();
  const int row = m->RowOfGen(gPan);
  // A right click on a cell of the defaults column: no split's value goes.
  QTableView* grid = form.Grid();
  grid->scrollTo(m->index(row, 0));
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(m->index(row, 0)).center());
  ASSERT_EQ(grid->currentIndex(), m->index(row, 0));
  EXPECT_EQ(form.Xsplit(), 2);
  form.EraseValue();
  EXPECT_TRUE(ID->SplitIGENs[1].Gens[gPan].Defined);
  EXPECT_TRUE(ID->SplitIGENs[2].Gens[gPan].Defined);
  // A split's cell: that split's value goes, and undo brings it back.
  form.Grid()->setCurrentIndex(m->index(row, m->ColumnOfZone(1)));
  form.EraseValue();
  EXPECT_FALSE(ID->SplitIGENs[1].Gens[gPan].Defined);
  EXPECT_TRUE(ID->SplitIGENs[2].Gens[gPan].Defined);
  RestoreUndoState(ID->Sf2);
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gPan].sAmount(), 100);
}

TEST_F(ZoneGridsTest, AnUnchangedSplitCellKeepsItsAmount) {
  // Texts that show an amount only rounded: closing the cell editor on the
  // text it opened with must not write the rounded amount back.
  const struct {
    int Gen, Amount;
    const char* Shown;
  } cases[] = {
      {gInitialFilterFc, 1500, "19"},  // 1460 would be below the generator's limit
      {gInitialFilterFc, 1600, "21"},
      {gAttackVolEnv, 8000, "102"},
      {gFreqModLFO, -16000, "0.0"},  // not even readable back
  };
  TLiveBank bank({{0, 127}, {0, 127}, {0, 127}, {0, 127}});
  RInstData* ID = bank.Inst;
  for (int i = 0; i < 4; ++i) SetIGENValue(ID, i + 1, cases[i].Gen, cases[i].Amount);
  TSplitsForm form;
  form.resize(800, 600);
  form.show();
  form.SplitsUpdate(ID, 1);
  TZoneGridModel* m = form.Model();
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.Shown);
    const QModelIndex cell = m->index(m->RowOfGen(c.Gen), m->ColumnOfZone(i + 1));
    ASSERT_EQ(cell.data(Qt::EditRole).toString(), c.Shown);
    TypeInto(form.Grid(), cell, c.Shown);
    EXPECT_EQ(ID->SplitIGENs[static_cast<size_t>(i + 1)].Gens[c.Gen].sAmount(), c.Amount);
  }
  EXPECT_TRUE(ui.Of("error").empty());
  EXPECT_TRUE(ID->Sf2->UndoStates.empty());
  // A changed text still writes.
  TypeInto(form.Grid(), m->index(m->RowOfGen(gInitialFilterFc), m->ColumnOfZone(1)), "1000");
  EXPECT_EQ(ID->SplitIGENs[1].Gens[gInitialFilterFc].sAmount(), 8321);
}

TEST_F(ZoneGridsTest, LayersGridShowsOffsetsAndKeepsDefaults) {
  if (!fs::exists(kTim)) GTEST_SKIP() << "TimGM6mb.sf2 missing";
  TSf2Riff doc(kTim, false);
  RPresetData* PD = nullptr;
  ASSERT_TRUE(doc.GetRPresetData(0, 0, false, false, PD));
  TLayersForm form;
  form.resize(600, 700);
  form.show();
  form.LayersUpdate(PD, 1);
  TZoneGridModel* m = form.Model();
  EXPECT_EQ(m->rowCount(), 38);
  EXPECT_EQ(m->columnCount(), PD->numLayers());
  EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "1: Piano 1");
  EXPECT_EQ(m->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "Attenuation (+/-)");
  EXPECT_EQ(m->index(0, 1).data().toString(), "( 0-108)");
  // A layer cell opens empty; a default is stored like any offset.
  EXPECT_EQ(m->index(2, 1).data(Qt::EditRole).toString(), "");
  TypeInto(form.Grid(), m->index(m->RowOfGen(gInitialAttenuation), 1), "0");
  EXPECT_TRUE(PD->Layers[1].Gens[gInitialAttenuation].Defined);
  EXPECT_EQ(doc.UndoStates.size(), 1u);
  TypeInto(form.Grid(), m->index(m->RowOfGen(gInitialFilterFc), 1), "0.5");
  EXPECT_EQ(PD->Layers[1].Gens[gInitialFilterFc].sAmount(), -1200);
  EXPECT_EQ(m->index(m->RowOfGen(gInitialFilterFc), 1).data().toString(), "0.50");
}

TEST_F(ZoneGridsTest, ReplaceSamplesAndChooseASample) {
  TLiveBank bank({{0, 60}, {61, 127}});
  RInstData* ID = bank.Inst;
  TSf2Riff* doc = bank.Doc.get();
  // Two more samples, a stereo pair; split 2 plays a sample of its own.
  auto add = [&](const char* name) {
    auto sd = std::make_unique<RSampleData>(*ID->SplitIGENs[1].Sample);
    sd->SName = name;
    doc->AllSamples.push_back(std::move(sd));
    return doc->AllSamples.back().get();
  };
  RSampleData* l = add("pair L");
  RSampleData* r = add("pair R");
  RSampleData* own = add("other");
  l->SampleLink = r;
  r->SampleLink = l;
  ID->SplitIGENs[2].Sample = own;
  own->SampleLink = ID->SplitIGENs[1].Sample;
  ID->SplitIGENs[1].Sample->SampleLink = own;

  TFormReplaceSamples dlg;
  dlg.Fill(ID);
  ASSERT_EQ(dlg.Splits()->topLevelItemCount(), 2);
  dlg.Available()->setCurrentRow(1);  // "pair L"
  dlg.Take();
  EXPECT_EQ(dlg.Splits()->topLevelItem(0)->text(1), "pair L");
  // The partner row and the partner sample are selected for the next step.
  EXPECT_EQ(dlg.Splits()->currentItem(), dlg.Splits()->topLevelItem(1));
  EXPECT_EQ(dlg.Available()->currentItem()->text(), "pair R");
  EXPECT_TRUE(dlg.Note()->text().startsWith("** Please also move the linked stereo pair"));
  dlg.Take();
  ASSERT_TRUE(dlg.Apply());
  EXPECT_EQ(ID->SplitIGENs[1].Sample, l);
  EXPECT_EQ(ID->SplitIGENs[2].Sample, r);
  EXPECT_EQ(doc->UndoStates.size(), 1u);
  RestoreUndoState(doc);
  EXPECT_EQ(ID->SplitIGENs[2].Sample, own);

  TAssignAudioForm chooser;
  chooser.Fill(doc, own);
  ASSERT_EQ(chooser.List()->count(), 4);
  EXPECT_EQ(chooser.List()->item(0)->text(), "other");  // sorted by name
  EXPECT_EQ(chooser.Chosen(), own);
  EXPECT_FALSE(chooser.ChoseAnother());
  chooser.List()->setCurrentRow(3);
  EXPECT_EQ(chooser.Chosen()->SName, "sine");
  EXPECT_TRUE(chooser.ChoseAnother());
  // "Find link" selects the partner the names make, and changes nothing.
  chooser.ShowFindLink();
  chooser.FindLinkButton()->click();
  EXPECT_TRUE(ui.Saw("information", "No suitable sample found"));
  l->SampleLink = r->SampleLink = nullptr;
  chooser.List()->setCurrentRow(1);
  ASSERT_EQ(chooser.Chosen(), l);
  chooser.FindLinkButton()->click();
  EXPECT_EQ(chooser.Chosen(), r);
  EXPECT_EQ(l->SampleLink, nullptr);
}

TEST(ZoneGridText, HeaderBreaks) {
  auto fits10 = [](const QString& s) { return s.size() <= 10; };
  EXPECT_EQ(BreakHeaderText("12: Piano", fits10), "12: Piano");
  EXPECT_EQ(BreakHeaderText("12: Grand Piano", fits10), "12: Grand\nPiano");      // at the blank
  EXPECT_EQ(BreakHeaderText("12: Piano_C4-L", fits10), "12: Piano_\nC4-L");       // at "_"
  EXPECT_EQ(BreakHeaderText("1: ABCDEFGHIJKLMN", fits10), "1: ABCDEFG\nHIJKLMN");  // blank too early
}

}  // namespace
}  // namespace zanit
