// The processors Windows reports for the run.
#include <thread>

#include "platform/processors.h"

namespace quenlark {

unsigned usableProcessorCount() {
  unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? reported : 1;
}

// Windows reserves no address space per thread for its heap.
void shareOneMemoryArena() {}

}  // namespace quenlark
