// Building the fingerprint tables: each pattern's window and bucket.
#include "analysis/line_batch_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/debug_setting.h"

namespace quenlark {

namespace {

constexpr int kBucketCount = FingerprintPlan::kBucketCount;
constexpr int kPlaces = LineBatchMatcher::kFingerprintLength;

// The planning counts bits by the million. It runs only where a kernel runs,
// and on x86-64 the kernel needs POPCNT too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUENLARK_PLANNING_TARGET __attribute__((target("popcnt")))
#else
#define QUENLARK_PLANNING_TARGET
#endif

// The sample's places as bitsets: for fingerprint place j and nibble value
// v, the sample places p whose byte p + j has that low (or high) nibble.
// A bucket passes p when at every place both nibbles of the byte are in the
// bucket's sets, so it passes more than its own fingerprints; these bitsets
// count how often, exactly, on the sample.
class SampleNibbles {
 public:
  // The places looked at are spread evenly over the sample: a sample of the
  // whole first buffer sees more of the log's lines (the paths of more
  // doors, more names) than its first bytes would, for the same time.
  SampleNibbles(std::string_view sample, size_t places) {
    const size_t all = sample.size() >= kPlaces ? sample.size() - kPlaces + 1 : 0;
    positions_ = std::min(all, places);
    words_ = (positions_ + 63) / 64;
    bits_.assign(static_cast<size_t>(kPlaces) * 32 * words_, 0);
    everywhere_.assign(words_, ~std::uint64_t{0});
    for (size_t p = 0; p < positions_; ++p) {
      const auto at = static_cast<size_t>(std::uint64_t{p} * all / positions_);
      for (int j = 0; j < kPlaces; ++j) {
        auto byte = static_cast<unsigned char>(sample[at + j]);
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
  // Every place.
  const std::uint64_t* everywhere() const { return everywhere_.data(); }

 private:
  void set(int j, int v, size_t p) {
    bits_[(static_cast<size_t>(j) * 32 + v) * words_ + p / 64] |= std::uint64_t{1}
                                                                  << (p % 64);
  }
  size_t positions_ = 0, words_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> everywhere_;
};

// One bucket's nibble sets and, for each place and half, the sample
// places its sets let through.
class BucketNibbles {
 public:
  explicit BucketNibbles(const SampleNibbles& sample) : sample_(sample) {
    for (auto& through : through_) through.assign(sample.words(), 0);
  }

  // How many sample places the bucket would let through with `bytes`;
  // once that is over `limit`, some number over it.
  QUENLARK_PLANNING_TARGET size_t passingWith(const std::uint8_t* bytes, int length,
                                              size_t limit = ~size_t{0}) const {
    if (sample_.words() == 0) return 0;  // an empty sample: nothing to look at
    // Each place and half passes what the bucket's set does or the byte's
    // nibble does; a place past a short text passes any byte.
    const std::uint64_t* own[2 * kPlaces];
    const std::uint64_t* added[2 * kPlaces];
    for (int j = 0; j < kPlaces; ++j) {
      for (int half = 0; half < 2; ++half) {
        own[2 * j + half] = through_[2 * j + half].data();
        added[2 * j + half] =
            j >= length ? sample_.everywhere()
                        : sample_.at(j, half == 0 ? bytes[j] & 15 : 16 + (bytes[j] >> 4));
      }
    }
    size_t passing = 0;
    const size_t words = sample_.words();
    for (size_t w = 0; w < words && passing <= limit; w += kBlockWords) {
      for (size_t end = std::min(words, w + kBlockWords), v = w; v < end; ++v) {
        std::uint64_t all = ~std::uint64_t{0};
        for (int k = 0; k < 2 * kPlaces; ++k) all &= own[k][v] | added[k][v];
        passing += static_cast<size_t>(std::popcount(all));
      }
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
      ++users_[2 * j][bytes[j] & 15];
      ++users_[2 * j + 1][bytes[j] >> 4];
      low[j] |= static_cast<std::uint16_t>(1u << (bytes[j] & 15));
      high[j] |= static_cast<std::uint16_t>(1u << (bytes[j] >> 4));
      for (size_t w = 0; w < sample_.words(); ++w) {
        through_[2 * j][w] |= sample_.at(j, bytes[j] & 15)[w];
        through_[2 * j + 1][w] |= sample_.at(j, 16 + (bytes[j] >> 4))[w];
      }
    }
  }

  // Takes out a fingerprint of kPlaces bytes added before. A nibble stays
  // in a set while another fingerprint of the bucket has it there.
  QUENLARK_PLANNING_TARGET void remove(const std::uint8_t* bytes) {
    for (int j = 0; j < kPlaces; ++j) {
      for (int half = 0; half < 2; ++half) {
        const int nibble = half == 0 ? bytes[j] & 15 : bytes[j] >> 4;
        if (--users_[2 * j + half][nibble] != 0) continue;
        std::uint16_t& set = half == 0 ? low[j] : high[j];
        set = static_cast<std::uint16_t>(set & ~(1u << nibble));
        std::vector<std::uint64_t>& through = through_[2 * j + half];
        through.assign(sample_.words(), 0);
        for (int v = 0; v < 16 && sample_.words() > 0; ++v) {
          if (!(set >> v & 1)) continue;
          const std::uint64_t* places = sample_.at(j, 16 * half + v);
          for (size_t w = 0; w < sample_.words(); ++w) through[w] |= places[w];
        }
      }
    }
    passing_ = 0;
    for (size_t w = 0; w < sample_.words(); ++w) {
      std::uint64_t all = ~std::uint64_t{0};
      for (const auto& through : through_) all &= through[w];
      passing_ += static_cast<size_t>(std::popcount(all));
    }
  }

  std::uint16_t low[kPlaces] = {};
  std::uint16_t high[kPlaces] = {};

 private:
  const SampleNibbles& sample_;
  std::vector<std::uint64_t> through_[2 * kPlaces];
  // For each place and half, how many of the bucket's fingerprints have
  // each nibble there.
  std::uint16_t users_[2 * kPlaces][16] = {};
  size_t passing_ = 0;
  // The limit is looked at once a block.
  static constexpr size_t kBlockWords = 8;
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

// Each pattern's window and bucket, together: of its windows held by the
// fewest patterns, the one that, put in the bucket it suits best, lets the
// fewest more sample places through. Patterns are placed one by one, longer
// texts first, as they have the most windows to choose from; then each
// fingerprint that serves one pattern is taken out and placed again once,
// now that it sees every other (the first ones were placed into empty
// buckets, blind to what came after them).
class FingerprintPlanner {
 public:
  FingerprintPlanner(const std::vector<DoorMatcher::Pattern>& patterns,
                     std::string_view sample, bool placeAgain, size_t samplePlaces)
      : placeAgain_(placeAgain),
        patterns_(patterns),
        holders_(countHolders(patterns)),
        sample_(sample, samplePlaces),
        nibbles_(kBucketCount, BucketNibbles(sample_)) {
    bool anyShort = false;
    for (const DoorMatcher::Pattern& pattern : patterns) {
      anyShort |= pattern.text.size() >= 2 && pattern.text.size() < kPlaces;
    }
    longBuckets_ = anyShort ? kBucketCount - 1 : kBucketCount;
  }

  FingerprintPlan plan() {
    std::vector<std::uint32_t> order(patterns_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return patterns_[a].text.size() > patterns_[b].text.size();
    });
    for (std::uint32_t index : order) {
      if (patterns_[index].text.size() >= 2) place(index);
    }
    const auto placedFirst = static_cast<std::uint32_t>(plan_.fingerprints.size());
    for (std::uint32_t f = 0; placeAgain_ && f < placedFirst; ++f) replace(f);

    FingerprintPlan plan;
    for (FingerprintPlan::Fingerprint& fingerprint : plan_.fingerprints) {
      if (!fingerprint.placements.empty())
        plan.fingerprints.push_back(std::move(fingerprint));
    }
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
      for (int j = 0; j < kPlaces; ++j) {
        plan.low[bucket][j] = nibbles_[bucket].low[j];
        plan.high[bucket][j] = nibbles_[bucket].high[j];
      }
    }
    return plan;
  }

 private:
  // A fingerprint's bytes and length, as the key of `placed_`.
  static std::uint64_t keyOf(std::string_view bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data(), bytes.size());
    return std::uint64_t{word} | std::uint64_t{bytes.size()} << 32;
  }

  // Places pattern `index` (of two bytes or more) in a fingerprint: one
  // already looked for when it has one of its best windows, else a new one.
  void place(std::uint32_t index) {
    std::string_view text = patterns_[index].text;
    std::uint32_t offset = 0;
    int bucket = kBucketCount - 1;
    const size_t windows = candidateWindows(text);
    int fewestHolders = 1 << 30;
    for (size_t at = 0; at < windows; ++at) {
      fewestHolders = std::min(fewestHolders, holders_.at(windowAt(text, at)));
    }
    size_t bestCost = ~size_t{0};
    for (std::uint32_t at = 0; at < windows; ++at) {
      if (holders_.at(windowAt(text, at)) != fewestHolders) continue;
      if (placed_.contains(keyOf(text.substr(at, kPlaces)))) {
        offset = at;  // free: it is looked for anyway
        break;
      }
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
      for (int b = 0; b < longBuckets_; ++b) {
        size_t limit =
            bestCost == ~size_t{0} ? bestCost : nibbles_[b].passing() + bestCost;
        size_t cost =
            nibbles_[b].passingWith(bytes, kPlaces, limit) - nibbles_[b].passing();
        if (cost < bestCost) {
          bestCost = cost;
          offset = at;
          bucket = b;
        }
      }
    }
    // Texts shorter than a fingerprint are their own, short, fingerprint.
    std::string_view key = text.substr(offset, std::min<size_t>(text.size(), kPlaces));
    auto [entry, isNew] = placed_.try_emplace(
        keyOf(key), static_cast<std::uint32_t>(plan_.fingerprints.size()));
    if (isNew) {
      FingerprintPlan::Fingerprint fingerprint{};
      fingerprint.length = static_cast<std::uint8_t>(key.size());
      fingerprint.bucket = static_cast<std::uint8_t>(bucket);
      std::memcpy(fingerprint.bytes, key.data(), key.size());
      nibbles_[bucket].add(fingerprint.bytes, fingerprint.length);
      plan_.fingerprints.push_back(std::move(fingerprint));
    }
    plan_.fingerprints[entry->second].placements.push_back({index, offset});
  }

  // Takes fingerprint f out and places its pattern again, when f is a
  // full-length fingerprint of that one pattern; f may be left empty.
  void replace(std::uint32_t f) {
    FingerprintPlan::Fingerprint& fingerprint = plan_.fingerprints[f];
    if (fingerprint.length != kPlaces || fingerprint.placements.size() != 1) return;
    const std::uint32_t index = fingerprint.placements.front().pattern;
    std::string_view bytes(reinterpret_cast<const char*>(fingerprint.bytes), kPlaces);
    placed_.erase(keyOf(bytes));
    nibbles_[fingerprint.bucket].remove(fingerprint.bytes);
    fingerprint.placements.clear();
    place(index);
  }

  const bool placeAgain_;
  const std::vector<DoorMatcher::Pattern>& patterns_;
  const std::unordered_map<std::uint32_t, int> holders_;
  SampleNibbles sample_;
  std::vector<BucketNibbles> nibbles_;
  int longBuckets_ = kBucketCount;
  FingerprintPlan plan_;  // as it is built; emptied fingerprints are dropped
  // A fingerprint's bytes and length -> its index in plan_.
  std::unordered_map<std::uint64_t, std::uint32_t> placed_;
};

}  // namespace

size_t samplePlacesFor(std::uint64_t logBytes) {
  const std::uint64_t wanted = logBytes / 4096;
  if (wanted <= kLeastSamplePlaces) return kLeastSamplePlaces;
  if (wanted >= kFullSamplePlaces) return kFullSamplePlaces;
  return static_cast<size_t>(std::bit_floor(wanted));
}

FingerprintPlan planFingerprints(const std::vector<DoorMatcher::Pattern>& patterns,
                                 std::string_view sample, bool placeAgain,
                                 size_t samplePlaces) {
  return FingerprintPlanner(patterns, sample, placeAgain, samplePlaces).plan();
}

LineBatchMatcher::LineBatchMatcher(const std::vector<DoorMatcher::Pattern>& patterns,
                                   std::string_view sample, const BatchKernel* kernel,
                                   size_t samplePlaces)
    : patterns_(patterns), tables_{}, kernel_(kernel) {
  if (kernel_ == nullptr) return;  // nothing is scanned here
  FingerprintPlan plan = planFingerprints(patterns_, sample, true, samplePlaces);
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

const BatchKernel* defaultBatchKernel() {
  static const BatchKernel* const chosen = [] {
    const std::string name = debugSetting("QUENLARK_KERNEL");
    if (name == "none") return static_cast<const BatchKernel*>(nullptr);
    for (const BatchKernel& kernel : batchKernels()) {
      if (name == kernel.name) return &kernel;
    }
    return fastestBatchKernel();
  }();
  return chosen;
}

}  // namespace quenlark
