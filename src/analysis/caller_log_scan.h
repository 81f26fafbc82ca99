// The one pass over the caller log: the report period (the dates of the first
// and the last "logged off at" line) and each door's use count.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/door_counts.h"
#include "analysis/door_matcher.h"
#include "analysis/lf_line_ends.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/reading_lines.h"
#include "analysis/report_period.h"
#include "config/door_table.h"
#include "text/text_reader.h"

namespace quenlark {

// A line that holds one of these also counts for door 1 (when door 1's own
// text has two bytes or more). Defined in one place, so that every unit sees
// the same bytes at the same address: scanPatterns' patterns view these very
// bytes, and --check tells them from door 1's own text by that address. (An
// inline constant's literal may be copied into each unit, and only some
// linkers merge the copies: the Windows one does not.)
extern const std::string_view kDoorOneTexts[2];

// The texts the scan looks for, as views of the table's texts and these
// constants: the phrase as target 0 and door i as target i. A door counts
// only with a text of two bytes or more; door 1 then also counts its two
// fixed texts (target 1 too). With a shorter text door 1 counts nothing,
// like every other door. Texts of up to kTrieTextLimit bytes go into the
// door automaton, and all the longer ones together into one LongTextMatcher
// (the door automaton's trie takes tens of bytes per text byte, which 100
// texts of 32,767 bytes would make a hundred megabytes; the long texts'
// automaton takes about three).
inline constexpr int kPhraseTarget = 0;
inline constexpr size_t kTrieTextLimit = 64;
std::vector<DoorMatcher::Pattern> scanPatterns(const DoorTable& table);

// What the scan shows as it goes; the run puts it on the status screen and
// looks for the break key there. Only the reading lines must be shown.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // The lines read since the last call, `count` of them (at least 1), all
  // with this end date (empty before the start date is taken). Called after
  // each buffer of whole lines, after each line read piece by piece, and
  // before the end date changes.
  virtual void showReadingLines(std::string_view endDate, std::uint64_t count) = 0;
  // Several such calls in a row at once, in order: the parallel scan's merge
  // hands a worker's date changes over this way, one call for many.
  virtual void showReadingBatch(std::span<const ReadingLines> batch) {
    for (const ReadingLines& lines : batch) showReadingLines(lines.endDate, lines.count);
  }
  // Once, when the start date is taken.
  virtual void showStartDate(std::string_view /*startDate*/) {}
  // Now and then inside a long line (after each piece of it the reader
  // hands out, a buffer at most), where no line ends for a while, and every
  // few milliseconds while the parallel scan waits for its workers: the run
  // looks for the break key here as it does after every line.
  virtual void lookForBreak() {}
};

// The date in a line that holds the phrase: of its last 15 characters (all
// of it when shorter), the first 8.
std::string_view dateText(std::string_view line);

// Reads the log to its end, line by line, each line whole however long, in
// pieces so memory stays bounded; a large regular file in chunks on several
// threads, with the same outcome (see ScanSettings). Adds each door's use count to
// `counts` and sets the period; expects the counts 0 and the period empty.
void scanCallerLog(TextReader& log, const DoorTable& doors, DoorCounts& counts,
                   ReportPeriod& period, ScanProgress& progress);

// A log of this many bytes or more is scanned in parallel, where workers are
// given: measured side by side, the workers take 13 % off a 6 MiB log and
// none off a 4 MiB one, where one thread is as fast (bench/README.md).
inline constexpr std::uint64_t kParallelScanThreshold = std::uint64_t{6} << 20;
// The most worker threads a scan starts.
inline constexpr unsigned kMostScanWorkers = 8;
// Each change of the end date costs the run a transcript line, which the
// parallel scan's merge writes on one thread; each chunk's changes wait in
// its slot until the merge comes to it. Where the first bytes of a log change
// the date more often than once in this many bytes, the log is cut into
// chunks of kDenseDateChunkBytes at most, whose changes a slot holds whole,
// so no worker waits for the merge before its chunk is scanned
// (bench/README.md).
inline constexpr size_t kBytesPerDateChange = 256;
inline constexpr std::uint64_t kDenseDateChunkBytes = std::uint64_t{512} << 10;

// The path lines take: the batch path with `kernel` (one of batchKernels()),
// or, when it is null, the byte-wise path for every line; and, for a log
// that can be read at offsets and has `parallelFrom` bytes or more, chunks
// of about `chunkBytes` scanned by `workers` threads (1: this thread reads
// the log in order).
struct ScanSettings {
  const BatchKernel* kernel = defaultBatchKernel();
  unsigned workers = 1;
  std::uint64_t parallelFrom = kParallelScanThreshold;
  std::uint64_t chunkBytes = std::uint64_t{2} << 20;
  // Whether a log whose first bytes change the end date more often than
  // once in kBytesPerDateChange is cut into chunks of kDenseDateChunkBytes
  // at most.
  bool smallChunksForDenseDates = true;
  size_t workerBlockSize = 128 * 1024;  // each worker's read buffer
  // For tests, the system's refusals as a `ulimit -u` or `-v` makes them:
  // the workers past the first `threadsGiven` fail to start, and those past
  // the first `workersWithMemory` (counted as they start) fail to get their
  // memory.
  unsigned threadsGiven = ~0u;
  unsigned workersWithMemory = ~0u;
  // Whether the LFs kept as text are counted (false only to measure what
  // counting them costs).
  bool countLfLineEnds = true;
};

// The lines each path finished, the pieces of lines too long for a buffer
// that the kernel scanned, and how often the kernel met dense candidates and
// left the next stretch of the log to the byte-wise path. Each reader's scan
// counts its own; the parallel scan adds its chunks' counts up.
struct RouteCounts {
  std::uint64_t batchLines = 0;
  std::uint64_t byteWiseLines = 0;
  std::uint64_t batchPieces = 0;
  std::uint64_t denseStretches = 0;
  RouteCounts& operator+=(const RouteCounts& other) {
    batchLines += other.batchLines;
    byteWiseLines += other.byteWiseLines;
    batchPieces += other.batchPieces;
    denseStretches += other.denseStretches;
    return *this;
  }
};

// What a scan reports of the way it went: the paths its lines took, the
// chunks the parallel scan read (0 when it was not taken), and how often the
// fingerprints were chosen, and on how many sample places the last time: by
// the log's size where it is known; else quickly first, and again as the log
// proves long.
struct ScanReport {
  // The lines read, and those that end with LF alone (an LF the reader
  // keeps as text).
  std::uint64_t lines = 0;
  LfLineEnds lfLineEnds;
  RouteCounts paths;
  std::uint64_t chunks = 0;
  int plans = 0;
  size_t samplePlaces = 0;
};

// The scan above, by the settings given; returns its report.
ScanReport scanCallerLog(TextReader& log, const DoorTable& doors, DoorCounts& counts,
                         ReportPeriod& period, ScanProgress& progress,
                         const ScanSettings& settings);

}  // namespace quenlark
