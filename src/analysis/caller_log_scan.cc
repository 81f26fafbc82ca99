// The caller log scan: one automaton finds the phrase and every door text
// while the line streams past; only the line's last 15 bytes are kept, for
// its date.
#include "analysis/caller_log_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/door_matcher.h"

namespace quenlark {

namespace {

constexpr std::string_view kPhrase = "logged off at";
constexpr std::string_view kDoorOneTexts[] = {
    "Executed door: C:\\WELKAN\\MESST.BAT",
    "Executed door: D:\\WELKAN\\MESST.BAT",
};
constexpr int kPhraseTarget = 0;
constexpr size_t kTailLength = 15;

// The phrase as target 0, door i as target i. A door counts only with a text
// of two bytes or more; door 1 then also counts its two fixed texts. With a
// shorter text door 1 counts nothing, like every other door.
std::vector<DoorMatcher::Pattern> patternsFor(const DoorTable& table) {
  std::vector<DoorMatcher::Pattern> patterns;
  patterns.push_back({std::string(kPhrase), kPhraseTarget});
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::string& text = table.door(number).matchText;
    if (text.size() < 2) continue;
    patterns.push_back({text, number});
    if (number == 1) {
      for (std::string_view fixed : kDoorOneTexts) patterns.push_back({std::string(fixed), 1});
    }
  }
  return patterns;
}

// The last kTailLength bytes of the line read so far.
class LineTail {
 public:
  void clear() { length_ = 0; }
  void add(std::string_view bytes) {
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

}  // namespace

std::string_view dateText(std::string_view line) {
  if (line.size() > kTailLength) line.remove_prefix(line.size() - kTailLength);
  return line.substr(0, 8);
}

void scanCallerLog(TextReader& log, DoorTable& table, ReportPeriod& period,
                   ScanProgress& progress) {
  DoorMatcher matcher(patternsFor(table));
  // The line on which each target last matched: a door counts a line once,
  // with no flags to clear between lines.
  std::array<std::uint64_t, kDoorCount + 1> lastMatchedLine{};
  std::uint64_t line = 0;
  LineTail tail;

  auto onTarget = [&](int target) {
    if (lastMatchedLine[target] == line) return;
    lastMatchedLine[target] = line;
    if (target != kPhraseTarget) ++table.entries[target - 1].useCount;
  };

  while (!atEndOfText(log)) {
    ++line;
    tail.clear();
    DoorMatcher::State state = DoorMatcher::kStart;
    TextReader::Piece piece;
    do {
      piece = log.readLinePiece();
      state = matcher.feed(state, piece.bytes, onTarget);
      tail.add(piece.bytes);
    } while (!piece.endsLine);

    if (lastMatchedLine[kPhraseTarget] == line) {
      std::string_view date = dateText(tail.view());
      if (period.startDate.empty()) {
        period.startDate = date;
        progress.showStartDate(period.startDate);
      }
      period.endDate = date;
    }
    progress.showReadingLine(period.endDate);
  }
}

}  // namespace quenlark
