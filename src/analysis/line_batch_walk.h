// The walk over a batch of whole lines: each stride's candidate places, with
// the lines that end between them counted at once, and the check behind each
// candidate. Each kernel's file defines QUENLARK_KERNEL_TARGET (the
// instruction set to build the walk for) and kernelStride() before including
// this, so the stride kernel is inlined into the walk.
#pragma once

#include <bit>
#include <cstring>

#include "analysis/line_batch_matcher.h"

namespace quenlark {

struct LineBatchWalk {
  static size_t scanLines(const LineBatchMatcher& m, std::string_view bytes,
                          BatchResult& result);
  // Each target found at `position` that the line had not yet is set in
  // `found` and its line counted in `linesWith`.
  static void verify(const LineBatchMatcher& m, const char* data, size_t position,
                     std::uint8_t bucketBits, size_t lineStart, size_t end,
                     TargetBits& found, std::uint64_t* linesWith);
  static void verifyKey(const LineBatchMatcher& m, const char* data, size_t position,
                        std::uint32_t key, std::uint32_t length, size_t lineStart,
                        size_t end, TargetBits& found, std::uint64_t* linesWith);
};

QUENLARK_KERNEL_TARGET inline void LineBatchWalk::verifyKey(
    const LineBatchMatcher& m, const char* data, size_t position, std::uint32_t key,
    std::uint32_t length, size_t lineStart, size_t end, TargetBits& found,
    std::uint64_t* linesWith) {
  std::uint32_t slot = m.slotOf(key, length);
  while (m.slots_[slot].key != key || m.slots_[slot].length != length) {
    if (m.slots_[slot].length == 0) return;
    slot = (slot + 1) & m.slotMask_;
  }
  const LineBatchMatcher::Check* check = &m.checks_[m.slots_[slot].first];
  for (const auto* last = check + m.slots_[slot].count; check != last; ++check) {
    if (found.has(check->target)) continue;  // a door counts a line once
    // The whole text must lie inside this line and the data given.
    if (position < lineStart + check->offset) continue;
    const size_t start = position - check->offset;
    if (start + check->length > end) continue;
    // The padding after the data makes 8-byte loads safe.
    const char* text = data + start;
    std::uint64_t head, tail;
    std::memcpy(&head, text, sizeof head);
    std::memcpy(&tail, text + check->tailOffset, sizeof tail);
    if ((((head ^ check->head) & check->headMask) |
         ((tail ^ check->tail) & check->tailMask)) != 0) {
      continue;
    }
    if (check->hasRest &&
        std::memcmp(text + 8, m.patterns_[check->pattern].text.data() + 8,
                    check->length - 16) != 0) {
      continue;
    }
    found.set(check->target);
    ++linesWith[check->target];
  }
}

QUENLARK_KERNEL_TARGET inline void LineBatchWalk::verify(
    const LineBatchMatcher& m, const char* data, size_t position, std::uint8_t bucketBits,
    size_t lineStart, size_t end, TargetBits& found, std::uint64_t* linesWith) {
  std::uint32_t here;
  std::memcpy(&here, data + position, sizeof here);  // the padding makes this safe
  if (bucketBits & m.longBucketBits_) {
    constexpr int kLength = LineBatchMatcher::kFingerprintLength;
    constexpr std::uint32_t kMask =
        kLength >= 4 ? 0xFFFFFFFFu : (1u << (8 * kLength)) - 1;
    verifyKey(m, data, position, here & kMask, kLength, lineStart, end, found, linesWith);
  }
  if (bucketBits & m.shortBucketBits_) {
    if (m.hasTwoByteFingerprints_) {
      verifyKey(m, data, position, here & 0xFFFFu, 2, lineStart, end, found, linesWith);
    }
    if (m.hasThreeByteFingerprints_) {
      verifyKey(m, data, position, here & 0xFFFFFFu, 3, lineStart, end, found, linesWith);
    }
  }
}

// Targets are counted as they are found, so the lines that hold only doors
// cost nothing more at their end; the line left unended when the scan stops
// is scanned again later, so its counts are taken back.
QUENLARK_KERNEL_TARGET inline size_t LineBatchWalk::scanLines(const LineBatchMatcher& m,
                                                              std::string_view bytes,
                                                              BatchResult& result) {
  constexpr char kLf = 10;
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t lineStart = 0;        // where the line not yet ended begins
  std::uint64_t ended = 0;     // lines ended so far
  TargetBits found;            // the targets of the line not yet ended
  std::uint64_t lfBefore = 0;  // 1 when the byte before this stride is an LF
  std::uint64_t* linesWith = result.linesWith.data();
  result.listed.clear();
  result.endsAtCr = false;
  // The kernel runs one stride ahead of the walk, so the walk's branches
  // test masks that are long done, and a wrong guess there does not throw
  // away the kernel's work on the next stride. Its bucket bits alternate.
  alignas(64) std::uint8_t bucketsOf[2][64];

  // The line not yet ended ends at the CR at `end`: listed when it holds
  // target 0.
  auto endLine = [&](size_t end) {
    if (found.low & 1) {
      result.listed.push_back({ended, static_cast<std::uint32_t>(lineStart),
                               static_cast<std::uint32_t>(end)});
    }
    found = TargetBits{};
  };
  // Past the line-ending CR at `at`: true when it is the data's last byte,
  // which ends the batch; else the next line begins after it and its LF.
  auto passLineEnd = [&](size_t at) {
    if (at + 1 == size) {
      result.lines = ended;
      result.endsAtCr = true;
      return true;
    }
    lineStart = data[at + 1] == kLf ? at + 2 : at + 1;
    return false;
  };
  // The scan stops with the line not yet ended.
  auto stopInLine = [&] {
    found.forEach([&](int target) { --linesWith[target]; });
    result.lines = ended;
    return lineStart;
  };

  LineBatchMatcher::StrideBits next{};
  if (size > 0) next = kernelStride(m.tables_, data, bucketsOf[0]);
  for (size_t stride = 0; stride < size; stride += 64) {
    LineBatchMatcher::StrideBits bits = next;
    const std::uint8_t* buckets = bucketsOf[(stride >> 6) & 1];
    if (size - stride > 64) {
      next =
          kernelStride(m.tables_, data + stride + 64, bucketsOf[((stride >> 6) + 1) & 1]);
    }
    if (size - stride < 64) {
      std::uint64_t inside = (std::uint64_t{1} << (size - stride)) - 1;
      bits.cr &= inside;
      bits.lf &= inside;
      bits.stop &= inside;
      bits.candidates &= inside;
    }
    const std::uint64_t crAfterLf = bits.cr & (bits.lf << 1 | lfBefore);
    lfBefore = bits.lf >> 63;

    if ((bits.stop | crAfterLf) == 0) {
      // Every CR here ends a line: the lines between two candidates are
      // counted at once, and only the lines holding a candidate are looked at.
      std::uint64_t cr = bits.cr;
      for (std::uint64_t candidates = bits.candidates; candidates != 0;
           candidates &= candidates - 1) {
        int bit = std::countr_zero(candidates);
        std::uint64_t before = cr & ((std::uint64_t{1} << bit) - 1);
        if (before != 0) {
          endLine(stride + static_cast<size_t>(std::countr_zero(before)));
          ended += static_cast<std::uint64_t>(std::popcount(before));
          size_t last = stride + static_cast<size_t>(63 - std::countl_zero(before));
          lineStart = data[last + 1] == kLf ? last + 2 : last + 1;  // last + 1 < size
          cr ^= before;
        }
        verify(m, data, stride + static_cast<size_t>(bit), buckets[bit], lineStart, size,
               found, linesWith);
      }
      if (cr != 0) {
        endLine(stride + static_cast<size_t>(std::countr_zero(cr)));
        ended += static_cast<std::uint64_t>(std::popcount(cr));
        if (passLineEnd(stride + static_cast<size_t>(63 - std::countl_zero(cr))))
          return size;
      }
      continue;
    }

    // A NUL, a Ctrl-Z or a CR after an LF: each line byte and candidate in
    // position order, as the line rules take them.
    const std::uint64_t lineBits = bits.cr | bits.stop;
    for (std::uint64_t events = lineBits | bits.candidates; events != 0;
         events &= events - 1) {
      int bit = std::countr_zero(events);
      size_t at = stride + static_cast<size_t>(bit);
      if (lineBits >> bit & 1) {
        if (bits.stop >> bit & 1)
          return stopInLine();  // NUL or Ctrl-Z: the byte-wise path's
        // A CR after an LF of this line is text, and may begin a fingerprint.
        if (at == lineStart || data[at - 1] != kLf) {
          endLine(at);
          ++ended;
          if (passLineEnd(at)) return size;
          continue;
        }
      }
      if (bits.candidates >> bit & 1) {
        verify(m, data, at, buckets[bit], lineStart, size, found, linesWith);
      }
    }
  }
  return stopInLine();
}

}  // namespace quenlark
