// The processors this run may use, so the caller log scan knows how many
// threads can pay.
#pragma once

namespace quenlark {

// The processors the run is allowed to run on (its CPU affinity where the
// system has one, so `taskset -c 0,1` counts 2); at least 1.
unsigned usableProcessorCount();

}  // namespace quenlark
