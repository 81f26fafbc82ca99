// The walk over a batch of whole lines: line ends and candidate places in
// position order, and the byte-for-byte check behind each candidate. Each
// kernel's file defines QUENLARK_KERNEL_TARGET (the instruction set to build
// the walk for) and kernelStride() before including this, so the stride
// kernel is inlined into the walk.
#pragma once

#include <bit>
#include <cstring>

#include "analysis/line_batch_matcher.h"

namespace quenlark {

struct LineBatchKernel {
  static size_t scanLines(const LineBatchMatcher& m, std::string_view bytes,
                          std::vector<MatchedLine>& matched, std::uint64_t& lines,
                          bool& endsAtCr);
  static void verify(const LineBatchMatcher& m, const char* data, size_t position,
                     std::uint8_t bucketBits, size_t lineStart, size_t end,
                     TargetBits& found);
  static void verifyKey(const LineBatchMatcher& m, const char* data, size_t position,
                        std::uint32_t key, std::uint32_t length, size_t lineStart,
                        size_t end, TargetBits& found);
};

QUENLARK_KERNEL_TARGET inline void LineBatchKernel::verifyKey(
    const LineBatchMatcher& m, const char* data, size_t position, std::uint32_t key,
    std::uint32_t length, size_t lineStart, size_t end, TargetBits& found) {
  std::uint32_t slot = m.slotOf(key, length);
  for (; m.slots_[slot].fingerprint != LineBatchMatcher::kNoFingerprint;
       slot = (slot + 1) & m.slotMask_) {
    if (m.slots_[slot].key != key || m.slots_[slot].length != length) continue;
    for (const auto& placement : m.fingerprints_[m.slots_[slot].fingerprint].placements) {
      const DoorMatcher::Pattern& pattern = m.patterns_[placement.pattern];
      if (found.has(pattern.target)) continue;  // a door counts a line once
      // The whole pattern must lie inside this line and the data given.
      if (position < lineStart + placement.offset) continue;
      size_t start = position - placement.offset;
      if (start + pattern.text.size() > end) continue;
      if (std::memcmp(data + start, pattern.text.data(), pattern.text.size()) == 0) {
        found.set(pattern.target);
      }
    }
    return;
  }
}

QUENLARK_KERNEL_TARGET inline void LineBatchKernel::verify(const LineBatchMatcher& m,
                                                         const char* data, size_t position,
                                                         std::uint8_t bucketBits,
                                                         size_t lineStart, size_t end,
                                                         TargetBits& found) {
  std::uint32_t here;
  std::memcpy(&here, data + position, sizeof here);  // the padding makes this safe
  if (bucketBits & m.longBucketBits_) {
    constexpr int kLength = LineBatchMatcher::kFingerprintLength;
    constexpr std::uint32_t kMask = kLength >= 4 ? 0xFFFFFFFFu : (1u << (8 * kLength)) - 1;
    verifyKey(m, data, position, here & kMask, kLength, lineStart, end, found);
  }
  if (bucketBits & m.shortBucketBits_) {
    if (m.hasTwoByteFingerprints_) {
      verifyKey(m, data, position, here & 0xFFFFu, 2, lineStart, end, found);
    }
    if (m.hasThreeByteFingerprints_) {
      verifyKey(m, data, position, here & 0xFFFFFFu, 3, lineStart, end, found);
    }
  }
}

QUENLARK_KERNEL_TARGET inline size_t LineBatchKernel::scanLines(const LineBatchMatcher& m,
                                                              std::string_view bytes,
                                                              std::vector<MatchedLine>& matched,
                                                              std::uint64_t& lines,
                                                              bool& endsAtCr) {
  constexpr char kCr = 13;
  constexpr char kLf = 10;
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t lineStart = 0;
  TargetBits found;
  lines = 0;
  endsAtCr = false;
  alignas(64) std::uint8_t buckets[64];

  for (size_t stride = 0; stride < size; stride += 64) {
    std::uint64_t lineBits, candidates;
    kernelStride(m.tables_, data + stride, &lineBits, &candidates, buckets);
    if (size - stride < 64) {
      std::uint64_t inside = (std::uint64_t{1} << (size - stride)) - 1;
      lineBits &= inside;
      candidates &= inside;
    }
    // Line bytes and candidate places, in position order.
    for (std::uint64_t events = lineBits | candidates; events != 0; events &= events - 1) {
      int bit = std::countr_zero(events);
      size_t at = stride + static_cast<size_t>(bit);
      if (lineBits >> bit & 1) {
        if (data[at] != kCr) return lineStart;  // NUL or Ctrl-Z: the byte-wise path's
        // A CR after an LF of this line is text, and may begin a fingerprint.
        if (at == lineStart || data[at - 1] != kLf) {
          if ((found.words[0] | found.words[1]) != 0) {
            matched.push_back({lines, static_cast<std::uint32_t>(lineStart),
                               static_cast<std::uint32_t>(at), found});
            found = TargetBits{};
          }
          ++lines;
          if (at + 1 == size) {
            endsAtCr = true;
            return size;
          }
          lineStart = data[at + 1] == kLf ? at + 2 : at + 1;
          continue;
        }
      }
      if (candidates >> bit & 1) verify(m, data, at, buckets[bit], lineStart, size, found);
    }
  }
  return lineStart;
}

}  // namespace quenlark
