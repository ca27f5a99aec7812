// The sample editor's costs: a waveform redraw of a 10-minute 44.1 kHz
// sample at 1:1 and 1:1024 (from the min/max pyramid, beside one plain scan
// of every frame in view as the baseline), detection on 131072 points, and
// the pitch change and the equalizer over one million frames. Prints
// medians in milliseconds.
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Equalizer.h"
#include "PitchChange.h"
#include "Spectrum.h"
#include "WaveView.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each call of f by itself and returns the middle time. With the odd counts used here that
// is the true median: 21 runs take index 10 of the sorted times.
template <class F>
double MedianMs(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// A 440 Hz tone riding on a slow 3.1 Hz wave. The two amplitudes add up to at most 13000, so the
// cast to 16 bits cannot overflow.
std::vector<int16_t> Tone(size_t n) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100) +
                                3000 * std::sin(2 * M_PI * 3.1 * double(i) / 44100));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace zanit;

  // 600 s at 44100 Hz make 26,460,000 frames.
  const size_t frames = 600 * 44100;
  auto data = std::make_shared<const std::vector<int16_t>>(Tone(frames));
  std::vector<double> build;
  TWavePyramid pyr;
  // Each run assigns to pyr, so the last pyramid built is the one the view and the column test
  // use.
  const double buildMs = MedianMs(3, [&] { pyr = TWavePyramid(data); });
  TSampleWork w;
  w.SampleDataX.NumSamples = static_cast<uint32_t>(frames);
  w.LoopStart = 1000000;
  w.LoopEnd = 2000000;
  TWaveView view;
  // The view gets a pointer to w. w is declared first, so it is destroyed after the view.
  view.SetWork(&w);
  view.SetPyramid(pyr);
  view.resize(1200, 300);
  // Takes its size from the view, so it must come after the resize.
  QImage img(view.size(), QImage::Format_RGB32);
  std::printf("pyramid build, %zu frames: %.1f ms (once per shown sample or edit)\n", frames, buildMs);
  {
    // Writing the result to a volatile keeps the compiler from dropping the loop as unused work.
    volatile int sink = 0;
    const double mm = MedianMs(21, [&] {
      int acc = 0;
      // 1200 columns of 22050 frames cover exactly the 26,460,000 frames; column 1 asks for 22050
      // to 44100.
      for (int x = 0; x < 1200; ++x) acc += pyr.MinMax(size_t(x) * 22050, size_t(x + 1) * 22050).first;
      sink = acc;
    });
    std::printf("min/max of 1200 columns at 1:1: %.3f ms\n", mm);
  }
  for (int zoom : {1, 1024}) {
    view.ZoomLevel = zoom;
    view.ViewStart = 0;
    // ViewStop is the last frame in view, itself included. Zoom 1 shows the whole sample; zoom
    // 1024 shows frames 0 to 25839, about 21.5 for each of the 1200 columns.
    view.ViewStop = static_cast<int64_t>(frames - 1) / zoom;
    view.LoopOverlay = zoom > 1;
    const double paint = MedianMs(21, [&] { view.render(&img); });
    // Baseline: one min/max pass over every frame in view, no drawing.
    volatile int sink = 0;
    const double scan = MedianMs(5, [&] {
      // Each starts at the far end of the 16-bit range, so the first frame replaces both.
      int16_t mn = 32767, mx = -32768;
      for (int64_t i = view.ViewStart; i <= view.ViewStop; ++i) {
        mn = std::min(mn, (*data)[static_cast<size_t>(i)]);
        mx = std::max(mx, (*data)[static_cast<size_t>(i)]);
      }
      sink = mn + mx;
    });
    std::printf("redraw at 1:%d: %.2f ms (goal < 4 ms); plain scan of the view: %.2f ms\n", zoom, paint, scan);
  }

  const double fft = MedianMs(11, [&] { (void)CalcFFT(data->data(), 131072, 44100); });
  std::printf("FFT + detection, 131072 points: %.2f ms (goal < 20 ms)\n", fft);

  // Copied once outside the timing. It is const, so every run of the pitch change and the
  // equalizer starts from the same frames.
  const std::vector<int16_t> million(data->begin(), data->begin() + 1000000);
  for (float p : {PitchFactor(62, 60, 0), PitchFactor(55, 60, 0)}) {
    // The output capacity is worked out from the same p and frame count as the resampling, and its
    // small cost is part of the time.
    const double ms = MedianMs(5, [&] { (void)ResampleFrames(million.data(), million.size(), p, PitchCapacity(1000000, p)); });
    std::printf("pitch change p=%.4f, 1M frames: %.1f ms (goal < 300 ms)\n", double(p), ms);
  }
  const double eq = MedianMs(5, [&] {
    (void)ApplyEQ(million, 44100, {3, -2, 0, 5, 0, -6, 0, 2}, TNormalize::Maximum);
  });
  std::printf("equalizer, 1M frames: %.1f ms (goal < 300 ms)\n", eq);
  return 0;
}
