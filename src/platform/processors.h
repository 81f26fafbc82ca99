// The processors this run may use, so the caller log scan knows how many
// threads can pay.
#pragma once

namespace quenlark {

// The processors the run is allowed to run on (its CPU affinity where the
// system has one, so `taskset -c 0,1` counts 2); at least 1.
unsigned usableProcessorCount();

// Lets every thread of the run allocate from the C library's one shared
// memory arena: glibc would otherwise reserve 64 MiB of address space for
// each worker thread's own, which under a `ulimit -v` leaves a started
// worker unable to get a few bytes. Call before any thread starts; nothing
// where the C library has no such arenas.
void shareOneMemoryArena();

}  // namespace quenlark
