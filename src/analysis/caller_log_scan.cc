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
constexpr int kPhraseTarget = 0;
constexpr size_t kTailLength = 15;
// Texts up to this long go into the door automaton, longer ones each into
// a matcher of its own: the automaton's trie takes tens of bytes per text
// byte, which 100 texts of 32,767 bytes would make a hundred megabytes.
constexpr size_t kTrieTextLimit = 64;

// The phrase as target 0, door i as target i, as views of the table's texts.
// A door counts only with a text of two bytes or more; door 1 then also
// counts its two fixed texts. With a shorter text door 1 counts nothing,
// like every other door.
std::vector<DoorMatcher::Pattern> patternsFor(const DoorTable& table) {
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

// One line, piece by piece, through the matchers. A long piece goes through
// the batch kernel, which finds the texts that stand wholly in it; a text
// that began before the piece ends within its first automatonReach - 1
// bytes, where the automaton goes on from where it stood; and after the
// piece the automaton starts afresh on its last automatonReach bytes, all
// of the line it can need. A door found once in the line is not looked for
// again there.
void streamLine(TextReader& log, const StreamMatchers& matchers, LineOutcome& outcome,
                ScanRoute& route) {
  TargetBits found;
  LineTail tail;
  DoorMatcher::State state = DoorMatcher::kStart;
  TextReader::Piece piece;
  auto onTarget = [&](int target) { found.set(target); };
  const bool withLong = !matchers.longTexts.empty();
  if (withLong) matchers.longTexts.startLine(matchers.longLine);
  const size_t reach = matchers.automatonReach;
  do {
    piece = log.readLinePiece();
    std::string_view bytes = piece.bytes;
    if (matchers.batch != nullptr && bytes.size() >= kKernelPiece) {
      if (reach > 1)
        state = matchers.automaton.feed(state, bytes.substr(0, reach - 1), onTarget);
      matchers.batch->scanText(bytes, found);
      state = matchers.automaton.feed(DoorMatcher::kStart,
                                      bytes.substr(bytes.size() - reach), onTarget);
      ++route.batchPieces;
    } else {
      state = matchers.automaton.feed(state, bytes, onTarget);
    }
    if (withLong) matchers.longTexts.feed(matchers.longLine, bytes, onTarget);
    tail.add(bytes);
  } while (!piece.endsLine);
  outcome.countDoors(found);
  outcome.lineEnded(tail.view(), found.has(kPhraseTarget));
}

}  // namespace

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
  std::vector<DoorMatcher::Pattern> patterns = patternsFor(doors);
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

  while (!atEndOfText(log)) {
    std::string_view buffered = log.bufferedLineBytes();
    // The first buffer of the log is the sample its fingerprints are chosen by.
    if (!batch) {
      batch.emplace(patterns, buffered, route.kernel);
      if (batch->available()) matchers.batch = &*batch;
    }
    if (batch->available()) {
      size_t consumed = batch->scanLines(buffered, result);
      std::uint64_t done = 0;
      for (const ListedLine& line : result.listed) {
        outcome.plainLines(line.index - done);
        outcome.lineEnded(buffered.substr(line.start, line.end - line.start), true);
        done = line.index + 1;
      }
      outcome.plainLines(result.lines - done);
      log.consumeLines(consumed, result.lines, result.endsAtCr);
      route.batchLines += result.lines;
      outcome.showProgress();
      if (result.lines > 0) continue;
    }
    streamLine(log, matchers, outcome, route);
    ++route.byteWiseLines;
    outcome.showProgress();
  }
  outcome.showProgress();
  outcome.countDoors(result.linesWith);
}

}  // namespace quenlark
