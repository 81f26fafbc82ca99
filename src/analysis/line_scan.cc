// The matchers of a scan and a line streamed through them.
#include "analysis/line_scan.h"

#include <algorithm>

#include "analysis/caller_log_scan.h"

namespace quenlark {

namespace {

// A piece of a line at least this long goes through the batch kernel.
constexpr size_t kKernelPiece = 4 * kTrieTextLimit;

// The patterns of at most `limit` bytes (`shortOnes`), or the longer ones.
std::vector<DoorMatcher::Pattern> patternsBy(const std::vector<DoorMatcher::Pattern>& all,
                                             size_t limit, bool shortOnes) {
  std::vector<DoorMatcher::Pattern> chosen;
  for (const DoorMatcher::Pattern& pattern : all) {
    if ((pattern.text.size() <= limit) == shortOnes) chosen.push_back(pattern);
  }
  return chosen;
}

}  // namespace

std::string_view dateText(std::string_view line) {
  if (line.size() > kDateTailLength) line.remove_prefix(line.size() - kDateTailLength);
  return line.substr(0, 8);
}

ScanMatchers::ScanMatchers(const DoorTable& table)
    : patterns_(scanPatterns(table)),
      longPatterns_(patternsBy(patterns_, kTrieTextLimit, false)),
      automaton_(patternsBy(patterns_, kTrieTextLimit, true)),
      longTexts_(longPatterns_) {
  for (const DoorMatcher::Pattern& pattern : patterns_) {
    if (pattern.text.size() <= kTrieTextLimit)
      automatonReach_ = std::max(automatonReach_, pattern.text.size());
    longestText_ = std::max(longestText_, pattern.text.size());
  }
}

void ScanMatchers::planBatch(std::string_view sample, const BatchKernel* kernel,
                             size_t samplePlaces) {
  batch_.emplace(patterns_, sample, kernel, samplePlaces);
}

void ScanMatchers::findIn(std::string_view bytes, TargetBits& found) const {
  auto onTarget = [&](int target) { found.set(target); };
  const LineBatchMatcher* kernel = batch();
  size_t covered = 0;
  if (kernel != nullptr && bytes.size() >= kKernelPiece)
    covered = kernel->scanText(bytes, found);
  if (covered < bytes.size()) {
    // Where the kernel stopped at dense candidates, the automaton goes on.
    const size_t from = covered > automatonReach_ ? covered - automatonReach_ : 0;
    automaton_.feed(DoorMatcher::kStart, bytes.substr(from), onTarget);
  }
  if (!longTexts_.empty()) {
    LongTextMatcher::Line line;
    longTexts_.startLine(line);
    longTexts_.feed(line, bytes, onTarget);
  }
}

void countLfLineEnds(const BatchResult& result, std::string_view wholeLines,
                     std::uint64_t linesBefore, LineScanState& state) {
  // An LF the reader keeps as text either has no CR right before it, or
  // has a CR kept as text before it, which has such an LF before it in
  // turn: lines with no LF of the first kind keep none. Those with one are
  // counted byte by byte (a log the board writes with CR LF never is).
  if (!result.loneLf) return;
  LoneLfSpan span = loneLfInLines(wholeLines);
  state.lfLineEnds.add(span.count, linesBefore + span.linesBeforeFirst + 1);
}

// A long piece goes through the batch kernel, which finds the texts that
// stand wholly in it; a text that began before the piece ends within its
// first automatonReach - 1 bytes, where the automaton goes on from where it
// stood; and after the piece the automaton starts afresh on its last
// automatonReach bytes, all of the line it can need. Where the kernel stops
// at dense candidates, the automaton starts afresh automatonReach - 1 bytes
// before that and goes on to the piece's end, and the next kDenseStretch
// bytes (`byteWiseBudget`) are its alone. A door found once in the line is
// not looked for again there.
void streamLine(TextReader& log, const ScanMatchers& matchers, LineScanState& state,
                TargetBits& found, ScanProgress* progress, std::string* head,
                size_t headLimit) {
  DoorMatcher::State at = DoorMatcher::kStart;
  TextReader::Piece piece;
  auto onTarget = [&](int target) { found.set(target); };
  const DoorMatcher& automaton = matchers.automaton();
  const LongTextMatcher& longTexts = matchers.longTexts();
  const LineBatchMatcher* batch = matchers.batch();
  const bool withLong = !longTexts.empty();
  if (withLong) longTexts.startLine(state.longLine);
  const size_t reach = matchers.automatonReach();
  std::uint64_t& byteWiseBudget = state.byteWiseBudget;
  do {
    piece = log.readLinePiece();
    std::string_view bytes = piece.bytes;
    if (batch != nullptr && byteWiseBudget == 0 && bytes.size() >= kKernelPiece) {
      if (reach > 1) at = automaton.feed(at, bytes.substr(0, reach - 1), onTarget);
      const size_t covered = batch->scanText(bytes, found);
      if (covered < bytes.size()) {
        const size_t from = covered > reach - 1 ? covered - (reach - 1) : 0;
        at = automaton.feed(DoorMatcher::kStart, bytes.substr(from), onTarget);
        byteWiseBudget = kDenseStretch;
        ++state.route.denseStretches;
      } else {
        at = automaton.feed(DoorMatcher::kStart, bytes.substr(bytes.size() - reach),
                            onTarget);
      }
      ++state.route.batchPieces;
    } else {
      at = automaton.feed(at, bytes, onTarget);
      byteWiseBudget -= std::min<std::uint64_t>(byteWiseBudget, bytes.size());
    }
    if (withLong) longTexts.feed(state.longLine, bytes, onTarget);
    // Every LF of a line is one the reader keeps as text.
    if (state.countLf) {
      state.lfLineEnds.add(
          static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')),
          log.lineNumber());
    }
    state.tail.add(bytes);
    if (head != nullptr && head->size() < headLimit) {
      head->append(bytes.substr(0, headLimit - head->size()));
    }
    if (!piece.endsLine && progress != nullptr) progress->lookForBreak();
  } while (!piece.endsLine);
}

}  // namespace quenlark
