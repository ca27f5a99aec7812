// Saves every preset of a large bank (FluidR3_GM.sf2 unless a path is given)
// as a file of its own, and compares the time with one open + save of the
// whole bank measured in the same run. Each exported file holds only its own
// samples, so the export writes little more than the bank's sample data.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PresetExport.h"
#include "Sf2File_IO_2.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// v comes by value, so the sort leaves the caller's order of runs alone. v must hold at least one
// time. An even count gives the upper of the two middle values: 4 runs take index 2, the third
// smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Adds up the files directly in dir; subfolders are not entered.
uint64_t FolderBytes(const fs::path& dir) {
  uint64_t n = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string src = argc > 1 ? argv[1] : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  // The run count is the second argument, so it can only be set together with a bank path.
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (!fs::exists(src)) {
    std::printf("bench_presetexport: %s not found, skipped\n", src.c_str());
    return 0;
  }
  char tmpl[] = "/tmp/zanit-bench-XXXXXX";
  // mkdtemp writes the real name over the X's in tmpl, so dir must be set after this call.
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  zanit::TStderrUserIO io;
  zanit::SetUserIO(&io);

  std::vector<double> save, exportAll;
  int presets = 0;
  uint64_t exportedBytes = 0;
  for (int i = 0; i < runs; ++i) {
    const fs::path out = dir / "saved.sf2";
    // Deleted before the clock starts, so each round saves to a new file and the removal is not
    // timed.
    fs::remove(out);
    auto t0 = Clock::now();
    {
      // doc lives only in this block, so the time takes in the open, the save and the release of
      // the document.
      zanit::TSf2Riff doc(src, false);
      std::string name = out.string();
      bool snap = false;
      if (doc.FileType != 1 || zanit::SaveSf2File(doc, name, false, true, false, false, snap) != 0) {
        std::fprintf(stderr, "bench_presetexport: save failed\n");
        return 1;
      }
    }
    save.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    fs::remove(out);

    const fs::path folder = dir / "presets";
    fs::remove_all(folder);
    fs::create_directory(folder);
    t0 = Clock::now();
    {
      zanit::TSf2Riff doc(src, false);
      std::vector<zanit::RPresetData*> all;
      // These pointers are borrowed from doc.AllPresets; doc must outlive the export.
      for (auto& p : doc.AllPresets) all.push_back(p.get());
      const zanit::TPresetExportResult r = zanit::SavePresetsAsFiles(&doc, all, folder.string());
      // A short count fails the run as well, so a printed time stands for a complete export.
      if (r.Failed || r.Saved != static_cast<int>(all.size())) {
        std::fprintf(stderr, "bench_presetexport: %d of %zu presets saved\n", r.Saved, all.size());
        return 1;
      }
      presets = r.Saved;
    }
    exportAll.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    // Read after the clock has stopped. The folder is emptied each round, so this is the size of
    // one export, not a running total.
    exportedBytes = FolderBytes(folder);
  }
  struct rusage ru {};
  // The peak covers the whole process, saves and exports together. Linux gives it in kB, hence the
  // division by 1024 below.
  getrusage(RUSAGE_SELF, &ru);
  const double s = Median(save), e = Median(exportAll);
  std::printf("bench_presetexport: %s (%.1f MB), %d runs\n", src.c_str(),
              static_cast<double>(fs::file_size(src)) / 1e6, runs);
  std::printf("  open + save of the bank        median %8.3f s\n", s);
  std::printf("  open + %3d presets as files    median %8.3f s   (export / save = %.2f)\n", presets, e, e / s);
  std::printf("  bytes written by the export    %8.1f MB\n", static_cast<double>(exportedBytes) / 1e6);
  std::printf("  peak memory (max RSS)          %8.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
