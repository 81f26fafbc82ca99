// Finds long door texts in a line fed piece by piece: one Aho-Corasick
// automaton over all of them, so a byte costs the same however many texts
// could be matching there at once. Its trie is laid out along the texts
// themselves (a node is a place in one text, so the texts' own bytes are the
// edges), and its failure links are packed to the bits a node number needs:
// about three bytes a text byte, where a trie of nodes and child lists for
// 100 texts of 32,767 bytes would take a hundred megabytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "analysis/door_matcher.h"
#include "analysis/target_bits.h"

namespace quenlark {

class LongTextMatcher {
 public:
  // Texts of up to 65,534 bytes (a longer one throws std::length_error);
  // `patterns` must outlive the matcher.
  explicit LongTextMatcher(const std::vector<DoorMatcher::Pattern>& patterns);

  bool empty() const { return texts_.empty(); }

  // Where a line stands in the automaton, and which texts it has shown:
  // clear it at the start of a line.
  struct Line {
    std::uint32_t node = 0;   // 0: the root
    std::uint32_t text = 0;   // the text whose bytes the node stands in
    std::uint32_t depth = 0;  // the bytes matched
    std::vector<bool> found;  // per text
    TargetBits skipped;       // targets not reported
  };
  void startLine(Line& line) const {
    line.node = line.text = line.depth = 0;
    line.found.assign(texts_.size(), false);
    line.skipped = TargetBits{};
  }
  // The same, with the targets in `skipped` not reported in this line.
  void startLine(Line& line, const TargetBits& skipped) const {
    startLine(line);
    line.skipped = skipped;
  }

  // Runs `bytes` of the line; calls onTarget(target) for each target of a
  // text the first time the text is found in the line.
  template <typename OnTarget>
  void feed(Line& line, std::string_view bytes, OnTarget&& onTarget) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // A text, its bytes once however many doors hold it; in byte order, so
  // the texts that share a prefix stand together.
  struct Text {
    std::string_view bytes;
    std::vector<int> targets;
    std::uint32_t shared = 0;     // bytes in common with the text before it
    std::uint32_t start = 0;      // the node of its byte `shared`
    std::uint32_t below = kNone;  // the next text ending on its failure chain
  };
  // Where a text leaves the chain of the texts before it: a child of `node`.
  struct Branch {
    std::uint32_t node;
    unsigned char byte;
    std::uint32_t text;
    bool operator<(const Branch& other) const {
      return node != other.node ? node < other.node : byte < other.byte;
    }
  };

  // The constructor's steps, in order: the texts in byte order, each once
  // with all its targets; each text's chain of nodes past the prefix it
  // shares with the one before, and the links' room; the failure links,
  // depth by depth, with the nearest text ending at each node; the texts on
  // each text's failure chain, and the nodes that have one, sorted.
  struct Build;
  void takeTexts(const std::vector<DoorMatcher::Pattern>& patterns);
  void layChains(Build& build);
  void linkFailures(Build& build);
  void listOutputs(Build& build);

  // The node past `node` (depth `depth` in text `text`) on `byte`, or kNone.
  std::uint32_t child(std::uint32_t node, std::uint32_t text, std::uint32_t depth,
                      unsigned char byte, std::uint32_t& childText) const;
  // The text a node stands in, and its depth.
  std::uint32_t textOf(std::uint32_t node) const;
  std::uint32_t depthOf(std::uint32_t node, std::uint32_t text) const {
    return texts_[text].shared + 1 + (node - texts_[text].start);
  }
  std::uint32_t failure(std::uint32_t node) const {
    const std::uint64_t bit = std::uint64_t{node} * failureBits_;
    std::uint64_t word;
    std::memcpy(&word, failures_.data() + bit / 8, sizeof word);
    return static_cast<std::uint32_t>(word >> (bit % 8)) & failureMask_;
  }
  void setFailure(std::uint32_t node, std::uint32_t target);
  // The nearest text ending at `node` (of `depth` bytes) or on its failure
  // chain, or kNone. Only a node as deep as the shortest text can have one,
  // and few nodes do, so they are looked up among a sorted few.
  std::uint32_t outputOf(std::uint32_t node, std::uint32_t depth) const {
    if (depth < shortest_) return kNone;
    auto at = std::lower_bound(outputNodes_.begin(), outputNodes_.end(), node);
    if (at == outputNodes_.end() || *at != node) return kNone;
    return outputTexts_[static_cast<size_t>(at - outputNodes_.begin())];
  }

  std::vector<Text> texts_;
  std::vector<Branch> branches_;               // sorted
  std::array<std::uint32_t, 256> rootText_{};  // the text a first byte starts, or kNone
  std::uint32_t nodes_ = 1;
  // Failure links, failureBits_ bits each, with 8 bytes of slack at the end.
  std::vector<unsigned char> failures_;
  std::uint32_t failureBits_ = 1;
  std::uint32_t failureMask_ = 1;
  // The nodes with a text ending at them or on their failure chain, and for
  // each the nearest such text.
  std::vector<std::uint32_t> outputNodes_;
  std::vector<std::uint16_t> outputTexts_;
  std::uint32_t shortest_ = 0;  // the shortest text's length
};

inline std::uint32_t LongTextMatcher::textOf(std::uint32_t node) const {
  // The last text whose chain starts at or before the node.
  auto after =
      std::upper_bound(texts_.begin(), texts_.end(), node,
                       [](std::uint32_t n, const Text& t) { return n < t.start; });
  return static_cast<std::uint32_t>(after - texts_.begin()) - 1;
}

inline std::uint32_t LongTextMatcher::child(std::uint32_t node, std::uint32_t text,
                                            std::uint32_t depth, unsigned char byte,
                                            std::uint32_t& childText) const {
  if (node == 0) {
    childText = rootText_[byte];
    return childText == kNone ? kNone : texts_[childText].start;
  }
  const Text& own = texts_[text];
  if (depth < own.bytes.size() && static_cast<unsigned char>(own.bytes[depth]) == byte) {
    childText = text;
    return node + 1;
  }
  auto at = std::lower_bound(branches_.begin(), branches_.end(), Branch{node, byte, 0});
  if (at == branches_.end() || at->node != node || at->byte != byte) return kNone;
  childText = at->text;
  return texts_[at->text].start;
}

template <typename OnTarget>
void LongTextMatcher::feed(Line& line, std::string_view bytes,
                           OnTarget&& onTarget) const {
  std::uint32_t node = line.node, text = line.text, depth = line.depth;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t next, nextText = 0;
    while ((next = child(node, text, depth, byte, nextText)) == kNone && node != 0) {
      node = failure(node);
      if (node != 0) {
        text = textOf(node);
        depth = depthOf(node, text);
      } else {
        depth = 0;
      }
    }
    if (next == kNone) continue;  // at the root
    node = next;
    text = nextText;
    ++depth;
    // The texts ending here, nearest first; one found before in the line
    // had all those after it found with it.
    for (std::uint32_t ending = outputOf(node, depth);
         ending != kNone && !line.found[ending]; ending = texts_[ending].below) {
      line.found[ending] = true;
      for (int target : texts_[ending].targets) {
        if (!line.skipped.has(target)) onTarget(target);
      }
    }
  }
  line.node = node;
  line.text = text;
  line.depth = depth;
}

}  // namespace quenlark
