// The "Setup" and "Reveeerb" dialogs, offscreen, against a temporary
// settings file and a fake audio/MIDI side: what OK stores and a new dialog
// reads back, what Esc leaves alone, the theme result, the MIDI port list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "ReverbForm.h"
#include "ScriptedUserIO.h"
#include "SetupForm1.h"
#include "Sf2Builder.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Drives the two dialogs through their child widgets, found by object name, and checks what
// reaches three places: the settings files, the program's in-memory values and the callbacks. The
// fixture points the settings at a temporary folder before a dialog is built, because stored
// values are read as it opens. Device callbacks come from a fake that records calls, so no sound
// card is needed. Stored values are read back through freshly opened stores, and a second dialog
// built afterwards shows whether they survive a round trip.
const char kWindowKey[] = "Software\\Zanit\\Window";

// A machine with two sound cards, PulseAudio, a JACK server and MIDI ports.
struct TFakeDevices {
  // The setup dialog lists these one row lower, after "[NONE]": "Through Port" is port 1 but row
  // 2.
  std::vector<std::string> Midi = {"Keystation 49", "Through Port"};
  bool Jack = true;
  int Stops = 0;
  // One entry for a call of SetMidiPortOpen, holding its on/off flag; the port number is dropped.
  std::vector<bool> PortOpens;
  std::vector<TSetupSettings> Tones;

  // The callbacks capture this object's address, so it has to outlive the dialogs that hold them.
  // They read Midi and Jack when called, so a change made after Make() is still seen.
  TSetupDevices Make() {
    TSetupDevices d;
    d.MidiPorts = [this] { return Midi; };
    d.OutputKinds = [this] {
      std::vector<TSetupOutput> k = {TSetupOutput::Standard, TSetupOutput::Direct};
      if (Jack) k.push_back(TSetupOutput::Jack);
      return k;
    };
    // The two non-JACK kinds share one list. The JACK names differ from it, so a dialog filling a
    // box from the wrong kind would show.
    d.OutputDevices = [](TSetupOutput k) {
      return k == TSetupOutput::Jack ? std::vector<std::string>{"JACK server", "JACK net"}
                                     : std::vector<std::string>{"HDA Intel PCH", "USB Audio"};
    };
    // Device 0 has two channel pairs and other devices one, with different names, so the channel
    // box reveals which device it was filled for.
    d.OutputChannelPairs = [](int dev) {
      return dev == 0 ? std::vector<std::string>{"playback_1 / playback_2", "playback_3 / playback_4"}
                      : std::vector<std::string>{"net_1 / net_2"};
    };
    d.StopEngine = [this] { ++Stops; };
    d.SetMidiPortOpen = [this](bool on, int) { PortOpens.push_back(on); };
    d.PlayTestTone = [this](const TSetupSettings& s) { Tones.push_back(s); };
    return d;
  }
};

class SetupDialogTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  TConfigLocation loc;
  TFakeDevices fake;
  // The settings location, the style and the direct block size belong to the process, not to the
  // fixture. They are set again here because tests change them: one leaves the style at "Auric",
  // another the block size at 1536.
  void SetUp() override {
    loc = {true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()};
    SetConfigLocation(loc);
    SetCurrentStyle("Smokey Quartz Kamri");
    SetDirectBlockFrames(512);
  }
  // Opens a new store for the call, so the answer does not come from one that the test or dialog
  // still holds. The default "<absent>" tells a missing key from one stored as "0" or as empty
  // text.
  std::string Ini(const std::string& key, const std::string& section = "Options") const {
    return ConfigStore(loc).ReadString(section, key, "<absent>");
  }
  std::string Reg(const std::string& name) const {
    return RegistryStore(loc.RegistryPath).ReadString(kWindowKey, name, "<absent>");
  }
  // A file that cannot be opened gives an empty string.
  static std::string FileText(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Looks through all descendants for both type and object name. EXPECT is used because the ASSERT
  // macros need a function returning void; after a failure the null pointer is still returned.
  template <class T>
  static T* Get(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The caption has to match exactly, since the buttons are told apart by text alone. A caption
  // that is not found fails the test under its own text.
  static QRadioButton* Radio(QWidget& w, const char* group, const QString& text) {
    for (auto* r : Get<QGroupBox>(w, group)->findChildren<QRadioButton*>())
      if (r->text() == text) return r;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
  }
};

// The first dialog lives in its own block, so it is gone before the second is built and can hand
// values over only through what was stored.
TEST_F(SetupDialogTest, OkStoresEveryControlAndANewDialogReadsThemBack) {
  {
    TSetupForm1 d(fake.Make());
    Get<QComboBox>(d, "cbOutputPort")->setCurrentIndex(1);
    Get<QComboBox>(d, "cbBlockSize")->setCurrentIndex(3);
    // Set after the block size, because changing that box rescales this slider to keep the
    // latency. In the other order the 7 would be replaced.
    Get<QSlider>(d, "tbLatency")->setValue(7);
    Get<QCheckBox>(d, "cbUseDirectSound")->setChecked(true);
    Get<QComboBox>(d, "cbDirectBlock")->setCurrentIndex(2);
    // click() emits clicked() as a user's press does, which setChecked() would not. It comes
    // before the driver row, since choosing JACK can select a device by itself.
    Get<QCheckBox>(d, "cbUseASIO")->click();
    Get<QComboBox>(d, "cbASIODriver")->setCurrentIndex(1);
    Get<QComboBox>(d, "cbMidiPort")->setCurrentIndex(2);
    Get<QCheckBox>(d, "cbAutoMidi")->setChecked(false);
    Get<QSpinBox>(d, "seOutputVolume")->setValue(-5);
    Get<QCheckBox>(d, "cbLoadConfig")->setChecked(true);
    Radio(d, "rgKeyboardLayout", "Middle C is C5 (range C0 to C10)")->setChecked(true);
    Get<QCheckBox>(d, "cbStdDlgs")->setChecked(true);
    // The pitch shifting method is stored the moment it changes.
    Get<QComboBox>(d, "cbPitchShift")->setCurrentIndex(1);
    EXPECT_EQ(Ini("Pitch Shift method"), "1");
    // Unlike the pitch method, the output port waits for OK.
    EXPECT_EQ(Ini("AudioOutputPort"), "<absent>");

    Get<QPushButton>(d, "btnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_GT(fake.Stops, 0);  // device choices stop the engine
    // Comparing the whole vector also checks the count: one request, to close, with a port chosen
    // but cbAutoMidi unchecked.
    EXPECT_EQ(fake.PortOpens, std::vector<bool>{false});
  }
  const std::pair<const char*, const char*> stored[] = {
      {"AudioOutputPort", "1"}, {"ASIOOutputPort", "1"}, {"UseASIOOutput", "1"},  {"Use DirectSound", "1"},
      {"Small Buffer Size", "3"}, {"Num buffers", "7"},  {"Output volume", "-5"}, {"Pitch Shift method", "1"},
      {"MidiInputPort", "1"},   {"Auto midi port", "0"}, {"Load config", "1"},    {"Middle C", "0"},
      {"Use standard dialogs", "1"}};
  for (auto [key, value] : stored) EXPECT_EQ(Ini(key), value) << key;
  // An unchanged theme writes no theme keys.
  EXPECT_EQ(Ini("Style"), "<absent>");
  EXPECT_EQ(Reg("Style"), "<absent>");
  // OK also updates the running program: row 2 of cbDirectBlock replaces the 512 frames set by the
  // fixture.
  EXPECT_EQ(DirectBlockFrames(), 1536);
  EXPECT_TRUE(UseStandardDialogs());

  TSetupForm1 d(fake.Make());
  EXPECT_EQ(Get<QComboBox>(d, "cbOutputPort")->currentIndex(), 1);
  EXPECT_EQ(Get<QComboBox>(d, "cbBlockSize")->currentText(), "4096");
  EXPECT_EQ(Get<QSlider>(d, "tbLatency")->value(), 7);
  EXPECT_TRUE(Get<QCheckBox>(d, "cbUseDirectSound")->isChecked());
  EXPECT_EQ(Get<QComboBox>(d, "cbDirectBlock")->currentText(), "1536");
  EXPECT_TRUE(Get<QCheckBox>(d, "cbUseASIO")->isChecked());
  EXPECT_EQ(Get<QComboBox>(d, "cbASIODriver")->currentIndex(), 1);
  // The channel box follows the stored device: driver row 1 is "JACK net", whose single pair this
  // is.
  EXPECT_EQ(Get<QComboBox>(d, "cbASIOChannels")->currentText(), "net_1 / net_2");
  EXPECT_EQ(Get<QComboBox>(d, "cbMidiPort")->currentText(), "Through Port");
  EXPECT_FALSE(Get<QCheckBox>(d, "cbAutoMidi")->isChecked());
  EXPECT_EQ(Get<QComboBox>(d, "cbPitchShift")->currentText(), "Perfect (anti-aliasing and slow)");
  EXPECT_EQ(Get<QSpinBox>(d, "seOutputVolume")->value(), -5);
  EXPECT_TRUE(Get<QCheckBox>(d, "cbLoadConfig")->isChecked());
  EXPECT_TRUE(Radio(d, "rgKeyboardLayout", "Middle C is C5 (range C0 to C10)")->isChecked());
  EXPECT_TRUE(Get<QCheckBox>(d, "cbStdDlgs")->isChecked());
  // JACK chosen: the standard output's controls are off, the small-block box too.
  EXPECT_FALSE(Get<QComboBox>(d, "cbOutputPort")->isEnabled());
  EXPECT_FALSE(Get<QGroupBox>(d, "gbPlaybackBuffer")->isEnabled());
  // Disabled, yet still checked as tested above: choosing JACK keeps the choice made for the
  // standard output.
  EXPECT_FALSE(Get<QCheckBox>(d, "cbUseDirectSound")->isEnabled());
  EXPECT_TRUE(Get<QComboBox>(d, "cbASIODriver")->isEnabled());
  EXPECT_FALSE(Get<QPushButton>(d, "btnASIODetails")->isEnabled());
  EXPECT_TRUE(Get<QPushButton>(d, "btnCheckVersion")->isEnabled());
}

// The pitch shifting box is left alone here, because it is stored at once and would change the
// file even when the dialog is cancelled.
TEST_F(SetupDialogTest, EscAndCancelStoreNothing) {
  // Makes the settings file exist, so the later comparison is between real contents and not two
  // empty strings.
  ConfigStore(loc).WriteInteger("Options", "Num buffers", 5);
  const std::string before = FileText(dir / "Zanit.ini");
  for (bool esc : {true, false}) {
    TSetupForm1 d(fake.Make());
    d.show();
    Get<QComboBox>(d, "cbOutputPort")->setCurrentIndex(1);
    Get<QSlider>(d, "tbLatency")->setValue(9);
    Get<QCheckBox>(d, "cbUseASIO")->click();
    Get<QComboBox>(d, "cbMidiPort")->setCurrentIndex(1);
    Get<QCheckBox>(d, "cbLoadConfig")->setChecked(true);
    Radio(d, "rgThemes", "Auric")->setChecked(true);
    if (esc)
      QTest::keyClick(&d, Qt::Key_Escape);
    else
      Get<QPushButton>(d, "btnCancel")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
  }
  EXPECT_EQ(FileText(dir / "Zanit.ini"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "ZanitRegistry.ini"));
  EXPECT_EQ(CurrentStyle(), "Smokey Quartz Kamri");
  EXPECT_TRUE(fake.PortOpens.empty());
}

TEST_F(SetupDialogTest, ThemeChangeGivesItsOwnResultAndWritesBothStores) {
  // Cleared first, so that finding it true further down proves the theme change set it.
  SetNotShowAboutThemes(false);
  {
    // No stored style yet: the one applied at start-up is shown, so OK
    // alone does not switch the program to another theme.
    TSetupForm1 d(fake.Make());
    EXPECT_EQ(d.SelectedTheme(), "Smokey Quartz Kamri");
    d.OkClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  {
    TSetupForm1 d(fake.Make());
    Radio(d, "rgThemes", "Auric")->setChecked(true);
    d.OkClick();
    // A theme change ends with a result other than Accepted although the settings were stored.
    // Callers therefore have to ask StoredSettings() and not compare with Accepted.
    EXPECT_EQ(d.result(), TSetupForm1::kThemeChanged);
    EXPECT_TRUE(TSetupForm1::StoredSettings(d.result()));
  }
  EXPECT_EQ(CurrentStyle(), "Auric");
  EXPECT_TRUE(NotShowAboutThemes());
  EXPECT_EQ(Reg("Style"), "Auric");
  EXPECT_EQ(Reg("NotShowAboutThemes"), "1");
  EXPECT_EQ(Ini("Style"), "Auric");
  EXPECT_EQ(Ini("NotShowAboutThemes"), "1");

  // The stored style wins over the one in use when the dialog opens.
  SetCurrentStyle("Windows");
  // The style in use is now "Windows" and the stored one "Auric", so the two sources can be told
  // apart.
  TSetupForm1 d(fake.Make());
  EXPECT_EQ(d.SelectedTheme(), "Auric");
  EXPECT_EQ(Get<QGroupBox>(d, "rgThemes")->findChildren<QRadioButton*>().size(), 10);
}

TEST_F(SetupDialogTest, MidiPortListStartsWithNone) {
  // Longer than the 32 characters shown. The port is stored by index, so cutting the name does not
  // lose the choice.
  const std::string longName(40, 'x');
  struct TCase {
    std::vector<std::string> ports;
    int stored;            // "MidiInputPort" before; -2: absent
    int choose;            // list row chosen before OK; -1: none
    QString shown;         // row shown when the dialog opens
    std::string written;   // "MidiInputPort" after OK
  } cases[] = {
      {{}, 1, -1, "[NONE]", "-1"},                     // no ports: -1 whatever was stored
      {{"A", "B"}, -2, -1, "[NONE]", "-1"},            // never chosen
      {{"A", "B"}, 1, -1, "B", "1"},                   // kept as it was
      {{"A", "B"}, 1, 0, "B", "-1"},                   // "[NONE]" chosen
      {{"A", "B"}, 0, 2, "A", "1"},                    // another port chosen
      {{longName}, 0, -1, QString(32, 'x'), "0"},      // names cut to 32 characters
  };
  // List row and stored port differ by one. With ports A and B, a stored 1 shows row 2, "B";
  // choosing row 2 writes 1, and row 0 writes -1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.written + " " + c.shown.toStdString());
    // Without this, the value written by the previous case would stand in for an absent key.
    std::filesystem::remove(dir / "Zanit.ini");
    if (c.stored != -2) ConfigStore(loc).WriteInteger("Options", "MidiInputPort", c.stored);
    // Set before the dialog is built, which fills its port list from the fake.
    fake.Midi = c.ports;
    TSetupForm1 d(fake.Make());
    auto* list = Get<QComboBox>(d, "cbMidiPort");
    ASSERT_EQ(list->count(), static_cast<int>(c.ports.size()) + 1);
    EXPECT_EQ(list->itemText(0), "[NONE]");
    EXPECT_EQ(list->currentText(), c.shown);
    if (c.choose >= 0) list->setCurrentIndex(c.choose);
    d.OkClick();
    EXPECT_EQ(Ini("MidiInputPort"), c.written);
    // The getter has to agree with the file after OK, also for -1.
    EXPECT_EQ(d.MidiInputPort(), std::stoi(c.written));
  }
}

TEST_F(SetupDialogTest, LatencyLabelsAndRescaling) {
  // The figures fit 44100 frames a second, rounded down: 1536 frames last 34.8 ms and four such
  // blocks 139.3 ms. Rounding comes after the multiplication, as 4 · 34 would give 136.
  EXPECT_EQ(BlockMs(1536), 34);
  EXPECT_EQ(LatencyMs(4, 1536), 139);
  struct {
    // The block count changes so that the latency stays close: 34 ms · 4 / 46 ms = 2.96 gives 3.
    // The last two rows meet the limits: 92 · 18 / 23 = 72 is held at 18, and 46 · 1 / 92 = 0.5
    // rounds to 0 and is raised to 1.
    int oldFrames, oldBlocks, newFrames, newBlocks;
  } rescale[] = {{1536, 4, 2048, 3}, {1536, 4, 1024, 6}, {1024, 18, 4096, 4}, {4096, 18, 1024, 18}, {2048, 1, 4096, 1}};
  // 23 ms · 18 / 92 ms = 4.5 rounds to 4 (halves to even).
  for (auto r : rescale)
    EXPECT_EQ(RescaleLatencyBlocks(r.oldBlocks, static_cast<uint32_t>(r.oldFrames), static_cast<uint32_t>(r.newFrames)),
              r.newBlocks)
        << r.oldFrames;

  TSetupForm1 d(fake.Make());
  // Defaults: 1536 frames, 4 blocks queued.
  EXPECT_EQ(Get<QComboBox>(d, "cbBlockSize")->currentText(), "1536");
  EXPECT_EQ(Get<QLabel>(d, "lblBlockMs")->text(), "34 ms");
  EXPECT_EQ(Get<QLabel>(d, "lblLatencyMs")->text(), "139 ms");
  EXPECT_EQ(Get<QLabel>(d, "lblDirectMs")->text(), "11 ms");
  // Row 2 is 2048 frames. Three of these blocks hold 6144 frames, as four of 1536 do, so the
  // latency label stays at 139 ms.
  Get<QComboBox>(d, "cbBlockSize")->setCurrentIndex(2);
  EXPECT_EQ(Get<QSlider>(d, "tbLatency")->value(), 3);
  EXPECT_EQ(Get<QLabel>(d, "lblBlockMs")->text(), "46 ms");
  EXPECT_EQ(Get<QLabel>(d, "lblLatencyMs")->text(), "139 ms");
  Get<QSlider>(d, "tbLatency")->setValue(18);
  EXPECT_EQ(Get<QLabel>(d, "lblLatencyMs")->text(), "835 ms");

  // The test tone gets the choices on the dialog, stores nothing, and
  // nothing can be pressed while it plays.
  TSetupForm1* tp = nullptr;
  // Starts as true, so the check below fails if the tone callback does not run.
  bool okEnabledDuringTone = true;
  TSetupDevices dev = fake.Make();
  // The callback has to exist before the dialog it looks at, so it goes through a pointer that is
  // filled in after construction and read only when the button is clicked.
  dev.PlayTestTone = [&](const TSetupSettings& s) {
    fake.Tones.push_back(s);
    okEnabledDuringTone = tp->findChild<QPushButton*>("btnOK")->isEnabled();
  };
  TSetupForm1 t(dev);
  tp = &t;
  Get<QComboBox>(t, "cbOutputPort")->setCurrentIndex(1);
  Get<QSlider>(t, "tbLatency")->setValue(6);
  Get<QPushButton>(t, "btnTest")->click();
  ASSERT_EQ(fake.Tones.size(), 1u);
  EXPECT_EQ(fake.Tones[0].AudioOutputPort, 1);
  EXPECT_EQ(fake.Tones[0].NumBuffers, 6);
  // The other dialog's 2048 frames were not confirmed with OK, so this one still has the default.
  EXPECT_EQ(StandardBlockFrames(fake.Tones[0]), 1536);
  EXPECT_FALSE(okEnabledDuringTone);
  EXPECT_TRUE(Get<QPushButton>(t, "btnOK")->isEnabled());
  EXPECT_TRUE(Get<QPushButton>(t, "btnTest")->isEnabled());
  EXPECT_TRUE(Get<QPushButton>(t, "btnCheckVersion")->isEnabled());
  EXPECT_EQ(Ini("AudioOutputPort"), "<absent>");

  Get<QToolButton>(t, "btnHint")->click();
  ASSERT_EQ(ui.io.Of("information").size(), 1u);
  EXPECT_NE(ui.io.Of("information")[0].find("select a LATENCY that results in a sound with no stuttering"),
            std::string::npos);
}

TEST_F(SetupDialogTest, WithoutDevicesNothingPretendsToWork) {
  // Settings left by a machine that had JACK: the switch is on and device 3 is chosen.
  ConfigStore(loc).WriteBool("Options", "UseASIOOutput", true);
  ConfigStore(loc).WriteInteger("Options", "ASIOOutputPort", 3);
  TSetupForm1 d(TSetupDevices{});
  EXPECT_FALSE(Get<QCheckBox>(d, "cbUseASIO")->isEnabled());
  EXPECT_FALSE(Get<QCheckBox>(d, "cbUseASIO")->isChecked());
  EXPECT_FALSE(Get<QCheckBox>(d, "cbUseDirectSound")->isEnabled());
  EXPECT_FALSE(Get<QComboBox>(d, "cbOutputPort")->isEnabled());
  EXPECT_FALSE(Get<QPushButton>(d, "btnTest")->isEnabled());
  EXPECT_FALSE(Get<QPushButton>(d, "btnTest")->toolTip().isEmpty());
  d.OkClick();
  // OK without devices writes "no port" and turns the JACK switch off, so the next dialog starts
  // from the standard output.
  EXPECT_EQ(Ini("AudioOutputPort"), "-1");
  EXPECT_EQ(Ini("UseASIOOutput"), "0");
  EXPECT_EQ(Ini("ASIOOutputPort"), "3");  // the JACK device choice survives a machine without JACK

  // JACK present but no device chosen yet: choosing JACK takes the first one.
  ConfigStore(loc).WriteInteger("Options", "ASIOOutputPort", 9);
  TSetupForm1 j(fake.Make());
  Get<QCheckBox>(j, "cbUseASIO")->click();
  EXPECT_EQ(Get<QComboBox>(j, "cbASIODriver")->currentIndex(), 0);
  EXPECT_EQ(Get<QComboBox>(j, "cbASIOChannels")->count(), 2);
  EXPECT_EQ(Get<QComboBox>(j, "cbASIOChannels")->currentText(), "playback_1 / playback_2");
}

TEST_F(SetupDialogTest, PagesAndHeaders) {
  TSetupForm1 all(fake.Make());
  auto* tabs = Get<QTabWidget>(all, "pcSetup");
  EXPECT_EQ(all.windowTitle(), "Setup");
  EXPECT_EQ(Get<QLabel>(all, "lblHeader")->text(), "Define input and output ports");
  tabs->setCurrentIndex(2);
  EXPECT_EQ(Get<QLabel>(all, "lblHeader")->text(), "Set various options (in \"Zanit.ini\")");
  tabs->setCurrentIndex(1);
  EXPECT_EQ(Get<QLabel>(all, "lblHeader")->text(), "Set various options (in \"Zanit.ini\")");
  EXPECT_EQ(Get<QLabel>(all, "lblConfigFile")->text(),
            QString("Using file \"%1\" to store Configuration Settings").arg(QString::fromStdString(loc.ConfigName)));

  // The pages are hidden, not removed, so the tab indexes stay the same in both modes.
  TSetupForm1 io(fake.Make(), TSetupForm1::TPages::IoPortsOnly);
  auto* t = Get<QTabWidget>(io, "pcSetup");
  EXPECT_TRUE(t->isTabVisible(0));
  EXPECT_FALSE(t->isTabVisible(1));
  EXPECT_FALSE(t->isTabVisible(2));
  EXPECT_EQ(Get<QLabel>(io, "lblHeader")->text(), "Define input and output ports");
}

TEST_F(SetupDialogTest, ReverbDialog) {
  // Declared outside the block because the form's callbacks refer to them; they outlive the form
  // and can still be read after it closes.
  std::vector<TReverbParams> changes;
  std::vector<bool> uses;
  {
    TReverbForm r;
    EXPECT_EQ(r.windowTitle(), "Reveeerb");
    EXPECT_TRUE(r.UseReverb());  // never stored: on
    // The fields stand in the order amount, width, size, which is not the order the sliders are
    // moved in below.
    EXPECT_EQ(r.Params(), (TReverbParams{50, 80, 3}));
    // Read when the form is shown, so it has to be set before show().
    r.Current = [] { return std::optional<TReverbParams>(TReverbParams{20, 100, 0}); };
    r.OnChanged = [&](const TReverbParams& p) { changes.push_back(p); };
    r.OnUseChanged = [&](bool on) { uses.push_back(on); };
    r.show();
    // Showing takes the reverberator's values and changes nothing.
    EXPECT_EQ(r.Params(), (TReverbParams{20, 100, 0}));
    EXPECT_EQ(Get<QLabel>(r, "lblAmount")->text(), "20");
    EXPECT_EQ(Get<QLabel>(r, "lblWidth")->text(), "100");
    EXPECT_TRUE(changes.empty());
    Get<QSlider>(r, "tbAmount")->setValue(30);
    Get<QSlider>(r, "tbSize")->setValue(5);
    Get<QSlider>(r, "tbWidth")->setValue(0);
    // Moving a slider gives one call that carries all three values, so the last entry holds the
    // complete state.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes.back(), (TReverbParams{30, 0, 5}));
    EXPECT_EQ(Get<QLabel>(r, "lblAmount")->text(), "30");
    EXPECT_EQ(Get<QSlider>(r, "tbSize")->maximum(), 5);
    // The sliders are not stored; the switch is, at once.
    EXPECT_EQ(Ini("Use Reveeerb", "Reverb"), "<absent>");
    // The switch starts on, so one click turns it off.
    Get<QCheckBox>(r, "cbUseReverb")->click();
    EXPECT_EQ(Ini("Use Reveeerb", "Reverb"), "0");
    EXPECT_EQ(uses, std::vector<bool>{false});
    // Only a hidden form gets a new show event, and that is when Current is asked again.
    r.hide();

    // Without a reverberator the sliders keep their positions.
    r.Current = [] { return std::optional<TReverbParams>(); };
    r.show();
    EXPECT_EQ(r.Params(), (TReverbParams{30, 0, 5}));
    Get<QPushButton>(r, "btnOK")->click();
    EXPECT_FALSE(r.isVisible());
  }
  TReverbForm again;
  EXPECT_FALSE(again.UseReverb());
  EXPECT_FALSE(ReadUseReverb());
  // The slider positions went with the first form, so the defaults are back, while the switch
  // stays off.
  EXPECT_EQ(again.Params(), (TReverbParams{50, 80, 3}));
}

}  // namespace
}  // namespace zanit
