// Opens and saves a large bank (FluidR3_GM.sf2 unless a path is given) to a
// new file several times; prints the median wall and CPU time and peak
// memory beside the times of copying the same file with cp, and of cp
// followed by a flush to disk (the save flushes its file before it renames
// it into place). The save runs twice: untouched sample data read into the
// write buffer and written in 1 MB blocks (the default), and copied by the
// kernel one sample at a time (copy_file_range).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Sf2File_IO_2.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double CpuSeconds(int who) {
  struct rusage ru {};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct TTimes {
  std::vector<double> Wall, Cpu, Open;
};

void TimeCommand(const std::string& cmd, TTimes& t) {
  const double c0 = CpuSeconds(RUSAGE_CHILDREN);
  const auto t0 = Clock::now();
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  t.Wall.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  t.Cpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - c0);
}

bool TimeSave(const std::string& src, const fs::path& out, bool kernelCopy, TTimes& t) {
  fs::remove(out);
  zanit::TSafeFile::SetKernelCopy(kernelCopy);
  const double c0 = CpuSeconds(RUSAGE_SELF);
  const auto t0 = Clock::now();
  zanit::TSf2Riff doc(src, false);
  t.Open.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  std::string name = out.string();
  bool snap = false;
  const int r = doc.FileType == 1 ? zanit::SaveSf2File(doc, name, false, true, false, false, snap) : -100;
  t.Wall.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  t.Cpu.push_back(CpuSeconds(RUSAGE_SELF) - c0);
  if (r != 0) std::fprintf(stderr, "bench_sf2save: save failed with %d\n", r);
  return r == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string src = argc > 1 ? argv[1] : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!fs::exists(src)) {
    std::printf("bench_sf2save: %s not found, skipped\n", src.c_str());
    return 0;
  }
  char tmpl[] = "/tmp/zanit-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  zanit::TStderrUserIO io;
  zanit::SetUserIO(&io);

  TTimes save, saveKernel, copy, copySync;
  const fs::path out = dir / "saved.sf2", cp = dir / "copy.sf2";
  const std::string cpCmd = "cp '" + src + "' '" + cp.string() + "'";
  for (int i = 0; i < runs; ++i) {
    if (!TimeSave(src, out, false, save) || !TimeSave(src, out, true, saveKernel)) return 1;
    fs::remove(cp);
    TimeCommand(cpCmd, copy);
    fs::remove(cp);
    TimeCommand(cpCmd + " && sync '" + cp.string() + "'", copySync);
  }
  zanit::TSafeFile::SetKernelCopy(false);
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  const double cs = Median(copySync.Wall);
  std::printf("bench_sf2save: %s (%.1f MB), %d runs, medians\n", src.c_str(),
              static_cast<double>(fs::file_size(src)) / 1e6, runs);
  std::printf("                              wall s   CPU s   wall / (cp + sync)\n");
  const auto row = [cs](const char* what, const TTimes& t) {
    std::printf("  %-26s %7.3f %7.3f   %5.2f\n", what, Median(t.Wall), Median(t.Cpu), Median(t.Wall) / cs);
  };
  row("open + save", save);
  row("open + save (kernel copy)", saveKernel);
  row("cp", copy);
  row("cp + sync", copySync);
  std::printf("  (of which open: %.3f s)\n", Median(save.Open));
  std::printf("  save CPU, kernel copy / 1 MB blocks = %.2f\n", Median(saveKernel.Cpu) / Median(save.Cpu));
  std::printf("  peak memory (max RSS)   %8.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
