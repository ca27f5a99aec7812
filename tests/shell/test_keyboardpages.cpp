// The keyboards and key-range maps on the Preset and Instrument pages of the
// main window, offscreen, with the engine on the null output.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <filesystem>

#include <thread>

#include "../synth/EngineFixture.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "LayersForm.h"
#include "MidiInProc.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "SplitsForm.h"

namespace zanit {
namespace {

using namespace zanit::test;

const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char* kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// At 964 pixels wide: white key n is centred at (n + 0.5) * 964 / 75.
QPoint WhiteKeyPoint(int n, int y = 80) { return QPoint(static_cast<int>((n + 0.5) * 964 / 75), y); }
constexpr int kWhite60 = 35;

class KeyboardPagesTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
  }
  TScriptedPrompts prompts;
  void UseNullOutput(TCorvatForm& w) {
    w.SetPrompts(&prompts);
    prompts.Engine = [](TEngineConfig& c) {
      c.Output = TOutputKind::Null;
      c.NullBlockLength = 256;
    };
  }
  static int DownEvents(TRender* r, int key, int* velocity = nullptr) {
    int n = 0;
    r->InspectSynth([&](const TSynth& s) {
      for (const EventRec* e : s.Events())
        if (e->Note == key && e->WKeyState == TKeyStates::KEY_DOWN) {
          ++n;
          if (velocity) *velocity = e->Vel;
        }
    });
    return n;
  }
};

TEST_F(KeyboardPagesTest, PresetKeyboardPlaysTheCurrentPreset) {
  if (!std::filesystem::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  UseNullOutput(w);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.OpenSoundFont(kTim, 0));
  w.GotoPreset(0, 0);
  ASSERT_NE(w.Selection().CurrentPreset, nullptr);
  ASSERT_EQ(w.Pages()->currentIndex(), 1);
  TKeyboardForm* kb = w.LayersKeyboard();
  kb->resize(964, 100);
  ASSERT_EQ(w.Engine(), nullptr);

  // A press on key 60 starts the engine and plays key 60 with the velocity
  // of the height hit; the release stops it.
  QTest::mousePress(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  ASSERT_NE(w.Engine(), nullptr);
  int vel = 0;
  EXPECT_EQ(DownEvents(w.Engine(), 60, &vel), 1);
  EXPECT_EQ(vel, 80 * 127 / 97);
  QTest::mouseRelease(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  EXPECT_EQ(DownEvents(w.Engine(), 60), 0);

  // PC keys release their own notes: hold A and S, let go of A.
  kb->setFocus();
  QTest::keyPress(kb, Qt::Key_A);
  QTest::keyPress(kb, Qt::Key_S);
  EXPECT_EQ(DownEvents(w.Engine(), 48), 1);
  EXPECT_EQ(DownEvents(w.Engine(), 50), 1);
  QTest::keyRelease(kb, Qt::Key_A);
  EXPECT_EQ(DownEvents(w.Engine(), 48), 0);
  EXPECT_EQ(DownEvents(w.Engine(), 50), 1);
  // While S is held, Save (whose letter it is) does nothing.
  w.GetCurrSf2()->FChanged = true;
  EXPECT_EQ(w.SaveCommand(), 1);
  QTest::keyRelease(kb, Qt::Key_S);

  // Closing the tab stops the engine and clears the maps first. The grids
  // let go of the document before it is freed: the pages switch (and the
  // grids lay out again) once it is gone.
  auto* layers = w.findChild<TLayersForm*>();
  auto* splits = w.findChild<TSplitsForm*>();
  ASSERT_NE(layers->Preset(), nullptr);
  int stale = 0, switches = 0;
  for (QTabWidget* t : w.findChildren<QTabWidget*>())
    QObject::connect(t, &QTabWidget::currentChanged, &w, [&] {
      ++switches;
      if (layers->Preset() || splits->Instrument()) ++stale;
    });
  w.CloseTab(0);
  EXPECT_GT(switches, 0);
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(w.Engine(), nullptr);
  EXPECT_EQ(w.PresetKeyRanges()->Preset(), nullptr);
  EXPECT_EQ(RenderEngine(), nullptr);
}

TEST_F(KeyboardPagesTest, F4FocusesTheKeyboardAndStartsTheSynth) {
  if (!std::filesystem::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  UseNullOutput(w);
  ASSERT_TRUE(w.OpenSoundFont(kTim, 0));
  w.GotoPreset(0, 0);
  w.Action("actFocusKeyboard")->trigger();
  ASSERT_NE(w.Engine(), nullptr);
  EXPECT_TRUE(w.Engine()->EngineRunning());
  w.StopPlayback();
  EXPECT_EQ(w.Engine(), nullptr);
}

TEST_F(KeyboardPagesTest, KeyRangeMapsShowTheLayersAndSplitsOfFluidR3) {
  if (!std::filesystem::exists(kFluid)) GTEST_SKIP();
  TCorvatForm w;
  w.resize(1200, 800);
  ASSERT_TRUE(w.OpenSoundFont(kFluid, 0));
  w.GotoPreset(0, 0);
  RPresetData* pd = w.Selection().CurrentPreset;
  ASSERT_NE(pd, nullptr);
  TKeyRangeView* map = w.PresetKeyRanges();
  map->resize(640, 127);
  EXPECT_EQ(map->Preset(), pd);
  const auto boxes = map->Boxes();
  int layers = 0;
  for (int l = 1; l < pd->numLayers(); ++l) layers += pd->Layers[l].Instrument ? 1 : 0;
  ASSERT_EQ(static_cast<int>(boxes.size()), layers);
  for (const TKeyRangeBox& b : boxes) {
    const RPresetLayersData& L = pd->Layers[b.Zone];
    EXPECT_EQ(b.Rect.left(), static_cast<int>(std::nearbyint(L.KeyLo * 640.0 / 128))) << b.Zone;
    EXPECT_EQ(b.Rect.left() + b.Rect.width(), static_cast<int>(std::nearbyint((L.KeyHi + 1) * 640.0 / 128))) << b.Zone;
  }

  // Selecting a split marks it in the instrument's map and on the keyboard.
  RInstData* id = pd->Layers[1].Instrument;
  ASSERT_NE(id, nullptr);
  ASSERT_GT(id->numSplits(), 2);
  w.GotoInstrument(id, true);
  w.GotoInstruSplit(2);
  TKeyRangeView* smap = w.SplitsKeyRanges();
  EXPECT_EQ(smap->Instrument(), id);
  EXPECT_EQ(smap->SelectedZone(), 2);
  const RGenValue kr = id->SplitIGENs[2].Gens[gKeyRange];
  if (kr.Defined) {
    EXPECT_EQ(w.SplitsKeyboard()->aKeylo, kr.Lo());
    EXPECT_EQ(w.SplitsKeyboard()->aKeyHi, kr.Hi());
  }
}


// "Keep notes playing": released keys sound on and stay marked; when the
// engine stops (a command, or the option switched off) the marks go, PC
// keys as well as the mouse.
TEST_F(KeyboardPagesTest, KeepNotesPlayingOffClearsTheKeptKeys) {
  if (!std::filesystem::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  UseNullOutput(w);
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.OpenSoundFont(kTim, 0));
  w.GotoPreset(0, 0);
  RInstData* id = w.Selection().CurrentPreset->Layers[1].Instrument;
  ASSERT_NE(id, nullptr);
  w.GotoInstrument(id, true);
  ASSERT_EQ(w.Pages()->currentIndex(), 2);
  QCheckBox *keep = nullptr, *all = nullptr;
  for (QCheckBox* c : w.findChildren<QCheckBox*>()) {
    if (c->text() == "Keep notes playing") keep = c;
    if (c->text() == "Play all splits") all = c;
  }
  ASSERT_TRUE(keep && all);
  if (!all->isChecked()) all->click();
  TKeyboardForm* kb = w.SplitsKeyboard();
  kb->resize(964, 100);
  keep->click();
  ASSERT_TRUE(keep->isChecked());

  QTest::mousePress(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  QTest::mouseRelease(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  ASSERT_NE(w.Engine(), nullptr);
  EXPECT_TRUE(kb->KeysShownDown().test(60));
  kb->setFocus();
  QTest::keyPress(kb, Qt::Key_A);
  QTest::keyRelease(kb, Qt::Key_A);
  EXPECT_EQ(DownEvents(w.Engine(), 60), 1);
  EXPECT_EQ(DownEvents(w.Engine(), 48), 1);
  EXPECT_TRUE(kb->KeysShownDown().test(48));

  // Stopped by a command (Save, opening a file ...): nothing stays marked.
  w.StopPlayback();
  EXPECT_TRUE(kb->KeysShownDown().none());

  QTest::mousePress(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  QTest::mouseRelease(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  QTest::keyPress(kb, Qt::Key_A);
  QTest::keyRelease(kb, Qt::Key_A);
  ASSERT_NE(w.Engine(), nullptr);
  keep->click();
  EXPECT_EQ(w.Engine(), nullptr);
  EXPECT_TRUE(kb->KeysShownDown().none());
}


TEST_F(KeyboardPagesTest, MidiNotesShowOnTheKeyboards) {
  if (!std::filesystem::exists(kTim)) GTEST_SKIP();
  TCorvatForm w;
  UseNullOutput(w);
  ASSERT_TRUE(w.OpenSoundFont(kTim, 0));
  w.GotoPreset(0, 0);
  ASSERT_NE(w.EnsureEngine(true), nullptr);
  // A note from the MIDI input's thread is played on the window's thread,
  // between its events (the documents it is built from change only there),
  // and shown there, never drawn from that thread.
  std::thread([] { MidiInProc(PackMidiMessage(0x90, 64, 90)); }).join();
  EXPECT_EQ(DownEvents(w.Engine(), 64), 0);
  EXPECT_FALSE(w.LayersKeyboard()->KeysShownDown().test(64));
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(DownEvents(w.Engine(), 64), 1);
  EXPECT_TRUE(w.LayersKeyboard()->KeysShownDown().test(64));
  std::thread([] { MidiInProc(PackMidiMessage(0x80, 64, 0)); }).join();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(w.LayersKeyboard()->KeysShownDown().test(64));
  EXPECT_EQ(DownEvents(w.Engine(), 64), 0);
}

// The same keyboard on a real JACK server (dummy driver): the pressed key
// is heard on the engine's ports.
class KeyboardPagesJack : public KeyboardPagesTest {
 protected:
  void SetUp() override {
    KeyboardPagesTest::SetUp();
    if (!HaveJackd()) GTEST_SKIP() << "jackd is not installed";
    ASSERT_TRUE(server_.Start()) << "the JACK server did not come up";
    ASSERT_TRUE(reader_.Open());
  }
  TJackServer server_;
  TJackReader reader_;
};

TEST_F(KeyboardPagesJack, PressedKeySoundsOnJack) {
  if (!std::filesystem::exists(kTim)) GTEST_SKIP();
  TScriptedPrompts prompts;
  TCorvatForm w;
  w.SetPrompts(&prompts);
  prompts.Engine = [](TEngineConfig& c) {
    c.Output = TOutputKind::Jack;
    c.JackClientName = "zanit-window";
    c.JackAutoConnect = false;
  };
  w.resize(1200, 800);
  w.show();
  ASSERT_TRUE(w.OpenSoundFont(kTim, 0));
  w.GotoPreset(0, 0);
  TKeyboardForm* kb = w.LayersKeyboard();
  kb->resize(964, 100);
  QTest::mousePress(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  ASSERT_NE(w.Engine(), nullptr);
  ASSERT_TRUE(reader_.ConnectFrom("zanit-window"));
  std::vector<float> l, r;
  ASSERT_TRUE(reader_.Capture(8192, l, r));
  EXPECT_GT(Rms(l) + Rms(r), 0.001);
  EXPECT_EQ(DownEvents(w.Engine(), 60), 1);
  QTest::mouseRelease(kb, Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  EXPECT_EQ(DownEvents(w.Engine(), 60), 0);
  w.StopPlayback();
}

}  // namespace
}  // namespace zanit
