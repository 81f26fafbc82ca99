// The matchers of a scan and a line streamed through them. A text up to 64
// bytes goes into the door automaton, a longer one into a matcher of its own:
// the automaton's trie takes tens of bytes per text byte, which 100 texts of
// 32,767 bytes would make a hundred megabytes.
#include "analysis/line_scan.h"

#include <algorithm>

#include "analysis/caller_log_scan.h"

namespace quenlark {

namespace {

constexpr std::string_view kPhrase = "logged off at";
constexpr size_t kTrieTextLimit = 64;
// A piece of a line at least this long goes through the batch kernel.
constexpr size_t kKernelPiece = 4 * kTrieTextLimit;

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
    : patterns_(patternsFor(table)),
      longPatterns_(patternsBy(patterns_, kTrieTextLimit, false)),
      automaton_(patternsBy(patterns_, kTrieTextLimit, true)),
      longTexts_(longPatterns_) {
  for (const DoorMatcher::Pattern& pattern : patterns_) {
    if (pattern.text.size() <= kTrieTextLimit)
      automatonReach_ = std::max(automatonReach_, pattern.text.size());
    longestText_ = std::max(longestText_, pattern.text.size());
  }
}

void ScanMatchers::planBatch(std::string_view sample, const BatchKernel* kernel) {
  batch_.emplace(patterns_, sample, kernel);
}

void ScanMatchers::findIn(std::string_view bytes, TargetBits& found) const {
  auto onTarget = [&](int target) { found.set(target); };
  const LineBatchMatcher* kernel = batch();
  if (kernel != nullptr && bytes.size() >= kKernelPiece) {
    kernel->scanText(bytes, found);
  } else {
    automaton_.feed(DoorMatcher::kStart, bytes, onTarget);
  }
  if (!longTexts_.empty()) {
    LongTextMatcher::Line line;
    longTexts_.startLine(line);
    longTexts_.feed(line, bytes, onTarget);
  }
}

// A long piece goes through the batch kernel, which finds the texts that
// stand wholly in it; a text that began before the piece ends within its
// first automatonReach - 1 bytes, where the automaton goes on from where it
// stood; and after the piece the automaton starts afresh on its last
// automatonReach bytes, all of the line it can need. A door found once in
// the line is not looked for again there.
void streamLine(TextReader& log, const ScanMatchers& matchers, LineScanState& state,
                TargetBits& found, std::string* head, size_t headLimit) {
  DoorMatcher::State at = DoorMatcher::kStart;
  TextReader::Piece piece;
  auto onTarget = [&](int target) { found.set(target); };
  const DoorMatcher& automaton = matchers.automaton();
  const LongTextMatcher& longTexts = matchers.longTexts();
  const LineBatchMatcher* batch = matchers.batch();
  const bool withLong = !longTexts.empty();
  if (withLong) longTexts.startLine(state.longLine);
  const size_t reach = matchers.automatonReach();
  do {
    piece = log.readLinePiece();
    std::string_view bytes = piece.bytes;
    if (batch != nullptr && bytes.size() >= kKernelPiece) {
      if (reach > 1) at = automaton.feed(at, bytes.substr(0, reach - 1), onTarget);
      batch->scanText(bytes, found);
      at = automaton.feed(DoorMatcher::kStart, bytes.substr(bytes.size() - reach),
                          onTarget);
      ++state.route.batchPieces;
    } else {
      at = automaton.feed(at, bytes, onTarget);
    }
    if (withLong) longTexts.feed(state.longLine, bytes, onTarget);
    state.tail.add(bytes);
    if (head != nullptr && head->size() < headLimit) {
      head->append(bytes.substr(0, headLimit - head->size()));
    }
  } while (!piece.endsLine);
}

}  // namespace quenlark
