// For the scan's tests: every path a line can take, by name, so each case is
// run through each of them: the batch path with each kernel, the byte-wise
// path, and the parallel scan over small chunks with either; and what a scan
// gives, to compare one path's with another's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/line_batch_matcher.h"
#include "config/door_table.h"

namespace quenlark {

// The scan's progress as a list of events, one for each line read, however
// the scan groups them.
class RecordingProgress : public ScanProgress {
 public:
  void showStartDate(std::string_view startDate) override {
    events.push_back("start " + std::string(startDate));
  }
  void showReadingLines(std::string_view endDate, std::uint64_t count) override {
    for (std::uint64_t i = 0; i < count; ++i)
      events.push_back("read " + std::string(endDate));
  }
  std::vector<std::string> events;
};

// Door numbers and their texts.
using Doors = std::vector<std::pair<int, std::string>>;

// What a scan gave: each door's count, the period and the progress, the
// lines read and the LFs kept as text.
struct Outcome {
  std::array<std::uint64_t, kDoorCount> counts{};
  std::string startDate;
  std::string endDate;
  std::vector<std::string> events;
  std::uint64_t lines = 0;
  LfLineEnds lfLineEnds;
  bool operator==(const Outcome&) const = default;
};

struct NamedScanPath {
  std::string name;
  const BatchKernel* kernel;  // nullptr: the byte-wise path for every line
  unsigned workers = 1;       // 2 or more: the parallel scan
  std::uint64_t chunkBytes = 0;

  // The settings for a log of `logBytes`: the parallel scan whatever the size,
  // in chunks of chunkBytes but no more than 64 of them (a long log's
  // chunks grow, so each case stays quick).
  ScanSettings settings(std::uint64_t logBytes, size_t blockSize) const {
    ScanSettings settings;
    settings.kernel = kernel;
    settings.workers = workers;
    if (workers > 1) {
      settings.parallelFrom = 0;
      settings.chunkBytes = std::max<std::uint64_t>(chunkBytes, logBytes / 64);
      settings.workerBlockSize = blockSize;
      settings.oneThreadForDenseDates = false;  // the workers, however the dates change
    }
    return settings;
  }
};

// The batch path with each kernel this processor has, then the byte-wise
// path; with `parallel`, then the parallel scan: 2 workers over 1-byte
// chunks, 3 over 7-byte ones and 8 over 300-byte ones with the fastest
// kernel, and 3 over 64-byte ones by the byte-wise path.
inline std::vector<NamedScanPath> everyScanPath(bool parallel = true) {
  std::vector<NamedScanPath> paths;
  for (const BatchKernel& kernel : batchKernels()) {
    paths.push_back({std::string("batch path, ") + kernel.name, &kernel});
  }
  paths.push_back({"byte-wise path", nullptr});
  if (!parallel) return paths;
  const BatchKernel* fastest = fastestBatchKernel();
  std::string kernelName = fastest != nullptr ? fastest->name : "byte-wise";
  struct Split {
    unsigned workers;
    std::uint64_t chunkBytes;
    bool byteWise;
  };
  for (Split split : {Split{2, 1, false}, Split{3, 7, false}, Split{8, 300, false},
                      Split{3, 64, true}}) {
    const BatchKernel* kernel = split.byteWise ? nullptr : fastest;
    paths.push_back({"parallel scan, " + std::to_string(split.workers) + " workers, " +
                         std::to_string(split.chunkBytes) + "-byte chunks, " +
                         (split.byteWise ? std::string("byte-wise") : kernelName),
                     kernel, split.workers, split.chunkBytes});
  }
  return paths;
}

}  // namespace quenlark
