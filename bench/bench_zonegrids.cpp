// The splits grid on the largest instrument of a big bank: the time to fill
// it and paint it, and to commit one typed value and paint again, as
// medians. Runs offscreen; the goal is one 60 Hz frame (16 ms) for each.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Sf2File_IO_2.h"
#include "SplitsForm.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// This thread's CPU time in ms: the figure stays meaningful on a loaded
// machine, where wall time mostly measures the other processes.
double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace zanit;
  const char* path = argc > 1 ? argv[1] : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(path)) {
    std::printf("bench_zonegrids: %s not found, skipped\n", path);
    return 0;
  }
  TSf2Riff doc(path, false);
  RInstData* ID = doc.AllInsts.front().get();
  for (auto& i : doc.AllInsts)
    if (i->numSplits() > ID->numSplits()) ID = i.get();
  TSplitsForm form;
  form.resize(1280, 800);
  form.show();
  QImage img(form.size(), QImage::Format_ARGB32);
  auto paint = [&] {
    QPainter p(&img);
    form.render(&p);
  };
  std::vector<double> fill, edit, paintOnly, update;
  for (int i = 0; i < 25; ++i) {
    double t0 = CpuMs();
    form.SplitsUpdate(nullptr, -1);
    form.SplitsUpdate(ID, 1);
    paint();
    fill.push_back(CpuMs() - t0);
    t0 = CpuMs();
    paint();
    paintOnly.push_back(CpuMs() - t0);
    t0 = CpuMs();
    form.SplitsUpdate(ID, 1);
    update.push_back(CpuMs() - t0);
    // Alternate between two values so every commit changes the split.
    const QModelIndex cell = form.Model()->index(form.Model()->RowOfGen(gCoarseTune), 2);
    t0 = CpuMs();
    form.Model()->setData(cell, i % 2 ? "3" : "4", Qt::EditRole);
    paint();
    edit.push_back(CpuMs() - t0);
  }
  std::printf("instrument \"%s\": %d splits\n", ID->IName.c_str(), ID->numSplits() - 1);
  std::printf("fill + paint:         median %6.2f ms CPU (goal 16 ms)\n", Median(fill));
  std::printf("paint alone:          median %6.2f ms CPU\n", Median(paintOnly));
  std::printf("rebuild alone:        median %6.2f ms CPU\n", Median(update));
  std::printf("commit value + paint: median %6.2f ms CPU (goal 16 ms)\n", Median(edit));
  return 0;
}
