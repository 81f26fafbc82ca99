// The processors of the run's CPU affinity (sched_getaffinity(2), Linux):
// what a BSD or macOS port would replace with its own affinity call or
// sysconf(_SC_NPROCESSORS_ONLN).
#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void shareOneMemoryArena() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  // The workers allocate little once they have their buffers: the one lock
  // costs nothing that shows.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace quenlark
