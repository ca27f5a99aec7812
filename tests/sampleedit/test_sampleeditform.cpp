// The sample editor window offscreen: loop drags, the tools, commit and
// undo through the editor host, and what the audition player plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "../shell/ScriptedPrompts.h"
#include "ConfigStore.h"
#include "../synth/EngineFixture.h"
#include "EditorHost.h"
#include "PlayAudio.h"
#include "SampleEditForm.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "WaveView.h"

namespace zanit {
namespace {

using namespace zanit::test;

class THost : public IEditorHost {
 public:
  std::unique_ptr<TSf2Riff> Doc;
  TCurrentSelection Sel;
  TDocumentEvents Ev;
  TScriptedPrompts PromptsImpl;
  int Changes = 0;
  TSf2Riff* ActiveDocument() const override { return Doc.get(); }
  const TCurrentSelection& CurrentSelection() override { return Sel; }
  bool RecordUndo(TUndoActions kind) override { return AddUndoState(Doc.get(), kind, {nullptr, nullptr, Sel.CurrentSample}); }
  void DocumentChanged() override {
    ++Changes;
    Doc->FChanged = true;
    emit Ev.DocumentChanged();
  }
  TDocumentEvents& Events() override { return Ev; }
  TRender* EngineToPlay(bool) override { return nullptr; }
  void ShowStatus(int, const QString&) override {}
  bool MiddleCIsC3() override { return false; }
  IGuiPrompts& Prompts() override { return PromptsImpl; }
};

// The settings in an INI of the test's own.
struct TTempSettings {
  TTempDir dir;
  TConfigLocation before = GetConfigLocation();
  TTempSettings() { SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()}); }
  ~TTempSettings() { SetConfigLocation(before); }
};

struct TFixture {
  TTempSettings settings;
  TTempDir dir;
  THost host;
  TScriptedUserIO io;
  IUserIO* prevIO;
  std::unique_ptr<TSampleEditForm> form;
  TFixture() {
    prevIO = SetUserIO(&io);
    TFixBank b;
    TFixSample s;
    s.Name = "Loop";
    s.Data = SineWave(20000, 100.227, 12000);  // 440 Hz at 44100 Hz
    s.LoopStart = 5000;
    s.LoopEnd = 15000;
    TFixSample l = s, r = s;
    l.Name = "Pad L", l.Type = 4, l.Link = 2, l.Data = std::vector<int16_t>(20000, 1000);
    r.Name = "Pad R", r.Type = 2, r.Link = 1, r.Data = std::vector<int16_t>(20000, -2000);
    b.Samples = {s, l, r};
    // Split 2 plays the sample with loop and stop offsets.
    b.Insts.push_back({"Uses Loop", {TFixZone{{Gen(54, 1), Gen(53, 0)}, {}},
                                     TFixZone{{Gen(1, -1000), Gen(2, 100), Gen(3, -200), Gen(54, 1), Gen(58, 57), Gen(53, 0)}, {}}}});
    WriteBytes(dir / "b.sf2", BuildSf2(b));
    host.Doc = std::make_unique<TSf2Riff>((dir / "b.sf2").string(), false);
    form = std::make_unique<TSampleEditForm>(&host);
    form->SetOutputFactory([](uint32_t rate) { return MakeNullOutput(rate, 256); });
    form->resize(1100, 600);
    form->show();
    form->View()->setFixedSize(1001, 200);
    QApplication::processEvents();
  }
  ~TFixture() {
    form.reset();
    SetUserIO(prevIO);
  }
  RSampleData* S(int i) { return host.Doc->AllSamples[static_cast<size_t>(i)].get(); }
  void Show(int i) {
    host.Sel.CurrentSample = S(i);
    form->ShowSampleData(S(i));
    form->View()->update();
    QApplication::processEvents();
  }
  QString Cell(int row) { return form->sgSampleData->item(row, 1)->text(); }
};

void MouseMove(QWidget* w, QPoint p, Qt::MouseButtons buttons) {
  QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Press(QWidget* w, Qt::MouseButton b, int x, QEvent::Type t = QEvent::MouseButtonPress) {
  QMouseEvent e(t, QPointF(x, 50), w->mapToGlobal(QPointF(x, 50)), b, t == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(SampleEditForm, ShowsTheSampleAndDetectsItsPitch) {
  TFixture f;
  f.Show(0);
  EXPECT_EQ(f.Cell(0).toStdString(), "20000");
  EXPECT_EQ(f.Cell(1).toStdString(), "5000 - 15000");
  EXPECT_EQ(f.Cell(3).toStdString(), "60 (C5=261.6Hz)");
  EXPECT_EQ(f.Cell(6).toStdString(), "Mono");
  EXPECT_TRUE(f.form->stFFTData->text().startsWith("69 (A5=440.0Hz) + Correction ")) << f.form->stFFTData->text().toStdString();
  EXPECT_EQ(f.form->lbUsedBy->count(), 1);
  EXPECT_EQ(f.form->lbUsedBy->item(0)->text().toStdString(), "000: Uses Loop");
  f.Show(2);
  EXPECT_EQ(f.Cell(5).toStdString(), "Pad L");
  EXPECT_EQ(f.Cell(6).toStdString(), "Right");
  EXPECT_TRUE(f.form->cbPlayStereo->isEnabled());
}

TEST(SampleEditForm, DraggingLoopPointsAndCommitWithUndo) {
  TFixture f;
  f.Show(0);
  QWidget* v = f.form->View();
  // 1001 pixels over 20000 frames: x 600 is frame 11999.
  Press(v, Qt::RightButton, 600);
  Press(v, Qt::RightButton, 600, QEvent::MouseButtonRelease);
  EXPECT_EQ(f.form->Work().LoopEnd, 11999);
  for (int x : {0, 1000}) {  // the first and the last frame are refused
    Press(v, Qt::LeftButton, x);
    Press(v, Qt::LeftButton, x, QEvent::MouseButtonRelease);
    EXPECT_EQ(f.form->Work().LoopStart, 5000);
  }
  // A start dragged behind the end pulls the end along.
  Press(v, Qt::LeftButton, 300);
  MouseMove(v, {999, 50}, Qt::LeftButton);
  Press(v, Qt::LeftButton, 999, QEvent::MouseButtonRelease);
  EXPECT_EQ(f.form->Work().LoopStart, 19979);
  EXPECT_EQ(f.form->Work().LoopEnd, 19989);
  EXPECT_EQ(f.Cell(1).toStdString(), "19979 - 19989");
  ASSERT_TRUE(f.form->btnUpdateSF2->isEnabled());
  f.form->btnUpdateSF2->click();
  EXPECT_EQ(f.S(0)->Startloop, 19979u);
  EXPECT_EQ(f.S(0)->Endloop, 19989u);
  EXPECT_FALSE(f.form->btnUpdateSF2->isEnabled());
  // The main window's undo; the editor shows the record again.
  RestoreUndoState(f.host.Doc.get());
  f.host.DocumentChanged();
  EXPECT_EQ(f.S(0)->Endloop, 15000u);
  EXPECT_EQ(f.Cell(1).toStdString(), "5000 - 15000");
}

// After the sample got shorter under the view (silence deleted from its
// start), the mouse sets the frame drawn under it.
TEST(SampleEditForm, LoopDragAfterTheSampleGotShorter) {
  TFixture f;
  f.Show(0);
  f.form->DeleteSilenceWith(5000);
  ASSERT_EQ(f.Cell(0).toStdString(), "15000");
  QWidget* v = f.form->View();
  v->repaint();
  // The whole 15000 frames over 1001 pixels: x 600 is frame 8999.
  Press(v, Qt::RightButton, 600);
  Press(v, Qt::RightButton, 600, QEvent::MouseButtonRelease);
  EXPECT_EQ(f.form->Work().LoopEnd, 8999);
}

// The log scale draws no curve (white) below its baseline, where only the
// red frequency labels go: magnitudes up to 1 lie on it, also when the
// strongest peak is 1 itself.
TEST(SampleEditForm, LogScaleFrequencyViewStaysAboveItsBaseline) {
  for (const float peak : {1000.0f, 1.0f}) {
    SCOPED_TRACE(peak);
    TSampleWork w;
    w.SampleDataX.SampleRate = 44100;
    TSpectrum s;
    s.FSize = 64;
    s.Magnitudes.assign(65, 0.25f);
    s.Magnitudes[10] = peak;
    s.FMax1 = peak;
    s.FMax1_I = 10;
    s.FFTFreq = 440;
    TWaveView v;
    v.SetWork(&w);
    v.SetSpectrum(&s);
    v.ShowSpectrum = v.LogYScale = true;
    v.VerticalPos = 0;
    v.ViewStart = 0;
    v.ViewStop = 64;
    v.resize(400, 200);
    const QImage img = v.grab().toImage();
    const int base = 200 - 15;
    int lit = 0;
    for (int y = base + 3; y < img.height(); ++y)  // below the frame
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        lit += qRed(c) > 128 && qGreen(c) > 128 && qBlue(c) > 128;
      }
    EXPECT_EQ(lit, 0);
  }
}

// Pending changes committed on the way out (another sample selected, or a
// save while no sample is selected) get an undo state of the sample they
// belong to.
TEST(SampleEditForm, ChangesCommittedOnLeavingAreUndoneOnTheirSample) {
  TFixture f;
  f.Show(0);
  f.form->btnLoopEndDown->click();
  f.Show(1);  // the window selects sample 1, then the editor offers the change (Yes)
  EXPECT_TRUE(f.io.Saw("ask", "You have made changes to some audio sample parameters, but not update the SoundFont "
                              "yet. Update the SoundFont now [=Yes] or ignore?"));
  EXPECT_EQ(f.S(0)->Endloop, 14999u);
  ASSERT_EQ(f.host.Doc->UndoStates.size(), 1u);
  RestoreUndoState(f.host.Doc.get());
  EXPECT_EQ(f.S(0)->Endloop, 15000u);

  f.Show(0);
  f.form->btnLoopEndDown->click();
  f.host.Sel.CurrentSample = nullptr;  // a preset is selected when the file is saved
  f.form->CheckSaveState();
  EXPECT_EQ(f.S(0)->Endloop, 14999u);
  ASSERT_EQ(f.host.Doc->UndoStates.size(), 1u);
  RestoreUndoState(f.host.Doc.get());
  EXPECT_EQ(f.S(0)->Endloop, 15000u);
}

TEST(SampleEditForm, ToolsCommitAndTheEditorUndo) {
  TFixture f;
  f.Show(0);
  const TWaveArr original = f.S(0)->Wave;
  f.form->tbSmooth->setValue(200);
  ASSERT_TRUE(f.form->Work().WaveCopy);
  EXPECT_NE((*f.form->Work().WaveCopy)[14900], (*original)[14900]);
  EXPECT_TRUE(f.form->btnUpdateWave->isEnabled());
  // "Undo (before SoundFont update only!)" forgets the edit; the data in
  // memory stays (an unsaved edit is not re-read from the file).
  f.form->btnUndo->click();
  EXPECT_FALSE(f.form->Work().WaveCopy);
  EXPECT_EQ(f.S(0)->Wave, original);

  f.form->Zoom(4);
  f.form->ScrollBar1->setValue(12000);
  f.form->btnTrimToLoopClick();
  EXPECT_EQ(f.Cell(0).toStdString(), "15010");
  // The trimmed sample is shown whole.
  EXPECT_EQ(f.form->stZoomLevel->text(), "1:1");
  EXPECT_EQ(f.form->View()->ViewStart, 0);
  EXPECT_EQ(f.form->View()->ViewStop, 15009);
  EXPECT_EQ(f.form->ScrollBar1->maximum(), 15009);
  f.form->AddSilenceWith(TSilenceWhere::Beginning, 100, TSilenceLoop::TowardsEnd);
  EXPECT_EQ(f.Cell(1).toStdString(), "5100 - 15100");
  f.form->btnUpdateSF2->click();
  f.form->btnUpdateWave->click();
  EXPECT_EQ(f.S(0)->NumSamples, 15110u);
  EXPECT_EQ(f.S(0)->Wave->size(), 15110u);
  EXPECT_EQ((*f.S(0)->Wave)[50], 0);
  EXPECT_EQ(f.S(0)->Startloop, 5100u);
  EXPECT_TRUE(f.S(0)->wChanged);
  // Two undo states: wave, then header.
  RestoreUndoState(f.host.Doc.get());
  RestoreUndoState(f.host.Doc.get());
  f.host.DocumentChanged();
  EXPECT_EQ(f.S(0)->Wave, original);
  EXPECT_EQ(f.S(0)->NumSamples, 20000u);
  EXPECT_EQ(f.Cell(0).toStdString(), "20000");

  // A trim warned about by a split that plays the sample unlooped.
  f.host.Doc->AllInsts[0]->SplitIGENs[1].Gens[54] = {true, 0};
  f.form->btnTrimToLoopClick();
  EXPECT_EQ(f.io.Of("ask").size(), 1u);
  EXPECT_EQ(f.Cell(0).toStdString(), "20000");
}

TEST(SampleEditForm, PitchChangeAndEqualizer) {
  TFixture f;
  f.Show(0);
  f.form->seNewRoot->setValue(62);
  ASSERT_TRUE(f.form->btnApplyPitch->isEnabled());
  f.io.Answers = {TAnswer::Yes};
  f.form->btnApplyPitch->click();
  EXPECT_TRUE(f.io.Saw("ask", "The new wave data will be saved in the SoundFont immediately. Continue?"));
  EXPECT_EQ(f.S(0)->NumSamples, static_cast<uint32_t>(std::lround(20000 * std::pow(2.0, -1 / 6.0))));
  EXPECT_EQ(f.S(0)->OriginalKey, 62);
  EXPECT_EQ(f.Cell(3).left(3).toStdString(), "62 ");
  // The data itself now sounds two semitones higher, as root 62 says.
  EXPECT_EQ(f.form->Spectrum().FFTRootKey, 71);
  EXPECT_EQ(f.host.Doc->UndoStates.size(), 1u);
  RestoreUndoState(f.host.Doc.get());
  f.host.DocumentChanged();
  EXPECT_EQ(f.S(0)->NumSamples, 20000u);
  EXPECT_EQ(f.S(0)->OriginalKey, 60);

  // Equalizer: the pair together, normalized to full scale.
  f.Show(1);
  f.form->rgNormalize->button(2)->setChecked(true);
  f.form->SetEQGains({15, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(f.form->Trackbars[0]->toolTip(), "15");
  ASSERT_TRUE(f.form->Work().WaveCopy && f.form->Work().WaveCopyLink);
  EXPECT_EQ(*std::max_element(f.form->Work().WaveCopy->begin(), f.form->Work().WaveCopy->end()), 32767);
  EXPECT_EQ(*std::min_element(f.form->Work().WaveCopyLink->begin(), f.form->Work().WaveCopyLink->end()), -32767);
  f.form->btnUpdateWave->click();
  EXPECT_TRUE(f.S(1)->wChanged && f.S(2)->wChanged);
  // A silent result cannot be normalized.
  f.host.Doc->SetWave(f.S(0), std::make_shared<const TWaveData>(20000, 0), nullptr);
  f.Show(0);
  f.form->rgNormalize->button(1)->setChecked(true);
  f.form->SetEQGains({0, 3, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(f.io.Saw("error", "Equalizer exception!"));
  EXPECT_FALSE(f.form->Work().WaveCopy);
}

// The pitch panel starts from the sample's correction, so a new root keeps
// every key sounding as before even where the sample was fine-tuned.
TEST(SampleEditForm, PitchChangeTakesTheSamplesCorrectionIntoTheData) {
  TFixture f;
  f.S(0)->Correction = -30;
  f.Show(0);
  EXPECT_EQ(f.form->sePitchCorr->value(), -30);
  EXPECT_FALSE(f.form->btnApplyPitch->isEnabled());
  f.form->seNewRoot->setValue(62);
  f.form->btnApplyPitch->click();
  EXPECT_EQ(f.S(0)->OriginalKey, 62);
  EXPECT_EQ(f.S(0)->Correction, 0);
  EXPECT_NEAR(double(f.S(0)->NumSamples), 20000 * std::pow(2.0, -2 / 12.0 + 30 / 1200.0), 2);
}

TEST(SampleEditForm, ThePlayerPlaysItsOwnSnapshot) {
  TFixture f;
  f.Show(0);
  f.form->btnPlayWaveClick();
  ASSERT_TRUE(f.form->Playing());
  EXPECT_TRUE(f.form->btnStopPlay->isVisible());
  // Replacing the editor's copy while playing leaves the player's data alone.
  f.form->SetEQGains({-15, -15, -15, -15, -15, -15, -15, -15});
  QTest::qWait(100);
  EXPECT_GT(f.form->Player()->Position.load(), 0);
  f.form->btnStopPlayClick();
  EXPECT_FALSE(f.form->Playing());

  // What a player renders: the loop, the gain, the channels, the sine.
  TPlaySnapshot s;
  s.First = std::make_shared<const TWaveData>(TWaveData{1, 2, 3, 4, 5, 6});
  s.Length1 = 6, s.LoopStart1 = 2, s.LoopEnd1 = 5;
  TPlayAudio p(s);
  std::vector<TShortStereoSample> out(9);
  p.RenderShort(out.data(), 9);
  std::vector<int> got;
  for (auto& o : out) got.push_back(o.Le);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 3, 4, 5, 3}));
  p.Looped = false;
  p.Gain = TPlayAudio::SliderGain(-100);
  p.RenderShort(out.data(), 4);
  EXPECT_EQ(out[0].Le, static_cast<int16_t>(std::nearbyint(4 * 3.1622777f)));
  EXPECT_EQ(out[2].Le, static_cast<int16_t>(std::nearbyint(6 * 3.1622777f)));
  EXPECT_EQ(out[3].Le, 0);
  EXPECT_TRUE(p.Finished);
  EXPECT_NEAR(TPlayAudio::SliderGain(100), 0.31623, 1e-4);

  // In stereo the Left-typed sample is heard left whichever one is shown.
  f.Show(2);
  f.form->btnPlayWaveClick();
  ASSERT_TRUE(f.form->Playing());
  f.form->btnStopPlayClick();
  TPlaySnapshot st;
  st.First = f.S(1)->Wave, st.Second = f.S(2)->Wave;
  st.Length1 = st.Length2 = 20000;
  st.SineStep = 2 * M_PI / 8;
  TPlayAudio sp(st);
  sp.Sine = sp.SineOnly = true;
  sp.RenderShort(out.data(), 3);
  EXPECT_EQ(out[2].Le, 32767);  // the sine alone, at full scale
  sp.Sine = sp.SineOnly = false;
  sp.RenderShort(out.data(), 1);
  EXPECT_EQ(out[0].Le, 1000);
  EXPECT_EQ(out[0].Ri, -2000);

  // With the Right sample shown, the cursor follows its own loop, not the
  // Left partner's.
  TPlaySnapshot pair;
  pair.First = std::make_shared<const TWaveData>(TWaveData{1, 2, 3, 4, 5, 6});
  pair.Second = std::make_shared<const TWaveData>(TWaveData{10, 20, 30, 40, 50, 60});
  pair.Length1 = pair.Length2 = 6;
  pair.LoopStart1 = 2, pair.LoopEnd1 = 5;
  pair.LoopStart2 = 0, pair.LoopEnd2 = 3;
  pair.ShownIsSecond = true;
  TPlayAudio pp(pair);
  pp.RenderShort(out.data(), 4);
  EXPECT_EQ(out[3].Ri, 10);
  EXPECT_EQ(pp.Position.load(), 1);
}

// An output at another rate (a JACK server's) hears the sample at its own
// pitch and to its last frame.
TEST(SampleEditForm, ThePlayerConvertsToTheOutputsRate) {
  TPlaySnapshot s;
  auto ramp = std::make_shared<TWaveData>(64);
  for (int k = 0; k < 64; ++k) (*ramp)[static_cast<size_t>(k)] = static_cast<int16_t>(100 * k);
  s.First = ramp;
  s.Length1 = 64;
  s.SampleRate = 24000;
  TPlayAudio p(s);
  p.Looped = false;
  p.PrepareFor(48000, 16);
  std::vector<TShortStereoSample> out(40);
  p.RenderShort(out.data(), 40);
  for (int i = 0; i < 40; ++i) {
    // Every other frame is a frame of the sample; the ones between lie
    // halfway on the ramp (after the first, whose left neighbour is silence).
    if (i % 2 == 0 || i > 1) {
      EXPECT_EQ(out[static_cast<size_t>(i)].Le, 50 * i) << i;
    }
    EXPECT_EQ(out[static_cast<size_t>(i)].Ri, out[static_cast<size_t>(i)].Le);
  }
  // The cursor follows what is heard (frame 19), not the frames converted
  // ahead.
  EXPECT_EQ(p.Position.load(), 20);
  std::vector<float> l(16), r(16);
  int played = 40;
  bool last = false;
  while (!p.Finished && played < 1000) {
    p.RenderFloat(l.data(), r.data(), 16);
    for (float v : l) last = last || v * 32768.0f == 6300.0f;
    played += 16;
  }
  EXPECT_TRUE(p.Finished);
  EXPECT_TRUE(last) << "the sample's last frame is played";
  EXPECT_LE(played, 2 * 64 + 16 + 16);
  EXPECT_EQ(p.Position.load(), 64);
  // The same rate: frames as they are.
  TPlayAudio same(s);
  same.PrepareFor(24000, 16);
  same.RenderShort(out.data(), 3);
  EXPECT_EQ(out[2].Le, 200);
}

// On an output that queues blocks ahead of what is heard, the end is
// reported only once the blocks queued behind the sample's last frame have
// played: the editor stops the output then, and stopping drops the queue.
TEST(SampleEditForm, ThePlayerLetsTheQueuedBlocksPlayOut) {
  TPlaySnapshot s;
  s.First = std::make_shared<const TWaveData>(5000, 700);
  s.Length1 = 5000;
  TPlayAudio p(s);
  p.Looped = false;
  p.QueuedBlocks = 4;
  p.PrepareFor(44100, 1536);
  std::vector<TShortStereoSample> out(1536);
  int blocks = 0;
  while (!p.Finished && blocks < 20) {
    p.RenderShort(out.data(), 1536);
    ++blocks;
    if (blocks == 4) {
      EXPECT_EQ(out[5000 - 3 * 1536 - 1].Le, 700);  // the last frame
    }
    if (blocks > 4) {
      EXPECT_EQ(out[0].Le, 0);  // silence behind it
    }
  }
  EXPECT_EQ(blocks, 4 + 4);  // the block with the last frame, then the queue
}

// On a JACK server at another rate than the sample's, the player is a
// client of its own and plays the pair, left and right.
TEST(SampleEditForm, ThePlayerPlaysOnJack) {
  if (!HaveJackd()) GTEST_SKIP() << "jackd is not installed";
  TJackServer server;
  ASSERT_TRUE(server.Start(256, false, 48000)) << "the JACK server did not come up";
  TJackReader reader;
  ASSERT_TRUE(reader.Open());
  TFixture f;
  f.form->SetOutputFactory([](uint32_t) { return MakeJackOutput("zanit-sample", false); });
  // Long enough to be playing still when the capture ends.
  f.host.Doc->SetWave(f.S(1), std::make_shared<const TWaveData>(400000, 1000), nullptr);
  f.host.Doc->SetWave(f.S(2), std::make_shared<const TWaveData>(400000, -2000), nullptr);
  f.S(1)->NumSamples = f.S(2)->NumSamples = 400000;
  f.Show(1);
  ASSERT_TRUE(f.form->cbPlayStereo->isEnabled());
  f.form->cbPlayStereo->setChecked(true);
  f.form->btnPlayWaveClick();
  ASSERT_TRUE(f.form->Playing());
  ASSERT_TRUE(reader.ConnectFrom("zanit-sample"));
  std::vector<float> l, r;
  ASSERT_TRUE(reader.Capture(4096, l, r));
  f.form->btnStopPlayClick();
  // The pair is two constants, 1000 left and -2000 right, whatever the
  // rate; the capture may begin before the player's first frame.
  auto last = [](const std::vector<float>& v) { return v.empty() ? 0.0f : v.back(); };
  EXPECT_NEAR(last(l), 1000 / 32768.0f, 1e-6);
  EXPECT_NEAR(last(r), -2000 / 32768.0f, 1e-6);
}

TEST(SampleEditForm, SplitParametersShowTheSplitsLoop) {
  TFixture f;
  f.form->SetSplit(f.host.Doc->AllInsts[0].get(), 2);
  f.Show(0);
  auto row = [&](int r) { return f.form->sgSampleDataCorr->item(r, 1)->text().toStdString(); };
  EXPECT_EQ(row(1), "5100 - 14800");
  EXPECT_EQ(row(3), "57 (A4)");
  EXPECT_EQ(row(5), "Yes");
  EXPECT_EQ(row(6), "-1000");
  EXPECT_EQ(f.form->View()->StopOffset, -1000);
  f.form->btnLoopEndUp->click();  // a pending edit of the sample's own loop
  f.form->tabs->setCurrentIndex(1);
  EXPECT_EQ(f.form->Work().LoopStart, 5100);
  EXPECT_EQ(f.form->Work().LoopEnd, 14800);
  EXPECT_FALSE(f.form->btnLoopEndUp->isEnabled());
  // A commit on that page stores the sample's own loop, not the split's.
  f.form->btnUpdateSF2->click();
  EXPECT_EQ(f.S(0)->Endloop, 15001u);
  f.form->tabs->setCurrentIndex(0);
  EXPECT_EQ(f.form->Work().LoopEnd, 15001);
  EXPECT_TRUE(f.form->btnLoopEndUp->isEnabled());
}

TEST(SampleEditForm, EqualizerPresets) {
  TFixture f;
  ConfigStore().WriteString("Equalizer", "Seven", "1,2,3,4,5,6,7");
  ConfigStore().WriteString("Equalizer", "Bad4", "1,2,3,x,5,6,7,8");
  f.form = std::make_unique<TSampleEditForm>(&f.host);  // presets are read when the editor is made
  f.Show(0);
  QComboBox* list = f.form->cbEQPresets;
  ASSERT_EQ(list->count(), 3);
  auto gains = [&] {
    std::vector<int> g;
    for (QSlider* s : f.form->Trackbars) g.push_back(-s->value());
    return g;
  };
  list->setCurrentIndex(1);
  emit list->activated(1);  // seven numbers: ignored
  EXPECT_EQ(gains(), std::vector<int>(8, 0));
  list->setCurrentIndex(2);
  emit list->activated(2);  // stops at the fourth item, bands 0..2 set
  EXPECT_EQ(gains(), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(f.form->Work().WaveCopy);  // not applied
  // A new preset: a taken name is refused, then the name asked again.
  f.form->SetEQGains({15, 0, 0, 0, 0, 0, 0, 0});
  std::vector<std::string> names = {"seven", "Bright"};
  f.host.PromptsImpl.SnapshotComment = [&](std::string& t) {
    if (names.empty()) return false;
    t = names.front();
    names.erase(names.begin());
    return true;
  };
  f.io.Answers = {TAnswer::Ok};
  f.form->btnEQAddNew->click();
  EXPECT_TRUE(f.io.Saw("ask", "Name already exists"));
  EXPECT_EQ(ConfigStore().ReadString("Equalizer", "Bright", ""), "15,0,0,0,0,0,0,0");
  EXPECT_EQ(list->currentText().toStdString(), "Bright");
  f.form->btnEQRemove->click();
  EXPECT_FALSE(ConfigStore().ValueExists("Equalizer", "Bright"));
  EXPECT_EQ(list->count(), 3);
}

TEST(SampleEditForm, ZoomAndLoopOverlay) {
  TFixture f;
  f.Show(0);
  for (int i = 0; i < 12; ++i) f.form->btnZoomIn->click();
  EXPECT_EQ(f.form->stZoomLevel->text(), "1:1024");
  f.form->Zoom(8);
  f.form->btnLoopOverlay->click();
  const auto* v = f.form->View();
  const int64_t span = 19999 / 8;
  EXPECT_EQ(v->ViewStart, 5000 - span / 2);
  EXPECT_EQ(v->ViewStop, v->ViewStart + span);
  f.form->ScrollBar1->setValue(19000);
  EXPECT_EQ(v->ViewStop, 19999);
  for (int i = 0; i < 12; ++i) f.form->btnZoomOut->click();
  EXPECT_EQ(f.form->stZoomLevel->text(), "1:1");
  EXPECT_FALSE(f.form->btnZoomOut->isEnabled());
}

}  // namespace
}  // namespace zanit
