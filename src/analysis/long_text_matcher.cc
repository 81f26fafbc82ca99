// Building the long texts' automaton: the texts in byte order, each one's
// chain of nodes past the prefix it shares with the one before, the failure
// links depth by depth (a node's parent is always done first), and the
// texts that end on each node's failure chain.
#include "analysis/long_text_matcher.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace quenlark {

void LongTextMatcher::setFailure(std::uint32_t node, std::uint32_t target) {
  const std::uint64_t bit = std::uint64_t{node} * failureBits_;
  std::uint64_t word;
  std::memcpy(&word, failures_.data() + bit / 8, sizeof word);
  const unsigned shift = static_cast<unsigned>(bit % 8);
  word &= ~(std::uint64_t{failureMask_} << shift);
  word |= std::uint64_t{target} << shift;
  std::memcpy(failures_.data() + bit / 8, &word, sizeof word);
}

LongTextMatcher::LongTextMatcher(const std::vector<DoorMatcher::Pattern>& patterns) {
  rootText_.fill(kNone);
  std::vector<std::pair<std::string_view, int>> all;
  for (const DoorMatcher::Pattern& pattern : patterns) {
    if (pattern.text.empty()) continue;
    if (pattern.text.size() >= 0xFFFF) throw std::length_error("door text too long");
    all.emplace_back(pattern.text, pattern.target);
  }
  std::sort(all.begin(), all.end());
  for (const auto& [bytes, target] : all) {
    if (texts_.empty() || texts_.back().bytes != bytes) texts_.push_back({bytes, {}});
    texts_.back().targets.push_back(target);
  }
  if (texts_.size() >= 0xFFFF) throw std::length_error("too many door texts");
  if (texts_.empty()) return;

  // The chains, and the node each later text branches off.
  std::vector<std::uint32_t> parent(texts_.size(), 0);
  std::uint64_t nodes = 1;
  for (std::uint32_t k = 0; k < texts_.size(); ++k) {
    Text& text = texts_[k];
    if (k > 0) {
      const std::string_view before = texts_[k - 1].bytes;
      const size_t limit = std::min(before.size(), text.bytes.size());
      while (text.shared < limit && before[text.shared] == text.bytes[text.shared])
        ++text.shared;
    }
    text.start = static_cast<std::uint32_t>(nodes);
    nodes += text.bytes.size() - text.shared;
    const auto first = static_cast<unsigned char>(text.bytes[text.shared]);
    if (text.shared == 0) {
      rootText_[first] = k;
      continue;
    }
    // The shared prefix's node stands in the first text that has it.
    std::uint32_t owner = k - 1;
    while (texts_[owner].shared >= text.shared) --owner;
    parent[k] = texts_[owner].start + (text.shared - texts_[owner].shared - 1);
    branches_.push_back({parent[k], first, k});
  }
  if (nodes >= 0xFFFFFFFFu) throw std::length_error("door texts too long");
  nodes_ = static_cast<std::uint32_t>(nodes);
  std::sort(branches_.begin(), branches_.end());
  failureBits_ =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::bit_width(nodes_ - 1)));
  failureMask_ = static_cast<std::uint32_t>((std::uint64_t{1} << failureBits_) - 1);
  failures_.assign(
      static_cast<size_t>((std::uint64_t{nodes_} * failureBits_ + 7) / 8 + 8), 0);

  // Calls visit(node, text, depth) for every node but the root, shallower
  // nodes first.
  size_t longest = 0;
  shortest_ = 0xFFFFFFFFu;
  for (const Text& text : texts_) {
    longest = std::max(longest, text.bytes.size());
    shortest_ = std::min(shortest_, static_cast<std::uint32_t>(text.bytes.size()));
  }
  auto byDepth = [&](auto&& visit) {
    for (std::uint32_t depth = 1; depth <= longest; ++depth) {
      for (std::uint32_t k = 0; k < texts_.size(); ++k) {
        const Text& text = texts_[k];
        if (depth > text.shared && depth <= text.bytes.size())
          visit(text.start + (depth - text.shared - 1), k, depth);
      }
    }
  };
  // The nearest text ending at each node that has one: few, so held in a
  // map while the links are made, nodes before the deeper ones that fail to
  // them.
  std::unordered_map<std::uint32_t, std::uint16_t> outputs;
  auto outputAt = [&](std::uint32_t node) {
    auto found = outputs.find(node);
    return found == outputs.end() ? kNone : std::uint32_t{found->second};
  };
  byDepth([&](std::uint32_t node, std::uint32_t k, std::uint32_t depth) {
    const Text& text = texts_[k];
    std::uint32_t target = 0;
    if (depth > 1) {
      const std::uint32_t from = depth - 1 > text.shared ? node - 1 : parent[k];
      const auto byte = static_cast<unsigned char>(text.bytes[depth - 1]);
      std::uint32_t at = failure(from);
      for (;;) {
        std::uint32_t atText = 0, atDepth = 0, childText;
        if (at != 0) {
          atText = textOf(at);
          atDepth = depthOf(at, atText);
        }
        const std::uint32_t next = child(at, atText, atDepth, byte, childText);
        if (next != kNone) {
          target = next;
          break;
        }
        if (at == 0) break;
        at = failure(at);
      }
    }
    setFailure(node, target);
    const std::uint32_t output = depth == text.bytes.size() ? k : outputAt(target);
    if (output != kNone) outputs.emplace(node, static_cast<std::uint16_t>(output));
  });

  for (Text& text : texts_) {
    const std::uint32_t end =
        text.start + static_cast<std::uint32_t>(text.bytes.size() - text.shared - 1);
    text.below = outputAt(failure(end));
  }
  std::vector<std::pair<std::uint32_t, std::uint16_t>> sorted(outputs.begin(),
                                                              outputs.end());
  outputs = {};
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [node, output] : sorted) {
    outputNodes_.push_back(node);
    outputTexts_.push_back(output);
  }
}

}  // namespace quenlark
