// Compressed banks: opening MuseScore_General_Lite.sf3 against opening its
// SF2 conversion (the same presets), decoding all its samples against
// FluidSynth loading it fully, and compressing FluidR3_GM.sf2.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Cores.h"
#include "Sf2File_IO_2.h"
#include "Sf2Writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Times each call of f separately, including the destruction of whatever f creates, and returns
// the middle of the sorted times, so one slow outlier has no effect. For an even count it is the
// upper of the two middle values: 30 runs give ms[15], the 16th smallest. runs must be at least 1,
// as ms[0] is read even then.
template <class F>
double Median(int runs, F f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    ms.push_back(Ms(t0, Clock::now()));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Seconds of a shell command, or -1 when it failed.
double CommandMs(const std::string& cmd) {
  const auto t0 = Clock::now();
  const int r = std::system((cmd + " >/dev/null 2>&1").c_str());
  return r == 0 ? Ms(t0, Clock::now()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zanit;
  const std::string sf3 = argc > 1 ? argv[1] : "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";
  const std::string fluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!fs::exists(sf3)) {
    std::printf("bench_sf3: %s not found, skipped\n", sf3.c_str());
    return 0;
  }
  // The process id in the name keeps two runs at the same time out of each other's files.
  const fs::path tmp = fs::temp_directory_path() / ("zanit-bench-sf3-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  bool snap = false;

  // The SF2 conversion: the same presets, instruments and samples.
  const std::string sf2 = (tmp / "conversion.sf2").string();
  {
    // The block ends the document's life here, before the timed opens of both files begin.
    TSf2Riff doc(sf3, false);
    std::string name = sf2;
    if (SaveSf2File(doc, name, true, true, false, false, snap) != srOk) return 1;
  }
  const double open3 = Median(30, [&] { TSf2Riff d(sf3, false); });
  const double open2 = Median(30, [&] { TSf2Riff d(sf2, false); });
  std::printf("open %s\n", fs::path(sf3).filename().c_str());
  std::printf("  median open time      %8.2f ms  (target < 15 ms, nothing decoded)\n", open3);
  // Above 1 the compressed bank opens more slowly: 12 ms against 8 ms prints 1.50.
  std::printf("  its SF2 conversion    %8.2f ms  (ratio %.2f)\n", open2, open3 / open2);

  // Decoding everything: on one core, on all, and FluidSynth loading every
  // sample (dynamic loading off) minus FluidSynth without a bank.
  const unsigned cores = UsableCores();
  // Each run opens a new document, so no run finds samples decoded by the one before; the opening
  // is therefore part of the time, here and in decN.
  const double dec1 = Median(3, [&] {
    TSf2Riff d(sf3, false);
    d.LoadAllWaves(1);
  });
  const double decN = Median(3, [&] {
    TSf2Riff d(sf3, false);
    d.LoadAllWaves(0);
  });
  std::printf("decode all samples\n");
  std::printf("  one thread            %8.0f ms\n", dec1);
  std::printf("  %u threads             %8.0f ms\n", cores, decN);
  if (std::system("command -v fluidsynth >/dev/null 2>&1") == 0) {
    const std::string fluid = "fluidsynth -ni -q -a file -o audio.file.name=/dev/null -o synth.dynamic-sample-loading=0 ";
    std::vector<double> with, without;
    // The two commands alternate, so a slow spell of the machine tends to touch both lists. With
    // three runs each, element 1 after sorting is the median.
    for (int i = 0; i < 3; ++i) {
      with.push_back(CommandMs(fluid + "'" + sf3 + "'"));
      without.push_back(CommandMs(fluid));
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    // For example, 900 ms with the bank and 100 ms without leave 800 ms; against a decN of 400 ms
    // the ratio is 2.00, so higher favours this decoder.
    const double f = with[1] - without[1];
    std::printf("  FluidSynth loading it %8.0f ms  (ratio %.2f, goal >= 1.5)\n", f, f / decN);
  }

  // Compressing a large SF2 bank.
  if (fs::exists(fluidR3)) {
    TSf2Riff doc(fluidR3, false);
    std::string name = (tmp / "fluidr3.sf3").string();
    // The clock starts after the document is open, so the figure covers the save call alone.
    const auto t0 = Clock::now();
    const int r = SaveSf2File(doc, name, true, true, false, false, snap);
    const double ms = Ms(t0, Clock::now());
    std::printf("save FluidR3_GM.sf2 as SF3 (quality %.1f)\n", kDefaultVorbisQuality);
    std::printf("  time                  %8.0f ms  (%s, %.1f MB from %.1f MB)\n", ms, r == srOk ? "ok" : "failed",
                fs::file_size(name) / 1048576.0, fs::file_size(fluidR3) / 1048576.0);
  }
  std::error_code ec;
  // With an error code passed in, a failed removal does not throw, and the benchmark still ends
  // with 0.
  fs::remove_all(tmp, ec);
  return 0;
}
