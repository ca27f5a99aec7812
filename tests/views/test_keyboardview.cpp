// The on-screen keyboard as a widget, playing through an engine on the null
// output: mouse notes and glissando, PC keys (each release ends its own
// note), octaves, the mouse wheel, the menu's settings, notes shown from
// another thread, and the region it paints.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <thread>

#include "ViewsFixture.h"

namespace zanit {
namespace {

using namespace zanit::test;

// At 964 × 100: white key n is centred at (n + 0.5) × 964 / 75.
QPoint WhiteKeyPoint(int n, int y = 80) { return QPoint(static_cast<int>((n + 0.5) * 964 / 75), y); }
constexpr int kWhite60 = 35, kWhite62 = 36, kWhite48 = 28;

class KeyboardViewTest : public ::testing::Test {
 protected:
  TTempSettings settings;
  TUserIOScope ui;
  TLiveBank bank;
  TFakeHost host;
  std::unique_ptr<TKeyboardForm> kb;
  void SetUp() override {
    ASSERT_EQ(RenderEngine(), nullptr);
    host.Play.Instrument = bank.Inst;
    kb = std::make_unique<TKeyboardForm>(&host);
    kb->resize(964, 100);
    kb->show();
  }
  void TearDown() override { kb.reset(); }
  int DownEvents(int key) {
    int n = 0;
    host.Engine->WithSynth([&](TSynth& s) {
      for (const EventRec* e : s.Events()) n += e->Note == key && e->WKeyState == TKeyStates::KEY_DOWN;
    });
    return n;
  }
  void Key(QEvent::Type type, Qt::Key key, bool repeat = false) {
    QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(kb.get(), &e);
  }
  void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at = WhiteKeyPoint(kWhite60);
    QWheelEvent e(at, kb->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(kb.get(), &e);
  }
};

TEST_F(KeyboardViewTest, MousePlaysGlidesAndReleases) {
  QTest::mousePress(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  ASSERT_TRUE(host.Engine);
  EXPECT_EQ(host.Starts, 1);
  EXPECT_EQ(kb->LiveNote, 60);
  EXPECT_EQ(kb->kVelocity, 80 * 127 / 97);
  EXPECT_TRUE(kb->KeyPressed);
  EXPECT_TRUE(host.Playing(60));
  EXPECT_TRUE(kb->KeysShownDown().test(60));

  // Dragging to another key moves the note there.
  MouseMove(kb.get(), WhiteKeyPoint(kWhite62), Qt::LeftButton);
  EXPECT_EQ(kb->LiveNote, 62);
  EXPECT_TRUE(host.Playing(62));
  EXPECT_FALSE(host.Playing(60));
  EXPECT_TRUE(kb->KeysShownDown().test(62));
  EXPECT_FALSE(kb->KeysShownDown().test(60));

  QTest::mouseRelease(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite62));
  EXPECT_FALSE(host.Playing(62));
  EXPECT_FALSE(kb->KeyPressed);
  EXPECT_TRUE(kb->KeysShownDown().none());

  // The very top of a key still plays (velocity 1), and the running engine is reused.
  QTest::mousePress(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60, 0));
  EXPECT_EQ(kb->kVelocity, 1);
  EXPECT_TRUE(host.Playing(60));
  QTest::mouseRelease(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60, 0));
  EXPECT_EQ(host.Starts, 1);

  // "Keep notes playing": the release leaves the note sounding.
  host.Keep = true;
  QTest::mousePress(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite62));
  QTest::mouseRelease(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite62));
  EXPECT_TRUE(host.Playing(62));
  EXPECT_FALSE(kb->KeyPressed);
}

// An octave change while the mouse holds a key leaves that note alone: moving
// on the same key neither restarts it nor loses it.
TEST_F(KeyboardViewTest, OctaveChangeDoesNotRestartTheMouseNote) {
  QTest::mousePress(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60, 80));
  ASSERT_TRUE(host.Engine);
  Key(QEvent::KeyPress, Qt::Key_3);
  EXPECT_EQ(kb->LiveOctave, 0);
  MouseMove(kb.get(), WhiteKeyPoint(kWhite60, 60), Qt::LeftButton);
  int vel = 0;
  host.Engine->WithSynth([&](TSynth& s) {
    for (const EventRec* e : s.Events())
      if (e->Note == 60 && e->WKeyState == TKeyStates::KEY_DOWN) vel = e->Vel;
  });
  EXPECT_EQ(vel, 80 * 127 / 97);  // still the note the press started
  EXPECT_EQ(kb->LiveNote, 60);
  EXPECT_TRUE(kb->KeysShownDown().test(60));
  QTest::mouseRelease(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60, 60));
  EXPECT_FALSE(host.Playing(60));
}

TEST_F(KeyboardViewTest, NothingToPlayStartsNothing) {
  host.Source = false;
  QTest::mousePress(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  QTest::mouseRelease(kb.get(), Qt::LeftButton, {}, WhiteKeyPoint(kWhite60));
  QTest::mousePress(kb.get(), Qt::RightButton, {}, WhiteKeyPoint(kWhite60));
  QTest::mouseRelease(kb.get(), Qt::RightButton, {}, WhiteKeyPoint(kWhite60));
  Key(QEvent::KeyPress, Qt::Key_A);
  Key(QEvent::KeyRelease, Qt::Key_A);
  EXPECT_EQ(host.Starts, 0);
  EXPECT_EQ(RenderEngine(), nullptr);
  EXPECT_TRUE(kb->KeysShownDown().none());  // no mark left behind by the PC key
}

TEST_F(KeyboardViewTest, EachPCKeyReleasesItsOwnNote) {
  Key(QEvent::KeyPress, Qt::Key_A);
  ASSERT_TRUE(host.Engine);
  EXPECT_TRUE(host.Playing(48));
  EXPECT_TRUE(kb->HoldsPCKey('A'));
  EXPECT_EQ(kb->PCKey, 36);
  Key(QEvent::KeyPress, Qt::Key_A, true);  // auto-repeat starts nothing
  EXPECT_EQ(DownEvents(48), 1);
  Key(QEvent::KeyPress, Qt::Key_S);
  EXPECT_TRUE(host.Playing(50));
  EXPECT_EQ(kb->LiveNote, 50);

  Key(QEvent::KeyRelease, Qt::Key_A);
  EXPECT_FALSE(host.Playing(48));
  EXPECT_TRUE(host.Playing(50));
  EXPECT_FALSE(kb->HoldsPCKey('A'));
  EXPECT_TRUE(kb->HoldsPCKey('S'));
  EXPECT_EQ(kb->PCKeys.count(), 1u);
  EXPECT_TRUE(kb->PCKeys.test(50));
  EXPECT_EQ(kb->LiveNote, 50);
  Key(QEvent::KeyRelease, Qt::Key_S);
  EXPECT_FALSE(host.Playing(50));
  EXPECT_TRUE(kb->PCKeys.none());
  EXPECT_EQ(kb->PCKey, 0);

  // An octave change while a key is held: its release still ends its note.
  Key(QEvent::KeyPress, Qt::Key_K);  // C' = 60
  EXPECT_TRUE(host.Playing(60));
  Key(QEvent::KeyPress, Qt::Key_3);
  EXPECT_EQ(kb->LiveOctave, 0);
  Key(QEvent::KeyRelease, Qt::Key_K);
  EXPECT_FALSE(host.Playing(60));
  Key(QEvent::KeyPress, Qt::Key_A);
  EXPECT_TRUE(host.Playing(36));
  EXPECT_EQ(kb->RegionMarks().BarX0, 271);  // the bar starts at key 36: 36 × 964 / 128
  // Losing the focus ends held notes: their releases would go elsewhere.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(kb.get(), &out);
  EXPECT_FALSE(host.Playing(36));
  EXPECT_FALSE(kb->HoldsPCKey('A'));

  // Keys with Ctrl belong to the window's shortcuts.
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(kb.get(), &ctrlA);
  EXPECT_FALSE(kb->HoldsPCKey('A'));
}

TEST_F(KeyboardViewTest, OctaveChoices) {
  QAction* oct = kb->ContextMenu()->findChild<QAction*>("actOctave3");
  ASSERT_TRUE(oct);
  oct->trigger();
  EXPECT_EQ(kb->LiveOctave, 0);
  EXPECT_EQ(kb->LiveNote, 0);
  EXPECT_TRUE(oct->isChecked());
  for (int d = 1; d <= 9; ++d) {
    Key(QEvent::KeyPress, static_cast<Qt::Key>(Qt::Key_0 + d));
    EXPECT_EQ(kb->LiveOctave, kOctaveOffsets[d - 1]) << d;
    Key(QEvent::KeyPress, Qt::Key_P);
    EXPECT_EQ(kb->PCKeyNote(15), 51 + kOctaveOffsets[d - 1]) << d;
    EXPECT_TRUE(host.Playing(51 + kOctaveOffsets[d - 1])) << d;
    Key(QEvent::KeyRelease, Qt::Key_P);
  }
  EXPECT_TRUE(kb->ContextMenu()->findChild<QAction*>("actOctave9")->isChecked());
}

TEST_F(KeyboardViewTest, WheelAndMenuSettings) {
  // Vertical position (the default): the wheel leaves the velocity alone.
  kb->kVelocity = 100;
  Wheel(120);
  EXPECT_EQ(kb->kVelocity, 100);

  kb->ContextMenu()->findChild<QAction*>("actVelocityWheel")->trigger();
  EXPECT_EQ(kb->Settings().VelocityControl, TVelocityControl::MouseWheel);
  EXPECT_EQ(ConfigStore().ReadInteger("Keyboard", "Velocity control", -1), 1);
  Wheel(120);
  EXPECT_EQ(kb->kVelocity, 101);
  EXPECT_EQ(host.Status[1], "Key# 60 = C, Vel = 101, PC key = K");
  Wheel(-120);
  Wheel(-120);
  EXPECT_EQ(kb->kVelocity, 99);
  kb->kVelocity = 127;
  Wheel(120);
  EXPECT_EQ(kb->kVelocity, 127);
  kb->kVelocity = 1;
  Wheel(-120);
  EXPECT_EQ(kb->kVelocity, 1);
  // Moving no longer sets the velocity.
  MouseMove(kb.get(), WhiteKeyPoint(kWhite62, 10));
  EXPECT_EQ(kb->kVelocity, 1);

  // Ctrl+wheel goes to the preset volume where the host takes it.
  kb->kVelocity = 50;
  host.HandleVolume = true;
  Wheel(-120, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(host.VolumeWheels, 1);
  EXPECT_TRUE(host.LastShift);
  EXPECT_EQ(kb->kVelocity, 50);

  QAction* hint = kb->ContextMenu()->findChild<QAction*>("actShowHint");
  EXPECT_TRUE(hint->isChecked());
  EXPECT_TRUE(kb->toolTip().startsWith("Click/draw to sound notes"));
  hint->trigger();
  EXPECT_TRUE(kb->toolTip().isEmpty());
  EXPECT_FALSE(ConfigStore().ReadBool("Keyboard", "Show hint", true));

  // A new keyboard starts from the stored choices.
  TKeyboardForm other(&host);
  EXPECT_EQ(other.Settings().VelocityControl, TVelocityControl::MouseWheel);
  EXPECT_FALSE(other.Settings().ShowHint);
  EXPECT_TRUE(other.toolTip().isEmpty());
  EXPECT_TRUE(other.ContextMenu()->findChild<QAction*>("actVelocityWheel")->isChecked());
  other.ContextMenu()->findChild<QAction*>("actVelocityVertical")->trigger();
  EXPECT_EQ(ConfigStore().ReadInteger("Keyboard", "Velocity control", -1), 0);
}

TEST_F(KeyboardViewTest, HoverTextsAndMiddleC) {
  TLiveBank zones({{0, 59}, {60, 127}, {60, 60}});
  host.Zones.Instrument = zones.Inst;
  MouseMove(kb.get(), WhiteKeyPoint(kWhite60));
  EXPECT_EQ(host.Status[1], "Key# 60 = C, Vel = 104, PC key = K");
  EXPECT_EQ(host.KeyInfo, "C3[#60][Vel=104] (Splits:2 + 3)");
  EXPECT_EQ(host.FirstZone, 2);
  EXPECT_EQ(kb->LiveNote, 60);
  EXPECT_EQ(RenderEngine(), nullptr);  // hovering plays nothing
  MouseMove(kb.get(), WhiteKeyPoint(kWhite48));
  EXPECT_EQ(host.Status[1], "Key# 48 = C, Vel = 104, PC key = A");
  EXPECT_EQ(host.KeyInfo, "C2[#48][Vel=104] (Splits:1)");

  host.C3 = false;
  kb->SetMiddleC();
  EXPECT_EQ(kb->Labels()[10].Text, "\xC3\x98");
  MouseMove(kb.get(), WhiteKeyPoint(kWhite60));
  EXPECT_EQ(host.KeyInfo, "C5[#60][Vel=104] (Splits:2 + 3)");
}

TEST_F(KeyboardViewTest, NotesFromAnotherThreadShowQueued) {
  std::thread midi([&] {
    QMetaObject::invokeMethod(kb.get(), "NoteFromOutside", Qt::QueuedConnection, Q_ARG(int, 64), Q_ARG(bool, true));
  });
  midi.join();
  EXPECT_FALSE(kb->KeysShownDown().test(64));  // not yet: it waits for the GUI thread
  QCoreApplication::processEvents();
  EXPECT_TRUE(kb->KeysShownDown().test(64));
  EXPECT_EQ(kb->LiveNote, 64);
  kb->NoteFromOutside(64, false);
  kb->NoteFromOutside(300, true);  // out of range: ignored
  EXPECT_TRUE(kb->KeysShownDown().none());
}

TEST_F(KeyboardViewTest, RegionIsPainted) {
  kb->resize(1280, 100);
  kb->DrawRegion(61, 61, 61);
  const TRegionMarks m = kb->RegionMarks();
  EXPECT_EQ(m.Height, 65);
  QImage img = kb->grab().toImage();
  const QColor red(Qt::red);
  EXPECT_EQ(img.pixelColor(m.X0 + 1, 30), red);
  EXPECT_NE(img.pixelColor(m.X0 + 1, 80), red);  // below a black key's region
  kb->DrawRegion(60, 64, -2);
  img = kb->grab().toImage();
  EXPECT_EQ(img.pixelColor(kb->RegionMarks().X0 + 1, 80), QColor(128, 0, 128));
  kb->DrawRegion(0, 0, 0);
  EXPECT_FALSE(kb->RegionMarks().HasRange);
  EXPECT_EQ(kb->aRootkey, 0);
}

// A pixel column drawn as a black key plays that black key, and no other
// column does, at widths where the keys start on whole pixels or between.
TEST_F(KeyboardViewTest, BlackKeysArePaintedWhereTheyPlay) {
  for (int W : {964, 1928, 1280, 700}) {
    kb->resize(W, 100);
    const QImage img = kb->grab().toImage();
    for (int x = 1; x < W - 1; ++x) {
      const bool painted = img.pixelColor(x, 10) == QColor(20, 20, 20);
      EXPECT_EQ(painted, KeyAt(x, 10, W, 100).Black) << W << " x " << x;
    }
  }
}

}  // namespace
}  // namespace zanit
