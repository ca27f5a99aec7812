// zanit-cli render: plays a note of a preset, or a MIDI file, through the
// synthesizer offline and writes the result as a WAV file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "Cores.h"
#include "CliTarget.h"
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
    "  --threads N       render on N threads, at most one per core this process\n"
    "                    may use (default: one per core; the output is the same\n"
    "                    for any number)\n"
    "  --out FILE        the WAV file to write (replaced only when complete; not\n"
    "                    the bank or the MIDI file)\n"
    "  --force           replace FILE even when it is read-only\n"
    "A WAV file holds at most 6:45:47 at 44100 Hz; a longer render is refused.\n"
    "Exit status 0 on success, 2 on bad arguments or a refused output, 1 when\n"
    "the bank, preset or MIDI file cannot be used, the render is too long or\n"
    "the output cannot be written.\n";

namespace {

// What a RIFF WAV file can hold: its sizes are 32-bit.
constexpr uint64_t kMaxWavFrames = (0xFFFFFFFFull - 36) / 4;

// "H:MM:SS" of `seconds`.
std::string Clock(double seconds) {
  // The limit keeps the conversion to an integer in range for absurdly long times. 3725 seconds
  // gives 1:02:05.
  char b[48];
  const auto s = static_cast<long long>(std::min(seconds, 1e15));
  std::snprintf(b, sizeof b, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return b;
}

// A 16-bit stereo WAV file written as it is rendered: the length is known
// in advance, so the header is right from the start and no frame is held
// longer than one block.
class TWavStream {
 public:
  // frames must not exceed kMaxWavFrames, or the 32-bit sizes below would wrap. The header is not
  // corrected afterwards, so exactly this many frames have to follow through Write.
  bool Begin(const std::string& path, uint32_t rate, uint64_t frames) {
    path_ = path;
    const uint64_t dataBytes = frames * 4;
    std::vector<uint8_t> h;
    auto id = [&](const char* s) { h.insert(h.end(), s, s + 4); };
    id("RIFF");
    // The RIFF size leaves out its own eight bytes of tag and size, so the 44-byte header counts
    // as 36. One second at 44100 Hz has 176400 data bytes and gives 176436.
    PutU32(h, static_cast<uint32_t>(36 + dataBytes));
    id("WAVE");
    id("fmt ");
    PutU32(h, 16);
    PutU16(h, 1);  // PCM
    PutU16(h, 2);
    PutU32(h, rate);
    // Bytes per second: a frame is two channels of two bytes, so 44100 Hz gives 176400. The same 4
    // follows as the size of a frame.
    PutU32(h, rate * 4);
    PutU16(h, 4);
    PutU16(h, 16);
    id("data");
    PutU32(h, static_cast<uint32_t>(dataBytes));
    return file_.Create(path) && file_.Write(h.data(), h.size());
  }
  bool Write(const TShortStereoSample* f, uint32_t n) {
    // clear keeps the memory, so later blocks of the same size need no new allocation.
    bytes_.clear();
    for (uint32_t i = 0; i < n; ++i) {
      // The cast keeps the bits of a negative sample: -1 is stored as 0xFFFF.
      PutU16(bytes_, static_cast<uint16_t>(f[i].Le));
      PutU16(bytes_, static_cast<uint16_t>(f[i].Ri));
    }
    return file_.Write(bytes_.data(), bytes_.size());
  }
  // The file gets its final name only after Finish has succeeded, so a render that breaks off does
  // not replace an existing one.
  bool Commit() { return file_.Finish() && file_.CommitTo(path_); }
  std::string Error() const { return file_.Error(); }

 private:
  TSafeFile file_;
  std::string path_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

int RunRender(const TArgs& args) {
  std::string bank, out;
  TNoteOptions note;
  double tail = 2;
  bool reverb = false, force = false, outGiven = false;
  TInterpolation interp = TInterpolation::Normal;
  // More threads than cores only wait for each other.
  const unsigned cores = UsableCores();
  unsigned threads = cores;
  // Returns the exit status for bad arguments, so a caller can print and leave in one statement.
  auto fail = [](const std::string& msg) {
    std::fprintf(stderr, "zanit-cli render: %s\n", msg.c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--reverb") {
      reverb = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "--threads") {
      if (!hasValue) return fail("missing value for " + a);
      const std::string& v = args[++i];
      char* end = nullptr;
      const long t = std::strtol(v.c_str(), &end, 10);
      // *end catches text after the digits. A number too large for long comes back as the largest
      // long and fails the range test. An accepted count is then lowered to the usable cores: 64
      // on a machine with 8 gives 8.
      if (v.empty() || *end || t < 1 || t > 256) return fail("bad thread count " + v);
      threads = std::min(cores, static_cast<unsigned>(t));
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
        // Tells a missing --out from one with an empty value: the first gets the usage text, the
        // second goes on to CheckTarget, which refuses empty names.
        outGiven = true;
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
  if (const int rc = CheckNoteOrMidiArgs("render", kRenderUsage, !bank.empty() && outGiven, note, pb, pp))
    return rc;

  // Both files are read, so CheckTarget must know both to keep the output from overwriting either.
  std::vector<std::string> inputs = {bank};
  if (!note.Midi.empty()) inputs.push_back(note.Midi);
  if (const int rc = CheckTarget("render", out, TTargetKind::Wav, inputs, force)) return rc;

  TCliUserIOScope ui;
  TSf2Riff doc(bank, false);
  if (doc.FileType == 255) return 1;

  // Declared after doc and therefore destroyed before it, while the bank it plays from still
  // exists.
  TSynth synth;
  synth.Interpolation = interp;
  synth.ReverbOn = reverb;
  synth.SetRenderThreads(threads);
  const uint32_t sr = synth.SampleRate();
  TMidiFile mf;
  RPresetData* pd = nullptr;
  // Holds for a single note. A MIDI file replaces it below with a length of its own, in which the
  // hold time plays no part.
  double seconds = note.Hold + tail;
  if (!note.Midi.empty()) {
    std::string err;
    if (!ReadMidiFile(note.Midi, mf, err)) {
      std::fprintf(stderr, "zanit-cli render: %s: %s\n", note.Midi.c_str(), err.c_str());
      return 1;
    }
    seconds = MidiRenderSeconds(mf, tail);
  } else {
    pd = cli::FindPresetOrSay(doc, pb, pp, "render", bank);
    if (!pd) return 1;
  }
  // Checked before anything is rendered: a huge delta time in a tiny MIDI
  // file would otherwise run for days or fail at the end. The count is the
  // one rendered: a held note's two parts are rounded to frames each.
  const bool countable = seconds * sr <= static_cast<double>(kMaxWavFrames) + 2;
  // Rounding is done only when the length is known to be near or below the limit, as llround has
  // no defined result for values beyond its range. A hold of 1 second at 44100 Hz is 44100 frames.
  const uint64_t holdFrames = countable ? static_cast<uint64_t>(std::llround(note.Hold * sr)) : 0;
  const uint64_t tailFrames = countable ? static_cast<uint64_t>(std::llround(tail * sr)) : 0;
  // A note's length is the sum of the two rounded parts, because that is what gets rendered;
  // rounding the total once could differ by a frame and make the header wrong. Hold 1 and tail 2
  // give 44100 + 88200 = 132300.
  const uint64_t frames =
      !countable ? 0 : note.Midi.empty() ? holdFrames + tailFrames : static_cast<uint64_t>(std::llround(seconds * sr));
  // countable lets through up to two frames too many to allow for rounding, so the exact count is
  // compared here. The limit is 1073741814 frames, or 6:45:47 at 44100 Hz.
  if (!countable || frames > kMaxWavFrames) {
    std::fprintf(stderr, "zanit-cli render: the render would last %s, longer than a WAV file can hold (%s)\n",
                 Clock(seconds).c_str(), Clock(static_cast<double>(kMaxWavFrames) / sr).c_str());
    return 1;
  }

  TWavStream wav;
  bool ok = false;
  if (!note.Midi.empty()) {
    // The header's length was worked out from the same tail that is passed here; the two must
    // agree for the header to match the data.
    ok = wav.Begin(out, sr, frames) &&
         RenderMidiFile(synth, doc, mf, tail, [&](const TShortStereoSample* f, uint32_t n) { return wav.Write(f, n); });
  } else {
    TPlaySource src;
    src.Preset = pd;
    src.ActiveDoc = &doc;
    TCreateWaveReport rep;
    const int voices = synth.NoteOn(0, note.Key, note.Velocity, src, &rep);
    if (rep.RomSamples) std::fprintf(stderr, "zanit-cli render: ROM samples!\n");
    // Only a warning: the file is still written at its full length.
    if (voices == 0) std::fprintf(stderr, "zanit-cli render: note %d plays no voice in %d:%d\n", note.Key, pb, pp);
    std::vector<TShortStereoSample> block(4096);
    auto render = [&](uint64_t n) {
      while (n > 0) {
        // The last block is cut to what is left, so the hold part ends on its exact frame. 44100
        // frames make ten blocks of 4096 and one of 3140.
        const auto k = static_cast<uint32_t>(std::min<uint64_t>(n, block.size()));
        // The buffer is reused, so it is cleared to keep the previous block's sound out of this
        // one.
        std::fill(block.begin(), block.begin() + k, TShortStereoSample{0, 0});
        synth.Render(block.data(), k);
        if (!wav.Write(block.data(), k)) return false;
        n -= k;
      }
      return true;
    };
    ok = wav.Begin(out, sr, frames) && render(holdFrames);
    // The release has to fall between the two renders: everything before it is the held note,
    // everything after it the tail.
    synth.NoteOff(0, note.Key);
    // After a failed write the tail is not rendered at all.
    ok = ok && render(tailFrames);
  }
  // Commit is reached only when every block was written, so an incomplete render never takes the
  // output's name.
  if (!ok || !wav.Commit()) {
    std::fprintf(stderr, "zanit-cli render: cannot write %s\n%s\n", out.c_str(), wav.Error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace zanit::cli
