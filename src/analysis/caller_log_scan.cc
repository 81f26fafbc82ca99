// The caller log scan: a large log that can be read at offsets goes to the
// parallel scan; anything else is read in order on this thread, whole lines
// in the reader's buffer through the line batch matcher and a line that
// crosses the buffer's end or holds a NUL or a Ctrl-Z streamed through the
// door automaton piece by piece, so a line of any length is matched whole
// while only its last 15 bytes are kept.
#include "analysis/caller_log_scan.h"

#include <optional>

#include "analysis/line_outcome.h"
#include "analysis/line_scan.h"
#include "analysis/parallel_scan.h"

namespace quenlark {

namespace {

constexpr std::string_view kPhrase = "logged off at";

// A log of unknown length is planned again only on a buffer at least this
// long, so the sample is worth the care.
constexpr size_t kReplanSample = 64 * 1024;

}  // namespace

const std::string_view kDoorOneTexts[2] = {
    "Executed door: C:\\WELKAN\\MESST.BAT",
    "Executed door: D:\\WELKAN\\MESST.BAT",
};

std::vector<DoorMatcher::Pattern> scanPatterns(const DoorTable& table) {
  std::vector<DoorMatcher::Pattern> patterns;
  patterns.push_back({kPhrase, kPhraseTarget});
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::string& text = table.door(number).matchText;
    if (text.size() < 2) continue;
    patterns.push_back({text, number});
    if (number == 1) {
      for (std::string_view fixed : kDoorOneTexts) patterns.push_back({fixed, 1});
    }
  }
  return patterns;
}

void scanCallerLog(TextReader& log, const DoorTable& doors, DoorCounts& counts,
                   ReportPeriod& period, ScanProgress& progress) {
  scanCallerLog(log, doors, counts, period, progress, ScanSettings{});
}

ScanReport scanCallerLog(TextReader& log, const DoorTable& doors, DoorCounts& counts,
                         ReportPeriod& period, ScanProgress& progress,
                         const ScanSettings& settings) {
  ScanReport report;
  ScanMatchers matchers(doors);
  LineOutcome outcome(counts, period, progress);
  if (scanInParallel(log, matchers, outcome, progress, settings, report)) return report;
  LineScanState state(kDateTailLength);
  state.countLf = settings.countLfLineEnds;

  // The fingerprints are chosen on the log's first buffer, as carefully as
  // the log's length repays. A log of unknown length is planned quickly
  // first and again, on the buffer at hand, each time the bytes scanned so
  // far would repay four times the care.
  const std::optional<std::uint64_t> logSize = log.sizeHint();
  auto plan = [&](std::string_view buffered) {
    if (matchers.batchPlanned()) {
      if (logSize || matchers.batch() == nullptr || buffered.size() < kReplanSample)
        return;
      if (samplePlacesFor(state.scanned) < 4 * report.samplePlaces) return;
    }
    report.samplePlaces = samplePlacesFor(logSize ? *logSize : state.scanned);
    matchers.planBatch(buffered, settings.kernel, report.samplePlaces);
    ++report.plans;
  };
  scanLines(log, matchers, outcome, state, &progress, plan);
  outcome.showProgress();
  outcome.countDoors(state.result.linesWith);
  report.paths += state.route;
  report.lines = log.lineNumber();
  report.lfLineEnds = state.lfLineEnds;
  return report;
}

}  // namespace quenlark
