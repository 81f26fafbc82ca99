// Building the fingerprint tables: each pattern's window and bucket.
#include "analysis/line_batch_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>

namespace quenlark {

namespace {

constexpr int kBucketCount = 8;
constexpr int kPlaces = LineBatchMatcher::kFingerprintLength;

constexpr size_t kSampleLimit = 32 << 10;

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

}  // namespace

LineBatchMatcher::LineBatchMatcher(const std::vector<DoorMatcher::Pattern>& patterns,
                                   std::string_view sample)
    : patterns_(patterns), tables_{} {
  scanner_ = lineBatchScanner();
  if (scanner_ == nullptr) return;  // nothing is scanned here
  sample = sample.substr(0, kSampleLimit);

  // How many patterns hold each 4-byte window.
  std::map<std::string, int> holders;
  for (const DoorMatcher::Pattern& pattern : patterns_) {
    std::map<std::string, int> own;
    for (size_t at = 0; at + kPlaces <= pattern.text.size(); ++at) {
      own[pattern.text.substr(at, kPlaces)] = 1;
    }
    for (auto& [window, one] : own) holders[window] += one;
  }

  // Each pattern's window and bucket, together: of its windows held by the
  // fewest patterns, the one that, put in the bucket it suits best, lets the
  // fewest more sample positions through. Longer texts first, as they have
  // the most windows to choose from.
  SampleNibbles sampleNibbles(sample);
  std::vector<BucketNibbles> nibbles(kBucketCount, BucketNibbles(sampleNibbles));
  bool anyShort = false;
  for (const DoorMatcher::Pattern& pattern : patterns_) {
    anyShort |= pattern.text.size() >= 2 && pattern.text.size() < kPlaces;
  }
  const int longBuckets = anyShort ? kBucketCount - 1 : kBucketCount;
  std::vector<std::uint32_t> order(patterns_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return patterns_[a].text.size() > patterns_[b].text.size();
  });

  std::map<std::string, std::pair<std::uint32_t, int>>
      placed;  // bytes -> fingerprint, bucket
  for (std::uint32_t index : order) {
    const std::string& text = patterns_[index].text;
    if (text.size() < 2) continue;
    std::uint32_t offset = 0;
    int bucket = kBucketCount - 1;
    if (text.size() >= kPlaces) {
      int fewestHolders = 1 << 30;
      for (std::uint32_t at = 0; at + kPlaces <= text.size(); ++at) {
        fewestHolders = std::min(fewestHolders, holders.at(text.substr(at, kPlaces)));
      }
      size_t bestCost = ~size_t{0};
      for (std::uint32_t at = 0; at + kPlaces <= text.size(); ++at) {
        std::string window = text.substr(at, kPlaces);
        if (holders.at(window) != fewestHolders) continue;
        auto already = placed.find(window);
        if (already != placed.end()) {  // free: it is looked for anyway
          bestCost = 0;
          offset = at;
          bucket = already->second.second;
          break;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(window.data());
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
    }
    // Texts shorter than a fingerprint are their own, short, fingerprint.
    std::string key = text.substr(offset, std::min<size_t>(text.size(), kPlaces));
    auto [entry, isNew] = placed.try_emplace(key, 0, bucket);
    if (isNew) {
      Fingerprint fingerprint;
      fingerprint.length = static_cast<std::uint8_t>(key.size());
      std::memcpy(fingerprint.bytes, key.data(), key.size());
      entry->second.first = static_cast<std::uint32_t>(fingerprints_.size());
      fingerprints_.push_back(fingerprint);
      nibbles[bucket].add(fingerprint.bytes, fingerprint.length);
      hasTwoByteFingerprints_ |= fingerprint.length == 2;
      hasThreeByteFingerprints_ |= fingerprint.length == 3;
      (fingerprint.length < kPlaces ? shortBucketBits_ : longBucketBits_) |=
          static_cast<std::uint8_t>(1u << bucket);
    }
    fingerprints_[entry->second.first].placements.push_back({index, offset});
  }

  buildIndex();
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    std::uint8_t bit = static_cast<std::uint8_t>(1u << bucket);
    for (int j = 0; j < kPlaces; ++j) {
      for (int nibble = 0; nibble < 16; ++nibble) {
        if (nibbles[bucket].low[j] >> nibble & 1) {
          tables_.low[j][nibble] |= bit;
          tables_.low[j][16 + nibble] |= bit;
        }
        if (nibbles[bucket].high[j] >> nibble & 1) {
          tables_.high[j][nibble] |= bit;
          tables_.high[j][16 + nibble] |= bit;
        }
      }
    }
  }
}

// The index from a fingerprint's bytes to the checks of its placements.
void LineBatchMatcher::buildIndex() {
  slotBits_ = 4;
  while ((size_t{1} << slotBits_) < 4 * fingerprints_.size()) ++slotBits_;
  slots_.assign(size_t{1} << slotBits_, Slot{});
  slotMask_ = (std::uint32_t{1} << slotBits_) - 1;
  for (const Fingerprint& fingerprint : fingerprints_) {
    Slot entry;
    std::memcpy(&entry.key, fingerprint.bytes, fingerprint.length);
    entry.length = fingerprint.length;
    entry.first = static_cast<std::uint16_t>(checks_.size());
    entry.count = static_cast<std::uint8_t>(fingerprint.placements.size());
    for (const Placement& placement : fingerprint.placements) {
      const std::string& text = patterns_[placement.pattern].text;
      Check check{};
      check.length = static_cast<std::uint32_t>(text.size());
      check.offset = placement.offset;
      check.pattern = static_cast<std::uint16_t>(placement.pattern);
      check.target = static_cast<std::uint8_t>(patterns_[placement.pattern].target);
      size_t headLength = std::min<size_t>(text.size(), 8);
      std::memcpy(&check.head, text.data(), headLength);
      std::memset(&check.headMask, 0xFF, headLength);
      if (text.size() > 8) {
        check.tailOffset = static_cast<std::uint32_t>(text.size() - 8);
        std::memcpy(&check.tail, text.data() + check.tailOffset, 8);
        check.tailMask = ~std::uint64_t{0};
      }
      check.hasRest = text.size() > 16;
      checks_.push_back(check);
    }
    std::uint32_t slot = slotOf(entry.key, entry.length);
    while (slots_[slot].length != 0) slot = (slot + 1) & slotMask_;
    slots_[slot] = entry;
  }
}

}  // namespace quenlark
