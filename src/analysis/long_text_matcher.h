// Finds long door texts in a line fed piece by piece: each text by its own
// Knuth-Morris-Pratt automaton, two bytes of table per text byte, where a
// trie of 100 texts of 32,767 bytes would take a hundred megabytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/door_matcher.h"
#include "analysis/target_bits.h"

namespace quenlark {

class LongTextMatcher {
 public:
  // Texts of up to 65,534 bytes (a longer one throws std::length_error, as
  // kFound must stay above every count); `patterns` must outlive the matcher.
  explicit LongTextMatcher(const std::vector<DoorMatcher::Pattern>& patterns);

  bool empty() const { return texts_.empty(); }

  // Where a line stands in each text: clear it at the start of a line.
  struct Line {
    std::vector<std::uint16_t> matched;  // bytes of each text matched; kFound once found
  };
  void startLine(Line& line) const { line.matched.assign(texts_.size(), 0); }
  // The same, with the texts of the targets in `skipped` taken as found
  // already, so they cost nothing in this line.
  void startLine(Line& line, const TargetBits& skipped) const {
    startLine(line);
    for (size_t t = 0; t < texts_.size(); ++t) {
      if (skipped.has(texts_[t].target)) line.matched[t] = kFound;
    }
  }

  // Runs `bytes` of the line; calls onTarget(target) once per text, the first
  // time it is found in the line. A text found is not looked for again there.
  template <typename OnTarget>
  void feed(Line& line, std::string_view bytes, OnTarget&& onTarget) const;

 private:
  static constexpr std::uint16_t kFound = 0xFFFF;
  struct Text {
    std::string_view bytes;
    int target;
    std::vector<std::uint16_t> border;  // border[i]: longest proper border of bytes[0..i]
  };
  std::vector<Text> texts_;
};

template <typename OnTarget>
void LongTextMatcher::feed(Line& line, std::string_view bytes,
                           OnTarget&& onTarget) const {
  for (size_t t = 0; t < texts_.size(); ++t) {
    std::uint16_t matched = line.matched[t];
    if (matched == kFound) continue;
    const Text& text = texts_[t];
    const char* want = text.bytes.data();
    const size_t length = text.bytes.size();
    for (size_t at = 0; at < bytes.size(); ++at) {
      const char c = bytes[at];
      while (matched != 0 && want[matched] != c) matched = text.border[matched - 1];
      if (want[matched] == c && ++matched == length) {
        matched = kFound;
        onTarget(text.target);
        break;
      }
    }
    line.matched[t] = matched;
  }
}

}  // namespace quenlark
