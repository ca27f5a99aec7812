#pragma once
// The "Setup" dialog: audio outputs and MIDI input ("IO Ports"), synthesis
// options ("Synth Engine") and program options with the visual themes
// ("Options"). Esc, Cancel or closing the window store nothing; OK stores
// everything at once. The dialog knows the audio and MIDI system only
// through TSetupDevices, which the main window fills.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "SetupSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace zanit {

// What the dialog needs from the audio and MIDI side. Every member may stay
// empty: the dialog then offers no device, no JACK, no small-block output
// and no test tone.
struct TSetupDevices {
  // Names of the MIDI input ports, in the order their indexes refer to.
  std::function<std::vector<std::string>()> MidiPorts;
  // The outputs this machine can open now.
  std::function<std::vector<TSetupOutput>()> OutputKinds;
  // Device names of an output (Standard: the device list stored as
  // "AudioOutputPort"; Jack: the list stored as "ASIOOutputPort").
  std::function<std::vector<std::string>(TSetupOutput)> OutputDevices;
  // The output channels of JACK device `device`, in pairs joined by " / ".
  std::function<std::vector<std::string>(int device)> OutputChannelPairs;
  // Plays the two-second test sweep through the standard output chosen in
  // `s` (device, block length, queue). Called on the GUI thread; may keep
  // the event loop running while it plays.
  std::function<void(const TSetupSettings& s)> PlayTestTone;
  // Stops the playback engine and waits for it (device choices need that).
  std::function<void()> StopEngine;
  // After OK has stored everything: open (true) or close the MIDI input
  // port, as "Automatically open port for input when Zanit is active" says.
  std::function<void(bool open, int port)> SetMidiPortOpen;
};

class TSetupForm1 : public QDialog {
  Q_OBJECT
 public:
  // exec() result when OK changed the visual theme: the caller applies
  // CurrentStyle(). Distinct from Accepted (1) and Rejected (0).
  static constexpr int kThemeChanged = 2;
  // Only the "IO Ports" page (the Input button without a MIDI port).
  enum class TPages { All, IoPortsOnly };

  explicit TSetupForm1(TSetupDevices devices, TPages pages = TPages::All, QWidget* parent = nullptr);

  // True for a result of exec() that stored the settings.
  static bool StoredSettings(int result) { return result == Accepted || result == kThemeChanged; }

  // The values on the controls (after OK: the values stored).
  TSetupSettings Settings() const;
  int MidiInputPort() const { return midiInputPort_; }
  QString SelectedTheme() const;
  // The header text of the page shown.
  QString HeaderText() const;

  // The OK button's work: store everything and close.
  void OkClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QWidget* BuildIoPage();
  QWidget* BuildEnginePage();
  QWidget* BuildOptionsPage();
  void LoadControls();
  void FillAsioChannels();
  void UpdateOutputEnabling();
  void BlockSizeChanged(int index);
  void UpdateLatencyLabel();
  void UseAsioClick(bool on);
  void AsioDriverChanged(int index);
  void TestClick();
  void StopEngine();

  TSetupDevices dev_;
  TPages pages_;
  TSetupSettings loaded_;
  int midiInputPort_ = -1;
  int blockIndex_ = 1;  // the block choice the latency slider is scaled for
  bool directAvailable_ = false;
  bool jackAvailable_ = false;
  bool loading_ = false;

  QLabel* header_ = nullptr;
  QLabel* configLabel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  // IO Ports
  QComboBox* outputPort_ = nullptr;
  QWidget* bufferGroup_ = nullptr;
  QComboBox* blockSize_ = nullptr;
  QLabel* blockMs_ = nullptr;
  QSlider* latency_ = nullptr;
  QLabel* latencyMs_ = nullptr;
  QPushButton* test_ = nullptr;
  QCheckBox* useDirect_ = nullptr;
  QComboBox* directBlock_ = nullptr;
  QLabel* directMs_ = nullptr;
  QCheckBox* useAsio_ = nullptr;
  QComboBox* asioDriver_ = nullptr;
  QComboBox* asioChannels_ = nullptr;
  QPushButton* asioDetails_ = nullptr;
  QComboBox* midiPort_ = nullptr;
  QCheckBox* autoMidi_ = nullptr;
  QLabel* autoMidiIcon_ = nullptr;
  // Synth Engine
  QComboBox* pitchShift_ = nullptr;
  QSpinBox* outputVolume_ = nullptr;
  // Options
  QCheckBox* loadConfig_ = nullptr;
  QPushButton* checkVersion_ = nullptr;
  QButtonGroup* keyboardLayout_ = nullptr;
  QCheckBox* stdDialogs_ = nullptr;
  QButtonGroup* themes_ = nullptr;
};

}  // namespace zanit
