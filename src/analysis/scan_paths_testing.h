// For the scan's tests: every path a line can take, by name, so each case is
// run through each of them: the batch path with each kernel, the byte-wise
// path, and the parallel scan over small chunks with either; the one way the
// tests run a scan, and what it gives, to compare one path's with another's;
// and random logs of every byte-level feature.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/line_batch_matcher.h"
#include "config/door_table.h"
#include "text/memory_byte_source.h"
#include "text/text_reader.h"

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

// Scans `log` for `doors` by `settings`, through a reader of `blockSize`
// bytes from a source that hands out `blockLimit` bytes at most at once;
// returns what the scan gave, and its report in `taken`. Checks what holds
// for every scan: it reads to the log's end; without a kernel no line takes
// the batch path; and a scan given workers, from 0 bytes on and whatever
// its dates, reads any log but an empty one in chunks of the size asked for.
inline Outcome scanLog(const std::string& log, const Doors& doors,
                       const ScanSettings& settings, size_t blockSize, size_t blockLimit,
                       ScanReport* taken = nullptr) {
  DoorTable table;
  for (const auto& [number, text] : doors) table.door(number).matchText = text;
  MemoryByteSource source(log, blockLimit);
  TextReader reader(source, "CALLER.LOG", blockSize);
  ReportPeriod period;
  RecordingProgress progress;
  DoorCounts counts;
  const ScanReport report =
      scanCallerLog(reader, table, counts, period, progress, settings);
  if (taken != nullptr) *taken = report;
  EXPECT_TRUE(atEndOfText(reader)) << "the scan stops before the end of the log";
  if (settings.kernel == nullptr) {
    EXPECT_EQ(report.paths.batchLines, 0u);
    EXPECT_EQ(report.paths.batchPieces, 0u);
  }
  if (settings.workers < 2) {
    EXPECT_EQ(report.chunks, 0u);
  } else if (settings.parallelFrom == 0 && !settings.smallChunksForDenseDates) {
    const std::uint64_t chunkBytes = std::max<std::uint64_t>(settings.chunkBytes, 1);
    EXPECT_EQ(report.chunks, (log.size() + chunkBytes - 1) / chunkBytes);
  }
  Outcome outcome;
  for (int number = 1; number <= kDoorCount; ++number) {
    outcome.counts[number - 1] = counts.door(number);
  }
  outcome.startDate = period.startDate;
  outcome.endDate = period.endDate;
  outcome.events = std::move(progress.events);
  outcome.lines = report.lines;
  outcome.lfLineEnds = report.lfLineEnds;
  return outcome;
}

// Random logs of every byte-level feature: CR, LF, CR LF, LF CR, NULs, a
// Ctrl-Z in some logs, door texts (whole and split by NULs), the phrase with
// and without a date and its near misses, the fixed door 1 texts and the
// start of one, runs now and then longer than the longest door text, and
// random text from the alphabet given.
class RandomLogs {
 public:
  explicit RandomLogs(std::uint32_t seed) : random_(seed) {}

  // A number below `count`.
  size_t pick(size_t count) { return static_cast<size_t>(random_() % count); }

  // `length` bytes from `alphabet`.
  std::string text(std::string_view alphabet, size_t length) {
    std::string made;
    for (size_t i = 0; i < length; ++i) made += alphabet[pick(alphabet.size())];
    return made;
  }

  // A log of `pieces` pieces, its door texts from `texts` (at least one).
  // With `fewStops`, few NULs and LF CRs, so that most of it is scanned many
  // lines at a time. The long runs are `longRun` bytes: by default longer
  // than the longest door text and the reader's buffer; the parallel scan's
  // tests, in chunks of a few hundred bytes, keep their logs smaller.
  std::string log(std::string_view alphabet, const std::vector<std::string>& texts,
                  size_t pieces, bool fewStops, size_t longRun = 33'000) {
    const std::string_view fixedC = kDoorOneTexts[0];
    const bool withCtrlZ = pick(3) == 0;
    std::string log;
    for (size_t i = 0; i < pieces; ++i) {
      switch (pick(16)) {
        case 0:
          log += "\r";
          break;
        case 1:
          log += "\n";
          break;
        case 2:
          log += "\r\n";
          break;
        case 3:
          log += fewStops && pick(8) != 0 ? "\r\n" : "\n\r";
          break;
        case 4:
          log += fewStops && pick(8) != 0 ? std::string("\r\n")
                                          : std::string(1 + pick(3), '\0');
          break;
        case 5:
          log += withCtrlZ && pick(8) == 0 ? "\x1a" : "\r\n";
          break;
        case 6:
          log += texts[pick(texts.size())];
          break;
        case 7: {
          std::string split = texts[pick(texts.size())];
          if (!fewStops || pick(8) == 0) split.insert(pick(split.size() + 1), 1, '\0');
          log += split;
          break;
        }
        case 8:
          log += "logged off at";
          if (pick(2) == 0) {
            // A date of eight bytes, dd-0m-9y, then the time.
            log += ' ';
            log += std::to_string(10 + pick(90));
            log += "-0";
            log += std::to_string(pick(10));
            log += "-9";
            log += std::to_string(pick(10));
            log += " 10:00h";
          }
          break;
        case 9:
          log += pick(2) ? "Logged off at" : "logged  off at";
          break;
        case 10:
          log += kDoorOneTexts[pick(2)];
          break;
        case 11:
          log += fixedC.substr(0, pick(fixedC.size()));
          break;
        case 12:
          log += std::string(pick(20) == 0 ? longRun : 40, alphabet[0]);
          break;
        default:
          log += text(alphabet, 1 + pick(12));
          break;
      }
    }
    return log;
  }

 private:
  std::mt19937 random_;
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
      settings.smallChunksForDenseDates =
          false;  // the chunks asked for, however the dates change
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
