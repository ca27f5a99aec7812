#pragma once
// The values the "Setup" dialog edits, read from and written to the settings
// store, and the small sums its labels show. Qt-free, so the engine side and
// tests can use them without a window.
#include <array>
#include <string>

#include "OutputSettings.h"

namespace zanit {

class ConfigStore;

// Which output the engine plays through. Standard: blocks of "Samples /
// buffer" with the latency slider's queue (ALSA or PulseAudio). Direct: fixed
// small blocks on PulseAudio. Jack: the JACK server, whose buffer size rules.
enum class TSetupOutput { Standard, Direct, Jack };

// Frames per block offered for the standard output ("Small Buffer Size" is
// an index into it) and for the small-block output (not stored).
inline constexpr const auto& kStandardBlockFrames = kWaveBlockChoices;
inline constexpr const auto& kDirectBlockFrames = kSmallBlockChoices;
inline constexpr int kMinOutputVolumeDb = -12, kMaxOutputVolumeDb = 12;

struct TSetupSettings {
  // "IO Ports"
  int AudioOutputPort = 0;      // standard output device index, -1 none
  int ASIOOutputPort = 0;       // JACK device index
  bool UseASIOOutput = false;   // play through JACK
  bool UseDirectSound = false;  // play through PulseAudio in small blocks
  int SmallBufferSize = 1;      // index into kStandardBlockFrames
  int NumBuffers = 4;           // blocks queued ahead, 1..18
  int MidiInputPort = -1;       // index in the MIDI input list, -1 none
  bool AutoMidiPort = true;     // keep the MIDI input open while Zanit runs
  // "Synth Engine"
  int PitchShiftMethod = 0;  // 0 normal, 1 band-limited
  int OutputVolume = 0;      // dB, -12..12
  // "Options"
  bool LoadConfig = false;
  bool MiddleCIsC3 = true;
  bool UseStandardDialogs = false;
};

// Reads every value with its default; numbers out of range give the default
// (volume and latency are clamped). "MidiInputPort" is read only when the
// system has a MIDI input (`haveMidiInput`), else it is -1.
TSetupSettings ReadSetupSettings(const ConfigStore& cs, bool haveMidiInput);
// Writes what OK stores, in its order: the audio settings, the MIDI settings,
// then "Load config", "Middle C", "Use standard dialogs". "Pitch Shift method"
// is not among them: the dialog stores it the moment it changes. Errors are
// ignored, as OK does.
void WriteSetupSettings(ConfigStore& cs, const TSetupSettings& s);

// The output the engine should open for these settings, given whether the
// small-block output is available on this machine.
TSetupOutput SelectedOutput(const TSetupSettings& s, bool directAvailable);
int StandardBlockFrames(const TSetupSettings& s);

// The label sums (BlockMs, LatencyMs, RescaleLatencyBlocks) are the output's
// own, in OutputSettings.h.

// The small-block output's block length for this run: chosen on the dialog,
// never stored, 512 at every start.
int DirectBlockFrames();
void SetDirectBlockFrames(int frames);

// Program-wide values the dialog sets: the operating system's file dialogs
// instead of the ones with preview, and whether the about-themes notice is
// shown no more.
bool UseStandardDialogs();
void SetUseStandardDialogs(bool on);
bool NotShowAboutThemes();
void SetNotShowAboutThemes(bool on);

}  // namespace zanit
