#pragma once
// Playing a MIDI file offline through the synthesizer: program and bank
// changes choose presets per channel, notes and controllers go through the
// synthesizer's note and controller entry.
#include <cstdint>
#include <functional>
#include <vector>

#include "MidiFile.h"
#include "Synth.h"

namespace zanit {

class TRender;

// The preset a channel plays for a bank and program: the exact one, else
// for percussion (bank 128) its preset 0, else bank 0 with that program;
// none when nothing fits.
RPresetData* FindPresetFor(TSf2Riff& doc, int bank, int program);

// Channel state of a MIDI stream: bank (MSB of controller 0) and program.
// Channel 10 (index 9) plays bank 128 by default.
class TMidiChannels {
 public:
  explicit TMidiChannels(TSf2Riff& doc);
  // Handles one channel message through `synth`: a TSynth, or a running
  // TRender (whose audio thread it then never holds up).
  template <class TTarget>
  void Send(TTarget& synth, const TMidiEvent& e);
  RPresetData* PresetOf(int chnl);

 private:
  TSf2Riff& doc_;
  int bank_[16];
  int program_[16];
  RPresetData* preset_[16];
  bool resolved_[16];
};

// Receives the rendered frames block by block; false stops the render.
using TFrameSink = std::function<bool(const TShortStereoSample* frames, uint32_t n)>;

// How long RenderMidiFile renders `mf` with `tailSeconds`, in seconds.
double MidiRenderSeconds(const TMidiFile& mf, double tailSeconds);

// Renders the whole file plus `tailSeconds` after its last event into
// `sink`, a block at a time, so that a long file needs no memory of its
// length. Event times are placed at the nearest frame. False when the sink
// stopped it.
bool RenderMidiFile(TSynth& synth, TSf2Riff& doc, const TMidiFile& mf, double tailSeconds, const TFrameSink& sink);

}  // namespace zanit
