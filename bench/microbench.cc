// Microbenchmarks of the hot path: the text reader over a caller log in
// memory (lines per second) and the whole caller-log scan with the 100 bench
// doors (bytes per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "config/door_table.h"
#include "text/memory_byte_source.h"
#include "text/text_reader.h"

namespace {

constexpr size_t kLogBytes = size_t{64} << 20;

std::string readFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)),
                     std::istreambuf_iterator<char>());
}

const quenlark::DoorTable& benchDoors() {
  static const quenlark::DoorTable table = [] {
    std::string bytes = readFile(QUENLARK_BENCH_DOORS);
    quenlark::MemoryByteSource source(bytes);
    quenlark::TextReader reader(source, "doors.cfg");
    quenlark::DoorTable doors;
    quenlark::loadDoorTable(reader, doors);
    return doors;
  }();
  return table;
}

// A caller log in the shape of make_caller_log's: door lines for a few popular
// doors (weights 1/rank), message, transfer and log-off lines, with `lineEnd`
// after each line. Deterministic, so runs compare.
std::string makeLog(size_t size, std::string_view lineEnd) {
  const quenlark::DoorTable& doors = benchDoors();
  std::vector<double> cumulative;
  double total = 0;
  for (int rank = 1; rank <= quenlark::kDoorCount; ++rank) {
    total += 1.0 / rank;
    cumulative.push_back(total);
  }
  std::uint64_t state = 12345;
  auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  std::string log;
  log.reserve(size + 256);
  while (log.size() < size) {
    log += "14:02:31 [2] Jane Doe (Springfield, IL) logged on, call #";
    log += std::to_string(random() % 100000);
    log += lineEnd;
    for (std::uint32_t n = random() % 4; n > 0; --n) {
      double at = (random() % 100000) / 100000.0 * total;
      size_t door = 0;
      while (door + 1 < cumulative.size() && cumulative[door] < at) ++door;
      log += "14:04:12 [2] Executed door: D:\\DOORS\\";
      log += doors.entries[door].matchText;
      log += "\\START.BAT";
      log += lineEnd;
      log += "14:20:44 [2] Returned from door after 16 min";
      log += lineEnd;
    }
    log += "14:21:02 [2] Read 12 messages in conference 4 (Programming)";
    log += lineEnd;
    log += "14:22:50 [2] Downloaded PKZ204G.EXE (202574 bytes, 1650 cps)";
    log += lineEnd;
    log += "14:23:00 [2]   Jane Doe logged off at 12-09-94  14:23";
    log += lineEnd;
  }
  log.resize(size);
  return log;
}

const std::string& crLfLog() {
  static const std::string log = makeLog(kLogBytes, "\r\n");
  return log;
}

// The whole log as one line, as a board that writes LF alone would give it.
const std::string& singleLineLog() {
  static const std::string log = makeLog(kLogBytes, "\n");
  return log;
}

void reportRate(benchmark::State& state, size_t bytes, std::uint64_t lines) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(lines) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// readTextLine: every line made whole as a string.
void BM_TextReaderLines(benchmark::State& state) {
  const std::string& log = crLfLog();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    quenlark::MemoryByteSource source(log);
    quenlark::TextReader reader(source, "CALLER.LOG");
    lines = 0;
    while (!quenlark::atEndOfText(reader)) {
      std::string line = quenlark::readTextLine(reader);
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  reportRate(state, log.size(), lines);
}
BENCHMARK(BM_TextReaderLines)->Unit(benchmark::kMillisecond);

// readLinePiece: the pieces the scan sees, with no copy.
void BM_TextReaderPieces(benchmark::State& state) {
  const std::string& log = crLfLog();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    quenlark::MemoryByteSource source(log);
    quenlark::TextReader reader(source, "CALLER.LOG");
    lines = 0;
    while (!quenlark::atEndOfText(reader)) {
      quenlark::TextReader::Piece piece;
      do {
        piece = reader.readLinePiece();
        benchmark::DoNotOptimize(piece.bytes.data());
      } while (!piece.endsLine);
      ++lines;
    }
  }
  reportRate(state, log.size(), lines);
}
BENCHMARK(BM_TextReaderPieces)->Unit(benchmark::kMillisecond);

class CountingProgress : public quenlark::ScanProgress {
 public:
  void showReadingLines(std::string_view endDate, std::uint64_t count) override {
    lines += count;
    benchmark::DoNotOptimize(endDate.data());
  }
  std::uint64_t lines = 0;
};

// The scan of `log` with `kernel` (nullptr: the byte-wise path).
void scanBenchmark(benchmark::State& state, const std::string& log,
                   const quenlark::BatchKernel* kernel) {
  CountingProgress progress;
  for (auto _ : state) {
    state.PauseTiming();
    quenlark::DoorCounts counts;
    quenlark::ReportPeriod period;
    progress.lines = 0;
    state.ResumeTiming();
    quenlark::MemoryByteSource source(log);
    quenlark::TextReader reader(source, "CALLER.LOG");
    quenlark::ScanSettings settings;
    settings.kernel = kernel;
    quenlark::scanCallerLog(reader, benchDoors(), counts, period, progress, settings);
    benchmark::DoNotOptimize(counts.perDoor[0]);
  }
  reportRate(state, log.size(), progress.lines);
}

// The parallel scan of the first `megabytes` MiB of the CR LF log with
// `workers` threads (1: the one-thread scan), parallel whatever the size:
// where the two meet is the threshold below which one thread is as fast.
void parallelScanBenchmark(benchmark::State& state, size_t megabytes, unsigned workers) {
  const std::string& whole = crLfLog();
  const std::string_view log(whole.data(), std::min(whole.size(), megabytes << 20));
  CountingProgress progress;
  for (auto _ : state) {
    state.PauseTiming();
    quenlark::DoorCounts counts;
    quenlark::ReportPeriod period;
    progress.lines = 0;
    state.ResumeTiming();
    quenlark::MemoryByteSource source(log);
    quenlark::TextReader reader(source, "CALLER.LOG");
    quenlark::ScanSettings settings;
    settings.workers = workers;
    settings.parallelFrom = 0;
    quenlark::scanCallerLog(reader, benchDoors(), counts, period, progress, settings);
    benchmark::DoNotOptimize(counts.perDoor[0]);
  }
  reportRate(state, log.size(), progress.lines);
}

// The scan with each kernel this processor has, by name, and the byte-wise
// path; the parallel scan by log size and worker count.
void registerScans() {
  for (size_t megabytes : {1, 2, 4, 8, 16, 32, 64}) {
    for (unsigned workers : {1u, 2u, 4u, 8u}) {
      benchmark::RegisterBenchmark(("BM_ParallelScan/" + std::to_string(megabytes) +
                                    "MiB/" + std::to_string(workers) + "workers")
                                       .c_str(),
                                   [megabytes, workers](benchmark::State& state) {
                                     parallelScanBenchmark(state, megabytes, workers);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  std::vector<std::pair<std::string, const quenlark::BatchKernel*>> paths;
  for (const quenlark::BatchKernel& kernel : quenlark::batchKernels())
    paths.emplace_back(kernel.name, &kernel);
  paths.emplace_back("byte-wise", nullptr);
  for (const auto& [name, kernel] : paths) {
    const quenlark::BatchKernel* chosen = kernel;
    benchmark::RegisterBenchmark(
        ("BM_ScanCallerLog/" + name).c_str(),
        [chosen](benchmark::State& state) { scanBenchmark(state, crLfLog(), chosen); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ScanCallerLogSingleLine/" + name).c_str(),
                                 [chosen](benchmark::State& state) {
                                   scanBenchmark(state, singleLineLog(), chosen);
                                 })
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerScans();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
