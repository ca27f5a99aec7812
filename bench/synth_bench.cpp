// Rendering speed of the synthesizer against FluidSynth on the same dense
// MIDI file (about 150 voices for a minute) with FluidR3_GM, no reverb or
// chorus on either side. Prints multiples of real time and their ratios:
// Zanit "Normal" against FluidSynth's default (4-point) interpolation, and
// Zanit "Perfect" against FluidSynth's 7-point interpolation.
// Then the offline render on all cores against one (wall times; the
// output is the same).
// Options: --runs N (rounds, the least time counts), --seconds S (MIDI
// length), --bank FILE, --no-fluid, --normal-only, --perfect-only,
// --threads N (for the last figure; default: one per core), --offline-only
// (only the last figure).
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Cores.h"
#include "Sf2File_IO_2.h"
#include "SynthRender.h"
#include "VoiceRender.h"

using namespace zanit;
namespace fs = std::filesystem;

namespace {

void PutVarLen(std::vector<uint8_t>& t, uint32_t d) {
  uint8_t buf[5];
  int n = 0;
  buf[n++] = d & 0x7F;
  while (d >>= 7) buf[n++] = static_cast<uint8_t>((d & 0x7F) | 0x80);
  while (n) t.push_back(buf[--n]);
}

// Four channels of sustained sounds (strings, organ, pad, choir) and a
// piano: a new note every 100 ms held for 7 s, about 70 notes at once, most
// of them stereo pairs.
void WriteDenseMidi(const std::string& path, double seconds) {
  struct Ev {
    uint32_t tick;
    uint8_t b[3];
    int n;
  };
  std::vector<Ev> evs;
  const int programs[5] = {48, 19, 89, 52, 0};
  for (int c = 0; c < 5; ++c)
    evs.push_back({0, {static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(programs[c]), 0}, 2});
  const uint32_t ticksPerSec = 960;
  uint32_t seed = 12345;
  for (double t = 0; t + 7 < seconds; t += 0.1) {
    seed = seed * 1103515245 + 12345;
    const int c = (seed >> 16) % 5;
    const int key = 40 + static_cast<int>((seed >> 8) % 40);
    const auto on = static_cast<uint32_t>(t * ticksPerSec), off = static_cast<uint32_t>((t + 7) * ticksPerSec);
    evs.push_back({on, {static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(key), 90}, 3});
    evs.push_back({off, {static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(key), 0}, 3});
  }
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
  std::vector<uint8_t> trk;
  uint32_t last = 0;
  for (const auto& e : evs) {
    PutVarLen(trk, e.tick - last);
    last = e.tick;
    trk.insert(trk.end(), e.b, e.b + e.n);
  }
  PutVarLen(trk, static_cast<uint32_t>(seconds * ticksPerSec) - last);
  trk.insert(trk.end(), {0xFF, 0x2F, 0});
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) {
    for (int i = 3; i >= 0; --i) f.put(static_cast<char>(v >> (8 * i)));
  };
  f.write("MThd", 4);
  u32(6);
  const uint8_t hdr[] = {0, 0, 0, 1, 0x01, 0xE0};  // 480 ticks per quarter, 120 bpm
  f.write(reinterpret_cast<const char*>(hdr), 6);
  f.write("MTrk", 4);
  u32(static_cast<uint32_t>(trk.size()));
  f.write(reinterpret_cast<const char*>(trk.data()), static_cast<std::streamsize>(trk.size()));
}

// CPU time, not wall time: the machine may be busy with other work, and
// both renderers run on one thread.
double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double ChildrenCpu() {
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6;
}

// The least time of the runs: other work on the machine only adds time.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Render time of the whole file in this process (the bank is loaded once
// before, its sample data on first use in a warm-up run).
double ZanitTime(TSf2Riff& doc, const TMidiFile& mf, TInterpolation interp, double* avgVoices,
                 unsigned threads = 1) {
  TSynth synth;
  synth.Interpolation = interp;
  synth.SetRenderThreads(threads);
  TMidiChannels channels(doc);
  const double sr = synth.SampleRate();
  std::vector<TShortStereoSample> out(synth.BlockLength());
  double voiceSum = 0;
  uint64_t blocks = 0, pos = 0;
  const auto end = static_cast<uint64_t>(mf.Duration * sr);
  size_t next = 0;
  // One thread: its CPU time; several: the wall time they take together.
  const auto clock = [threads] {
    return threads > 1 ? std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()
                       : ThreadCpu();
  };
  const double t0 = clock();
  while (pos < end) {
    while (next < mf.Events.size() && mf.Events[next].Time * sr <= double(pos)) channels.Send(synth, mf.Events[next++]);
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(out.size(), end - pos));
    synth.Render(out.data(), n);
    voiceSum += synth.NumVoices();
    ++blocks;
    pos += n;
  }
  const double t1 = clock();
  if (avgVoices) *avgVoices = voiceSum / double(blocks);
  return t1 - t0;
}

// CPU time of a child process.
double RunTime(const std::string& cmd) {
  const double t0 = ChildrenCpu();
  if (std::system(cmd.c_str()) != 0) return -1;
  return ChildrenCpu() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bank = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  double seconds = 60;
  int runs = 3;
  bool noFluid = false, normal = true, perfect = true, offlineOnly = false;
  unsigned threads = std::max(2u, UsableCores());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--no-fluid")
      noFluid = true;
    else if (a == "--normal-only")
      perfect = false;
    else if (a == "--perfect-only")
      normal = false;
    else if (a == "--offline-only")
      offlineOnly = noFluid = true;
    else if (a == "--bank" && hasValue)
      bank = argv[++i];
    else if (a == "--seconds" && hasValue)
      seconds = std::atof(argv[++i]);
    else if (a == "--threads" && hasValue)
      threads = static_cast<unsigned>(std::max(2, std::atoi(argv[++i])));
    else if (a == "--runs" && hasValue)
      runs = std::max(1, std::atoi(argv[++i]));
  }
  if (!fs::exists(bank)) {
    std::printf("synth_bench: %s not found, skipped\n", bank.c_str());
    return 0;
  }
  const bool haveFluid = !noFluid && std::system("command -v fluidsynth >/dev/null 2>&1") == 0;
  const fs::path dir = fs::temp_directory_path() / ("zanit-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string mid = (dir / "dense.mid").string(), empty = (dir / "empty.mid").string();
  WriteDenseMidi(mid, seconds);
  WriteDenseMidi(empty, 7.05);  // no notes: FluidSynth's start-up and loading alone

  TSf2Riff doc(bank, false);
  TMidiFile mf;
  std::string err;
  if (doc.FileType == 255 || !ReadMidiFile(mid, mf, err)) {
    std::printf("synth_bench: cannot load the bank or the MIDI file %s\n", err.c_str());
    return 1;
  }
  double voices = 0;
  ZanitTime(doc, mf, TInterpolation::Normal, &voices);  // loads the sample data

  std::ofstream(dir / "interp7.txt") << "interp 7\n";
  // FluidSynth's CPU time for the file and for start-up and loading alone
  // (an empty file); its render time is the least of the first less the
  // least of the second, each undisturbed as far as the runs show.
  struct TFluidRuns {
    std::vector<double> full, load;
    bool ok = true;
    double Render() const { return std::max(1e-3, Least(full) - Least(load)); }
  };
  auto fluid = [&](const std::string& extra, TFluidRuns& f) {
    const std::string base =
        "fluidsynth -ni -q -R 0 -C 0 -r 44100 " + extra + " -F " + (dir / "f.wav").string() + " " + bank + " ";
    const double full = RunTime(base + mid + " >/dev/null 2>&1");
    const double load = RunTime(base + empty + " >/dev/null 2>&1");
    f.ok = f.ok && full >= 0 && load >= 0;
    f.full.push_back(full);
    f.load.push_back(load);
  };
  // Each round times all four renderers back to back, so that a change in
  // the machine's load between rounds touches every figure alike.
  std::vector<double> tn, tp, tnPlain, tpPlain, wall1, wallN;
  TFluidRuns f4runs, f7runs;
  const TInterpolation mtMode = normal ? TInterpolation::Normal : TInterpolation::Perfect;
  for (int r = 0; r < runs; ++r) {
    if (normal && !offlineOnly) tn.push_back(ZanitTime(doc, mf, TInterpolation::Normal, nullptr));
    if (perfect && !offlineOnly) tp.push_back(ZanitTime(doc, mf, TInterpolation::Perfect, nullptr));
    // The plain build of the renderer, where the AVX2 one is in use.
    if (WideRendererAvailable() && !offlineOnly) {
      UseWideRenderer(false);
      if (normal) tnPlain.push_back(ZanitTime(doc, mf, TInterpolation::Normal, nullptr));
      if (perfect) tpPlain.push_back(ZanitTime(doc, mf, TInterpolation::Perfect, nullptr));
      UseWideRenderer(true);
    }
    // Wall times for one thread too (a thread's CPU time would hide waits).
    {
      const auto t0 = std::chrono::steady_clock::now();
      ZanitTime(doc, mf, mtMode, nullptr, 1);
      wall1.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    wallN.push_back(ZanitTime(doc, mf, mtMode, nullptr, threads));
    if (haveFluid && normal) fluid("", f4runs);
    if (haveFluid && perfect) fluid("-f " + (dir / "interp7.txt").string(), f7runs);
  }
  const bool fluidOk = f4runs.ok && f7runs.ok;

  std::printf("synth_bench: %.0f s of MIDI, %.0f voices on average, least CPU time of %d runs\n", seconds, voices,
              runs);
  if (offlineOnly) normal = perfect = false;
  const double zn = normal ? Least(tn) : 0, zp = perfect ? Least(tp) : 0;
  if (normal) std::printf("  Zanit Normal      %7.1fx real time\n", mf.Duration / zn);
  if (perfect) std::printf("  Zanit Perfect     %7.1fx real time\n", mf.Duration / zp);
  if (!tnPlain.empty()) std::printf("  Normal, plain build / AVX2 build:  %.2f\n", Least(tnPlain) / zn);
  if (!tpPlain.empty()) std::printf("  Perfect, plain build / AVX2 build: %.2f\n", Least(tpPlain) / zp);
  if (noFluid) {
    std::printf("  FluidSynth not run (--no-fluid)\n");
  } else if (!haveFluid) {
    std::printf("  fluidsynth not installed: no comparison\n");
  } else if (!fluidOk) {
    std::printf("  fluidsynth failed\n");
  } else {
    const double f4 = normal ? f4runs.Render() : 0, f7 = perfect ? f7runs.Render() : 0;
    std::printf("  (FluidSynth: CPU time, start-up and loading subtracted)\n");
    if (normal) std::printf("  FluidSynth 4-point %6.1fx real time\n", mf.Duration / f4);
    if (perfect) std::printf("  FluidSynth 7-point %6.1fx real time\n", mf.Duration / f7);
    if (normal) std::printf("  ratio Normal / FluidSynth default:  %.2f (goal >= 3; 2.25 before)\n", f4 / zn);
    if (perfect) std::printf("  ratio Perfect / FluidSynth 7-point: %.2f (goal >= 1.5; 1.1-1.35 before)\n", f7 / zp);
  }
  const double w1 = Least(wall1), wn = Least(wallN);
  std::printf("  offline render, %s, wall time: 1 thread %.2f s, %u threads %.2f s: %.2fx (target >= 1.8 on 2 cores)\n",
              mtMode == TInterpolation::Normal ? "Normal" : "Perfect", w1, threads, wn, w1 / wn);
  // The machine's speed drifts between rounds; the two runs of one round
  // are next to each other in time.
  std::vector<double> perRound;
  for (size_t i = 0; i < wall1.size(); ++i) perRound.push_back(wall1[i] / wallN[i]);
  std::sort(perRound.begin(), perRound.end());
  std::printf("  offline render, ratio of each round's two runs: median %.2fx (of %.2f-%.2f)\n",
              perRound[perRound.size() / 2], perRound.front(), perRound.back());
  fs::remove_all(dir);
  return 0;
}
