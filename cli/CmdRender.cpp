// zanit-cli render: plays a note of a preset, or a MIDI file, through the
// synthesizer offline and writes the result as a WAV file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "SafeFile.h"
#include "Sf2File_IO_2.h"
#include "SynthRender.h"

namespace zanit::cli {

const char kRenderUsage[] =
    "Usage: zanit-cli render BANK --preset BANK:PRESET --note KEY [options] --out FILE.wav\n"
    "       zanit-cli render BANK --midi FILE.mid [options] --out FILE.wav\n"
    "Renders one note of a preset, or a Standard MIDI File (type 0 or 1), through\n"
    "the synthesizer and writes 16-bit stereo WAV at 44100 Hz.\n"
    "  --preset B:P      the preset to play (bank 0..255, preset 0..127)\n"
    "  --note KEY        MIDI key 0..127\n"
    "  --velocity V      1..127 (default 100)\n"
    "  --hold SECONDS    time until the key is released (default 1)\n"
    "  --tail SECONDS    time rendered after the release, or after the MIDI\n"
    "                    file's last event (default 2)\n"
    "  --midi FILE       play this MIDI file (program and bank changes choose the\n"
    "                    presets; channel 10 plays bank 128)\n"
    "  --interp MODE     normal (three-point) or perfect (band-limited)\n"
    "  --reverb          switch the reverb on\n"
    "  --out FILE        the WAV file to write (replaced only when complete)\n"
    "Exit status 0 on success, 1 when the bank, preset or MIDI file cannot be\n"
    "used or the output cannot be written, 2 on bad arguments.\n";

namespace {

bool WriteWav(const std::string& path, const std::vector<TShortStereoSample>& frames, uint32_t rate,
              std::string& error) {
  const uint64_t dataBytes = uint64_t(frames.size()) * 4;
  if (dataBytes > 0xFFFFFFFFull - 36) {
    error = "too long for a WAV file";
    return false;
  }
  std::vector<uint8_t> h;
  auto id = [&](const char* s) { h.insert(h.end(), s, s + 4); };
  id("RIFF");
  PutU32(h, static_cast<uint32_t>(36 + dataBytes));
  id("WAVE");
  id("fmt ");
  PutU32(h, 16);
  PutU16(h, 1);  // PCM
  PutU16(h, 2);
  PutU32(h, rate);
  PutU32(h, rate * 4);
  PutU16(h, 4);
  PutU16(h, 16);
  id("data");
  PutU32(h, static_cast<uint32_t>(dataBytes));
  std::vector<uint8_t> body;
  body.reserve(dataBytes);
  for (const auto& f : frames) {
    PutU16(body, static_cast<uint16_t>(f.Le));
    PutU16(body, static_cast<uint16_t>(f.Ri));
  }
  TSafeFile out;
  if (!out.Create(path) || !out.Write(h.data(), h.size()) || !out.Write(body.data(), body.size()) || !out.Finish() ||
      !out.CommitTo(path)) {
    error = out.Error();
    return false;
  }
  return true;
}

}  // namespace

int RunRender(const TArgs& args) {
  std::string bank, out;
  TNoteOptions note;
  double tail = 2;
  bool reverb = false;
  TInterpolation interp = TInterpolation::Normal;
  auto fail = [](const std::string& msg) {
    std::fprintf(stderr, "zanit-cli render: %s\n", msg.c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--reverb") {
      reverb = true;
    } else if (IsNoteOption(a) || a == "--tail" || a == "--interp" || a == "--out") {
      if (!hasValue) return fail("missing value for " + a);
      const std::string& v = args[++i];
      std::string error;
      if (IsNoteOption(a)) {
        if (!TakeNoteOption(a, v, note, error)) return fail(error);
      } else if (a == "--tail") {
        if (!ParseSeconds(v, tail)) return fail("bad tail time " + v);
      } else if (a == "--interp") {
        if (v == "normal")
          interp = TInterpolation::Normal;
        else if (v == "perfect")
          interp = TInterpolation::Perfect;
        else
          return fail("bad interpolation " + v);
      } else {
        out = v;
      }
    } else if (a.rfind("--", 0) == 0) {
      return fail("unknown option " + a);
    } else if (bank.empty()) {
      bank = a;
    } else {
      return fail("unexpected argument " + a);
    }
  }
  int pb = 0, pp = 0;
  if (const int rc = CheckNoteOrMidiArgs("render", kRenderUsage, !bank.empty() && !out.empty(), note, pb, pp))
    return rc;

  TCliUserIOScope ui;
  TSf2Riff doc(bank, false);
  if (doc.FileType == 255) return 1;

  TSynth synth;
  synth.Interpolation = interp;
  synth.ReverbOn = reverb;
  std::vector<TShortStereoSample> frames;
  const uint32_t sr = synth.SampleRate();

  if (!note.Midi.empty()) {
    TMidiFile mf;
    std::string err;
    if (!ReadMidiFile(note.Midi, mf, err)) {
      std::fprintf(stderr, "zanit-cli render: %s: %s\n", note.Midi.c_str(), err.c_str());
      return 1;
    }
    RenderMidiFile(synth, doc, mf, tail, frames);
  } else {
    RPresetData* pd = cli::FindPresetOrSay(doc, pb, pp, "render", bank);
    if (!pd) return 1;
    TPlaySource src;
    src.Preset = pd;
    src.ActiveDoc = &doc;
    TCreateWaveReport rep;
    const int voices = synth.NoteOn(0, note.Key, note.Velocity, src, &rep);
    if (rep.RomSamples) std::fprintf(stderr, "zanit-cli render: ROM samples!\n");
    if (voices == 0) std::fprintf(stderr, "zanit-cli render: note %d plays no voice in %d:%d\n", note.Key, pb, pp);
    const auto holdFrames = static_cast<uint32_t>(std::llround(note.Hold * sr));
    const auto tailFrames = static_cast<uint32_t>(std::llround(tail * sr));
    frames.assign(size_t(holdFrames) + tailFrames, TShortStereoSample{0, 0});
    synth.Render(frames.data(), holdFrames);
    synth.NoteOff(0, note.Key);
    synth.Render(frames.data() + holdFrames, tailFrames);
  }

  std::string err;
  if (!WriteWav(out, frames, sr, err)) {
    std::fprintf(stderr, "zanit-cli render: cannot write %s: %s\n", out.c_str(), err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace zanit::cli
