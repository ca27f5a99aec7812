/*
 * Moves the audio, MIDI and option values between the settings store and a plain struct, and holds
 * three more values for the running program alone. Reading bounds the buffer, volume and pitch
 * values, while writing stores the struct as it stands. SelectedOutput and StandardBlockFrames
 * then turn the struct into an output kind and a block length. The program-wide values are
 * atomics, and neither the read nor the write touches them.
 */
#include "SetupSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ConfigStore.h"

namespace zanit {

namespace {
const char kOptions[] = "Options";

std::atomic<int> gDirectBlockFrames{static_cast<int>(kDirectBlockFrames[0])};
std::atomic<bool> gUseStandardDialogs{false};
std::atomic<bool> gNotShowAboutThemes{false};
}  // namespace

TSetupSettings ReadSetupSettings(const ConfigStore& cs, bool haveMidiInput) {
  TSetupSettings s;
  s.AudioOutputPort = cs.ReadInteger(kOptions, "AudioOutputPort", 0);
  s.ASIOOutputPort = cs.ReadInteger(kOptions, "ASIOOutputPort", 0);
  s.UseASIOOutput = cs.ReadBool(kOptions, "UseASIOOutput", false);
  s.UseDirectSound = cs.ReadBool(kOptions, "Use DirectSound", false);
  s.SmallBufferSize = cs.ReadInteger(kOptions, "Small Buffer Size", 1);
  // An index outside the table falls back to 1, not to the nearest end, so a stored 99 selects
  // entry 1.
  if (s.SmallBufferSize < 0 || s.SmallBufferSize >= static_cast<int>(kStandardBlockFrames.size()))
    s.SmallBufferSize = 1;
  // Here the nearest limit is taken instead: a stored 40 becomes 18 and a stored 0 becomes 1.
  s.NumBuffers = std::clamp(cs.ReadInteger(kOptions, "Num buffers", 4), kMinLatencyBlocks, kMaxLatencyBlocks);
  s.MidiInputPort = haveMidiInput ? cs.ReadInteger(kOptions, "MidiInputPort", -1) : -1;
  // Lower negatives become -1, which leaves one value that means no input.
  if (s.MidiInputPort < -1) s.MidiInputPort = -1;
  s.AutoMidiPort = cs.ReadBool(kOptions, "Auto midi port", true);
  // Only a stored 1 selects method 1; a 7 or a -1 gives 0.
  s.PitchShiftMethod = cs.ReadInteger(kOptions, "Pitch Shift method", 0) == 1 ? 1 : 0;
  s.OutputVolume =
      std::clamp(cs.ReadInteger(kOptions, "Output volume", 0), kMinOutputVolumeDb, kMaxOutputVolumeDb);
  s.LoadConfig = cs.ReadBool(kOptions, "Load config", false);
  s.MiddleCIsC3 = cs.ReadBool(kOptions, "Middle C", true);
  s.UseStandardDialogs = cs.ReadBool(kOptions, "Use standard dialogs", false);
  return s;
}

void WriteSetupSettings(ConfigStore& cs, const TSetupSettings& s) {
  cs.WriteInteger(kOptions, "AudioOutputPort", s.AudioOutputPort);
  cs.WriteInteger(kOptions, "ASIOOutputPort", s.ASIOOutputPort);
  cs.WriteBool(kOptions, "UseASIOOutput", s.UseASIOOutput);
  cs.WriteBool(kOptions, "Use DirectSound", s.UseDirectSound);
  cs.WriteInteger(kOptions, "Small Buffer Size", s.SmallBufferSize);
  cs.WriteInteger(kOptions, "Num buffers", s.NumBuffers);
  cs.WriteInteger(kOptions, "Output volume", s.OutputVolume);
  cs.WriteBool(kOptions, "Auto midi port", s.AutoMidiPort);
  cs.WriteInteger(kOptions, "MidiInputPort", s.MidiInputPort);
  cs.WriteBool(kOptions, "Load config", s.LoadConfig);
  cs.WriteBool(kOptions, "Middle C", s.MiddleCIsC3);
  cs.WriteBool(kOptions, "Use standard dialogs", s.UseStandardDialogs);
}

TSetupOutput SelectedOutput(const TSetupSettings& s, bool directAvailable) {
  // JACK wins when both flags are set, whatever directAvailable says. A small-block choice that
  // this machine cannot serve drops to Standard.
  if (s.UseASIOOutput) return TSetupOutput::Jack;
  if (s.UseDirectSound && directAvailable) return TSetupOutput::Direct;
  return TSetupOutput::Standard;
}

int StandardBlockFrames(const TSetupSettings& s) {
  // The index is tested again because a caller may fill the struct without ReadSetupSettings. The
  // fallback is the same entry 1.
  const int i = s.SmallBufferSize;
  return static_cast<int>(i >= 0 && i < static_cast<int>(kStandardBlockFrames.size()) ? kStandardBlockFrames[i]
                                                                                       : kStandardBlockFrames[1]);
}

int DirectBlockFrames() { return gDirectBlockFrames.load(); }
void SetDirectBlockFrames(int frames) { gDirectBlockFrames.store(frames); }
bool UseStandardDialogs() { return gUseStandardDialogs.load(); }
void SetUseStandardDialogs(bool on) { gUseStandardDialogs.store(on); }
bool NotShowAboutThemes() { return gNotShowAboutThemes.load(); }
void SetNotShowAboutThemes(bool on) { gNotShowAboutThemes.store(on); }

}  // namespace zanit
