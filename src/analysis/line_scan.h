// The scan of the lines one text reader hands out, shared by the one-thread
// scan of a whole log and by each worker of the parallel scan: the matchers,
// built once from the door table and then only read, a line streamed piece
// by piece, and the loop that takes whole lines a buffer at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/door_matcher.h"
#include "analysis/lf_line_ends.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/long_text_matcher.h"
#include "config/door_table.h"
#include "text/text_reader.h"

namespace quenlark {

// The date is taken from a line's last 15 bytes.
inline constexpr size_t kDateTailLength = 15;

// The phrase, the doors' texts and door 1's fixed texts, and the matchers
// over them. Safe to read from several threads once planBatch() was called.
class ScanMatchers {
 public:
  explicit ScanMatchers(const DoorTable& table);
  ScanMatchers(const ScanMatchers&) = delete;
  ScanMatchers& operator=(const ScanMatchers&) = delete;

  // Chooses the batch kernel's fingerprints by `sample`, bytes like those
  // to come, looking at `samplePlaces` places of it; with a null `kernel`
  // every line goes the byte-wise way.
  void planBatch(std::string_view sample, const BatchKernel* kernel, size_t samplePlaces);
  bool batchPlanned() const { return batch_.has_value(); }
  // The batch matcher, or nullptr without a kernel.
  const LineBatchMatcher* batch() const {
    return batch_ && batch_->available() ? &*batch_ : nullptr;
  }

  const DoorMatcher& automaton() const { return automaton_; }
  size_t automatonReach() const { return automatonReach_; }
  const LongTextMatcher& longTexts() const { return longTexts_; }
  // The longest text looked for: a text that stands across a place in a
  // line lies within longestText() - 1 bytes on either side of it.
  size_t longestText() const { return longestText_; }

  // Sets in `found` the targets whose texts stand wholly in `bytes`, bytes
  // of one line followed in memory by TextReader::kReadPadding readable
  // bytes.
  void findIn(std::string_view bytes, TargetBits& found) const;

 private:
  std::vector<DoorMatcher::Pattern> patterns_;
  std::vector<DoorMatcher::Pattern> longPatterns_;
  DoorMatcher automaton_;
  LongTextMatcher longTexts_;
  size_t automatonReach_ = 0;
  size_t longestText_ = 0;
  std::optional<LineBatchMatcher> batch_;
};

// The last bytes of a line read so far, at most `capacity` of them.
class LineTail {
 public:
  explicit LineTail(size_t capacity = kDateTailLength) : capacity_(capacity) {}
  void clear() {
    bytes_.clear();
    total_ = 0;
  }
  void add(std::string_view bytes) {
    total_ += bytes.size();
    if (bytes.size() >= capacity_) {
      bytes_.assign(bytes.substr(bytes.size() - capacity_));
      return;
    }
    bytes_.append(bytes);
    // Cut back now and then, so keeping the tail costs each byte once.
    if (bytes_.size() >= 2 * capacity_ + 64) bytes_.erase(0, bytes_.size() - capacity_);
  }
  std::string_view view() const {
    std::string_view all = bytes_;
    return all.size() > capacity_ ? all.substr(all.size() - capacity_) : all;
  }
  // The bytes added since the last clear().
  std::uint64_t total() const { return total_; }

 private:
  size_t capacity_;
  std::uint64_t total_ = 0;
  std::string bytes_;
};

// After the batch kernel met dense candidates, this many bytes of the log
// go through the automaton alone before the kernel is tried again.
inline constexpr std::uint64_t kDenseStretch = 256 * 1024;

// What a reader's scan keeps from line to line.
struct LineScanState {
  explicit LineScanState(size_t tailCapacity) : tail(tailCapacity) {}
  BatchResult result;  // its linesWith count the doors of the batch lines
  LongTextMatcher::Line longLine;
  LineTail tail;
  RouteCounts route;
  // Bytes still to go byte-wise after the kernel met dense candidates.
  std::uint64_t byteWiseBudget = 0;
  // The bytes the batch path consumed.
  std::uint64_t scanned = 0;
  // The LFs kept as text, by the reader's line numbers; counted unless
  // `countLf` is false (to measure what counting costs).
  LfLineEnds lfLineEnds;
  bool countLf = true;

  // As new for the next part of a log, keeping the memory got so far.
  void startAgain() {
    result.listed.clear();
    result.linesWith = {};
    result.lines = 0;
    result.endsAtCr = false;
    result.dense = false;
    tail.clear();
    route = RouteCounts{};
    byteWiseBudget = 0;
    scanned = 0;
    lfLineEnds = {};
  }
};

// Counts in `state.lfLineEnds` the LFs kept as text in `wholeLines`, the
// whole lines the batch path consumed, which begin after line `linesBefore`;
// `result` is the batch's, which tested them.
void countLfLineEnds(const BatchResult& result, std::string_view wholeLines,
                     std::uint64_t linesBefore, LineScanState& state);

// One line, piece by piece, through the matchers: sets its targets in
// `found` and keeps its last bytes in `state.tail`; with a `head`, also its
// first `headLimit` bytes there. Between pieces it asks `progress` (when
// given) to look for the break key.
void streamLine(TextReader& log, const ScanMatchers& matchers, LineScanState& state,
                TargetBits& found, ScanProgress* progress, std::string* head = nullptr,
                size_t headLimit = 0);

// Lines until the reader's text ends. Whole lines in the reader's buffer go
// through the batch matcher; a line that crosses the buffer's end or holds a
// NUL or a Ctrl-Z streams through the door automaton, and so do the lines of
// kDenseStretch bytes after the kernel met dense candidates. Before each
// buffer `plan(buffered)` may choose the fingerprints (again). `outcome` is
// told of each line: plainLines(count) for lines with no phrase (their doors
// are in state.result.linesWith), lineEnded(lastBytes, true) for a batch
// line with the phrase, streamedLine(found, lastBytes, ranOut) for a
// streamed one, and showProgress() after each buffer or streamed line.
template <typename Outcome, typename Plan>
void scanLines(TextReader& log, const ScanMatchers& matchers, Outcome& outcome,
               LineScanState& state, ScanProgress* progress, Plan&& plan) {
  BatchResult& result = state.result;
  while (!atEndOfText(log)) {
    std::string_view buffered = log.bufferedLineBytes();
    plan(buffered);
    const LineBatchMatcher* batch = matchers.batch();
    if (batch != nullptr && state.byteWiseBudget == 0) {
      size_t consumed = batch->scanLines(buffered, result);
      std::uint64_t done = 0;
      for (const ListedLine& line : result.listed) {
        outcome.plainLines(line.index - done);
        outcome.lineEnded(buffered.substr(line.start, line.end - line.start), true);
        done = line.index + 1;
      }
      outcome.plainLines(result.lines - done);
      if (state.countLf)
        countLfLineEnds(result, buffered.substr(0, consumed), log.lineNumber(), state);
      log.consumeLines(consumed, result.lines, result.endsAtCr);
      state.scanned += consumed;
      state.route.batchLines += result.lines;
      if (result.dense) {
        state.byteWiseBudget = kDenseStretch;
        ++state.route.denseStretches;
      }
      outcome.showProgress();
      if (result.lines > 0) continue;
    }
    TargetBits found;
    state.tail.clear();
    streamLine(log, matchers, state, found, progress);
    ++state.route.byteWiseLines;
    outcome.streamedLine(found, state.tail.view(), log.lineRanOut());
    outcome.showProgress();
  }
}

}  // namespace quenlark
