// The processors of the run's CPU affinity (sched_getaffinity(2), Linux):
// what a BSD or macOS port would replace with its own affinity call or
// sysconf(_SC_NPROCESSORS_ONLN).
#include <sched.h>

#include <thread>

#include "platform/processors.h"

namespace quenlark {

unsigned usableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? reported : 1;
}

}  // namespace quenlark
