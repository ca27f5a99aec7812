// Cost of one live block: the synthesizer's render of 64- and 256-frame
// blocks with 64 and 256 sounding voices, as a share of the block's
// real-time budget (the time the block lasts at 44100 Hz). Thread CPU time,
// so other work on the machine adds little; median and 99th percentile of
// the blocks, the least of three runs.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Sf2File_IO_2.h"
#include "SynthRender.h"

using namespace zanit;

namespace {

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// An in-memory instrument: one looped sine sample over the whole keyboard,
// so every note is one voice that sounds until it is released.
struct TBenchBank {
  TSf2Riff Doc{"/tmp/zanit-bench-engine.sf2", false, false, true};
  RInstData* Inst = nullptr;

  TBenchBank() {
    std::vector<int16_t> pts(44100);
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = static_cast<int16_t>(std::lround(12000 * std::sin(i * 0.0627)));
    auto sd = std::make_unique<RSampleData>();
    sd->NumSamples = static_cast<uint32_t>(pts.size());
    sd->SampleRate = 44100;
    sd->OriginalKey = 60;
    sd->Startloop = 100;
    sd->Endloop = 44000;
    sd->SName = "sine";
    sd->Wave = std::make_shared<const TWaveData>(std::move(pts));
    auto id = std::make_unique<RInstData>();
    id->Sf2 = &Doc;
    id->IName = "bench";
    id->SplitIGENs.emplace_back();  // global split
    RInstGenList s;
    s.Sample = sd.get();
    s.Gens[gSampleID].Defined = true;
    s.Gens[gSampleModes] = {true, 1};
    id->SplitIGENs.push_back(s);
    Inst = id.get();
    Doc.AllSamples.push_back(std::move(sd));
    Doc.AllInsts.push_back(std::move(id));
  }
};

struct TFigures {
  double Median, P99;
};

TFigures Run(TBenchBank& bank, uint32_t frames, int voices, TInterpolation interp) {
  TSynth synth(TSynthConfig{44100, frames, static_cast<uint32_t>(voices), static_cast<uint32_t>(voices)});
  synth.Interpolation = interp;
  TPlaySource src;
  src.Instrument = bank.Inst;
  for (int i = 0; i < voices; ++i) synth.NoteOn(i % 16, 36 + i % 64, 60 + i % 60, src);
  std::vector<TShortStereoSample> out(frames);
  for (int i = 0; i < 50; ++i) synth.Render(out.data(), frames);  // past the attacks
  const int blocks = static_cast<int>(std::max<uint32_t>(400, 3 * 44100 / frames));
  std::vector<double> t(blocks);
  for (int i = 0; i < blocks; ++i) {
    const double t0 = ThreadCpu();
    synth.Render(out.data(), frames);
    t[i] = ThreadCpu() - t0;
  }
  if (synth.NumVoices() != voices) std::printf("  (only %d voices sounded)\n", synth.NumVoices());
  std::sort(t.begin(), t.end());
  const double budget = frames / 44100.0;
  return {t[t.size() / 2] / budget, t[t.size() * 99 / 100] / budget};
}

}  // namespace

int main() {
  TBenchBank bank;
  std::printf("engine_block_bench: render time of one block as a share of its real-time budget\n");
  std::printf("  %-8s %6s %6s %10s %10s\n", "interp", "frames", "voices", "median", "99th pct");
  for (TInterpolation interp : {TInterpolation::Normal, TInterpolation::Perfect})
    for (uint32_t frames : {64u, 256u})
      for (int voices : {64, 256}) {
        TFigures best{1e9, 1e9};
        for (int r = 0; r < 3; ++r) {
          const TFigures f = Run(bank, frames, voices, interp);
          best.Median = std::min(best.Median, f.Median);
          best.P99 = std::min(best.P99, f.P99);
        }
        std::printf("  %-8s %6u %6d %9.1f%% %9.1f%%\n", interp == TInterpolation::Normal ? "Normal" : "Perfect",
                    frames, voices, 100 * best.Median, 100 * best.P99);
      }
  return 0;
}
