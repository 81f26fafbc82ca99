// Building the fingerprint tables: each pattern's window and bucket.
#include "analysis/line_batch_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace quenlark {

namespace {

constexpr int kBucketCount = FingerprintPlan::kBucketCount;
constexpr int kPlaces = LineBatchMatcher::kFingerprintLength;

constexpr size_t kSampleLimit = 16 << 10;

// The planning counts bits by the million. It runs only where a kernel runs,
// and on x86-64 the kernel needs POPCNT too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUENLARK_PLANNING_TARGET __attribute__((target("popcnt")))
#else
#define QUENLARK_PLANNING_TARGET
#endif

// The sample's places as bitsets: for fingerprint place j and nibble value
// v, the sample positions p whose byte p + j has that low (or high) nibble.
// A bucket passes p when at every place both nibbles of the byte are in the
// bucket's sets, so it passes more than its own fingerprints; these bitsets
// count how often, exactly, on the sample.
class SampleNibbles {
 public:
  explicit SampleNibbles(std::string_view sample)
      : positions_(sample.size() >= kPlaces ? sample.size() - kPlaces + 1 : 0),
        words_((positions_ + 63) / 64),
        bits_(static_cast<size_t>(kPlaces) * 32 * words_, 0) {
    for (size_t p = 0; p < positions_; ++p) {
      for (int j = 0; j < kPlaces; ++j) {
        auto byte = static_cast<unsigned char>(sample[p + j]);
        set(j, byte & 15, p);
        set(j, 16 + (byte >> 4), p);
      }
    }
  }
  size_t words() const { return words_; }
  // Nibble `v` (0-15 low, 16-31 high) at place j.
  const std::uint64_t* at(int j, int v) const {
    return &bits_[(static_cast<size_t>(j) * 32 + v) * words_];
  }

 private:
  void set(int j, int v, size_t p) {
    bits_[(static_cast<size_t>(j) * 32 + v) * words_ + p / 64] |= std::uint64_t{1}
                                                                  << (p % 64);
  }
  size_t positions_, words_;
  std::vector<std::uint64_t> bits_;
};

// One bucket's nibble sets and, for each place and half, the sample
// positions its sets let through.
class BucketNibbles {
 public:
  explicit BucketNibbles(const SampleNibbles& sample) : sample_(sample) {
    for (auto& through : through_) through.assign(sample.words(), 0);
  }

  // How many sample positions the bucket would let through with `bytes`;
  // once that is over `limit`, some number over it.
  QUENLARK_PLANNING_TARGET size_t passingWith(const std::uint8_t* bytes, int length,
                                              size_t limit = ~size_t{0}) const {
    size_t passing = 0;
    for (size_t w = 0; w < sample_.words() && passing <= limit; ++w) {
      std::uint64_t all = ~std::uint64_t{0};
      for (int j = 0; j < kPlaces; ++j) {
        if (j >= length) continue;  // any byte passes a place past a short text
        all &= (through_[2 * j][w] | sample_.at(j, bytes[j] & 15)[w]) &
               (through_[2 * j + 1][w] | sample_.at(j, 16 + (bytes[j] >> 4))[w]);
      }
      passing += static_cast<size_t>(std::popcount(all));
    }
    return passing;
  }
  size_t passing() const { return passing_; }

  void add(const std::uint8_t* bytes, int length) {
    passing_ = passingWith(bytes, length);
    for (int j = 0; j < kPlaces; ++j) {
      if (j >= length) {
        low[j] = high[j] = 0xFFFF;
        through_[2 * j].assign(sample_.words(), ~std::uint64_t{0});
        through_[2 * j + 1].assign(sample_.words(), ~std::uint64_t{0});
        continue;
      }
      low[j] |= static_cast<std::uint16_t>(1u << (bytes[j] & 15));
      high[j] |= static_cast<std::uint16_t>(1u << (bytes[j] >> 4));
      for (size_t w = 0; w < sample_.words(); ++w) {
        through_[2 * j][w] |= sample_.at(j, bytes[j] & 15)[w];
        through_[2 * j + 1][w] |= sample_.at(j, 16 + (bytes[j] >> 4))[w];
      }
    }
  }

  std::uint16_t low[kPlaces] = {};
  std::uint16_t high[kPlaces] = {};

 private:
  const SampleNibbles& sample_;
  std::vector<std::uint64_t> through_[2 * kPlaces];
  size_t passing_ = 0;
};

// Of each pattern's windows only the first 64 are candidates: more choice
// gains nothing measurable, and a long text stays cheap to plan.
constexpr size_t kWindowLimit = 64;

std::uint32_t windowAt(std::string_view text, size_t at) {
  std::uint32_t window;
  std::memcpy(&window, text.data() + at, sizeof window);
  return window;
}

size_t candidateWindows(std::string_view text) {
  return text.size() < kPlaces ? 0 : std::min(text.size() - kPlaces + 1, kWindowLimit);
}

// How many patterns hold each candidate window, anywhere in their text:
// one pass over every window of every pattern.
std::unordered_map<std::uint32_t, int> countHolders(
    const std::vector<DoorMatcher::Pattern>& patterns) {
  struct Holders {
    int count = 0;
    std::uint32_t lastPattern = ~std::uint32_t{0};
  };
  std::unordered_map<std::uint32_t, Holders> holders;
  for (const DoorMatcher::Pattern& pattern : patterns) {
    for (size_t at = 0; at < candidateWindows(pattern.text); ++at)
      holders.try_emplace(windowAt(pattern.text, at));
  }
  for (std::uint32_t index = 0; index < patterns.size(); ++index) {
    std::string_view text = patterns[index].text;
    for (size_t at = 0; at + kPlaces <= text.size(); ++at) {
      auto found = holders.find(windowAt(text, at));
      if (found == holders.end() || found->second.lastPattern == index) continue;
      found->second.lastPattern = index;  // a pattern counts once
      ++found->second.count;
    }
  }
  std::unordered_map<std::uint32_t, int> counts;
  for (const auto& [window, holder] : holders) counts[window] = holder.count;
  return counts;
}

}  // namespace

FingerprintPlan planFingerprints(const std::vector<DoorMatcher::Pattern>& patterns,
                                 std::string_view sample) {
  FingerprintPlan plan;
  sample = sample.substr(0, kSampleLimit);
  const std::unordered_map<std::uint32_t, int> holders = countHolders(patterns);

  // Each pattern's window and bucket, together: of its windows held by the
  // fewest patterns, the one that, put in the bucket it suits best, lets the
  // fewest more sample positions through. Longer texts first, as they have
  // the most windows to choose from.
  SampleNibbles sampleNibbles(sample);
  std::vector<BucketNibbles> nibbles(kBucketCount, BucketNibbles(sampleNibbles));
  bool anyShort = false;
  for (const DoorMatcher::Pattern& pattern : patterns) {
    anyShort |= pattern.text.size() >= 2 && pattern.text.size() < kPlaces;
  }
  const int longBuckets = anyShort ? kBucketCount - 1 : kBucketCount;
  std::vector<std::uint32_t> order(patterns.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return patterns[a].text.size() > patterns[b].text.size();
  });

  // A fingerprint's bytes and length -> its index in the plan.
  std::unordered_map<std::uint64_t, std::uint32_t> placed;
  auto keyOf = [](std::string_view bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data(), bytes.size());
    return std::uint64_t{word} | std::uint64_t{bytes.size()} << 32;
  };
  for (std::uint32_t index : order) {
    std::string_view text = patterns[index].text;
    if (text.size() < 2) continue;
    std::uint32_t offset = 0;
    int bucket = kBucketCount - 1;
    const size_t windows = candidateWindows(text);
    int fewestHolders = 1 << 30;
    for (size_t at = 0; at < windows; ++at) {
      fewestHolders = std::min(fewestHolders, holders.at(windowAt(text, at)));
    }
    size_t bestCost = ~size_t{0};
    for (std::uint32_t at = 0; at < windows; ++at) {
      if (holders.at(windowAt(text, at)) != fewestHolders) continue;
      auto already = placed.find(keyOf(text.substr(at, kPlaces)));
      if (already != placed.end()) {  // free: it is looked for anyway
        offset = at;
        bucket = plan.fingerprints[already->second].bucket;
        break;
      }
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
      for (int b = 0; b < longBuckets; ++b) {
        size_t limit =
            bestCost == ~size_t{0} ? bestCost : nibbles[b].passing() + bestCost;
        size_t cost =
            nibbles[b].passingWith(bytes, kPlaces, limit) - nibbles[b].passing();
        if (cost < bestCost) {
          bestCost = cost;
          offset = at;
          bucket = b;
        }
      }
    }
    // Texts shorter than a fingerprint are their own, short, fingerprint.
    std::string_view key = text.substr(offset, std::min<size_t>(text.size(), kPlaces));
    auto [entry, isNew] = placed.try_emplace(
        keyOf(key), static_cast<std::uint32_t>(plan.fingerprints.size()));
    if (isNew) {
      FingerprintPlan::Fingerprint fingerprint{};
      fingerprint.length = static_cast<std::uint8_t>(key.size());
      fingerprint.bucket = static_cast<std::uint8_t>(bucket);
      std::memcpy(fingerprint.bytes, key.data(), key.size());
      nibbles[bucket].add(fingerprint.bytes, fingerprint.length);
      plan.fingerprints.push_back(std::move(fingerprint));
    }
    plan.fingerprints[entry->second].placements.push_back({index, offset});
  }
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    for (int j = 0; j < kPlaces; ++j) {
      plan.low[bucket][j] = nibbles[bucket].low[j];
      plan.high[bucket][j] = nibbles[bucket].high[j];
    }
  }
  return plan;
}

LineBatchMatcher::LineBatchMatcher(const std::vector<DoorMatcher::Pattern>& patterns,
                                   std::string_view sample, const BatchKernel* kernel)
    : patterns_(patterns), tables_{}, kernel_(kernel) {
  if (kernel_ == nullptr) return;  // nothing is scanned here
  FingerprintPlan plan = planFingerprints(patterns_, sample);
  fillIndex(plan);
  fillTables(plan);
}

// The index from a fingerprint's bytes to the checks of its placements.
void LineBatchMatcher::fillIndex(const FingerprintPlan& plan) {
  Index& index = index_;
  index.slotBits = 4;
  while ((size_t{1} << index.slotBits) < 4 * plan.fingerprints.size()) ++index.slotBits;
  index.slots.assign(size_t{1} << index.slotBits, Slot{});
  index.slotShift = static_cast<std::uint32_t>(32 - index.slotBits);
  index.slotMask = (std::uint32_t{1} << index.slotBits) - 1;
  for (const FingerprintPlan::Fingerprint& fingerprint : plan.fingerprints) {
    Slot entry;
    std::memcpy(&entry.key, fingerprint.bytes, fingerprint.length);
    entry.length = fingerprint.length;
    entry.first = static_cast<std::uint16_t>(index.checks.size());
    entry.count = static_cast<std::uint8_t>(fingerprint.placements.size());
    for (const FingerprintPlan::Placement& placement : fingerprint.placements) {
      std::string_view text = patterns_[placement.pattern].text;
      Check check{};
      check.length = static_cast<std::uint32_t>(text.size());
      check.offset = placement.offset;
      const int target = patterns_[placement.pattern].target;
      check.target = static_cast<std::uint8_t>(target);
      (target < 64 ? check.lowBit : check.highBit) = std::uint64_t{1} << (target & 63);
      check.text = text.data();
      size_t headLength = std::min<size_t>(text.size(), 8);
      std::memcpy(&check.head, text.data(), headLength);
      std::memset(&check.headMask, 0xFF, headLength);
      if (text.size() > 8) {
        check.tailOffset = static_cast<std::uint32_t>(text.size() - 8);
        std::memcpy(&check.tail, text.data() + check.tailOffset, 8);
        check.tailMask = ~std::uint64_t{0};
      }
      check.hasRest = text.size() > 16;
      index.checks.push_back(check);
    }
    std::uint32_t slot = index.slotOf(entry.key, entry.length);
    while (index.slots[slot].length != 0) slot = (slot + 1) & index.slotMask;
    index.slots[slot] = entry;
    index.hasTwoByteFingerprints |= fingerprint.length == 2;
    index.hasThreeByteFingerprints |= fingerprint.length == 3;
    (fingerprint.length < kPlaces ? index.shortBucketBits : index.longBucketBits) |=
        static_cast<std::uint8_t>(1u << fingerprint.bucket);
  }
}

// The kernel's nibble tables: bit b of an entry for bucket b.
void LineBatchMatcher::fillTables(const FingerprintPlan& plan) {
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    std::uint8_t bit = static_cast<std::uint8_t>(1u << bucket);
    for (int j = 0; j < kPlaces; ++j) {
      for (int nibble = 0; nibble < 16; ++nibble) {
        if (plan.low[bucket][j] >> nibble & 1) {
          tables_.low[j][nibble] |= bit;
          tables_.low[j][16 + nibble] |= bit;
        }
        if (plan.high[bucket][j] >> nibble & 1) {
          tables_.high[j][nibble] |= bit;
          tables_.high[j][16 + nibble] |= bit;
        }
      }
    }
  }
}

const BatchKernel* fastestBatchKernel() {
  std::span<const BatchKernel> kernels = batchKernels();
  return kernels.empty() ? nullptr : &kernels.front();
}

}  // namespace quenlark
