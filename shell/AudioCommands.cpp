// The main window's side of the synthesizer: the "Setup" dialog, the
// reverb dialog, the Input button and the MIDI input's requests.
#include <QApplication>
#include <chrono>
#include <QMenu>
#include <QTabWidget>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "MidiInProc.h"
#include "MidiInput.h"
#include "OutputSettings.h"
#include "ReverbForm.h"
#include "SetupForm1.h"
#include "SetupSettings.h"
#include "Themes.h"

namespace zanit {

// Collects what the setup dialog needs from the hardware as callbacks, so the dialog calls no
// device code itself. StopEngine captures this window, so the result must not be used after the
// window is gone.
TSetupDevices TCorvatForm::SetupDevices() {
  TSetupDevices d;
  d.MidiPorts = [] { return ListMidiInputPorts(); };
  d.OutputKinds = [] {
    std::vector<TSetupOutput> kinds;
    // A kind is offered when at least one device of it is listed; with no devices at all the
    // dialog gets an empty list.
    if (!ListOutputDevices(TOutputKind::Alsa).empty()) kinds.push_back(TSetupOutput::Standard);
    if (!ListOutputDevices(TOutputKind::Pulse).empty()) kinds.push_back(TSetupOutput::Direct);
    if (!ListOutputDevices(TOutputKind::Jack).empty()) kinds.push_back(TSetupOutput::Jack);
    return kinds;
  };
  d.OutputDevices = [](TSetupOutput k) {
    return ListOutputDevices(k == TSetupOutput::Jack     ? TOutputKind::Jack
                             : k == TSetupOutput::Direct ? TOutputKind::Pulse
                                                         : TOutputKind::Alsa);
  };
  d.OutputChannelPairs = [](int device) { return ListJackChannelPairs(device); };
  // The tone goes through the Alsa output whichever kind is chosen in the dialog; block size and
  // buffer count come from the settings being tried.
  d.PlayTestTone = [](const TSetupSettings& s) {
    TTestToneConfig c;
    c.Kind = TOutputKind::Alsa;
    c.Device = s.AudioOutputPort;
    c.BlockFrames = static_cast<uint32_t>(StandardBlockFrames(s));
    c.NumBlocks = static_cast<uint32_t>(s.NumBuffers);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PlayTestTone(c);
    QApplication::restoreOverrideCursor();
  };
  d.StopEngine = [this] { StopPlayback(); };
  d.SetMidiPortOpen = [](bool open, int port) {
    // The new choice first: opening reads it (and moves to it).
    MidiInput().MidiInputPort = port;
    if (open) MidiInput().OpenMidiInPort(true);
    else MidiInput().CloseMidiInPort();
  };
  return d;
}

void TCorvatForm::SetupCommand(bool ioPortsOnly) {
  if (KeyboardHoldsPCKey('E')) return;
  StopPlayback();
  TSetupForm1 dlg(SetupDevices(), ioPortsOnly ? TSetupForm1::TPages::IoPortsOnly : TSetupForm1::TPages::All, this);
  const int r = Exec(dlg);
  // A result that stored nothing ends here, so port, middle C and theme stay as they were;
  // playback has been stopped either way.
  if (!TSetupForm1::StoredSettings(r)) return;
  const TSetupSettings s = dlg.Settings();
  MidiInput().MidiInputPort = dlg.MidiInputPort();
  Action(s.MiddleCIsC3 ? "actMiddleC3" : "actMiddleC5")->setChecked(true);
  // The action's handler refreshes the keyboards just when the checked state changes; this covers
  // a dialog closed with the same middle C.
  for (TKeyboardForm* kb : {layersKeyboard_, splitsKeyboard_}) kb->SetMiddleC();
  if (r == TSetupForm1::kThemeChanged) {
    const QString style = QString::fromStdString(CurrentStyle());
    ApplyThemeToApplication(style);
    for (auto* a : themesMenu_->actions()) a->setChecked(a->text() == style);
  }
}

void TCorvatForm::ReverbCommand() {
  if (!reverbForm_) {
    // Made on first use and then kept, with this window as its parent, so later calls show the
    // same form again.
    reverbForm_ = new TReverbForm(this);
    reverbForm_->OnChanged = [this](const TReverbParams& p) {
      // The values are kept even without an engine, so that they are there for the form's Current
      // callback.
      reverbParams_ = p;
      if (engine_) engine_->SetReverbParams(p.Amount, p.Width, p.Size);
    };
    reverbForm_->OnUseChanged = [this](bool on) {
      if (engine_) engine_->SetReverbOn(on);
    };
  }
  reverbForm_->Current = [this]() -> std::optional<TReverbParams> { return reverbParams_; };
  reverbForm_->show();
  reverbForm_->raise();
}

// Runs on the button's toggled signal, so unchecking it from code would come back here with
// pressed false and stop playback. The signal blockers below prevent that when starting fails.
void TCorvatForm::InputCommand(bool pressed) {
  QAction* input = Action("actInput");
  if (!pressed) {
    StopPlayback();
    return;
  }
  if (MidiInput().MidiInputPort < 0) {
    SetupCommand(true);
    // SetupCommand writes the chosen port into MidiInputPort, so a second look tells whether a
    // port was picked; a negative value means none.
    if (MidiInput().MidiInputPort < 0) {
      UserIO().Information("You must define the midi input port for your midi keyboard");
      QSignalBlocker b(input);
      input->setChecked(false);
      return;
    }
  }
  MidiInput().OpenMidiInPort(true);
  // Page 2 is the Instrument page and plays splits; the other pages play the preset.
  const bool forPreset = pages_->currentIndex() != 2;
  if (!EnsureEngine(forPreset)) {
    QSignalBlocker b(input);
    input->setChecked(false);
    return;
  }
  (forPreset ? layersKeyboard_ : splitsKeyboard_)->setFocus();
}

// Reads the stored port and installs the callbacks through which MIDI reaches this window.
// DisconnectMidiInput takes out the same callbacks, so one added here needs its counterpart there.
void TCorvatForm::ConnectMidiInput() {
  ConfigStore cs;
  const bool any = !ListMidiInputPorts().empty();
  Action("actInput")->setEnabled(any);
  MidiInput().MidiInputPort = ReadSetupSettings(cs, any).MidiInputPort;
  Info("ASIOOutputPort=%d, MidiInputPort=%d", cs.ReadInteger("Options", "ASIOOutputPort", 0),
       MidiInput().MidiInputPort.load());
  // The MIDI thread only queues work for the window; `this` as the context
  // drops what is still queued when the window goes.
  SetMidiEngineStartRequest([this] {
    if (MidiEngineRefused()) return false;
    // One queued start at a time, however many messages ask.
    if (!midiStartPending_.exchange(true)) {
      QMetaObject::invokeMethod(this, [this] {
        // Cleared before the start, so a message that arrives while the engine is starting can
        // queue another one. Three messages before the event loop runs still give one queued
        // start.
        midiStartPending_ = false;
        StartEngineForMidi();
      }, Qt::QueuedConnection);
    }
    return true;
  });
  // A port's notes are built from the documents, which only this thread
  // changes: they are played here, in their order, between the window's
  // own events.
  SetMidiDeviceRelay([this](uint32_t message) {
    QMetaObject::invokeMethod(this, [this, message] {
      // The start happens within this call, before the message is handed on, so the message that
      // wakes the engine is not lost to it.
      if (MidiMessageWakesEngine(message) && !RenderEngine() && !MidiEngineRefused()) StartEngineForMidi();
      MidiInProc(message, kMidiRelayed);
    }, Qt::QueuedConnection);
  });
  MidiInput().SetPortIconDisplay([this](bool open) {
    QMetaObject::invokeMethod(this, [this, open] {
      Action("actInput")->setToolTip(open ? "MIDI input port open" : "MIDI input port closed");
    }, Qt::QueuedConnection);
  });
  SetMidiNoteDisplay([this](int, int key, int vel) {
    QMetaObject::invokeMethod(this, [this, key, vel] {
      // A velocity of 0 counts as releasing the key, as is usual in MIDI.
      for (TKeyboardForm* kb : {layersKeyboard_, splitsKeyboard_}) kb->NoteFromOutside(key, vel > 0);
    }, Qt::QueuedConnection);
  });
  connect(qApp, &QApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
    // Returning to the program reopens a closed port, provided one is chosen and "Auto midi port"
    // is on, which is its default.
    if (state != Qt::ApplicationActive || MidiInput().IsOpen()) return;
    if (ConfigStore().ReadBool("Options", "Auto midi port", true) && MidiInput().MidiInputPort >= 0)
      MidiInput().OpenMidiInPort(true);
  });
}

namespace {
// The steady clock does not jump when the system time is set, so a refusal lasts as long as
// intended.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// A start that fails at 10000 ms sets the limit to 12000; requests before that are turned down
// without trying the engine again.
bool TCorvatForm::MidiEngineRefused() const { return NowMs() < midiRefusedUntil_.load(); }

void TCorvatForm::StartEngineForMidi() {
  if (engine_ && engine_->EngineRunning()) return;
  if (!EnsureEngine(pages_->currentIndex() != 2)) {
    // Nothing to play, a dialog up or no output: say no for a while.
    midiRefusedUntil_ = NowMs() + 2000;
  }
}

// The callbacks are emptied before the port is closed, so nothing calls into the window
// afterwards. This runs from closeEvent and again from the destructor, so it has to bear a second
// call.
void TCorvatForm::DisconnectMidiInput() {
  SetMidiDeviceRelay({});
  SetMidiEngineStartRequest({});
  SetMidiNoteDisplay({});
  MidiInput().SetPortIconDisplay({});
  MidiInput().CloseMidiInPort();
}

}  // namespace zanit
