// The line batch kernel, written once over a processor's vector operations
// `V` (load, compare, AND, OR, nibble lookup, a mask of 64 bytes): the stride
// kernel, which finds a stride's line ends and candidate places, and the walk
// over a batch of whole lines, which counts the lines that end between two
// candidates at once and checks the text behind each candidate. A processor's
// file instantiates it inside a region built for its instruction set, so the
// operations inline into the walk; it has no target of its own.
#pragma once

#include <bit>
#include <cstring>

#include "analysis/line_batch_matcher.h"

namespace quenlark {

template <typename V>
struct LineBatchKernel {
  using Vector = typename V::Vector;
  using Index = LineBatchMatcher::Index;
  using StrideBits = LineBatchMatcher::StrideBits;
  static constexpr char kLf = 10;
  static constexpr char kCtrlZ = 26;
  static constexpr int kParts = 64 / V::kWidth;

  // Bucket bits of the fingerprint place j for each byte of `bytes`: the
  // AND of its low nibble's and its high nibble's table entries.
  static Vector fingerprintByte(const LineBatchMatcher::Tables& tables, int j,
                                Vector bytes) {
    return V::bitAnd(V::lookup(V::loadTable(tables.low[j]), V::lowNibbles(bytes)),
                     V::lookup(V::loadTable(tables.high[j]), V::highNibbles(bytes)));
  }

  // One 64-byte stride at `at` (see LineBatchMatcher::StrideBits); each
  // byte's bucket bits go to `buckets`. With `kLoneLf`, each of the bytes
  // at + 1 to at + 64 that is an LF with no CR right before it sets its
  // byte in `loneLf` (kParts vectors, OR'd into): the bytes are loaded for
  // the fingerprints anyway, so the test costs three operations a vector.
  template <bool kLoneLf = false>
  static StrideBits strideBits(const LineBatchMatcher::Tables& tables, const char* at,
                               std::uint8_t* buckets, Vector* loneLf = nullptr) {
    const Vector zero = V::broadcast(0);
    const Vector cr = V::broadcast(13);
    const Vector lf = V::broadcast(10);
    const Vector ctrlZ = V::broadcast(26);
    Vector isCr[kParts], special[kParts], none[kParts];
    for (int part = 0; part < kParts; ++part) {
      const char* here = at + V::kWidth * part;
      const Vector b0 = V::load(here);
      const Vector b1 = V::load(here + 1);
      Vector hit =
          V::bitAnd(fingerprintByte(tables, 0, b0), fingerprintByte(tables, 1, b1));
      for (int j = 2; j < LineBatchMatcher::kFingerprintLength; ++j)
        hit = V::bitAnd(hit, fingerprintByte(tables, j, V::load(here + j)));
      V::store(buckets + V::kWidth * part, hit);
      none[part] = V::equal(hit, zero);
      isCr[part] = V::equal(b0, cr);
      special[part] = V::bitOr(V::bitOr(V::equal(b0, zero), V::equal(b0, ctrlZ)),
                               V::bitAnd(V::equal(b0, lf), V::equal(b1, cr)));
      if constexpr (kLoneLf)
        loneLf[part] = V::bitOr(loneLf[part], V::bitAndNot(V::equal(b1, lf), isCr[part]));
    }
    return {V::mask(isCr), V::mask(special), ~V::mask(none)};
  }

  // Where the walk stands in a batch.
  struct State {
    const char* data;
    size_t size;
    std::uint64_t* linesWith;  // the result's, counted as targets are found
    BatchResult& result;
    size_t lineStart = 0;     // where the line not yet ended begins
    std::uint64_t ended = 0;  // lines ended so far
    TargetBits found;         // the targets of the line not yet ended
    std::uint64_t work = 0;   // candidates and checks in this dense window
  };
  // How a stride's walk ended.
  enum class StrideEnd { kGoOn, kBatchDone, kStopped };

  // Also sets result.loneLf (see BatchResult).
  static size_t scanLines(const LineBatchMatcher& m, std::string_view bytes,
                          BatchResult& result);
  // Whether `bytes` may hold an LF with no CR right before it, by the bits
  // that the full strides before the last set in `loneLf` (the bytes 1 to
  // `lastStride`) and by the bytes from there, one by one: false means that
  // none does.
  static bool mayHoldLoneLf(std::string_view bytes, const Vector (&loneLf)[kParts],
                            size_t lastStride) {
    if (bytes.empty()) return false;
    if (bytes[0] == kLf || V::mask(loneLf) != 0) return true;
    for (size_t at = lastStride + 1; at < bytes.size(); ++at) {
      if (bytes[at] == kLf && bytes[at - 1] != '\r') return true;
    }
    return false;
  }
  // The text of one line: every candidate checked, no byte a line end.
  static size_t scanText(const LineBatchMatcher& m, std::string_view bytes,
                         TargetBits& found);
  // Whether the window of kDenseWindow bytes that ends before `stride` held
  // too many candidates and checks; starts the next window.
  static bool tooDense(State& s, size_t stride) {
    if (stride % kDenseWindow != 0) return false;
    const bool dense = s.work > kDenseCandidates;
    s.work = 0;
    return dense;
  }
  // A stride in which every CR ends a line: the lines between two candidates
  // are counted at once, and only the lines holding a candidate are looked at.
  static StrideEnd walkPlainStride(const Index& index, State& s, size_t stride,
                                   const StrideBits& bits, const std::uint8_t* buckets);
  // A stride with a NUL, a Ctrl-Z or a CR after an LF: each line byte and
  // candidate in position order, as the line rules take them.
  static StrideEnd walkInOrder(const Index& index, State& s, size_t stride,
                               const StrideBits& bits, const std::uint8_t* buckets);

  // Each target found at `position` that the line had not yet is set in
  // `found` and its line counted.
  static void check(const Index& index, State& s, size_t position,
                    std::uint8_t bucketBits);
  static void checkKey(const Index& index, State& s, size_t position, std::uint32_t key,
                       std::uint32_t length);
  // Whether the `length` bytes at `line` and `text` (over 16) agree from the
  // 9th to the 8 last, a word at a time; inline, as a call to memcmp would
  // make the walk keep its values on the stack.
  static bool sameMiddle(const char* line, const char* text, size_t length) {
    for (size_t at = 8; at < length - 8; at += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, line + at, sizeof a);
      std::memcpy(&b, text + at, sizeof b);
      if (a != b) return false;
    }
    return true;
  }

  // The line not yet ended ends at the CR at `end`: listed when it holds
  // target 0.
  static void endLine(State& s, size_t end) {
    if (s.found.low & 1) {
      s.result.listed.push_back({s.ended, static_cast<std::uint32_t>(s.lineStart),
                                 static_cast<std::uint32_t>(end)});
    }
    s.found = TargetBits{};
  }
  // Past the line-ending CR at `at`: true when it is the data's last byte,
  // which ends the batch; else the next line begins after it and its LF.
  static bool passLineEnd(State& s, size_t at) {
    if (at + 1 == s.size) {
      s.result.lines = s.ended;
      s.result.endsAtCr = true;
      return true;
    }
    s.lineStart = s.data[at + 1] == kLf ? at + 2 : at + 1;
    return false;
  }
  // The scan stops with the line not yet ended, which is scanned again
  // later: its counts are taken back.
  static size_t stopInLine(State& s) {
    s.found.forEach([&](int target) { --s.linesWith[target]; });
    s.result.lines = s.ended;
    return s.lineStart;
  }
};

template <typename V>
inline void LineBatchKernel<V>::checkKey(const Index& index, State& s, size_t position,
                                         std::uint32_t key, std::uint32_t length) {
  std::uint32_t slot = index.slotOf(key, length);
  while (index.slots[slot].key != key || index.slots[slot].length != length) {
    if (index.slots[slot].length == 0) return;
    slot = (slot + 1) & index.slotMask;
  }
  const LineBatchMatcher::Check* check = &index.checks[index.slots[slot].first];
  s.work += index.slots[slot].count;
  for (const auto* last = check + index.slots[slot].count; check != last; ++check) {
    // A door counts a line once.
    if (((s.found.low & check->lowBit) | (s.found.high & check->highBit)) != 0) continue;
    // The whole text must lie inside this line and the data given.
    if (position < s.lineStart + check->offset) continue;
    const size_t start = position - check->offset;
    if (start + check->length > s.size) continue;
    // The padding after the data makes 8-byte loads safe.
    const char* text = s.data + start;
    std::uint64_t head, tail;
    std::memcpy(&head, text, sizeof head);
    std::memcpy(&tail, text + check->tailOffset, sizeof tail);
    if ((((head ^ check->head) & check->headMask) |
         ((tail ^ check->tail) & check->tailMask)) != 0) {
      continue;
    }
    if (check->hasRest && !sameMiddle(text, check->text, check->length)) continue;
    s.found.low |= check->lowBit;
    s.found.high |= check->highBit;
    ++s.linesWith[check->target];
  }
}

template <typename V>
inline void LineBatchKernel<V>::check(const Index& index, State& s, size_t position,
                                      std::uint8_t bucketBits) {
  std::uint32_t here;
  std::memcpy(&here, s.data + position, sizeof here);  // the padding makes this safe
  if (bucketBits & index.longBucketBits) checkKey(index, s, position, here, 4);
  if (bucketBits & index.shortBucketBits) {
    if (index.hasTwoByteFingerprints) checkKey(index, s, position, here & 0xFFFFu, 2);
    if (index.hasThreeByteFingerprints) checkKey(index, s, position, here & 0xFFFFFFu, 3);
  }
}

template <typename V>
inline typename LineBatchKernel<V>::StrideEnd LineBatchKernel<V>::walkPlainStride(
    const Index& index, State& s, size_t stride, const StrideBits& bits,
    const std::uint8_t* buckets) {
  std::uint64_t cr = bits.cr;
  s.work += static_cast<std::uint64_t>(std::popcount(bits.candidates));
  for (std::uint64_t candidates = bits.candidates; candidates != 0;
       candidates &= candidates - 1) {
    int bit = std::countr_zero(candidates);
    std::uint64_t before = cr & ((std::uint64_t{1} << bit) - 1);
    if (before != 0) {
      endLine(s, stride + static_cast<size_t>(std::countr_zero(before)));
      s.ended += static_cast<std::uint64_t>(std::popcount(before));
      size_t last = stride + static_cast<size_t>(63 - std::countl_zero(before));
      s.lineStart = s.data[last + 1] == kLf ? last + 2 : last + 1;  // last + 1 < size
      cr ^= before;
    }
    check(index, s, stride + static_cast<size_t>(bit), buckets[bit]);
  }
  if (cr != 0) {
    endLine(s, stride + static_cast<size_t>(std::countr_zero(cr)));
    s.ended += static_cast<std::uint64_t>(std::popcount(cr));
    if (passLineEnd(s, stride + static_cast<size_t>(63 - std::countl_zero(cr))))
      return StrideEnd::kBatchDone;
  }
  return StrideEnd::kGoOn;
}

template <typename V>
inline typename LineBatchKernel<V>::StrideEnd LineBatchKernel<V>::walkInOrder(
    const Index& index, State& s, size_t stride, const StrideBits& bits,
    const std::uint8_t* buckets) {
  s.work += static_cast<std::uint64_t>(std::popcount(bits.candidates));
  for (std::uint64_t events = bits.cr | bits.special | bits.candidates; events != 0;
       events &= events - 1) {
    int bit = std::countr_zero(events);
    size_t at = stride + static_cast<size_t>(bit);
    if (bits.special >> bit & 1 && (s.data[at] == 0 || s.data[at] == kCtrlZ))
      return StrideEnd::kStopped;  // the byte-wise path's
    if (bits.cr >> bit & 1) {
      // A CR after an LF of this line is text, and may begin a fingerprint.
      if (at == s.lineStart || s.data[at - 1] != kLf) {
        endLine(s, at);
        ++s.ended;
        if (passLineEnd(s, at)) return StrideEnd::kBatchDone;
        continue;
      }
    }
    if (bits.candidates >> bit & 1) check(index, s, at, buckets[bit]);
  }
  return StrideEnd::kGoOn;
}

// Targets are counted as they are found, so the lines that hold only doors
// cost nothing more at their end; the line left unended when the scan stops
// is scanned again later, so its counts are taken back.
template <typename V>
inline size_t LineBatchKernel<V>::scanLines(const LineBatchMatcher& m,
                                            std::string_view bytes, BatchResult& result) {
  const Index& index = m.index();
  State s{bytes.data(), bytes.size(), result.linesWith.data(), result, 0, 0,
          TargetBits{}};
  const size_t size = s.size;
  result.listed.clear();
  result.endsAtCr = false;
  result.dense = false;
  // 1 when the last byte of the stride before is special: an LF there may
  // have a CR after it, at the start of this one.
  std::uint64_t specialBefore = 0;
  // The kernel runs one stride ahead of the walk, so the walk's branches
  // test masks that are long done, and a wrong guess there does not throw
  // away the kernel's work on the next stride. Its bucket bits alternate
  // between the two halves of `bucketsOf`.
  alignas(64) std::uint8_t bucketsOf[128];
  // The LF test rides on the stride kernel. The strides that lie wholly
  // before the data's last byte OR into `loneLf`; the last one, which looks
  // at bytes past the data, into `lastLoneLf`, which is never read: its
  // bytes are tested one by one at the end.
  Vector loneLf[kParts], lastLoneLf[kParts];
  for (int part = 0; part < kParts; ++part)
    loneLf[part] = lastLoneLf[part] = V::broadcast(0);
  const size_t lastStride = size > 0 ? (size - 1) & ~size_t{63} : 0;
  auto strideAt = [&](size_t at, std::uint8_t* buckets) {
    return strideBits<true>(m.tables(), s.data + at, buckets,
                            at < lastStride ? loneLf : lastLoneLf);
  };
  auto finish = [&](size_t consumed) {
    result.loneLf = mayHoldLoneLf(bytes, loneLf, lastStride);
    return consumed;
  };

  StrideBits next{};
  if (size > 0) next = strideAt(0, bucketsOf);
  for (size_t stride = 0; stride < size; stride += 64) {
    StrideBits bits = next;
    const std::uint8_t* buckets = bucketsOf + (stride & 64);
    if (size - stride > 64) next = strideAt(stride + 64, bucketsOf + (~stride & 64));
    if (size - stride < 64) {
      std::uint64_t inside = (std::uint64_t{1} << (size - stride)) - 1;
      bits.cr &= inside;
      bits.special &= inside;
      bits.candidates &= inside;
    }
    if (tooDense(s, stride)) {
      result.dense = true;
      break;
    }
    const bool plain = (bits.special | specialBefore) == 0;
    specialBefore = bits.special >> 63;

    StrideEnd end = plain ? walkPlainStride(index, s, stride, bits, buckets)
                          : walkInOrder(index, s, stride, bits, buckets);
    if (end == StrideEnd::kBatchDone) return finish(size);
    if (end == StrideEnd::kStopped) break;
  }
  return finish(stopInLine(s));
}

// A piece of a line too long for the buffer: its targets are counted by the
// caller when the line ends, so the walk's counts here go nowhere.
template <typename V>
inline size_t LineBatchKernel<V>::scanText(const LineBatchMatcher& m,
                                           std::string_view bytes, TargetBits& found) {
  const Index& index = m.index();
  BatchResult uncounted;
  State s{bytes.data(), bytes.size(), uncounted.linesWith.data(), uncounted, 0, 0, found};
  const size_t size = s.size;
  alignas(64) std::uint8_t bucketsOf[2][64];
  StrideBits next{};
  if (size > 0) next = strideBits(m.tables(), s.data, bucketsOf[0]);
  for (size_t stride = 0; stride < size; stride += 64) {
    std::uint64_t candidates = next.candidates;
    const std::uint8_t* buckets = bucketsOf[(stride >> 6) & 1];
    if (size - stride > 64) {
      next = strideBits(m.tables(), s.data + stride + 64,
                        bucketsOf[((stride >> 6) + 1) & 1]);
    } else {
      candidates &= ~std::uint64_t{0} >> (64 - (size - stride));
    }
    if (tooDense(s, stride)) {
      found = s.found;
      return stride;
    }
    s.work += static_cast<std::uint64_t>(std::popcount(candidates));
    for (; candidates != 0; candidates &= candidates - 1) {
      int bit = std::countr_zero(candidates);
      check(index, s, stride + static_cast<size_t>(bit), buckets[bit]);
    }
  }
  found = s.found;
  return size;
}

}  // namespace quenlark
