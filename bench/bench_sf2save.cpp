// Opens and saves a large bank (FluidR3_GM.sf2 unless a path is given) to a
// new file several times; prints the median time and peak memory beside the
// time of copying the same file with cp, and of cp followed by a flush to
// disk (the save flushes its file before it renames it into place).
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

double TimeCommand(const std::string& cmd) {
  const auto t0 = Clock::now();
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
  return std::chrono::duration<double>(Clock::now() - t0).count();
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

  std::vector<double> save, copy, copySync;
  for (int i = 0; i < runs; ++i) {
    const fs::path out = dir / "saved.sf2";
    fs::remove(out);
    const auto t0 = Clock::now();
    zanit::TSf2Riff doc(src, false);
    std::string name = out.string();
    bool snap = false;
    const int r = doc.FileType == 1 ? zanit::SaveSf2File(doc, name, false, true, false, false, snap) : -100;
    save.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    if (r != 0) {
      std::fprintf(stderr, "bench_sf2save: save failed with %d\n", r);
      return 1;
    }
    fs::remove(dir / "copy.sf2");
    copy.push_back(TimeCommand("cp '" + src + "' '" + (dir / "copy.sf2").string() + "'"));
    fs::remove(dir / "copy.sf2");
    copySync.push_back(TimeCommand("cp '" + src + "' '" + (dir / "copy.sf2").string() + "' && sync '" +
                                   (dir / "copy.sf2").string() + "'"));
  }
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  const double s = Median(save), c = Median(copy), cs = Median(copySync);
  std::printf("bench_sf2save: %s (%.1f MB), %d runs\n", src.c_str(), static_cast<double>(fs::file_size(src)) / 1e6,
              runs);
  std::printf("  open + save      median %8.3f s\n", s);
  std::printf("  cp               median %8.3f s   (save / cp        = %.2f)\n", c, s / c);
  std::printf("  cp + sync        median %8.3f s   (save / cp + sync = %.2f)\n", cs, s / cs);
  std::printf("  peak memory (max RSS)   %8.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
