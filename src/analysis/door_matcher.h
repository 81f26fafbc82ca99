// Finds every door text and the log-off phrase in one pass over a line's
// bytes: an Aho-Corasick automaton. Each pattern names a target (one of
// TargetBits's 0 to 127); a match reports the targets of every pattern that
// ends at that byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/target_bits.h"

namespace quenlark {

class DoorMatcher {
 public:
  struct Pattern {
    std::string_view text;  // at least one byte; a matcher that keeps it says so
    int target;             // 0 to 127
  };
  using State = std::uint32_t;
  static constexpr State kStart = 0;

  // Up to `denseLimit` table entries (states times byte classes) the
  // automaton is a full transition table; beyond, it walks failure links.
  static constexpr size_t kDefaultDenseLimit = size_t{1} << 20;
  explicit DoorMatcher(const std::vector<Pattern>& patterns,
                       size_t denseLimit = kDefaultDenseLimit);

  // Runs `bytes` from `state` and returns the state after them; calls
  // onTarget(target) for each target of each pattern ending in `bytes`.
  // A line is matched by feeding its pieces in order from kStart.
  template <typename OnTarget>
  State feed(State state, std::string_view bytes, OnTarget&& onTarget) const;

  bool isDense() const { return !dense_.empty(); }

 private:
  static constexpr std::uint32_t kOutputFlag = 1u << 31;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Node {
    std::uint32_t firstChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::uint32_t failure = 0;
    std::uint32_t targets = kNone;  // index into targetSets_, or kNone
    unsigned char byte = 0;
  };

  std::uint32_t child(std::uint32_t node, unsigned char byte) const;
  void buildFailureLinks();
  void buildDenseTable();
  template <typename OnTarget>
  void report(std::uint32_t node, OnTarget& onTarget) const;

  std::vector<Node> nodes_;
  std::vector<TargetBits> targetSets_;
  // The dense form: byte classes, and rows of premultiplied next states.
  unsigned char byteClass_[256] = {};
  std::uint32_t classCount_ = 1;
  std::vector<std::uint32_t> dense_;
};

template <typename OnTarget>
void DoorMatcher::report(std::uint32_t node, OnTarget& onTarget) const {
  targetSets_[nodes_[node].targets].forEach(onTarget);
}

template <typename OnTarget>
DoorMatcher::State DoorMatcher::feed(State state, std::string_view bytes,
                                     OnTarget&& onTarget) const {
  if (!dense_.empty()) {
    // Dense states are row offsets (state number times classCount_).
    std::uint32_t row = state * classCount_;
    const std::uint32_t* table = dense_.data();
    for (char c : bytes) {
      row = table[row + byteClass_[static_cast<unsigned char>(c)]];
      if (row & kOutputFlag) {
        row &= ~kOutputFlag;
        report(row / classCount_, onTarget);
      }
    }
    return row / classCount_;
  }
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    std::uint32_t next;
    while ((next = child(state, byte)) == kNone && state != 0)
      state = nodes_[state].failure;
    state = next == kNone ? 0 : next;
    if (nodes_[state].targets != kNone) report(state, onTarget);
  }
  return state;
}

}  // namespace quenlark
