#include "Cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace zanit {

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // More CPUs than a cpu_set_t holds: the call fails, and all count.
  const int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  return n > 0 ? static_cast<unsigned>(n) : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace zanit
