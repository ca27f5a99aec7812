// zanit-cli make-demo: synthesises the small demo bank that ships with the
// program (a few looped waveforms, a plucked string and a drum kit), built
// through the document model and written by the SF2 writer.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "CliArgs.h"
#include "CliSaveTo.h"
#include "CliTarget.h"
#include "CliUserIO.h"
#include "Commands.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kMakeDemoUsage[] =
    "Usage: zanit-cli make-demo OUT [--force]\n"
    "Writes the demo SoundFont: presets Sine Wave (0), Pluck (1), Square Lead (80)\n"
    "and Saw Lead (81) in bank 0, and a drum kit (kick 35-36, snare 38-40, hi-hat\n"
    "42-46) as preset 0 of bank 128. The output is the same on every run.\n"
    "  --force   replace OUT even when it is read-only\n"
    "Exit status 0 on success, 2 on bad arguments or a refused OUT, otherwise\n"
    "the save's result code.\n";

namespace {

constexpr double kPi = 3.14159265358979323846;

// Deterministic noise, so the bank is the same on every run.
struct TNoise {
  // A fixed seed: each new TNoise repeats the same sequence, so the plucked string, snare and
  // hi-hat all start from the same random values.
  uint32_t s = 22222;
  double Next() {
    // A linear congruential step that relies on unsigned 32-bit wraparound.
    s = s * 1664525u + 1013904223u;
    // Uses the upper 24 bits, because the low bits of such a generator repeat after short periods.
    // They are scaled to the range -1 up to but not including 1: 0 gives -1 and 2^23 gives 0.
    return static_cast<double>(s >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }
};

std::vector<int16_t> ToPoints(const std::vector<double>& x, double peak = 0.8) {
  // A tiny start value instead of 0 avoids a division by zero when all points are silent.
  double m = 1e-9;
  for (double v : x) m = std::max(m, std::fabs(v));
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) out[i] = static_cast<int16_t>(std::lround(x[i] / m * peak * 32767.0));
  return out;
}

// `n` points of a waveform with a period of `period` points, made of the
// harmonics `amp(h)` below the Nyquist frequency.
std::vector<int16_t> Harmonics(size_t n, int period, const std::function<double(int)>& amp) {
  std::vector<double> x(n, 0.0);
  // Stops short of half the sampling rate: a period of 100 points gives harmonics 1 to 49, since
  // the 50th would fall exactly on the limit.
  for (int h = 1; 2 * h < period; ++h) {
    const double a = amp(h);
    if (a == 0) continue;
    // Each harmonic completes whole cycles within one period, so the sum repeats every `period`
    // points and can be looped over whole periods without a jump.
    for (size_t i = 0; i < n; ++i) x[i] += a * std::sin(2 * kPi * h * static_cast<double>(i) / period);
  }
  return ToPoints(x);
}

// Plucked-string synthesis with a delay line: one period of noise is read round and round, and
// each value read is replaced by a damped average with its neighbour. The averaging removes high
// frequencies faster than low ones, so the noise turns into a mellowing tone.
std::vector<int16_t> Pluck(size_t n, int period) {
  TNoise noise;
  std::vector<double> line(period);
  for (auto& v : line) v = noise.Next();
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) {
    // The neighbour wraps round at the end of the line: with a period of 84, position 83 is
    // averaged with position 0, which was already renewed in this round.
    const size_t k = i % period, k1 = (i + 1) % period;
    x[i] = line[k];
    // Twice 0.4985 is 0.997, so even a constant signal loses 0.3 percent per round and the string
    // dies away.
    line[k] = 0.4985 * (line[k] + line[k1]);  // the string's damping
  }
  return ToPoints(x);
}

std::vector<int16_t> Kick(size_t n, double rate) {
  std::vector<double> x(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The pitch drops from 120 Hz at the start towards 45 Hz.
    const double f = 45.0 + 75.0 * std::exp(-t / 0.04);
    // The phase is summed up point by point. Computing it as frequency times time would distort
    // the pitch while the frequency is changing.
    phase += 2 * kPi * f / rate;
    x[i] = std::sin(phase) * std::exp(-t / 0.12);
  }
  return ToPoints(x, 0.9);
}

std::vector<int16_t> Snare(size_t n, double rate) {
  TNoise noise;
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Noise for the rattle plus a 185 Hz tone for the drum body, each with its own decay; the tone
    // fades slightly faster.
    x[i] = 0.7 * noise.Next() * std::exp(-t / 0.06) + 0.5 * std::sin(2 * kPi * 185.0 * t) * std::exp(-t / 0.05);
  }
  return ToPoints(x);
}

std::vector<int16_t> HiHat(size_t n, double rate) {
  TNoise noise;
  std::vector<double> x(n);
  double prev = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double v = noise.Next();
    x[i] = (v - prev) * std::exp(-t / 0.025);  // a first difference keeps the highs
    prev = v;
  }
  return ToPoints(x, 0.6);
}

// Key and pitch correction for a sample whose pitch is `hz`.
void SetPitch(RSampleData& sd, double hz) {
  // MIDI key 69 is 440 Hz and an octave is 12 keys, so the result is a key number with a fraction.
  const double key = 69.0 + 12.0 * std::log2(hz / 440.0);
  const int k = static_cast<int>(std::nearbyint(key));
  sd.OriginalKey = static_cast<uint8_t>(k);
  // The correction in cents has the opposite sign to the error: 441 Hz is key 69.04, so a sample
  // that is 4 cents sharp gets key 69 and -4. Rounding to the nearest key keeps it within 50
  // cents, which fits the 8-bit field.
  sd.Correction = static_cast<int8_t>(std::nearbyint(-(key - k) * 100.0));
}

// Appends elements to the document and returns plain pointers to them. The document owns the
// objects through unique_ptr, so the pointers stay valid when its lists grow. Samples must be made
// before the splits that use them, and instruments before their presets.
struct TBuilder {
  TSf2Riff& doc;

  RSampleData* Sample(const std::string& name, std::vector<int16_t> pts, uint32_t rate, uint32_t loopStart,
                      uint32_t loopEnd) {
    auto sd = std::make_unique<RSampleData>();
    sd->SName = name;
    // Read before the points are moved into the wave data below, after which the vector no longer
    // holds them.
    sd->NumSamples = static_cast<uint32_t>(pts.size());
    sd->SampleRate = rate;
    sd->Startloop = loopStart;
    sd->Endloop = loopEnd;
    sd->wChanged = true;
    // Taken before the move, which leaves sd null.
    RSampleData* p = sd.get();
    doc.AllSamples.push_back(std::move(sd));
    doc.SetWave(p, std::make_shared<const TWaveData>(std::move(pts)), nullptr);
    return p;
  }

  static void Set(TGenSlots& g, int gen, int amount) {
    g[gen].Defined = true;
    // Negative amounts are stored as 16-bit two's complement: -1200 becomes 0xFB50.
    g[gen].Amount = static_cast<uint16_t>(static_cast<int16_t>(amount));
  }
  static void SetRange(TGenSlots& g, int gen, int lo, int hi) {
    g[gen].Defined = true;
    // The low end goes in the low byte and the high end in the high byte, so keys 35 to 36 become
    // 0x2423. Both ends must lie within 0 to 255 to stay in their bytes.
    g[gen].Amount = static_cast<uint16_t>(lo | (hi << 8));
  }

  // An instrument with a global split of `global` generators.
  RInstData* Inst(const std::string& name, const std::vector<std::pair<int, int>>& global) {
    auto id = std::make_unique<RInstData>();
    id->Sf2 = &doc;
    id->IName = name;
    // Creates the global split at index 0 even when no generators are given. Split() appends after
    // it, and RunInfo relies on that position when it counts from 1.
    id->SplitIGENs.resize(1);
    for (auto [g, a] : global) Set(id->SplitIGENs[0].Gens, g, a);
    RInstData* p = id.get();
    doc.AllInsts.push_back(std::move(id));
    return p;
  }

  // Adds a split for keys lo to hi, both included. The generators in `gens` belong to this split,
  // in addition to those in the instrument's global split.
  void Split(RInstData* id, RSampleData* sd, int lo, int hi, const std::vector<std::pair<int, int>>& gens = {}) {
    RInstGenList z;
    SetRange(z.Gens, gKeyRange, lo, hi);
    for (auto [g, a] : gens) Set(z.Gens, g, a);
    z.Sample = sd;
    Set(z.Gens, gSampleID, 0);  // renumbered when written
    id->SplitIGENs.push_back(std::move(z));
  }

  void Preset(const std::string& name, int bank, int preset, RInstData* id) {
    auto pd = std::make_unique<RPresetData>();
    pd->Sf2 = &doc;
    pd->PresetName = name;
    pd->Bank = static_cast<uint8_t>(bank);
    pd->Preset = static_cast<uint8_t>(preset);
    // Layer 0 is the global layer and stays empty; layer 1 is the one that carries the instrument.
    pd->Layers.resize(2);
    pd->Layers[1].Instrument = id;
    // Marks the generator as present with a number of 0; the instrument meant is the one in the
    // pointer above.
    Set(pd->Layers[1].Gens, gInstrument, 0);
    doc.AllPresets.push_back(std::move(pd));
  }
};

// Builds from the bottom up: samples, instruments, then presets, since each level points to the
// one below. Nothing here depends on time or real randomness, which keeps the output the same on
// every run.
void BuildDemo(TSf2Riff& doc) {
  doc.INAM = "Zanit Demo";
  doc.ISNG = "E-mu 10K1";
  doc.IENG = "Zanit";
  doc.ISFT = "Zanit";
  doc.IPRD.clear();
  doc.ICOP = "Public domain";
  doc.ICRD.clear();  // no date, so every run writes the same file
  doc.ICMT = "Synthesised waveforms, a plucked string and a small drum kit.";
  doc.ifil = {2, 1};

  TBuilder b{doc};
  // Looped waveforms: 100-point cycles at 44100 Hz (441 Hz), 20 cycles,
  // looped over the 18 in the middle.
  const int period = 100;
  const size_t n = 20 * period;
  // The first harmonic alone gives a pure sine. The loop from 100 to 1900 spans 18 whole cycles,
  // so its end meets its start at the same phase.
  auto sine = b.Sample("Sine", Harmonics(n, period, [](int h) { return h == 1 ? 1.0 : 0.0; }), 44100, period,
                       19 * period);
  // Each harmonic h has strength 1/h with alternating sign, 1, -1/2, 1/3 and so on, which adds up
  // to a sawtooth.
  auto saw = b.Sample("Saw", Harmonics(n, period, [](int h) { return (h % 2 ? 1.0 : -1.0) / h; }), 44100, period,
                      19 * period);
  // Odd harmonics alone at strength 1/h add up to a square wave.
  auto square = b.Sample("Square", Harmonics(n, period, [](int h) { return h % 2 ? 1.0 / h : 0.0; }), 44100, period,
                         19 * period);
  // 44100 / 100 is 441 Hz, so all three get key 69 with a correction of -4 cents.
  for (auto* sd : {sine, saw, square}) SetPitch(*sd, 44100.0 / period);
  // The plucked string: one second at 22050 Hz; the delay line plus the
  // averaging filter make a period of 84.5 points.
  auto pluck = b.Sample("Pluck", Pluck(22050, 84), 22050, 0, 0);
  // About 260.9 Hz, slightly below middle C, which gives key 60 and a correction of +4 cents.
  SetPitch(*pluck, 22050.0 / 84.5);
  // At 22050 Hz the three drums last about 0.35, 0.25 and 0.12 seconds. They have no loop and play
  // once.
  auto kick = b.Sample("Kick", Kick(7700, 22050), 22050, 0, 0);
  auto snare = b.Sample("Snare", Snare(5500, 22050), 22050, 0, 0);
  auto hat = b.Sample("Hi-Hat", HiHat(2600, 22050), 22050, 0, 0);
  // The drums have no exact pitch, so the root key is set by hand to a key inside the range of
  // each split.
  kick->OriginalKey = 36;
  snare->OriginalKey = 38;
  hat->OriginalKey = 42;

  // Envelope times in timecents: 1200 * log2(seconds).
  auto iSine = b.Inst("Sine", {{gAttackVolEnv, -3986}, {gReleaseVolEnv, -1200}, {gSampleModes, 1}});
  b.Split(iSine, sine, 0, 127);
  // A faster attack of about 0.05 seconds. The cutoff of 9600 cents is about 2093 Hz and takes the
  // edge off the saw's many harmonics.
  auto iSaw = b.Inst("Saw", {{gAttackVolEnv, -5186}, {gReleaseVolEnv, -2000}, {gInitialFilterFc, 9600},
                             {gSampleModes, 1}, {gInitialAttenuation, 40}});
  b.Split(iSaw, saw, 0, 127);
  auto iSquare = b.Inst("Square", {{gAttackVolEnv, -5186}, {gReleaseVolEnv, -2000}, {gSampleModes, 1},
                                   {gInitialAttenuation, 40}});
  b.Split(iSquare, square, 0, 127);
  // No sample mode is set: the string was made without a loop and fades by itself.
  auto iPluck = b.Inst("Pluck", {{gReleaseVolEnv, -1200}});
  b.Split(iPluck, pluck, 0, 127);
  // A scale tuning of 0 makes every key in a split sound at the same pitch, so keys 38 to 40 all
  // give the same snare.
  auto iDrums = b.Inst("Drum Kit", {{gScaleTuning, 0}, {gReleaseVolEnv, -1200}});
  b.Split(iDrums, kick, 35, 36);
  b.Split(iDrums, snare, 38, 40);
  // Notes that share an exclusive class cut each other off, so a new hi-hat stroke ends the one
  // before it.
  b.Split(iDrums, hat, 42, 46, {{gExclusiveClass, 1}});

  b.Preset("Sine Wave", 0, 0, iSine);
  b.Preset("Pluck", 0, 1, iPluck);
  b.Preset("Square Lead", 0, 80, iSquare);
  b.Preset("Saw Lead", 0, 81, iSaw);
  b.Preset("Demo Drum Kit", 128, 0, iDrums);
  for (auto& id : doc.AllInsts) GetNumIGENS(id.get());
  for (size_t i = 0; i < doc.AllPresets.size(); ++i) doc.GetNumPGENS(i);
}

}  // namespace

// Parses, checks OUT, builds the bank in memory and saves it. The document is created under the
// name of OUT, and nothing is read from an existing file.
int RunMakeDemo(const TArgs& args) {
  TSaveOptions options;
  std::vector<std::string> files;
  if (!ParseFilesAndForce(args, "make-demo", files, options.Force)) return 2;
  if (files.size() != 1) {
    std::fputs(kMakeDemoUsage, stderr);
    return 2;
  }
  std::string out = files[0];
  // There are no input files here, so the list that OUT is compared with is empty.
  if (const int rc = CheckTarget("make-demo", out, TTargetKind::Sf2, {}, options.Force)) return rc;
  TCliUserIOScope ui;
  TSf2Riff doc(out, false, false, true);
  BuildDemo(doc);
  doc.newFile = false;  // the name is given: no save-as
  return SaveExitStatus(SaveDocumentTo(doc, out, "make-demo", options));
}

}  // namespace zanit::cli
