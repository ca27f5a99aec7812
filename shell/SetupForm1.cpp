/*
 * Builds a tabbed settings dialog, fills its controls from stored settings and the devices
 * reported by the callbacks in dev_, and writes the choices back on OK. The constructor creates
 * the pages once; LoadControls() then refreshes their values there and on each non-spontaneous
 * show. Signal handlers keep dependent controls in step and stop the engine when an output choice
 * changes, while loading_ tells several of them that a change comes from code. Settings() turns
 * the controls back into a TSetupSettings, which both the test tone and OkClick() use. OkClick()
 * stores first, then passes the MIDI choice on and closes.
 */
#include "SetupForm1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "Themes.h"
#include "Trace.h"
#include "UpdateCheck.h"
#include "UserIO.h"

namespace zanit {

namespace {

const char kWindowKey[] = "Software\\Zanit\\Window";
const char kIoHeader[] = "Define input and output ports";
const char kOtherHeader[] = "Set various options (in \"Zanit.ini\")";
const char kLatencyHint[] =
    "When NOT using JACK or small PulseAudio blocks for audio output, it is important to\n"
    "select a LATENCY that results in a sound with no stuttering. Usually a\n"
    "15 ms buffer size and 90 ms latency is a safe choice. Change Latency\n"
    "and press \"Test\" to listen to a sound for two seconds.";
// Longer MIDI port names are cut, as the port list always showed them.
constexpr int kMidiNameChars = 32;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Ms(int ms) { return QString::asprintf("%d ms", ms); }

// An empty std::function yields a default-constructed result, so a missing device list reads as an
// empty vector. This works only for callbacks that return a value: "return {}" does not compile
// for void, which is why StopEngine, PlayTestTone and SetMidiPortOpen are tested by hand where
// they are called.
template <class F, class... A>
auto Call(const F& f, A&&... a) -> decltype(f(std::forward<A>(a)...)) {
  if (f) return f(std::forward<A>(a)...);
  return {};
}

}  // namespace

// Qt parent ownership frees all the widgets, so there is no matching delete. dev_ is initialised
// before the body runs because BuildIoPage() already looks at dev_.PlayTestTone. LoadControls()
// must come after all three pages are built, since it touches controls on each of them.
TSetupForm1::TSetupForm1(TSetupDevices devices, TPages pages, QWidget* parent)
    : QDialog(parent), dev_(std::move(devices)), pages_(pages) {
  setObjectName("TSetupForm1");
  setWindowTitle("Setup");
  auto* top = new QVBoxLayout(this);
  header_ = new QLabel(this);
  header_->setObjectName("lblHeader");
  QFont f = header_->font();
  f.setBold(true);
  header_->setFont(f);
  top->addWidget(header_);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("pcSetup");
  tabs_->addTab(BuildIoPage(), "IO Ports");
  tabs_->addTab(BuildEnginePage(), "Synth Engine");
  tabs_->addTab(BuildOptionsPage(), "Options");
  // The other pages are hidden, not left out: LoadControls() and Settings() use their controls
  // without null checks. The numbers 1 and 2 follow the addTab() order above, and HeaderText()
  // likewise relies on "IO Ports" being page 0.
  if (pages_ == TPages::IoPortsOnly) {
    tabs_->setTabVisible(1, false);
    tabs_->setTabVisible(2, false);
  }
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { header_->setText(HeaderText()); });
  top->addWidget(tabs_);

  const TConfigLocation& loc = GetConfigLocation();
  configLabel_ = new QLabel(this);
  configLabel_->setObjectName("lblConfigFile");
  configLabel_->setText(loc.UseIniFile
                            ? "Using file \"" + Q(loc.ConfigName) + "\" to store Configuration Settings"
                            : "Using registry file \"" + Q(loc.RegistryPath) + "\" to store Configuration Settings");
  configLabel_->setWordWrap(true);
  top->addWidget(configLabel_);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  connect(ok, &QPushButton::clicked, this, &TSetupForm1::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  top->addWidget(buttons);

  LoadControls();
  header_->setText(HeaderText());
}

// ---------------------------------------------------------------- pages

QWidget* TSetupForm1::BuildIoPage() {
  // The page has no parent yet; addTab() in the constructor takes ownership of it.
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);

  auto* std = new QGroupBox("Audio output (ALSA / PulseAudio)", page);
  auto* sv = new QVBoxLayout(std);
  auto* portRow = new QFormLayout;
  outputPort_ = new QComboBox(std);
  outputPort_->setObjectName("cbOutputPort");
  portRow->addRow("Output port:", outputPort_);
  sv->addLayout(portRow);
  connect(outputPort_, &QComboBox::currentIndexChanged, this, [this] {
    if (!loading_) StopEngine();
  });

  auto* buf = new QGroupBox("Playback buffer", std);
  bufferGroup_ = buf;
  buf->setObjectName("gbPlaybackBuffer");
  auto* g = new QGridLayout(buf);
  blockSize_ = new QComboBox(buf);
  blockSize_->setObjectName("cbBlockSize");
  // The items go in before the signal is connected below. The first item moves the index from -1
  // to 0, and BlockSizeChanged() would then use latency_ and latencyMs_ before they exist.
  for (int n : kStandardBlockFrames) blockSize_->addItem(QString::number(n));
  blockMs_ = new QLabel(buf);
  blockMs_->setObjectName("lblBlockMs");
  g->addWidget(new QLabel("Samples / buffer", buf), 0, 0);
  g->addWidget(blockSize_, 0, 1);
  g->addWidget(blockMs_, 0, 2);
  latency_ = new QSlider(Qt::Horizontal, buf);
  latency_->setObjectName("tbLatency");
  // The slider counts blocks, not milliseconds, and QSlider clamps to this range, so a value
  // rescaled by BlockSizeChanged() cannot leave it.
  latency_->setRange(kMinLatencyBlocks, kMaxLatencyBlocks);
  latency_->setPageStep(1);
  latency_->setTickPosition(QSlider::TicksBelow);
  latencyMs_ = new QLabel(buf);
  latencyMs_->setObjectName("lblLatencyMs");
  g->addWidget(new QLabel("Latency:", buf), 1, 0);
  g->addWidget(latency_, 1, 1);
  g->addWidget(latencyMs_, 1, 2);
  connect(blockSize_, &QComboBox::currentIndexChanged, this, &TSetupForm1::BlockSizeChanged);
  connect(latency_, &QSlider::valueChanged, this, &TSetupForm1::UpdateLatencyLabel);
  sv->addWidget(buf);

  auto* testRow = new QHBoxLayout;
  test_ = new QPushButton("Test", std);
  test_->setObjectName("btnTest");
  if (!dev_.PlayTestTone) {
    test_->setEnabled(false);
    test_->setToolTip("No test tone is available in this build.");
  }
  connect(test_, &QPushButton::clicked, this, &TSetupForm1::TestClick);
  auto* hint = new QToolButton(std);
  hint->setObjectName("btnHint");
  hint->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  hint->setToolTip("About latency");
  connect(hint, &QToolButton::clicked, this, [] { UserIO().Information(kLatencyHint); });
  testRow->addWidget(test_);
  testRow->addWidget(hint);
  testRow->addStretch();
  sv->addLayout(testRow);
  v->addWidget(std);

  auto* direct = new QGroupBox("Small blocks (PulseAudio)", page);
  auto* dg = new QGridLayout(direct);
  useDirect_ = new QCheckBox("Use PulseAudio with small blocks", direct);
  useDirect_->setObjectName("cbUseDirectSound");
  useDirect_->setToolTip("Plays in short fixed blocks through PulseAudio (stored as \"Use DirectSound\").");
  directBlock_ = new QComboBox(direct);
  directBlock_->setObjectName("cbDirectBlock");
  for (int n : kDirectBlockFrames) directBlock_->addItem(QString::number(n));
  directMs_ = new QLabel(direct);
  directMs_->setObjectName("lblDirectMs");
  connect(directBlock_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The index is -1 when nothing is selected; the first block size then stands in, so the array
    // is never read at -1.
    directMs_->setText(Ms(BlockMs(kDirectBlockFrames[std::max(i, 0)])));
  });
  dg->addWidget(useDirect_, 0, 0, 1, 3);
  dg->addWidget(new QLabel("Samples / buffer", direct), 1, 0);
  dg->addWidget(directBlock_, 1, 1);
  dg->addWidget(directMs_, 1, 2);
  v->addWidget(direct);

  auto* jack = new QGroupBox("JACK", page);
  auto* jg = new QFormLayout(jack);
  useAsio_ = new QCheckBox("Use JACK", jack);
  useAsio_->setObjectName("cbUseASIO");
  useAsio_->setToolTip("Plays through the JACK server at its rate and buffer size (stored as \"UseASIOOutput\").");
  // clicked() is emitted for user actions but not for setChecked(), so LoadControls() can set the
  // box without stopping the engine.
  connect(useAsio_, &QCheckBox::clicked, this, &TSetupForm1::UseAsioClick);
  asioDriver_ = new QComboBox(jack);
  asioDriver_->setObjectName("cbASIODriver");
  connect(asioDriver_, &QComboBox::currentIndexChanged, this, &TSetupForm1::AsioDriverChanged);
  asioChannels_ = new QComboBox(jack);
  asioChannels_->setObjectName("cbASIOChannels");
  asioChannels_->setToolTip("Zanit plays into the first two output channels.");
  asioDetails_ = new QPushButton("Show JACK details", jack);
  asioDetails_->setObjectName("btnASIODetails");
  asioDetails_->setEnabled(false);
  asioDetails_->setToolTip("JACK has no driver control panel; set it up with the JACK control program.");
  jg->addRow(useAsio_);
  jg->addRow("Device:", asioDriver_);
  jg->addRow("Output channels:", asioChannels_);
  jg->addRow(asioDetails_);
  v->addWidget(jack);

  auto* midi = new QGroupBox("MIDI input", page);
  auto* mg = new QGridLayout(midi);
  midiPort_ = new QComboBox(midi);
  midiPort_->setObjectName("cbMidiPort");
  connect(midiPort_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // List entry 0 is "[NONE]", so entry 3 means port 2 and entry 0 means -1. Index -1 (nothing
    // selected) is ignored, which leaves the remembered port as it is.
    if (!loading_ && i >= 0) midiInputPort_ = i - 1;
  });
  autoMidi_ = new QCheckBox("Automatically open port for input when Zanit is active", midi);
  autoMidi_->setObjectName("cbAutoMidi");
  autoMidiIcon_ = new QLabel(midi);
  auto showIcon = [this](bool on) {
    autoMidiIcon_->setPixmap(style()->standardIcon(on ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton).pixmap(16));
  };
  connect(autoMidi_, &QCheckBox::toggled, this, showIcon);
  mg->addWidget(new QLabel("Select MIDI input port for keyboard", midi), 0, 0, 1, 2);
  mg->addWidget(midiPort_, 1, 0, 1, 2);
  mg->addWidget(autoMidi_, 2, 0);
  mg->addWidget(autoMidiIcon_, 2, 1);
  v->addWidget(midi);
  v->addStretch();
  return page;
}

QWidget* TSetupForm1::BuildEnginePage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  pitchShift_ = new QComboBox(page);
  pitchShift_->setObjectName("cbPitchShift");
  // Filled before the connection: adding the first item changes the index to 0 while loading_ is
  // still false, and the handler would overwrite the stored method with 0.
  pitchShift_->addItems({"Normal (safe and quick)", "Perfect (anti-aliasing and slow)"});
  // Takes effect on the next block, so it is stored at once.
  connect(pitchShift_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!loading_ && i >= 0) ConfigStore().WriteInteger("Options", "Pitch Shift method", i);
  });
  form->addRow("Pitch Shifting method", pitchShift_);
  outputVolume_ = new QSpinBox(page);
  outputVolume_->setObjectName("seOutputVolume");
  outputVolume_->setRange(kMinOutputVolumeDb, kMaxOutputVolumeDb);
  outputVolume_->setSuffix(" dB");
  form->addRow("Main output volume", outputVolume_);
  return page;
}

QWidget* TSetupForm1::BuildOptionsPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  loadConfig_ = new QCheckBox("Always load last configuration", page);
  loadConfig_->setObjectName("cbLoadConfig");
  v->addWidget(loadConfig_);
  checkVersion_ = new QPushButton("Check for new version", page);
  checkVersion_->setObjectName("btnCheckVersion");
  connect(checkVersion_, &QPushButton::clicked, this, [] { ProgramUpdateCheck().Start(true, VersionString()); });
  v->addWidget(checkVersion_, 0, Qt::AlignLeft);

  auto* layout = new QGroupBox("Keyboard layout", page);
  layout->setObjectName("rgKeyboardLayout");
  auto* lv = new QVBoxLayout(layout);
  keyboardLayout_ = new QButtonGroup(this);
  // The ids are a contract with LoadControls() and Settings(): 0 is the C3 layout, 1 the C5
  // layout.
  int id = 0;
  for (const char* t : {"Middle C is C3 (range C-2 to C8)", "Middle C is C5 (range C0 to C10)"}) {
    auto* r = new QRadioButton(t, layout);
    keyboardLayout_->addButton(r, id++);
    lv->addWidget(r);
  }
  v->addWidget(layout);

  stdDialogs_ = new QCheckBox("Use standard dialogs", page);
  stdDialogs_->setObjectName("cbStdDlgs");
  v->addWidget(stdDialogs_);
  auto* note = new QLabel("If you run Linux/WINE you MUST select to use standard dialogs", page);
  v->addWidget(note);

  auto* themes = new QGroupBox("Visual Themes", page);
  themes->setObjectName("rgThemes");
  auto* tg = new QGridLayout(themes);
  themes_ = new QButtonGroup(this);
  const QStringList& names = ThemeNames();
  // Rounds up so that three columns hold all names, filled column by column. With 7 names there
  // are (7 + 2) / 3 = 3 rows; name 4 lands in row 1, column 1, and name 6 in row 0, column 2. The
  // note below takes the next free row.
  const int rows = (names.size() + 2) / 3;
  for (int i = 0; i < names.size(); ++i) {
    auto* r = new QRadioButton(names[i], themes);
    // The button id is the index in ThemeNames(); SelectedTheme() turns it back into a name that
    // way, so both must see the same order.
    themes_->addButton(r, i);
    tg->addWidget(r, i % rows, i / rows);
  }
  tg->addWidget(new QLabel("The Theme change will be applied when you press OK", themes), rows, 0, 1, 3);
  v->addWidget(themes);
  v->addStretch();
  return page;
}

// ---------------------------------------------------------------- values

void TSetupForm1::LoadControls() {
  // Refilling the lists emits index changes. With the flag set, the handlers do not stop the
  // engine, rescale the latency, write the pitch method or alter midiInputPort_. It must stay set
  // until every control has its value.
  loading_ = true;
  // The MIDI ports are listed first because reading the settings takes into account whether there
  // are any.
  const std::vector<std::string> midiPorts = Call(dev_.MidiPorts);
  ConfigStore cs;
  loaded_ = ReadSetupSettings(cs, !midiPorts.empty());
  const TSetupSettings& s = loaded_;
  const std::vector<TSetupOutput> kinds = Call(dev_.OutputKinds);
  directAvailable_ = std::find(kinds.begin(), kinds.end(), TSetupOutput::Direct) != kinds.end();
  const bool jackKind = std::find(kinds.begin(), kinds.end(), TSetupOutput::Jack) != kinds.end();

  // Standard output devices.
  outputPort_->clear();
  for (const auto& n : Call(dev_.OutputDevices, TSetupOutput::Standard)) outputPort_->addItem(Q(n));
  if (outputPort_->count() == 0) {
    // LoadControls() runs at construction and again on later shows; the static flag limits this
    // message to once per program run, across all dialog instances.
    static bool told = false;
    if (!told) UserIO().Information("There is no audio device on this computer?");
    told = true;
  } else {
    // A stored index that no longer fits the list falls back to the first device: with two
    // devices, a stored 3 selects 0.
    outputPort_->setCurrentIndex(s.AudioOutputPort >= 0 && s.AudioOutputPort < outputPort_->count() ? s.AudioOutputPort : 0);
  }
  // Set before the combo box, so that BlockSizeChanged() sees no difference and the stored latency
  // is not rescaled. The value must be a valid index into kStandardBlockFrames, as it is used
  // below without a range check.
  blockIndex_ = s.SmallBufferSize;
  blockSize_->setCurrentIndex(s.SmallBufferSize);
  latency_->setValue(s.NumBuffers);
  // Written directly because the combo box emits nothing when its index was already the stored
  // one.
  blockMs_->setText(Ms(BlockMs(kStandardBlockFrames[blockIndex_])));
  UpdateLatencyLabel();

  // Small-block output: its block choice lasts for the run only.
  useDirect_->setChecked(s.UseDirectSound);
  const auto* d = std::find(kDirectBlockFrames.begin(), kDirectBlockFrames.end(), static_cast<uint32_t>(DirectBlockFrames()));
  directBlock_->setCurrentIndex(d == kDirectBlockFrames.end() ? 0 : static_cast<int>(d - kDirectBlockFrames.begin()));
  directMs_->setText(Ms(BlockMs(kDirectBlockFrames[directBlock_->currentIndex()])));

  // JACK: without a device the choice is cleared.
  asioDriver_->clear();
  if (jackKind)
    for (const auto& n : Call(dev_.OutputDevices, TSetupOutput::Jack)) asioDriver_->addItem(Q(n));
  // Needs both the Jack output kind and at least one named device. It is set after the list is
  // filled, and FillAsioChannels() depends on it, so that call has to come later.
  jackAvailable_ = asioDriver_->count() > 0;
  useAsio_->setChecked(jackAvailable_ && s.UseASIOOutput);
  if (jackAvailable_)
    asioDriver_->setCurrentIndex(s.ASIOOutputPort >= 0 && s.ASIOOutputPort < asioDriver_->count() ? s.ASIOOutputPort : 0);
  FillAsioChannels();

  // MIDI input: "[NONE]" stands for index -1.
  midiInputPort_ = s.MidiInputPort;
  midiPort_->clear();
  midiPort_->addItem("[NONE]");
  // Only the text shown is cut. Ports are identified by their position, so two names that look
  // alike after cutting still select different ports.
  for (const auto& n : midiPorts) midiPort_->addItem(Q(n).left(kMidiNameChars));
  if (midiPorts.empty()) midiInputPort_ = -1;
  // With three ports the list has four entries: port 2 selects entry 3, while a stored port 5
  // selects nothing. In that case midiInputPort_ stays 5, so pressing OK without choosing another
  // port keeps the stored number.
  midiPort_->setCurrentIndex(midiInputPort_ + 1 < midiPort_->count() ? midiInputPort_ + 1 : -1);
  autoMidi_->setChecked(s.AutoMidiPort);
  // toggled() fires only when the state changes, so the icon is also set here for a box that
  // already had the loaded state.
  autoMidiIcon_->setPixmap(
      style()->standardIcon(s.AutoMidiPort ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton).pixmap(16));
  Info("ASIOOutputPort=%d, MidiInputPort=%d", s.ASIOOutputPort, midiInputPort_);

  pitchShift_->setCurrentIndex(s.PitchShiftMethod);
  outputVolume_->setValue(s.OutputVolume);

  loadConfig_->setChecked(s.LoadConfig);
  keyboardLayout_->button(s.MiddleCIsC3 ? 0 : 1)->setChecked(true);
  stdDialogs_->setChecked(s.UseStandardDialogs);
  SetUseStandardDialogs(s.UseStandardDialogs);

  // The theme in use: the stored one, else the one applied at start-up
  // (which has its own default), else the system look.
  const QStringList& names = ThemeNames();
  // This is the registry copy of the theme name. OkClick() writes the name there as well as to the
  // "Options" section.
  QString style = Q(RegistryStore().ReadString(kWindowKey, "Style", ""));
  if (!names.contains(style)) style = Q(CurrentStyle());
  const int ti = names.indexOf(style);
  themes_->button(ti >= 0 ? ti : names.size() - 1)->setChecked(true);

  UpdateOutputEnabling();
  loading_ = false;
}

// Rebuilds the channel list for the selected JACK device and picks the first pair; the list stays
// empty without a device. The list is informative: Settings() does not read it.
void TSetupForm1::FillAsioChannels() {
  asioChannels_->clear();
  const int drv = asioDriver_->currentIndex();
  if (jackAvailable_ && drv >= 0)
    for (const auto& n : Call(dev_.OutputChannelPairs, drv)) asioChannels_->addItem(Q(n));
  if (asioChannels_->count() > 0) asioChannels_->setCurrentIndex(0);
}

// JACK excludes the other outputs, so ticking it greys out the standard port, its buffer group and
// the small-block box. Disabling does not clear them: Settings() still reports their values, and
// they come back unchanged when JACK is unticked. Call this after any change to useAsio_ or to the
// availability flags.
void TSetupForm1::UpdateOutputEnabling() {
  const bool jack = useAsio_->isChecked();
  useAsio_->setEnabled(jackAvailable_);
  asioDriver_->setEnabled(jack);
  asioChannels_->setEnabled(jack);
  outputPort_->setEnabled(!jack && outputPort_->count() > 0);
  bufferGroup_->setEnabled(!jack);
  useDirect_->setEnabled(!jack && directAvailable_);
  if (!directAvailable_) useDirect_->setToolTip("PulseAudio is not available on this computer.");
}

// Keeps the latency in proportion when the user picks another block size, by converting the slider
// value from the old block length to the new one. blockIndex_ is the old choice until the
// conversion is done, so it must be updated afterwards.
void TSetupForm1::BlockSizeChanged(int index) {
  if (index < 0) return;
  blockMs_->setText(Ms(BlockMs(kStandardBlockFrames[index])));
  if (!loading_ && index != blockIndex_)
    latency_->setValue(RescaleLatencyBlocks(latency_->value(), kStandardBlockFrames[blockIndex_], kStandardBlockFrames[index]));
  blockIndex_ = index;
  // Needed even after setValue(): if the rescaled count equals the current one, the slider emits
  // nothing although the milliseconds have changed.
  UpdateLatencyLabel();
}

void TSetupForm1::UpdateLatencyLabel() {
  // Reads the combo box and not blockIndex_, which still holds the old size when the slider signal
  // arrives from within BlockSizeChanged().
  const int idx = std::max(blockSize_->currentIndex(), 0);
  latencyMs_->setText(Ms(LatencyMs(latency_->value(), kStandardBlockFrames[idx])));
}

// Stops the engine before the output kind changes, makes sure a device is selected when JACK is
// switched on, then refreshes the enabled states and the channels.
void TSetupForm1::UseAsioClick(bool on) {
  StopEngine();
  if (on && asioDriver_->currentIndex() < 0 && asioDriver_->count() > 0) asioDriver_->setCurrentIndex(0);
  UpdateOutputEnabling();
  FillAsioChannels();
}

void TSetupForm1::AsioDriverChanged(int) {
  // During loading jackAvailable_ may still be from the previous run of LoadControls(), which
  // fills the channels itself once the flag is right.
  if (loading_) return;
  StopEngine();
  FillAsioChannels();
}

void TSetupForm1::TestClick() {
  if (!dev_.PlayTestTone) return;
  // Nothing may change the settings while the tone plays.
  tabs_->setEnabled(false);
  // OK and Cancel lie outside the tabs, so the push buttons are disabled separately. The tone
  // callback may keep the event loop running, and a click could otherwise close the dialog in the
  // middle of it.
  for (auto* b : findChildren<QPushButton*>()) b->setEnabled(false);
  dev_.PlayTestTone(Settings());
  // Every push button goes back on except asioDetails_, which is permanently disabled. The other
  // controls need no such care: Qt remembers which children were disabled on their own, so the
  // states from UpdateOutputEnabling() survive switching the tabs off and on.
  for (auto* b : findChildren<QPushButton*>()) b->setEnabled(b != asioDetails_);
  tabs_->setEnabled(true);
}

void TSetupForm1::StopEngine() {
  if (dev_.StopEngine) dev_.StopEngine();
}

TSetupSettings TSetupForm1::Settings() const {
  // Starting from the loaded values keeps whatever is not set below. Without JACK, for instance,
  // ASIOOutputPort keeps its stored number for the day the device is back, although UseASIOOutput
  // becomes false.
  TSetupSettings s = loaded_;
  // This is -1 when there is no standard device; LoadControls() maps it to the first device once
  // one exists.
  s.AudioOutputPort = outputPort_->currentIndex();
  if (jackAvailable_) s.ASIOOutputPort = std::max(asioDriver_->currentIndex(), 0);
  s.UseASIOOutput = useAsio_->isChecked();
  s.UseDirectSound = useDirect_->isChecked();
  s.SmallBufferSize = std::max(blockSize_->currentIndex(), 0);
  s.NumBuffers = latency_->value();
  s.MidiInputPort = midiInputPort_;
  s.AutoMidiPort = autoMidi_->isChecked();
  s.PitchShiftMethod = std::max(pitchShift_->currentIndex(), 0);
  s.OutputVolume = outputVolume_->value();
  s.LoadConfig = loadConfig_->isChecked();
  // With no button checked the id is -1, which counts as the C3 layout.
  s.MiddleCIsC3 = keyboardLayout_->checkedId() != 1;
  s.UseStandardDialogs = stdDialogs_->isChecked();
  return s;
}

// Returns an empty string when no theme is checked; OkClick() takes that as no change.
QString TSetupForm1::SelectedTheme() const {
  const int id = themes_->checkedId();
  return id >= 0 ? ThemeNames()[id] : QString();
}

QString TSetupForm1::HeaderText() const {
  return tabs_->currentIndex() == 0 ? kIoHeader : kOtherHeader;
}

// The settings are read from the controls once, so everything stored and kept in loaded_ comes
// from the same snapshot. The inner block ends the life of cs before the MIDI callback runs.
void TSetupForm1::OkClick() {
  const TSetupSettings s = Settings();
  int result = Accepted;
  {
    ConfigStore cs;
    WriteSetupSettings(cs, s);
    SetDirectBlockFrames(static_cast<int>(kDirectBlockFrames[std::max(directBlock_->currentIndex(), 0)]));
    SetUseStandardDialogs(s.UseStandardDialogs);
    const QString theme = SelectedTheme();
    // Theme names are stored and the result becomes kThemeChanged only when the choice differs
    // from the style in use; otherwise the dialog returns plain Accepted.
    if (!theme.isEmpty() && theme.toStdString() != CurrentStyle()) {
      SetCurrentStyle(theme.toStdString());
      result = kThemeChanged;
      cs.WriteBool("Options", "NotShowAboutThemes", true);
      cs.WriteString("Options", "Style", theme.toStdString());
      RegistryStore reg;
      reg.WriteBool(kWindowKey, "NotShowAboutThemes", true);
      reg.WriteString(kWindowKey, "Style", theme.toStdString());
      SetNotShowAboutThemes(true);
    }
  }
  // The port is opened with the stored choice, so after the writes.
  if (dev_.SetMidiPortOpen) dev_.SetMidiPortOpen(s.AutoMidiPort, midiInputPort_);
  // Later calls of Settings() build on what was just stored. done() is used in place of accept()
  // because the result may be kThemeChanged, which accept() cannot return.
  loaded_ = s;
  done(result);
}

void TSetupForm1::showEvent(QShowEvent* e) {
  // Device choices need a silent engine; what was left on the controls by
  // an earlier Esc is not kept. A window restored from the task bar keeps
  // what is being edited.
  if (!e->spontaneous()) {
    StopEngine();
    LoadControls();
    tabs_->setCurrentIndex(0);
    // Set by hand because currentChanged() is not emitted when page 0 was already the current one.
    header_->setText(HeaderText());
  }
  QDialog::showEvent(e);
}

}  // namespace zanit
