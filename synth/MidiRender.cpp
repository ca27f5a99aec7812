/*
 * Plays parsed MIDI events through a synthesizer offline. RenderMidiFile alternates between
 * rendering up to an event's frame and passing the event to TMidiChannels, which tracks bank and
 * program per channel and picks the preset for each note. TMidiChannels can also feed a running
 * TRender.
 */
#include "MidiRender.h"

#include <algorithm>
#include <cmath>

#include "Render.h"

namespace zanit {

RPresetData* FindPresetFor(TSf2Riff& doc, int bank, int program) {
  auto find = [&](int b, int p) -> RPresetData* {
    for (auto& pd : doc.AllPresets)
      if (pd->Bank == b && pd->Preset == p) return pd.get();
    return nullptr;
  };
  if (RPresetData* pd = find(bank, program)) return pd;
  // A missing drum kit falls back to kit 0, never to a melodic preset.
  if (bank == 128) return find(128, 0);
  return find(0, program);
}

TMidiChannels::TMidiChannels(TSf2Riff& doc) : doc_(doc) {
  for (int c = 0; c < 16; ++c) {
    bank_[c] = c == 9 ? 128 : 0;
    program_[c] = 0;
    preset_[c] = nullptr;
    resolved_[c] = false;
  }
}

RPresetData* TMidiChannels::PresetOf(int c) {
  // A search without result is remembered too, so it isn't repeated for each note until the bank
  // or program changes.
  if (!resolved_[c]) {
    preset_[c] = FindPresetFor(doc_, bank_[c], program_[c]);
    resolved_[c] = true;
  }
  return preset_[c];
}

template <class TTarget>
void TMidiChannels::Send(TTarget& synth, const TMidiEvent& e) {
  const int c = e.Channel();
  switch (e.Kind()) {
    case 0x80:
      synth.NoteOff(c, e.Data1);
      break;
    case 0x90:
      if (e.Data2 == 0) {
        // A note on a channel without a preset is dropped.
        synth.NoteOff(c, e.Data1);
      } else if (RPresetData* pd = PresetOf(c)) {
        TPlaySource src;
        src.Preset = pd;
        src.ActiveDoc = &doc_;
        synth.NoteOn(c, e.Data1, e.Data2, src);
      }
      break;
    case 0xB0:
      // Channel index 9 stays on bank 128. Elsewhere the new bank already counts for the next
      // note, without a program change.
      if (e.Data1 == 0 && c != 9) {
        bank_[c] = e.Data2;
        resolved_[c] = false;
      }
      synth.ApplyController(c, e.Data1, e.Data2);
      break;
    case 0xC0:
      program_[c] = e.Data1;
      resolved_[c] = false;
      break;
    case 0xE0:
      // Low seven bits first: 0x00 0x40 gives 64 << 7 = 8192, the centre.
      synth.PitchBend(c, e.Data1 | (e.Data2 << 7));
      break;
    default:
      break;
  }
}

// Send is defined in this source file, so each target type needs its instantiation here.
template void TMidiChannels::Send(TSynth&, const TMidiEvent&);
template void TMidiChannels::Send(TRender&, const TMidiEvent&);

double MidiRenderSeconds(const TMidiFile& mf, double tailSeconds) { return mf.Duration + std::max(0.0, tailSeconds); }

bool RenderMidiFile(TSynth& synth, TSf2Riff& doc, const TMidiFile& mf, double tailSeconds, const TFrameSink& sink) {
  constexpr uint32_t kBlock = 4096;
  TShortStereoSample block[kBlock];
  const double sr = synth.SampleRate();
  const uint64_t total = static_cast<uint64_t>(std::llround(MidiRenderSeconds(mf, tailSeconds) * sr));
  uint64_t pos = 0;
  auto renderTo = [&](uint64_t until) {
    while (pos < until) {
      const auto n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, until - pos));
      std::fill(block, block + n, TShortStereoSample{0, 0});
      synth.Render(block, n);
      if (!sink(block, n)) return false;
      pos += n;
    }
    return true;
  };
  TMidiChannels channels(doc);
  for (const TMidiEvent& e : mf.Events) {
    // Sound before the event is rendered first. At 44100 Hz an event at 0.5 s falls on frame
    // 22050: five blocks of 4096 and one of 1570. Events on the same frame render nothing in
    // between.
    if (!renderTo(std::min<uint64_t>(total, static_cast<uint64_t>(std::llround(e.Time * sr))))) return false;
    channels.Send(synth, e);
  }
  return renderTo(total);
}

}  // namespace zanit
