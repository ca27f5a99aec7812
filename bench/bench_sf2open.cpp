// Opening a large bank: median time of repeated opens and the memory an open
// document holds. An open reads only the tables; sample data loads on demand.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Sf2File_IO_2.h"

namespace {

// Resident set size in kB, from /proc.
long RssKb() {
  // The file holds one "label: value" pair on each line. rfind with position 0 matches only at the
  // start of a line, and stol skips the blanks and stops before the unit: "VmRSS:   20480 kB"
  // gives 20480.
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  // Reached when the file cannot be opened or has no such line.
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zanit;
  const std::string path = argc > 1 ? argv[1] : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  if (!std::filesystem::exists(path)) {
    std::printf("bench_sf2open: %s not found, skipped\n", path.c_str());
    return 0;
  }
  const int runs = 30;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    // doc is destroyed at the end of each round, after t1, so closing is not timed.
    TSf2Riff doc(path, false);
    auto t1 = std::chrono::steady_clock::now();
    if (doc.FileType == 255) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  // Once sorted, ms[0] is the least time, ms[29] the greatest and ms[15] the median printed below.
  std::sort(ms.begin(), ms.end());
  // Taken after the timed opens, so memory the first open set up for good is not charged to the
  // four documents.
  const long before = RssKb();
  std::vector<std::unique_ptr<TSf2Riff>> docs;
  // All four stay open until main returns, so the second reading sees them together. A growth of
  // 40960 kB would print as 10 MB each.
  for (int i = 0; i < 4; ++i) docs.push_back(std::make_unique<TSf2Riff>(path, false));
  const long after = RssKb();
  std::printf("open %s\n", std::filesystem::path(path).filename().c_str());
  std::printf("  median open time   %8.2f ms  (min %.2f, max %.2f, %d runs; target < 15 ms)\n", ms[runs / 2], ms[0],
              ms[runs - 1], runs);
  std::printf("  memory per open    %8.2f MB  (resident, averaged over 4 open documents)\n",
              (after - before) / 4.0 / 1024.0);
  std::printf("  presets %zu, instruments %zu, samples %zu\n", docs[0]->AllPresets.size(), docs[0]->AllInsts.size(),
              docs[0]->AllSamples.size());
  return 0;
}
