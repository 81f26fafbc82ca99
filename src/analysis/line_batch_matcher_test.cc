// Tests of the batch path on its own: that it is taken where a kernel is
// built, that a text is found only where every one of its bytes stands
// (whichever window is its fingerprint), and the fingerprint plan.
#include "analysis/line_batch_matcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/scan_paths_testing.h"
#include "platform/debug_setting.h"
#include "text/memory_byte_source.h"

namespace quenlark {
namespace {

class NoProgress : public ScanProgress {
 public:
  void showReadingLines(std::string_view, std::uint64_t) override {}
};

struct Scanned {
  std::vector<std::uint64_t> counts;  // doors 1 to 100
  ScanReport report;
};

Scanned scanWith(const std::string& log, const std::vector<std::string>& doorTexts,
                 const BatchKernel* kernel) {
  DoorTable table;
  for (size_t i = 0; i < doorTexts.size(); ++i) table.entries[i].matchText = doorTexts[i];
  MemoryByteSource source(log);
  TextReader reader(source, "CALLER.LOG");
  ReportPeriod period;
  NoProgress progress;
  Scanned scanned;
  ScanSettings settings;
  settings.kernel = kernel;
  DoorCounts counts;
  scanned.report = scanCallerLog(reader, table, counts, period, progress, settings);
  scanned.counts.assign(counts.perDoor.begin(), counts.perDoor.end());
  return scanned;
}

// The names of the kernels this processor runs, fastest first, as one text.
std::string kernelNames() {
  std::string names;
  for (const BatchKernel& kernel : batchKernels()) {
    names += (names.empty() ? "" : " ") + std::string(kernel.name);
  }
  return names;
}

// Every kernel this processor runs is one the build has; and where the test
// is told which kernels this processor must run (QUENLARK_EXPECT_KERNELS,
// e.g. "avx2 ssse3", or "ssse3" under an emulated processor without AVX2),
// those are the ones, the first the one taken.
TEST(LineBatchMatcher, TheKernelsRunAreTheOnesThisProcessorShouldRun) {
  const std::string built = " " + std::string(QUENLARK_BUILT_KERNELS) + " ";
  for (const BatchKernel& kernel : batchKernels()) {
    EXPECT_NE(built.find(" " + std::string(kernel.name) + " "), std::string::npos)
        << kernel.name << " is not among the kernels built: " << built;
  }
  const std::string expected = debugSetting("QUENLARK_EXPECT_KERNELS");
  if (expected.empty()) GTEST_SKIP() << "QUENLARK_EXPECT_KERNELS is not set";
  EXPECT_EQ(kernelNames(), expected);
  ASSERT_NE(fastestBatchKernel(), nullptr);
  EXPECT_EQ(std::string(fastestBatchKernel()->name),
            expected.substr(0, expected.find(' ')));
}

// Where the build has a kernel for this processor family, the scan's own
// default must take it, and each kernel by name takes the batch path: whole
// lines in the buffer never go byte-wise.
TEST(LineBatchMatcher, TheBatchPathIsTakenWhereAKernelIsBuilt) {
#ifndef QUENLARK_BATCH_KERNEL_BUILT
  GTEST_SKIP() << "no batch kernel is built for this processor family";
#endif
  ASSERT_FALSE(batchKernels().empty())
      << "a kernel is built but this processor runs none";
  EXPECT_NE(ScanSettings{}.kernel, nullptr);
  std::string log;
  for (int call = 0; call < 500; ++call) {
    log += "Executed door: LORD\r\nFred logged off at 06-12-93 22:45h\r\n";
  }
  std::string longLine;
  while (longLine.size() < 600'000) longLine += "Executed door: LORD\nreturned\n";
  longLine += "\r\n";
  std::vector<const BatchKernel*> kernels = {
      ScanSettings{}.kernel};  // as the run takes it
  for (const BatchKernel& kernel : batchKernels()) kernels.push_back(&kernel);
  for (const BatchKernel* kernel : kernels) {
    SCOPED_TRACE(kernel->name);
    DoorTable table;
    table.entries[4].matchText = "LORD";
    MemoryByteSource source(log);
    TextReader reader(source, "CALLER.LOG");
    ReportPeriod period;
    NoProgress progress;
    ScanSettings settings;
    settings.kernel = kernel;
    DoorCounts counts;
    const ScanReport report =
        scanCallerLog(reader, table, counts, period, progress, settings);
    EXPECT_EQ(report.paths.batchLines, 1000u);
    EXPECT_EQ(report.paths.byteWiseLines, 0u);
    EXPECT_EQ(counts.door(5), 500u);
    // A line longer than the buffer: its long pieces go through the kernel.
    MemoryByteSource longSource(longLine);
    TextReader longReader(longSource, "CALLER.LOG");
    const ScanReport longReport =
        scanCallerLog(longReader, table, counts, period, progress, settings);
    EXPECT_EQ(longReport.paths.byteWiseLines, 1u);
    EXPECT_GE(longReport.paths.batchPieces, 2u);
    EXPECT_EQ(counts.door(5), 501u);

    const std::vector<DoorMatcher::Pattern> none;
    LineBatchMatcher matcher(none, "", kernel);
    EXPECT_TRUE(matcher.available());
  }
}

// The batch's LF test (BatchResult::loneLf), which decides whether a buffer
// is counted byte by byte: for every length of data around the strides'
// seams, true wherever an LF with no CR right before it stands in the bytes
// consumed (at the first byte, at a stride's seam, in the last stride), and
// false for CR LF lines however the data ends, though the bytes in memory
// past it are LFs with no CR before them.
TEST(LineBatchMatcher, TheLfTestFindsEveryLfWithNoCrBeforeIt) {
  const std::vector<DoorMatcher::Pattern> patterns = {{"logged off at", 0}, {"LORD", 1}};
  std::string crLf;
  for (int n = 0; crLf.size() < 400; ++n) {
    crLf += "LORD " + std::string(static_cast<size_t>(n % 7), 'x') + "\r\n";
  }
  for (const BatchKernel& kernel : batchKernels()) {
    SCOPED_TRACE(kernel.name);
    LineBatchMatcher matcher(patterns, crLf, &kernel);
    for (size_t size = 1; size <= 300; ++size) {
      SCOPED_TRACE("data of " + std::to_string(size) + " bytes");
      std::string memory = crLf.substr(0, size) + std::string(200, '\n');
      BatchResult result;
      matcher.scanLines(std::string_view(memory).substr(0, size), result);
      EXPECT_FALSE(result.loneLf);
      for (size_t at = 0; at < size; ++at) {
        if (memory[at] == '\r' || memory[at] == '\n') continue;
        std::string withLf = memory;
        withLf[at] = '\n';
        const size_t consumed =
            matcher.scanLines(std::string_view(withLf).substr(0, size), result);
        if (at < consumed) {
          EXPECT_TRUE(result.loneLf) << "an LF at " << at;
        }
      }
    }
  }
}

std::uint32_t fingerprintOffset(const FingerprintPlan& plan, std::uint32_t pattern) {
  for (const FingerprintPlan::Fingerprint& fingerprint : plan.fingerprints) {
    for (const FingerprintPlan::Placement& placement : fingerprint.placements) {
      if (placement.pattern == pattern) return placement.offset;
    }
  }
  ADD_FAILURE() << "pattern " << pattern << " has no fingerprint";
  return 0;
}

// A text of 9 to 24 bytes (compared as two words, and beyond 16 bytes with
// the rest between them), and a few longer ones whose rest is several words,
// and lines that differ from it in exactly one byte,
// at every place. Two more doors, each a part of the text, hold every window
// but one, which steers the fingerprint to that window; so for every window,
// the differing byte is also off the fingerprint, where only the comparison
// can tell.
TEST(LineBatchMatcher, ALineOneByteOffATextIsNotCounted) {
  const std::string letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<size_t> lengths;
  for (size_t length = 9; length <= 24; ++length) lengths.push_back(length);
  for (size_t length : {31, 32, 33, 40}) lengths.push_back(length);
  for (size_t length : lengths) {
    const std::string text = letters.substr(0, length);
    for (size_t window = 0; window + kBatchFingerprintLength <= length; ++window) {
      const std::string before = text.substr(0, window + kBatchFingerprintLength - 1);
      const std::string after = text.substr(window + 1);
      const std::vector<std::string> doors = {"", text, before, after};
      std::vector<DoorMatcher::Pattern> patterns = {
          {"logged off at", 0}, {text, 2}, {before, 3}, {after, 4}};
      ASSERT_EQ(fingerprintOffset(planFingerprints(patterns, ""), 1), window)
          << "the doors beside the text do not steer its fingerprint";

      std::string log;
      std::vector<std::uint64_t> expected(4, 0);
      auto addLine = [&](const std::string& line) {
        log += line + "\r\n";
        for (size_t door = 1; door < doors.size(); ++door) {
          if (line.find(doors[door]) != std::string::npos) ++expected[door];
        }
      };
      for (size_t at = 0; at < length; ++at) {
        for (char flip : {'\x01', '\x20'}) {
          std::string line = text;
          line[at] = static_cast<char>(line[at] ^ flip);
          // Texts at every place of a stride, and at the line's start.
          addLine(std::string((at * 13 + window) % 67, '.') + line);
          addLine(line + std::string(at % 5, '-'));
        }
      }
      addLine("." + text);
      ASSERT_EQ(expected[1], 1u);
      for (const NamedScanPath& path : everyScanPath()) {
        SCOPED_TRACE(std::to_string(length) + " bytes, fingerprint at " +
                     std::to_string(window) + ", " + path.name);
        Scanned scanned = scanWith(log, doors, path.kernel);
        EXPECT_EQ(scanned.counts[1], expected[1]);
        EXPECT_EQ(scanned.counts[2], expected[2]);
        EXPECT_EQ(scanned.counts[3], expected[3]);
      }
    }
  }
}

// The plan as the scan relies on it, however many sample places it looks at
// and however long the sample: every pattern of two bytes or more is placed
// once, where its bytes are its fingerprint's, and that fingerprint passes
// its own bucket; texts shorter than 4 bytes have a bucket of their own.
TEST(FingerprintPlan, PlacesEveryPatternOnceInABucketThatPassesIt) {
  std::mt19937 random(4242);
  const std::string alphabet = "abcLORD2 \\:";
  const size_t samplePlaces[] = {1, 64, kLeastSamplePlaces, 4096, kFullSamplePlaces};
  const size_t sampleBytes[] = {0, 3, 3000, 40000};
  for (int round = 0; round < 200; ++round) {
    std::vector<DoorMatcher::Pattern> patterns;
    std::deque<std::string> texts;  // the bytes the patterns name
    size_t count = 1 + random() % 40;
    for (size_t i = 0; i < count; ++i) {
      std::string text;
      size_t length = random() % 8 == 0 ? 100 + random() % 200 : random() % 12;
      for (size_t b = 0; b < length; ++b) text += alphabet[random() % alphabet.size()];
      if (!patterns.empty() && random() % 5 == 0) text = patterns.back().text;
      patterns.push_back({texts.emplace_back(text), static_cast<int>(i % 101)});
    }
    std::string sample;
    const size_t length = sampleBytes[round % std::size(sampleBytes)];
    for (size_t b = 0; b < length; ++b) sample += alphabet[random() % alphabet.size()];
    const size_t places = samplePlaces[round / 4 % std::size(samplePlaces)];
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(places) +
                 " places of " + std::to_string(length) + " bytes");
    FingerprintPlan plan = planFingerprints(patterns, sample, round % 3 != 0, places);

    std::vector<int> placed(patterns.size(), 0);
    bool anyShort = false;
    for (const FingerprintPlan::Fingerprint& fingerprint : plan.fingerprints) {
      ASSERT_GE(fingerprint.length, 2);
      ASSERT_LE(fingerprint.length, kBatchFingerprintLength);
      ASSERT_LT(fingerprint.bucket, FingerprintPlan::kBucketCount);
      std::string bytes(reinterpret_cast<const char*>(fingerprint.bytes),
                        fingerprint.length);
      for (int j = 0; j < kBatchFingerprintLength; ++j) {
        const int bucket = fingerprint.bucket;
        if (j >= fingerprint.length) {
          // Past a short text any byte must pass.
          EXPECT_EQ(plan.low[bucket][j], 0xFFFF);
          EXPECT_EQ(plan.high[bucket][j], 0xFFFF);
          continue;
        }
        auto byte = static_cast<unsigned char>(bytes[j]);
        EXPECT_TRUE(plan.low[bucket][j] >> (byte & 15) & 1);
        EXPECT_TRUE(plan.high[bucket][j] >> (byte >> 4) & 1);
      }
      if (fingerprint.length < kBatchFingerprintLength) {
        anyShort = true;
        EXPECT_EQ(fingerprint.bucket, FingerprintPlan::kBucketCount - 1);
      }
      for (const FingerprintPlan::Placement& placement : fingerprint.placements) {
        std::string_view text = patterns[placement.pattern].text;
        ++placed[placement.pattern];
        EXPECT_LT(placement.offset, 64u);
        EXPECT_EQ(text.substr(placement.offset, fingerprint.length), bytes);
      }
    }
    for (const FingerprintPlan::Fingerprint& fingerprint : plan.fingerprints) {
      if (anyShort && fingerprint.length == kBatchFingerprintLength) {
        EXPECT_NE(fingerprint.bucket, FingerprintPlan::kBucketCount - 1);
      }
    }
    for (size_t i = 0; i < patterns.size(); ++i) {
      EXPECT_EQ(placed[i], patterns[i].text.size() >= 2 ? 1 : 0) << patterns[i].text;
    }
  }
}

// The care taken over the plan grows with the log: one sample place per 4 KiB,
// a power of two, within its bounds.
TEST(FingerprintPlan, SamplePlacesGrowWithTheLog) {
  const std::pair<std::uint64_t, size_t> cases[] = {
      {0, kLeastSamplePlaces},
      {1 << 20, kLeastSamplePlaces},
      {4 << 20, kLeastSamplePlaces},
      {(8 << 20) + 1, 2048},
      {16 << 20, 4096},
      {(64 << 20) - 1, 8192},
      {64 << 20, kFullSamplePlaces},
      {std::uint64_t{1} << 40, kFullSamplePlaces},
  };
  for (const auto& [bytes, places] : cases) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    EXPECT_EQ(samplePlacesFor(bytes), places);
  }
}

// A window that another pattern holds too is a poor fingerprint: every line
// of that pattern would pass it.
TEST(FingerprintPlan, ChoosesAWindowNoOtherPatternHolds) {
  struct Case {
    std::vector<std::string> texts;
    std::uint32_t pattern;
    std::uint32_t offset;
  };
  const Case cases[] = {
      {{"LORD", "LORD2"}, 1, 1},                 // ORD2, not LORD
      {{"LORD2", "LORD"}, 0, 1},                 // in either order
      {{"TW2002X", "TW2002"}, 0, 3},             // 002X
      {{"VIDEOPOKER", "POKER", "VIDEO"}, 0, 2},  // DEOP, the first held once
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.texts[row.pattern]);
    std::vector<DoorMatcher::Pattern> patterns;
    for (const std::string& text : row.texts) {
      patterns.push_back({text, static_cast<int>(patterns.size()) + 1});
    }
    EXPECT_EQ(fingerprintOffset(planFingerprints(patterns, ""), row.pattern), row.offset);
  }
}

// How many (place, bucket) pairs of `sample` the plan's nibble sets let
// through, counted byte by byte: what the planning keeps low.
size_t passesOn(const FingerprintPlan& plan, std::string_view sample) {
  size_t passes = 0;
  for (size_t p = 0; p + kBatchFingerprintLength <= sample.size(); ++p) {
    for (int bucket = 0; bucket < FingerprintPlan::kBucketCount; ++bucket) {
      bool passing = true;
      for (int j = 0; j < kBatchFingerprintLength; ++j) {
        auto byte = static_cast<unsigned char>(sample[p + j]);
        passing = passing && plan.low[bucket][j] >> (byte & 15) & 1 &&
                  plan.high[bucket][j] >> (byte >> 4) & 1;
      }
      passes += passing;
    }
  }
  return passes;
}

// Placing each fingerprint again, with every other one in its bucket, can
// only keep or lower what the buckets let through (its old place is among
// its choices), and on crowded buckets it often lowers it.
TEST(FingerprintPlan, PlacingAgainLetsNoMoreThrough) {
  std::mt19937 random(1993);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\\:. ";
  int lowered = 0;
  const int rounds = 60;
  for (int round = 0; round < rounds; ++round) {
    std::vector<DoorMatcher::Pattern> patterns;
    std::deque<std::string> texts;
    const size_t count = 12 + random() % 30;
    for (size_t i = 0; i < count; ++i) {
      std::string text;
      const size_t length = 4 + random() % 10;
      for (size_t b = 0; b < length; ++b) text += alphabet[random() % alphabet.size()];
      patterns.push_back({texts.emplace_back(text), static_cast<int>(i + 1)});
    }
    // Lines of noise with a pattern's text here and there.
    std::string sample;
    while (sample.size() < 6000) {
      if (random() % 3 == 0) sample += patterns[random() % patterns.size()].text;
      for (int b = 0; b < 20; ++b) sample += alphabet[random() % alphabet.size()];
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t once = passesOn(planFingerprints(patterns, sample, false), sample);
    const size_t again = passesOn(planFingerprints(patterns, sample), sample);
    EXPECT_LE(again, once);
    lowered += again < once;
  }
  EXPECT_GE(lowered, rounds / 4);
}

}  // namespace
}  // namespace quenlark
