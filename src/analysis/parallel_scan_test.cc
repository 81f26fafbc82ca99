// Tests of the parallel scan: where chunks start and end, every case a seam
// can cut (swept one byte at a time across each chunk seam) against the
// one-thread scan, the same outcome with 1, 2, 3 and 8 workers on random
// logs, date changes on every line, and a break or a failed read stopping
// every worker.
#include "analysis/parallel_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/chunk_source.h"
#include "analysis/scan_paths_testing.h"
#include "platform/run_stopped.h"
#include "text/memory_byte_source.h"
#include "text/stop_message_testing.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

// ---- Chunk starts and ends ----

TEST(ChunkSource, AChunkStartsAfterTheFirstByteThatIsNoLineMark) {
  struct Case {
    const char* name;
    std::string log;
    std::uint64_t nominalStart, nominalEnd;
    std::optional<std::uint64_t> start;
  };
  const Case cases[] = {
      {"after a letter", "abcdef", 3, 6, 3},
      {"after a NUL", "ab\0def"s, 3, 6, 3},
      {"after a Ctrl-Z",
       "ab\x1a"
       "def",
       3, 6, 3},
      {"not after a CR", "ab\rdef", 3, 6, 4},
      {"not after an LF", "ab\ndef", 3, 6, 4},
      {"not within CR LF", "a\r\ndef", 2, 6, 4},
      {"not within a run of CR and LF", "a\r\n\r\n\n\rxy", 2, 9, 8},
      {"none in the chunk", "a\r\n\r\n\r\nxy", 2, 5, std::nullopt},
      {"none before the log ends", "ab\r\n", 3, 4, std::nullopt},
      {"the last place of the chunk", "abc\r\nxy", 4, 7, 6},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    for (size_t blockLimit : {size_t{1}, size_t{2}, size_t{1} << 20}) {
      MemoryByteSource source(row.log, blockLimit);
      EXPECT_EQ(chunkStart(source, row.nominalStart, row.nominalEnd, row.log.size()),
                row.start);
    }
  }
}

TEST(ChunkSource, AChunkEndsWhereTheNextOneStarts) {
  struct Case {
    const char* name;
    std::string log;
    std::uint64_t start, nominalEnd;
    std::string bytes;
  };
  const Case cases[] = {
      {"at its nominal end", "abcdef", 0, 3, "abc"},
      {"past a CR", "ab\rdef", 0, 3, "ab\rd"},
      {"past CR LF", "ab\r\ndef", 0, 3, "ab\r\nd"},
      {"past a long run of CR and LF", "a\r\n\r\n\r\n\r\n\r\nz", 0, 2,
       "a\r\n\r\n\r\n\r\n\r\nz"},
      {"at the log's end", "ab\r\n\r\n", 1, 3, "b\r\n\r\n"},
      {"at the log's end, nominally", "abcdef", 2, 6, "cdef"},
  };
  std::atomic<bool> stop{false};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    for (size_t capacity : {size_t{1}, size_t{2}, size_t{5000}}) {
      MemoryByteSource log(row.log, capacity);
      ChunkByteSource source(log, row.start, row.nominalEnd, stop);
      std::string bytes;
      char block[5000];
      while (size_t got = source.readBlock(block, capacity)) bytes.append(block, got);
      EXPECT_EQ(bytes, row.bytes);
      EXPECT_EQ(source.position(), row.start + row.bytes.size());
    }
  }
  // Once told to stop, it gives nothing more.
  MemoryByteSource log("abcdef");
  ChunkByteSource source(log, 0, 6, stop);
  char block[4];
  EXPECT_EQ(source.readBlock(block, 2), 2u);
  stop = true;
  EXPECT_EQ(source.readBlock(block, 2), 0u);
}

// ---- Scans ----

// The log scanned with `workers` (1: the one-thread scan) in chunks of
// `chunkBytes`, the workers' reads `blockSize` bytes at most.
Outcome scanWith(const std::string& log, const Doors& doors, unsigned workers,
                 std::uint64_t chunkBytes, size_t blockSize = 256 * 1024,
                 const BatchKernel* kernel = fastestBatchKernel()) {
  ScanSettings settings;
  settings.kernel = kernel;
  settings.workers = workers;
  settings.parallelFrom = 0;
  settings.chunkBytes = chunkBytes;
  settings.workerBlockSize = blockSize;
  // However often its dates change, the log goes in the chunks asked for.
  settings.smallChunksForDenseDates = false;
  return scanLog(log, doors, settings, blockSize, blockSize);
}

void expectSame(const Outcome& got, const Outcome& expected) {
  EXPECT_EQ(got.counts, expected.counts);
  EXPECT_EQ(got.startDate, expected.startDate);
  EXPECT_EQ(got.endDate, expected.endDate);
  EXPECT_EQ(got.events, expected.events);
  EXPECT_EQ(got.lines, expected.lines);
  EXPECT_EQ(got.lfLineEnds, expected.lfLineEnds);
}

// Each case a seam may cut, in the middle of a log; the first chunk seam
// sweeps it from two bytes before it to two bytes after, a byte at a time
// (so a seam stands 1 byte before and after each of its bytes), and tiny
// chunks put seams everywhere at once. Each case is a test of its own, so a
// sharded run (under an emulator, among the longest tests) spreads them.
constexpr int kSeamCases = 15;

class ParallelScanSeams : public testing::TestWithParam<int> {};

TEST_P(ParallelScanSeams, EveryCaseAtEveryChunkSeam) {
  const std::string long100 = std::string(50, 'L') + "ong" + std::string(47, 'L');
  const Doors doors = {{1, "CHESS"}, {3, "CHESS"},  {4, "05-05-95"},
                       {5, long100}, {6, "ab\ncd"}, {7, "x\n\ry"}};
  std::string longLine(1000, '.');
  longLine.replace(400, 5, "CHESS");
  longLine.replace(600, 13, "logged off at");
  longLine[700] = '\0';
  longLine[701] = '\n';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"a CR at a chunk's last byte", "ab\rCHESS\rcd\r"},
      {"LF CR", "CHESS\n\rmore CHESS\r\n"},
      {"CR LF", "x\r\nCHESS\r\n"},
      {"CR LF runs: empty lines", "\r\n\r\n\r\n\r\nCHESS\r\n\r\r\r\n"},
      {"an LF CR chain", "a\n\r\n\r\n\rCHESS\r\n"},
      {"an LF alone is text", "ab\ncd\r\nab\rcd\r\nx\n\ry\r\n"},
      {"NULs at the seam", "CH\0ESS\n\0\rxx\r\0\nCHE\0\0SS\0\r\n"s},
      {"a Ctrl-Z after a line end",
       "CHESS\r\n\x1a"
       "CHESS\r\nCy logged off at 07-07-97\r\n"},
      {"a Ctrl-Z inside a line", "CHE\x1aSS\r\nCHESS\r\n"},
      {"a door text", "..CHESS..\r\n"},
      {"a long door text", long100 + "\r\n"},
      {"a phrase line", "Cy logged off at 03-03-93 11:00h\r\n"},
      {"a phrase line split by NULs",
       "Cy logged\0 off at 03-\0"
       "03-93 11:00h\r\n"s},
      {"the fixed door 1 text", "Executed door: D:\\WELKAN\\MESST.BAT\r\n"},
      {"a line longer than a chunk", longLine + "\r\n"},
  };
  const std::string before = "Amy logged off at 01-02-93 08:15h\r\nhello CHESS\r\n";
  const std::string after = "\r\nBo logged off at 05-05-95, 10:00\r\nx";
  ASSERT_EQ(std::size(cases), size_t{kSeamCases});
  for (const Case& row : cases) {
    if (&row != &cases[GetParam()]) continue;
    const std::string log = before + row.bytes + after;
    const Outcome expected = scanWith(log, doors, 1, 0);
    std::vector<std::uint64_t> chunkSizes = {1, 2, 3, 5, 8};
    for (size_t at = 0; at <= row.bytes.size() + 4; ++at) {
      chunkSizes.push_back(before.size() + at - 2);
    }
    for (std::uint64_t chunkBytes : chunkSizes) {
      for (unsigned workers : {2u, 3u}) {
        for (size_t blockSize : {size_t{3}, size_t{256} * 1024}) {
          SCOPED_TRACE(std::string(row.name) + ", chunks of " +
                       std::to_string(chunkBytes) + ", " + std::to_string(workers) +
                       " workers, block " + std::to_string(blockSize));
          expectSame(scanWith(log, doors, workers, chunkBytes, blockSize), expected);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParallelScanSeams, testing::Range(0, kSeamCases));

// One line the length of the log (LF line ends only): each chunk finds the
// doors in its part; the line counts once, its date from its last 15 bytes.
TEST(ParallelScan, OneLineTheLengthOfTheLogIsSplitToo) {
  std::string log;
  for (int i = 0; i < 2000; ++i) {
    log += "Fred ran CHESS\nExecuted door: LORD\nFred logged off at 0" +
           std::to_string(i % 10) + "-12-93 22:45h\n";
  }
  log += "last TRADEWARS, logged off at 11-11-94 ..done";
  const Doors doors = {{2, "CHESS"}, {3, "LORD"}, {4, "TRADEWARS"}, {5, "NOTHERE"}};
  const Outcome expected = scanWith(log, doors, 1, 0);
  EXPECT_EQ(expected.startDate, "11-11-94");
  EXPECT_EQ(expected.events.size(), 2u);
  for (std::uint64_t chunkBytes :
       {std::uint64_t{1000}, std::uint64_t{4096}, std::uint64_t{65536}}) {
    for (unsigned workers : {2u, 8u}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, chunks of " +
                   std::to_string(chunkBytes));
      expectSame(scanWith(log, doors, workers, chunkBytes), expected);
    }
  }
}

// Random logs of every byte-level feature, the same with every worker count.
TEST(ParallelScan, OneTwoThreeAndEightWorkersGiveTheSameOutcome) {
  RandomLogs logs(19940612);
  const std::string alphabet = "ab c\nlogd fat";
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i) texts.push_back(logs.text(alphabet, 2 + logs.pick(6)));
    const std::string log =
        logs.log(alphabet, texts, 200 + logs.pick(2000), round % 3 == 2, 3000);
    Doors doors;
    for (size_t i = 0; i < texts.size(); ++i)
      doors.push_back({static_cast<int>(1 + i * 7), texts[i]});
    const Outcome one = scanWith(log, doors, 1, 0);
    const std::uint64_t chunkBytes = 1 + logs.pick(700);
    for (unsigned workers : {2u, 3u, 8u}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(workers) +
                   " workers, chunks of " + std::to_string(chunkBytes));
      expectSame(scanWith(log, doors, workers, chunkBytes), one);
    }
  }
}

// A date that changes on every line: each chunk hands its changes over in
// batches, and waits while its slot holds 16 K changes not yet taken (33
// bytes a line: the two chunks of 1 MiB hold about 32 K each); none is lost
// or repeated.
TEST(ParallelScan, DatesThatChangeOnEveryLine) {
  std::string log;
  for (int i = 0; i < 60000; ++i) {
    log += "x logged off at " + std::to_string(10000000 + i) + " 10:00h\r\n";
  }
  const Outcome one = scanWith(log, {{2, "logged"}}, 1, 0);
  EXPECT_EQ(one.counts[1], 60000u);
  EXPECT_EQ(one.events.size(), 60001u);
  for (unsigned workers : {2u, 8u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    for (std::uint64_t chunkBytes : {std::uint64_t{100000}, std::uint64_t{1} << 20}) {
      expectSame(scanWith(log, {{2, "logged"}}, workers, chunkBytes), one);
    }
  }
}

// A log whose first bytes change the end date more often than once in 256
// bytes is cut into chunks of 512 KiB at most, whose date changes a slot
// holds whole; other logs go in the chunks asked for. Either way the
// progress is the one-thread scan's, line for line.
TEST(ParallelScan, DatesThatChangeOftenGoInSmallerChunks) {
  struct Case {
    const char* name;
    int linesPerDate;  // 0: one date throughout
    bool dense;
  };
  for (const Case& row : {Case{"a new date on every line", 1, true},
                          Case{"a new date on every 4th line", 4, true},
                          Case{"a new date on every 10th line", 10, false},
                          Case{"one date throughout", 0, false}}) {
    SCOPED_TRACE(row.name);
    std::string log;
    for (int i = 0; i < 40000; ++i) {
      // 36 bytes a line: 1,440,000 bytes, three chunks of 512 KiB or one.
      const int date = row.linesPerDate == 0 ? 0 : i / row.linesPerDate;
      log += "x logged off at " + std::to_string(10000000 + date) + "    10:00h\r\n";
    }
    DoorTable table;
    table.door(2).matchText = "logged";
    MemoryByteSource source(log, 4096);
    TextReader reader(source, "CALLER.LOG", 4096);
    ReportPeriod period;
    RecordingProgress progress;
    ScanSettings settings;
    settings.workers = 4;
    settings.parallelFrom = 0;
    settings.chunkBytes = 2 << 20;
    DoorCounts counts;
    const ScanReport report =
        scanCallerLog(reader, table, counts, period, progress, settings);
    // The dates are looked at as the batch path finds them: without a
    // kernel the chunks are the ones asked for.
    const bool small = row.dense && settings.kernel != nullptr;
    EXPECT_EQ(report.chunks, small ? 3u : 1u);
    EXPECT_EQ(counts.door(2), 40000u);
    const Outcome one = scanWith(log, {{2, "logged"}}, 1, 0);
    EXPECT_EQ(progress.events, one.events);
    EXPECT_EQ(period.startDate, one.startDate);
    EXPECT_EQ(period.endDate, one.endDate);
  }
}

// A first look at the buffered bytes (the run looks at the first line for
// LF line ends) leaves the log to the parallel scan; a line read does not.
TEST(ParallelScan, TakesALogOnlyWhileNothingOfItIsConsumed) {
  std::string log;
  for (int i = 0; i < 5000; ++i)
    log += "Fred ran CHESS and logged off at 01-02-93 10:00h\r\n";
  for (bool lineRead : {false, true}) {
    SCOPED_TRACE(lineRead ? "a line read first" : "the buffer looked at");
    DoorTable table;
    table.door(2).matchText = "CHESS";
    MemoryByteSource source(log, 4096);
    TextReader reader(source, "CALLER.LOG", 4096);
    EXPECT_FALSE(reader.bufferedLineBytes().empty());
    if (lineRead) readTextLine(reader);
    ReportPeriod period;
    RecordingProgress progress;
    ScanSettings settings;
    settings.workers = 4;
    settings.parallelFrom = 0;
    settings.chunkBytes = 16 * 1024;
    DoorCounts counts;
    const ScanReport report =
        scanCallerLog(reader, table, counts, period, progress, settings);
    EXPECT_EQ(
        report.chunks,
        lineRead ? 0u : (log.size() + settings.chunkBytes - 1) / settings.chunkBytes);
    EXPECT_EQ(counts.door(2), lineRead ? 4999u : 5000u);
    EXPECT_TRUE(atEndOfText(reader));
  }
}

// ---- Stops ----

size_t threadCount() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return 0;
  return static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// A progress that stops the run as the break key does, the first time it is
// shown or the scan waits.
class BreakingProgress : public ScanProgress {
 public:
  void showReadingLines(std::string_view, std::uint64_t) override {
    throw RunStopped::breakKey();
  }
  void lookForBreak() override { throw RunStopped::breakKey(); }
};

// Under a `ulimit -u` or `-v` the system may give fewer threads than asked,
// or threads that cannot get their memory: the scan goes on with the
// workers that have it, or reads the log on this thread when none has, and
// the outcome is the same.
TEST(ParallelScan, WorkersTheSystemRefusesLeaveTheRestToDoTheWork) {
  struct Case {
    const char* name;
    unsigned threadsGiven;
    unsigned workersWithMemory;
    bool parallel;
  };
  const Case cases[] = {
      {"every worker", ~0u, ~0u, true},
      {"no thread at all", 0, ~0u, false},
      {"one thread", 1, ~0u, true},
      {"threads but no memory for any", ~0u, 0, false},
      {"memory for the first worker alone", ~0u, 1, true},
      {"three threads, memory for two", 3, 2, true},
      {"one thread without memory", 1, 0, false},
  };
  std::string log;
  for (int i = 0; i < 4000; ++i) {
    log += "Executed door: CHESS.BAT\r\nFred logged off at " +
           std::to_string(10000000 + i / 7) + " 10:00h\r\n";
  }
  const Outcome one = scanWith(log, {{3, "CHESS"}, {5, "logged"}}, 1, 0);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    DoorTable table;
    table.door(3).matchText = "CHESS";
    table.door(5).matchText = "logged";
    MemoryByteSource source(log, 4096);
    TextReader reader(source, "CALLER.LOG", 4096);
    ReportPeriod period;
    RecordingProgress progress;
    ScanSettings settings;
    settings.workers = 4;
    settings.parallelFrom = 0;
    settings.chunkBytes = 8 * 1024;
    settings.workerBlockSize = 4096;
    settings.smallChunksForDenseDates = false;
    settings.threadsGiven = row.threadsGiven;
    settings.workersWithMemory = row.workersWithMemory;
    const size_t threadsBefore = threadCount();
    DoorCounts counts;
    const ScanReport report =
        scanCallerLog(reader, table, counts, period, progress, settings);
    EXPECT_EQ(
        report.chunks,
        row.parallel ? (log.size() + settings.chunkBytes - 1) / settings.chunkBytes : 0u);
    EXPECT_EQ(counts.door(3), one.counts[2]);
    EXPECT_EQ(counts.door(5), one.counts[4]);
    EXPECT_EQ(period.startDate, one.startDate);
    EXPECT_EQ(period.endDate, one.endDate);
    EXPECT_EQ(progress.events, one.events);
    // No worker is left behind, with its memory or without.
    EXPECT_EQ(threadCount(), threadsBefore);
  }
}

TEST(ParallelScan, TheBreakKeyStopsEveryWorker) {
  std::string log;
  while (log.size() < (8u << 20))
    log += "Fred ran CHESS and logged off at 01-02-93 10:00h\r\n";
  const size_t threadsBefore = threadCount();
  DoorTable table;
  table.door(2).matchText = "CHESS";
  MemoryByteSource source(log);
  TextReader reader(source, "CALLER.LOG");
  ReportPeriod period;
  BreakingProgress progress;
  ScanSettings settings;
  settings.workers = 8;
  settings.parallelFrom = 0;
  settings.chunkBytes = 64 * 1024;
  bool stopped = false;
  DoorCounts counts;
  try {
    scanCallerLog(reader, table, counts, period, progress, settings);
  } catch (const RunStopped& stop) {
    stopped = stop.kind == RunStopped::Kind::kBreak;
  }
  EXPECT_TRUE(stopped);
  // Every worker has ended by the time the stop leaves the scan.
  EXPECT_EQ(threadCount(), threadsBefore);
}

// A source whose reads fail from `failAt` on, as a damaged disk would.
class FailingSource : public MemoryByteSource {
 public:
  FailingSource(std::string_view bytes, std::uint64_t failAt)
      : MemoryByteSource(bytes, 4096), failAt_(failAt) {}
  size_t readAt(std::uint64_t offset, char* buffer, size_t capacity) override {
    if (offset + capacity > failAt_)
      throw RunStopped::failure("Device I/O error (reading CALLER.LOG)");
    return MemoryByteSource::readAt(offset, buffer, capacity);
  }

 private:
  std::uint64_t failAt_;
};

TEST(ParallelScan, AFailedReadStopsTheScanUnlessACtrlZCameFirst) {
  std::string log;
  while (log.size() < 400'000) log += "Fred ran CHESS\r\n";
  std::string ended = log.substr(0, 100'000) + "\x1a" + log.substr(100'000);
  DoorTable doors;
  doors.door(2).matchText = "CHESS";
  ScanSettings settings;
  settings.workers = 4;
  settings.parallelFrom = 0;
  settings.chunkBytes = 16 * 1024;
  {
    FailingSource source(log, 300'000);
    TextReader reader(source, "CALLER.LOG");
    ReportPeriod period;
    RecordingProgress progress;
    DoorCounts counts;
    EXPECT_EQ(stopMessage([&] {
                scanCallerLog(reader, doors, counts, period, progress, settings);
              }),
              "Device I/O error (reading CALLER.LOG)");
  }
  // The chunks after the Ctrl-Z count nothing, and nor does their failure.
  {
    FailingSource source(ended, 300'000);
    TextReader reader(source, "CALLER.LOG");
    ReportPeriod period;
    RecordingProgress progress;
    DoorCounts counts;
    scanCallerLog(reader, doors, counts, period, progress, settings);
    EXPECT_EQ(counts.door(2), 100'000u / 16);
  }
}

}  // namespace
}  // namespace quenlark
