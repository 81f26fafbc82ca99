// The caller log scan. Whole lines in the reader's buffer go through the
// line batch matcher; a line that crosses the buffer's end or holds a NUL or
// a Ctrl-Z streams through the door automaton piece by piece, so a line of
// any length is matched whole while only its last 15 bytes are kept.
#include "analysis/caller_log_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "analysis/door_matcher.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/long_text_matcher.h"

namespace quenlark {

namespace {

constexpr std::string_view kPhrase = "logged off at";
constexpr size_t kTailLength = 15;

// The last kTailLength bytes of the line read so far.
class LineTail {
 public:
  void add(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() >= kTailLength) {
      std::memcpy(bytes_.data(), bytes.data() + bytes.size() - kTailLength, kTailLength);
      length_ = kTailLength;
      return;
    }
    size_t keep = std::min(length_, kTailLength - bytes.size());
    std::memmove(bytes_.data(), bytes_.data() + length_ - keep, keep);
    std::memcpy(bytes_.data() + keep, bytes.data(), bytes.size());
    length_ = keep + bytes.size();
  }
  std::string_view view() const { return std::string_view(bytes_.data(), length_); }

 private:
  std::array<char, kTailLength> bytes_{};
  size_t length_ = 0;
};

// Dates are 8 bytes but for lines shorter than that: compared as one word.
bool sameDate(std::string_view a, std::string_view b) {
  if (a.size() != 8 || b.size() != 8) return a == b;
  std::uint64_t wordA, wordB;
  std::memcpy(&wordA, a.data(), 8);
  std::memcpy(&wordB, b.data(), 8);
  return wordA == wordB;
}

// What each finished line does: its doors counted, its date taken, and its
// progress item shown (lines in a row with the same end date shown at once).
class LineOutcome {
 public:
  LineOutcome(DoorCounts& counts, ReportPeriod& period, ScanProgress& progress)
      : counts_(counts), period_(period), progress_(progress) {}

  // A door line counted for each door in `targets`.
  void countDoors(const TargetBits& targets) {
    targets.forEach([&](int target) {
      if (target != kPhraseTarget) ++counts_.door(target);
    });
  }

  // Lines counted by the batch scan, `linesWith[target]` for each door.
  void countDoors(const std::array<std::uint64_t, kTargetCount>& linesWith) {
    for (int number = 1; number <= kDoorCount; ++number) {
      counts_.door(number) += linesWith[number];
    }
  }

  // A line ended, its doors counted. `line` holds at least its last 15 bytes
  // (all of it when shorter); `withPhrase`: the phrase stands in it.
  void lineEnded(std::string_view line, bool withPhrase) {
    if (withPhrase) {
      // The lines before this one are shown with the end date they had;
      // lines in a row that leave the date as it was are shown together.
      std::string_view date = dateText(line);
      if (period_.startDate.empty()) {
        showProgress();
        period_.startDate = date;
        progress_.showStartDate(period_.startDate);
        period_.endDate = date;
      } else if (!sameDate(date, period_.endDate)) {
        showProgress();
        period_.endDate = date;
      }
    }
    ++unshownLines_;
  }

  // Lines in which nothing was found.
  void plainLines(std::uint64_t count) { unshownLines_ += count; }

  void showProgress() {
    if (unshownLines_ == 0) return;
    std::uint64_t count = unshownLines_;
    unshownLines_ = 0;
    progress_.showReadingLines(period_.endDate, count);
  }

 private:
  DoorCounts& counts_;
  ReportPeriod& period_;
  ScanProgress& progress_;
  std::uint64_t unshownLines_ = 0;
};

// The patterns of at most `limit` bytes (`shortOnes`), or the longer ones.
std::vector<DoorMatcher::Pattern> patternsBy(const std::vector<DoorMatcher::Pattern>& all,
                                             size_t limit, bool shortOnes) {
  std::vector<DoorMatcher::Pattern> chosen;
  for (const DoorMatcher::Pattern& pattern : all) {
    if ((pattern.text.size() <= limit) == shortOnes) chosen.push_back(pattern);
  }
  return chosen;
}

// A log of unknown length is planned again only on a buffer at least this
// long, so the sample is worth the care.
constexpr size_t kReplanSample = 64 * 1024;

// A piece of a line at least this long goes through the batch kernel.
constexpr size_t kKernelPiece = 4 * kTrieTextLimit;

// The matchers of a line read piece by piece: the automaton, one of its own
// for each long text, and the batch kernel, when there is one, for long
// pieces.
struct StreamMatchers {
  const DoorMatcher& automaton;
  size_t automatonReach;  // the longest text in the automaton
  const LongTextMatcher& longTexts;
  LongTextMatcher::Line& longLine;
  const LineBatchMatcher* batch;  // or nullptr
};

// After the batch kernel met dense candidates, this many bytes of the log
// go through the automaton alone before the kernel is tried again.
constexpr std::uint64_t kDenseStretch = 256 * 1024;

// One line, piece by piece, through the matchers. A long piece goes through
// the batch kernel, which finds the texts that stand wholly in it; a text
// that began before the piece ends within its first automatonReach - 1
// bytes, where the automaton goes on from where it stood; and after the
// piece the automaton starts afresh on its last automatonReach bytes, all
// of the line it can need. Where the kernel stops at dense candidates, the
// automaton starts afresh automatonReach - 1 bytes before that and goes on
// to the piece's end, and the next kDenseStretch bytes (`byteWiseBudget`)
// are its alone. A door found once in the line is not looked for again
// there. Between pieces the run may look for the break key. Returns the
// line's bytes.
std::uint64_t streamLine(TextReader& log, const StreamMatchers& matchers,
                         LineOutcome& outcome, ScanProgress& progress, ScanRoute& route,
                         std::uint64_t& byteWiseBudget) {
  TargetBits found;
  LineTail tail;
  DoorMatcher::State state = DoorMatcher::kStart;
  TextReader::Piece piece;
  auto onTarget = [&](int target) { found.set(target); };
  const bool withLong = !matchers.longTexts.empty();
  if (withLong) matchers.longTexts.startLine(matchers.longLine);
  const size_t reach = matchers.automatonReach;
  std::uint64_t lineBytes = 0;
  do {
    piece = log.readLinePiece();
    std::string_view bytes = piece.bytes;
    if (matchers.batch != nullptr && byteWiseBudget == 0 &&
        bytes.size() >= kKernelPiece) {
      if (reach > 1)
        state = matchers.automaton.feed(state, bytes.substr(0, reach - 1), onTarget);
      const size_t covered = matchers.batch->scanText(bytes, found);
      if (covered < bytes.size()) {
        const size_t from = covered > reach - 1 ? covered - (reach - 1) : 0;
        state =
            matchers.automaton.feed(DoorMatcher::kStart, bytes.substr(from), onTarget);
        byteWiseBudget = kDenseStretch;
        ++route.denseStretches;
      } else {
        state = matchers.automaton.feed(DoorMatcher::kStart,
                                        bytes.substr(bytes.size() - reach), onTarget);
      }
      ++route.batchPieces;
    } else {
      state = matchers.automaton.feed(state, bytes, onTarget);
      byteWiseBudget -= std::min<std::uint64_t>(byteWiseBudget, bytes.size());
    }
    if (withLong) matchers.longTexts.feed(matchers.longLine, bytes, onTarget);
    tail.add(bytes);
    lineBytes += bytes.size();
    if (!piece.endsLine) progress.lookForBreak();
  } while (!piece.endsLine);
  outcome.countDoors(found);
  outcome.lineEnded(tail.view(), found.has(kPhraseTarget));
  return lineBytes;
}

}  // namespace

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

std::string_view dateText(std::string_view line) {
  if (line.size() > kTailLength) line.remove_prefix(line.size() - kTailLength);
  return line.substr(0, 8);
}

void scanCallerLog(TextReader& log, const DoorTable& doors, DoorCounts& counts,
                   ReportPeriod& period, ScanProgress& progress) {
  ScanRoute route;
  scanCallerLog(log, doors, counts, period, progress, route);
}

void scanCallerLog(TextReader& log, const DoorTable& doors, DoorCounts& counts,
                   ReportPeriod& period, ScanProgress& progress, ScanRoute& route) {
  std::vector<DoorMatcher::Pattern> patterns = scanPatterns(doors);
  const DoorMatcher automaton(patternsBy(patterns, kTrieTextLimit, true));
  const std::vector<DoorMatcher::Pattern> longPatterns =
      patternsBy(patterns, kTrieTextLimit, false);
  const LongTextMatcher longTexts(longPatterns);
  LongTextMatcher::Line longLine;
  size_t automatonReach = 0;
  for (const DoorMatcher::Pattern& pattern : patterns) {
    if (pattern.text.size() <= kTrieTextLimit)
      automatonReach = std::max(automatonReach, pattern.text.size());
  }
  std::optional<LineBatchMatcher> batch;
  StreamMatchers matchers{automaton, automatonReach, longTexts, longLine, nullptr};
  LineOutcome outcome(counts, period, progress);
  BatchResult result;

  // The fingerprints are chosen on the log's first buffer, as carefully as
  // the log's length repays. A log of unknown length is planned quickly
  // first and again, on the buffer at hand, each time the bytes scanned so
  // far would repay four times the care.
  const std::optional<std::uint64_t> logSize = log.sizeHint();
  std::uint64_t scanned = 0;
  auto planWanted = [&](std::string_view buffered) {
    if (!batch) return true;
    if (logSize || !batch->available() || buffered.size() < kReplanSample) return false;
    return samplePlacesFor(scanned) >= 4 * route.samplePlaces;
  };

  // Bytes still to go byte-wise after the kernel met dense candidates.
  std::uint64_t byteWiseBudget = 0;
  while (!atEndOfText(log)) {
    std::string_view buffered = log.bufferedLineBytes();
    if (planWanted(buffered)) {
      route.samplePlaces = samplePlacesFor(logSize ? *logSize : scanned);
      batch.emplace(patterns, buffered, route.kernel, route.samplePlaces);
      ++route.plans;
      if (batch->available()) matchers.batch = &*batch;
    }
    if (batch->available() && byteWiseBudget == 0) {
      size_t consumed = batch->scanLines(buffered, result);
      std::uint64_t done = 0;
      for (const ListedLine& line : result.listed) {
        outcome.plainLines(line.index - done);
        outcome.lineEnded(buffered.substr(line.start, line.end - line.start), true);
        done = line.index + 1;
      }
      outcome.plainLines(result.lines - done);
      log.consumeLines(consumed, result.lines, result.endsAtCr);
      scanned += consumed;
      route.batchLines += result.lines;
      if (result.dense) {
        byteWiseBudget = kDenseStretch;
        ++route.denseStretches;
      }
      outcome.showProgress();
      if (result.lines > 0) continue;
    }
    streamLine(log, matchers, outcome, progress, route, byteWiseBudget);
    ++route.byteWiseLines;
    outcome.showProgress();
  }
  outcome.showProgress();
  outcome.countDoors(result.linesWith);
}

}  // namespace quenlark
