// Matches whole lines held in memory many bytes at a time: one SIMD pass
// finds the line ends and the places where a door text or the phrase may
// start (a 4-byte fingerprint of each, chosen where it is rare in the log),
// and only those places are compared byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/door_matcher.h"
#include "analysis/target_bits.h"

namespace quenlark {

// A whole line of a batch that holds target 0.
struct ListedLine {
  std::uint64_t index;  // the line's place in the batch, from 0
  std::uint32_t start;  // its bytes, line end excluded
  std::uint32_t end;
};

// What scanning a batch gives.
struct BatchResult {
  std::vector<ListedLine> listed;  // the lines holding target 0, in order
  // For each target, how many whole lines hold it; added to, never cleared.
  std::array<std::uint64_t, kTargetCount> linesWith{};
  std::uint64_t lines = 0;  // the whole lines consumed
  bool endsAtCr = false;    // the last of them ended at the data's last byte, a CR
  // The batch stopped where its candidates came too thick (see
  // kDenseCandidates): the lines from there are the byte-wise path's.
  bool dense = false;
  // Whether the bytes consumed may hold an LF with no CR right before it. False means
  // that they hold none, so the reader keeps none of their LFs as text.
  bool loneLf = false;
};

// Where the fingerprints pass more than this many candidates and checks in
// 4 KiB of the log (one in 8 bytes; a caller log has a few dozen), the
// batch stops and leaves that part of the log to the byte-wise automaton,
// whose cost does not depend on the texts.
inline constexpr std::uint64_t kDenseCandidates = 512;
inline constexpr size_t kDenseWindow = 4096;

// How many bytes a fingerprint holds at most.
inline constexpr int kBatchFingerprintLength = 4;

// Which fingerprint each pattern is looked for by, and which of the eight
// nibble buckets holds each fingerprint: chosen on a sample of the log,
// before any table is filled.
struct FingerprintPlan {
  static constexpr int kBucketCount = 8;
  struct Placement {
    std::uint32_t pattern;  // its index in the patterns
    std::uint32_t offset;   // where in the pattern the fingerprint stands
  };
  struct Fingerprint {
    std::uint8_t bytes[kBatchFingerprintLength];
    std::uint8_t length;  // 2 to 4: a text shorter than 4 is its own fingerprint
    std::uint8_t bucket;
    std::vector<Placement> placements;
  };
  std::vector<Fingerprint> fingerprints;
  // For each bucket and fingerprint place, the low and the high nibbles it
  // lets through (bit v for nibble v).
  std::uint16_t low[kBucketCount][kBatchFingerprintLength] = {};
  std::uint16_t high[kBucketCount][kBatchFingerprintLength] = {};
};

// Each pattern of two bytes or more gets one of its windows (of its first
// 64, those held by the fewest patterns) and a bucket, together, so that the
// fewest more places of `sample` pass; then each fingerprint of one pattern
// is placed again once, with all the others in their buckets (`placeAgain`
// false leaves that out, to see what it gains). Of a sample of more than
// 16 K places, 16 K spread evenly over it are looked at. Takes time linear
// in the patterns' bytes and memory bounded by their count.
// `samplePlaces` bounds the places looked at (the planning's time is about
// proportional to it).
inline constexpr size_t kFullSamplePlaces = 16 << 10;
inline constexpr size_t kLeastSamplePlaces = 1 << 10;
// The sample places worth looking at for a log of `logBytes`: a better plan
// saves scanning time in proportion to the log, so a short log gets a quick
// plan and a long one the full one (one place per 4 KiB of log, a power of
// two from kLeastSamplePlaces to kFullSamplePlaces).
size_t samplePlacesFor(std::uint64_t logBytes);
FingerprintPlan planFingerprints(const std::vector<DoorMatcher::Pattern>& patterns,
                                 std::string_view sample, bool placeAgain = true,
                                 size_t samplePlaces = kFullSamplePlaces);

class LineBatchMatcher;

// A kernel: the walk built for one instruction set, over whole lines and
// over the text of one line.
struct BatchKernel {
  const char* name;
  // The walk over whole lines, which also tests them for an LF with no CR
  // right before it (BatchResult::loneLf).
  size_t (*scanLines)(const LineBatchMatcher& matcher, std::string_view bytes,
                      BatchResult& result);
  size_t (*scanText)(const LineBatchMatcher& matcher, std::string_view bytes,
                     TargetBits& found);
};

class LineBatchMatcher {
 public:
  // `patterns` must outlive the matcher. `sample`: bytes like those to come,
  // to choose rare fingerprints. `kernel`: one of batchKernels(); with
  // nullptr nothing is scanned.
  LineBatchMatcher(const std::vector<DoorMatcher::Pattern>& patterns,
                   std::string_view sample, const BatchKernel* kernel,
                   size_t samplePlaces = kFullSamplePlaces);

  // False without a kernel; then nothing is scanned.
  bool available() const { return kernel_ != nullptr; }

  // Scans the whole lines at the start of `bytes` (which begins a line, is
  // under 4 GiB and is followed in memory by at least 128 readable bytes) up
  // to the last line end before the data runs out or a NUL or Ctrl-Z
  // stands: clears and fills `result.listed`, adds to `result.linesWith`,
  // and returns the bytes consumed, with `result.lines` and
  // `result.endsAtCr` as TextReader::consumeLines takes them, and
  // `result.loneLf`.
  size_t scanLines(std::string_view bytes, BatchResult& result) const {
    return kernel_->scanLines(*this, bytes, result);
  }

  // Sets in `found` the targets whose texts stand wholly in `bytes`, all of
  // them bytes of one line (none ends a line), followed in memory by at
  // least 128 readable bytes. Targets already in `found` are not looked for.
  // Returns how many bytes it covered: bytes.size(), or less where the
  // candidates came too thick; a text whose fingerprint stands past them
  // may have been missed.
  size_t scanText(std::string_view bytes, TargetBits& found) const {
    return kernel_->scanText(*this, bytes, found);
  }

  // One 64-byte stride: bit i of `cr` set where byte i is a CR; of
  // `special` where byte i is a NUL or a Ctrl-Z, or an LF with a CR after it
  // (the bytes a stride in which every CR ends a line has none of); of
  // `candidates` where a fingerprint may start, that is where the AND over
  // places j of low[j][byte(i+j) & 15] and high[j][byte(i+j) >> 4] is not 0,
  // that AND (the bucket bits) in buckets[i].
  static constexpr int kFingerprintLength = kBatchFingerprintLength;
  struct StrideBits {
    std::uint64_t cr, special, candidates;
  };
  struct Tables {
    // Nibble tables, the 16 entries repeated for each 16-byte lane.
    alignas(32) std::uint8_t low[kFingerprintLength][32];
    alignas(32) std::uint8_t high[kFingerprintLength][32];
  };

  // One pattern to compare where its fingerprint stands. A text of up to 16
  // bytes is compared as two 8-byte words, its first 8 bytes and its last 8
  // (the first word alone when it is 8 bytes or shorter); a longer text
  // compares the rest after the first word.
  struct Check {
    std::uint64_t head;      // the text's first 8 bytes, zeros past its end
    std::uint64_t headMask;  // 0xFF for each of those bytes that is text
    std::uint64_t tail;      // its last 8 bytes when longer than 8
    std::uint64_t tailMask;  // all ones when longer than 8, else 0
    // The target's bit in TargetBits::low and in TargetBits::high: one of
    // them is 0, so a line's set is tested and set without a branch.
    std::uint64_t lowBit;
    std::uint64_t highBit;
    const char* text;  // the whole text, for the rest of a long one
    std::uint32_t length;
    std::uint32_t tailOffset;  // where the last 8 bytes begin, 0 when shorter
    std::uint32_t offset;      // where in the text the fingerprint stands
    std::uint8_t target;
    bool hasRest;  // longer than 16 bytes
  };
  // A fingerprint in the index: its checks are checks[first] onwards.
  struct Slot {
    std::uint32_t key = 0;  // the fingerprint's bytes, little-endian
    std::uint16_t first = 0;
    std::uint8_t count = 0;
    std::uint8_t length = 0;  // 0: an empty slot
  };
  // What the walk looks up behind a candidate: from a fingerprint's bytes
  // (an open-addressed hash) to the checks of its patterns.
  struct Index {
    std::vector<Slot> slots;
    std::vector<Check> checks;
    int slotBits = 4;
    std::uint32_t slotShift = 28;  // 32 - slotBits
    std::uint32_t slotMask = 15;
    std::uint8_t longBucketBits = 0;   // buckets of 4-byte fingerprints
    std::uint8_t shortBucketBits = 0;  // buckets of 2- and 3-byte ones
    bool hasTwoByteFingerprints = false;
    bool hasThreeByteFingerprints = false;
    std::uint32_t slotOf(std::uint32_t key, std::uint32_t length) const {
      return ((key ^ length) * 0x9E3779B1u) >> slotShift;
    }
  };
  const Tables& tables() const { return tables_; }
  const Index& index() const { return index_; }

 private:
  void fillIndex(const FingerprintPlan& plan);
  void fillTables(const FingerprintPlan& plan);

  const std::vector<DoorMatcher::Pattern>& patterns_;
  Index index_;
  Tables tables_;
  const BatchKernel* kernel_ = nullptr;
};

// The kernels this processor can run, the fastest first; none where it has
// no SIMD kernel.
std::span<const BatchKernel> batchKernels();
// The fastest of them, or nullptr.
const BatchKernel* fastestBatchKernel();
// The kernel a run takes: the fastest, unless the debug setting
// QUENLARK_KERNEL names another of batchKernels() ("ssse3"), or "none" for
// the byte-wise path; a name this processor cannot run is not taken.
const BatchKernel* defaultBatchKernel();

}  // namespace quenlark
