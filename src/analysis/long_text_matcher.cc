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

// What the constructor's steps hand on to each other.
struct LongTextMatcher::Build {
  // The node each text after the first branches off (0 for one that starts
  // at the root).
  std::vector<std::uint32_t> parent;
  size_t longest = 0;  // the longest text's length
  // The nearest text ending at each node that has one: few, so held in a
  // map while the links are made, nodes before the deeper ones that fail to
  // them.
  std::unordered_map<std::uint32_t, std::uint16_t> outputs;
  std::uint32_t outputAt(std::uint32_t node) const {
    auto found = outputs.find(node);
    return found == outputs.end() ? kNone : std::uint32_t{found->second};
  }
};

LongTextMatcher::LongTextMatcher(const std::vector<DoorMatcher::Pattern>& patterns) {
  rootText_.fill(kNone);
  takeTexts(patterns);
  if (texts_.empty()) return;
  Build build;
  layChains(build);
  linkFailures(build);
  listOutputs(build);
}

void LongTextMatcher::takeTexts(const std::vector<DoorMatcher::Pattern>& patterns) {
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
}

void LongTextMatcher::layChains(Build& build) {
  build.parent.assign(texts_.size(), 0);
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
    build.parent[k] = texts_[owner].start + (text.shared - texts_[owner].shared - 1);
    branches_.push_back({build.parent[k], first, k});
  }
  if (nodes >= 0xFFFFFFFFu) throw std::length_error("door texts too long");
  nodes_ = static_cast<std::uint32_t>(nodes);
  std::sort(branches_.begin(), branches_.end());
  failureBits_ =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::bit_width(nodes_ - 1)));
  failureMask_ = static_cast<std::uint32_t>((std::uint64_t{1} << failureBits_) - 1);
  failures_.assign(
      static_cast<size_t>((std::uint64_t{nodes_} * failureBits_ + 7) / 8 + 8), 0);
  shortest_ = 0xFFFFFFFFu;
  for (const Text& each : texts_) {
    build.longest = std::max(build.longest, each.bytes.size());
    shortest_ = std::min(shortest_, static_cast<std::uint32_t>(each.bytes.size()));
  }
}

void LongTextMatcher::linkFailures(Build& build) {
  // Every node but the root, shallower nodes first: a node's failure link
  // is found from its parent's.
  for (std::uint32_t depth = 1; depth <= build.longest; ++depth) {
    for (std::uint32_t k = 0; k < texts_.size(); ++k) {
      const Text& text = texts_[k];
      if (depth <= text.shared || depth > text.bytes.size()) continue;
      const std::uint32_t node = text.start + (depth - text.shared - 1);
      std::uint32_t target = 0;
      if (depth > 1) {
        const std::uint32_t from = depth - 1 > text.shared ? node - 1 : build.parent[k];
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
      const std::uint32_t output =
          depth == text.bytes.size() ? k : build.outputAt(target);
      if (output != kNone)
        build.outputs.emplace(node, static_cast<std::uint16_t>(output));
    }
  }
}

void LongTextMatcher::listOutputs(Build& build) {
  for (Text& text : texts_) {
    const std::uint32_t end =
        text.start + static_cast<std::uint32_t>(text.bytes.size() - text.shared - 1);
    text.below = build.outputAt(failure(end));
  }
  std::vector<std::pair<std::uint32_t, std::uint16_t>> sorted(build.outputs.begin(),
                                                              build.outputs.end());
  build.outputs = {};
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [node, output] : sorted) {
    outputNodes_.push_back(node);
    outputTexts_.push_back(output);
  }
}

}  // namespace quenlark
