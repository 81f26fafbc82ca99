// The one pass over the caller log: the report period (the dates of the first
// and the last "logged off at" line) and each door's use count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/line_batch_matcher.h"
#include "analysis/report_period.h"
#include "config/door_table.h"
#include "text/text_reader.h"

namespace quenlark {

// A line that holds one of these also counts for door 1 (when door 1's own
// text has two bytes or more).
inline constexpr std::string_view kDoorOneTexts[] = {
    "Executed door: C:\\WELKAN\\MESST.BAT",
    "Executed door: D:\\WELKAN\\MESST.BAT",
};

// What the scan shows as it goes; the run puts it on the status screen and
// looks for the break key there.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // Once, when the start date is taken.
  virtual void showStartDate(std::string_view startDate) = 0;
  // After every line, with the end date as it stands.
  virtual void showReadingLine(std::string_view endDate) = 0;
  // After each of `count` lines in a row, all with this end date.
  virtual void showReadingLines(std::string_view endDate, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) showReadingLine(endDate);
  }
  // Now and then (every few milliseconds) while the scan waits for its
  // worker threads; the run looks for the break key there.
  virtual void stillScanning() {}
};

// The date in a line that holds the phrase: of its last 15 characters (all
// of it when shorter), the first 8.
std::string_view dateText(std::string_view line);

// Reads the log to its end, line by line, each line whole however long, in
// pieces so memory stays bounded; a large regular file in chunks on several
// threads, with the same outcome. Adds to the doors' useCount and sets the
// period; expects the counts 0 and the period empty.
void scanCallerLog(TextReader& log, DoorTable& table, ReportPeriod& period,
                   ScanProgress& progress);

// A log of this many bytes or more is scanned in parallel, where workers are
// given; below it one thread is as fast (bench/README.md has the figures).
inline constexpr std::uint64_t kParallelScanThreshold = std::uint64_t{64} << 20;
// The most worker threads a scan starts.
inline constexpr unsigned kMostScanWorkers = 8;

// The path lines take: the batch path with `kernel` (one of batchKernels()),
// or, when it is null, the byte-wise path for every line; and, for a log
// that can be read at offsets and has `parallelFrom` bytes or more, chunks
// of about `chunkBytes` scanned by `workers` threads (1: this thread reads
// the log in order). The scan counts the lines each path finished, the
// pieces of lines too long for a buffer that the kernel scanned, and the
// chunks the parallel scan read (0 when it was not taken).
struct ScanRoute {
  const BatchKernel* kernel = fastestBatchKernel();
  unsigned workers = 1;
  std::uint64_t parallelFrom = kParallelScanThreshold;
  std::uint64_t chunkBytes = std::uint64_t{8} << 20;
  size_t workerBlockSize = 256 * 1024;  // each worker's read buffer
  std::uint64_t batchLines = 0;
  std::uint64_t byteWiseLines = 0;
  std::uint64_t batchPieces = 0;
  std::uint64_t chunks = 0;
};
// The scan above, by the route given.
void scanCallerLog(TextReader& log, DoorTable& table, ReportPeriod& period,
                   ScanProgress& progress, ScanRoute& route);

}  // namespace quenlark
