// What each finished line of the log does to the run: its doors counted, its
// date taken, and its progress item shown (lines in a row with the same end
// date shown at once). The one-thread scan and the merge of the parallel
// scan's chunks both end their lines here, so both show the same.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "analysis/caller_log_scan.h"
#include "analysis/door_counts.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/line_scan.h"
#include "analysis/report_period.h"
#include "config/door_table.h"

namespace quenlark {

// Dates are 8 bytes but for lines shorter than that: compared as one word.
inline bool sameDate(std::string_view a, std::string_view b) {
  if (a.size() != 8 || b.size() != 8) return a == b;
  std::uint64_t wordA, wordB;
  std::memcpy(&wordA, a.data(), 8);
  std::memcpy(&wordB, b.data(), 8);
  return wordA == wordB;
}

class LineOutcome {
 public:
  LineOutcome(DoorCounts& counts, ReportPeriod& period, ScanProgress& progress)
      : counts_(counts), period_(period), progress_(progress) {}

  // A line counted for each door in `targets`.
  void countDoors(const TargetBits& targets) {
    targets.forEach([&](int target) {
      if (target != kPhraseTarget) ++counts_.door(target);
    });
  }

  // Lines counted elsewhere, `linesWith[target]` for each door.
  void countDoors(const std::array<std::uint64_t, kTargetCount>& linesWith) {
    for (int number = 1; number <= kDoorCount; ++number) {
      counts_.door(number) += linesWith[number];
    }
  }

  // A line ended, its doors counted. `line` holds at least its last 15 bytes
  // (all of it when shorter); `withPhrase`: the phrase stands in it.
  void lineEnded(std::string_view line, bool withPhrase) {
    if (withPhrase) {
      dateLineEnded(dateText(line));
    } else {
      ++unshownLines_;
    }
  }

  // A line with the phrase and this date ended.
  void dateLineEnded(std::string_view date) {
    // The lines before this one are shown with the end date they had;
    // lines in a row that leave the date as it was are shown together.
    if (period_.startDate.empty()) {
      showProgress();
      period_.startDate = date;
      progress_.showStartDate(period_.startDate);
      period_.endDate = date;
    } else if (!sameDate(date, period_.endDate)) {
      showProgress();
      period_.endDate = date;
    }
    ++unshownLines_;
  }

  // For each of `changes` in order, its `linesBefore` lines without the
  // phrase and then its line with the phrase and the date `view()`: as
  // plainLines() and dateLineEnded() would take them, with the progress
  // handed over in batches rather than a call for each change of the date.
  template <class Changes>
  void dateChanges(const Changes& changes) {
    auto change = changes.begin();
    if (change != changes.end() && period_.startDate.empty()) {
      // The start date is shown once, before any batch.
      plainLines(change->linesBefore);
      dateLineEnded(change->view());
      ++change;
    }
    // The views stay valid until the end: into `changes`, or into the end
    // date, which is set last.
    std::array<ReadingLines, kShownAtOnce> shown;
    size_t count = 0;
    std::string_view endDate = period_.endDate;
    for (; change != changes.end(); ++change) {
      unshownLines_ += change->linesBefore;
      std::string_view date = change->view();
      if (!sameDate(date, endDate)) {
        if (unshownLines_ != 0) {
          shown[count++] = ReadingLines{endDate, unshownLines_};
          unshownLines_ = 0;
          if (count == shown.size()) {
            progress_.showReadingBatch(shown);
            count = 0;
          }
        }
        endDate = date;
      }
      ++unshownLines_;
    }
    if (count != 0) progress_.showReadingBatch(std::span(shown.data(), count));
    if (endDate.data() != period_.endDate.data()) period_.endDate.assign(endDate);
  }

  // A line read piece by piece; `ranOut` does not matter here: the end of
  // the data ends a line like a line end.
  void streamedLine(const TargetBits& found, std::string_view lastBytes,
                    bool /*ranOut*/) {
    countDoors(found);
    lineEnded(lastBytes, found.has(kPhraseTarget));
  }

  // Lines in which nothing was found.
  void plainLines(std::uint64_t count) { unshownLines_ += count; }

  void showProgress() {
    if (unshownLines_ == 0) return;
    std::uint64_t count = unshownLines_;
    unshownLines_ = 0;
    progress_.showReadingLines(period_.endDate, count);
  }

  const std::string& endDate() const { return period_.endDate; }

 private:
  static constexpr size_t kShownAtOnce = 256;

  DoorCounts& counts_;
  ReportPeriod& period_;
  ScanProgress& progress_;
  std::uint64_t unshownLines_ = 0;
};

}  // namespace quenlark
