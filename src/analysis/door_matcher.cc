// Building the door automaton: a trie of the patterns, failure links in
// breadth-first order, and, when it is small enough, a full table.
#include "analysis/door_matcher.h"

#include <deque>

namespace quenlark {

// The steps build on each other: failure links need the finished trie, and the dense table needs
// the failure links and byte classes. Node 0 is the root, the same number as kStart.
DoorMatcher::DoorMatcher(const std::vector<Pattern>& patterns, size_t denseLimit) {
  nodes_.emplace_back();
  for (const Pattern& pattern : patterns) {
    std::uint32_t node = 0;
    for (char c : pattern.text) {
      unsigned char byte = static_cast<unsigned char>(c);
      std::uint32_t next = child(node, byte);
      if (next == kNone) {
        next = static_cast<std::uint32_t>(nodes_.size());
        Node added;
        added.byte = byte;
        // The new node goes to the front of its parent's child list. Nodes are linked by index,
        // since push_back may move the vector's elements.
        added.nextSibling = nodes_[node].firstChild;
        nodes_.push_back(added);
        nodes_[node].firstChild = next;
      }
      node = next;
    }
    // Patterns with the same text end at the same node, so their targets gather in one set.
    if (nodes_[node].targets == kNone) {
      nodes_[node].targets = static_cast<std::uint32_t>(targetSets_.size());
      targetSets_.emplace_back();
    }
    targetSets_[nodes_[node].targets].set(pattern.target);
  }
  buildFailureLinks();

  for (const Pattern& pattern : patterns) {
    for (char c : pattern.text) {
      unsigned char byte = static_cast<unsigned char>(c);
      // Class 0 is left to the bytes found in no pattern, so they share one column.
      if (byteClass_[byte] == 0)
        byteClass_[byte] = static_cast<unsigned char>(classCount_++);
    }
  }
  // The second bound keeps row offsets below kOutputFlag, the bit that marks a match in an entry.
  if (nodes_.size() * classCount_ <= denseLimit &&
      nodes_.size() * classCount_ < kOutputFlag) {
    buildDenseTable();
  }
}

std::uint32_t DoorMatcher::child(std::uint32_t node, unsigned char byte) const {
  for (std::uint32_t c = nodes_[node].firstChild; c != kNone; c = nodes_[c].nextSibling) {
    if (nodes_[c].byte == byte) return c;
  }
  return kNone;
}

void DoorMatcher::buildFailureLinks() {
  // Breadth first, so a node's failure target (which is shallower) is done
  // before the node, and its targets can be merged in.
  std::deque<std::uint32_t> queue;
  // The root's children are set apart: the search below would start at the root and find the child
  // itself, a link to itself.
  for (std::uint32_t c = nodes_[0].firstChild; c != kNone; c = nodes_[c].nextSibling) {
    nodes_[c].failure = 0;
    queue.push_back(c);
  }
  while (!queue.empty()) {
    std::uint32_t node = queue.front();
    queue.pop_front();
    for (std::uint32_t c = nodes_[node].firstChild; c != kNone;
         c = nodes_[c].nextSibling) {
      std::uint32_t fallback = nodes_[node].failure;
      std::uint32_t target;
      // With patterns "ab" and "b", node "ab" starts from the failure of "a", the root, finds "b"
      // there and so also reports that pattern's target.
      while ((target = child(fallback, nodes_[c].byte)) == kNone && fallback != 0) {
        fallback = nodes_[fallback].failure;
      }
      nodes_[c].failure = target == kNone ? 0 : target;
      std::uint32_t inherited = nodes_[nodes_[c].failure].targets;
      if (inherited != kNone) {
        if (nodes_[c].targets == kNone) {
          nodes_[c].targets = inherited;  // share: nothing of its own to add
        } else {
          TargetBits merged = targetSets_[nodes_[c].targets];
          merged |= targetSets_[inherited];
          // Changing the set in place is sound: nodes that share it are deeper and get their index
          // later.
          targetSets_[nodes_[c].targets] = merged;
        }
      }
      queue.push_back(c);
    }
  }
}

void DoorMatcher::buildDenseTable() {
  const std::uint32_t classes = classCount_;
  dense_.assign(nodes_.size() * classes, 0);
  auto entryFor = [&](std::uint32_t node) {
    // Offsets are premultiplied: with 5 classes, node 3 becomes 15.
    std::uint32_t entry = node * classes;
    return nodes_[node].targets == kNone ? entry : entry | kOutputFlag;
  };
  // Rows in breadth-first order: a missing edge takes the failure node's row.
  std::deque<std::uint32_t> queue{0};
  while (!queue.empty()) {
    std::uint32_t node = queue.front();
    queue.pop_front();
    std::uint32_t* row = &dense_[node * classes];
    // The root has no fallback, so its missing edges stay 0 and lead back to it.
    if (node != 0) {
      const std::uint32_t* fallback = &dense_[nodes_[node].failure * classes];
      for (std::uint32_t k = 0; k < classes; ++k) row[k] = fallback[k];
    }
    for (std::uint32_t c = nodes_[node].firstChild; c != kNone;
         c = nodes_[c].nextSibling) {
      // The node's own edges must come after the copy, as they replace the fallback's entries.
      row[byteClass_[nodes_[c].byte]] = entryFor(c);
      queue.push_back(c);
    }
  }
}

}  // namespace quenlark
