// Building the fingerprint tables, and the walk over line ends and
// candidate places in position order.
#include "analysis/line_batch_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>

namespace quenlark {

namespace {

constexpr int kBucketCount = 8;
// Two-byte keys live in the same index, marked by a bit no 3-byte key has.
constexpr std::uint32_t kShortKeyMark = 1u << 24;
constexpr char kCr = 13;
constexpr char kLf = 10;

using ByteCounts = std::array<double, 256>;

// The offset of the 3-byte window of `text` that is rarest: its bytes
// seldom seen in the sample, and few other patterns holding it (a door
// line then wakes only its own door: LORD2 is found by "RD2", not "LOR").
std::uint32_t rarestWindow(const std::string& text, const ByteCounts& share,
                           const std::map<std::string, int>& holders) {
  std::uint32_t best = 0;
  double bestScore = 1e300;
  for (std::uint32_t at = 0; at + 3 <= text.size(); ++at) {
    double score = holders.at(text.substr(at, 3));
    for (int j = 0; j < 3; ++j) score *= share[static_cast<unsigned char>(text[at + j])];
    if (score < bestScore) {
      bestScore = score;
      best = at;
    }
  }
  return best;
}

// The nibble sets of one bucket at the three fingerprint places. A byte
// passes place j when both its nibbles are in that place's sets, so a bucket
// passes more than its own fingerprints: this estimates how often.
struct BucketNibbles {
  std::uint16_t low[3] = {0, 0, 0};
  std::uint16_t high[3] = {0, 0, 0};

  void add(const std::uint8_t* bytes, int length) {
    for (int j = 0; j < 3; ++j) {
      low[j] |= j < length ? static_cast<std::uint16_t>(1u << (bytes[j] & 15)) : 0xFFFF;
      high[j] |= j < length ? static_cast<std::uint16_t>(1u << (bytes[j] >> 4)) : 0xFFFF;
    }
  }
  double passRate(const ByteCounts& share) const {
    double rate = 1;
    for (int j = 0; j < 3; ++j) {
      double pass = 0;
      for (int b = 0; b < 256; ++b) {
        if ((low[j] >> (b & 15) & 1) && (high[j] >> (b >> 4) & 1)) pass += share[b];
      }
      rate *= pass;
    }
    return rate;
  }
};

}  // namespace

LineBatchMatcher::LineBatchMatcher(const std::vector<DoorMatcher::Pattern>& patterns,
                                   std::string_view sample)
    : patterns_(patterns), tables_{} {
  kernel_ = lineBatchKernel();

  // Each byte's share of the sample (a little for bytes not seen).
  ByteCounts share;
  share.fill(1);
  for (char c : sample) share[static_cast<unsigned char>(c)] += 1;
  double total = static_cast<double>(sample.size()) + 256;
  for (double& s : share) s /= total;

  // How many patterns hold each 3-byte window.
  std::map<std::string, int> holders;
  for (const DoorMatcher::Pattern& pattern : patterns_) {
    std::map<std::string, int> own;
    for (size_t at = 0; at + 3 <= pattern.text.size(); ++at) own[pattern.text.substr(at, 3)] = 1;
    for (auto& [window, one] : own) holders[window] += one;
  }

  // One fingerprint per distinct byte run; patterns sharing it share it.
  std::map<std::string, Fingerprint> byBytes;
  for (std::uint32_t index = 0; index < patterns_.size(); ++index) {
    const std::string& text = patterns_[index].text;
    if (text.size() < 2) continue;
    std::uint32_t offset = text.size() == 2 ? 0 : rarestWindow(text, share, holders);
    std::string key = text.substr(offset, text.size() == 2 ? 2 : 3);
    Fingerprint& fingerprint = byBytes[key];
    fingerprint.length = static_cast<std::uint8_t>(key.size());
    std::memcpy(fingerprint.bytes, key.data(), key.size());
    fingerprint.placements.push_back({index, offset});
  }

  // Two-byte fingerprints share the last bucket. Each three-byte one goes
  // where it adds least to the buckets' estimated false passes.
  bool anyShort = false;
  for (auto& [key, fingerprint] : byBytes) anyShort |= fingerprint.length == 2;
  int longBuckets = anyShort ? kBucketCount - 1 : kBucketCount;
  BucketNibbles nibbles[kBucketCount];
  for (auto& [key, fingerprint] : byBytes) {
    int bucket = kBucketCount - 1;
    if (fingerprint.length == 3) {
      double bestCost = 1e300;
      for (int b = 0; b < longBuckets; ++b) {
        BucketNibbles trial = nibbles[b];
        trial.add(fingerprint.bytes, 3);
        double cost = trial.passRate(share) - nibbles[b].passRate(share);
        if (cost < bestCost) {
          bestCost = cost;
          bucket = b;
        }
      }
    }
    nibbles[bucket].add(fingerprint.bytes, fingerprint.length);
    (fingerprint.length == 2 ? shortBucketBits_ : longBucketBits_) |=
        static_cast<std::uint8_t>(1u << bucket);
    fingerprints_.push_back(fingerprint);
  }

  // The index from a fingerprint's bytes to the fingerprint.
  slotBits_ = 4;
  while ((size_t{1} << slotBits_) < 4 * fingerprints_.size()) ++slotBits_;
  slots_.assign(size_t{1} << slotBits_, Slot{});
  slotMask_ = (std::uint32_t{1} << slotBits_) - 1;
  for (std::uint32_t index = 0; index < fingerprints_.size(); ++index) {
    const Fingerprint& fingerprint = fingerprints_[index];
    std::uint32_t key = 0;
    std::memcpy(&key, fingerprint.bytes, fingerprint.length);
    addToIndex(fingerprint.length == 2 ? key | kShortKeyMark : key, index);
  }
  for (int bucket = 0; bucket < kBucketCount; ++bucket) {
    std::uint8_t bit = static_cast<std::uint8_t>(1u << bucket);
    for (int j = 0; j < 3; ++j) {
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

std::uint32_t LineBatchMatcher::slotOf(std::uint32_t key) const {
  return (key * 0x9E3779B1u) >> (32 - slotBits_);
}

void LineBatchMatcher::addToIndex(std::uint32_t key, std::uint32_t fingerprint) {
  std::uint32_t slot = slotOf(key);
  while (slots_[slot].fingerprint != kNoFingerprint) slot = (slot + 1) & slotMask_;
  slots_[slot] = {key, fingerprint};
}

void LineBatchMatcher::verifyKey(const char* data, size_t position, std::uint32_t key,
                                 size_t lineStart, size_t end, TargetBits& found) const {
  std::uint32_t slot = slotOf(key);
  for (; slots_[slot].fingerprint != kNoFingerprint; slot = (slot + 1) & slotMask_) {
    if (slots_[slot].key != key) continue;
    for (const Placement& placement : fingerprints_[slots_[slot].fingerprint].placements) {
      const DoorMatcher::Pattern& pattern = patterns_[placement.pattern];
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

void LineBatchMatcher::verify(const char* data, size_t position, std::uint8_t bucketBits,
                              size_t lineStart, size_t end, TargetBits& found) const {
  std::uint32_t here;
  std::memcpy(&here, data + position, sizeof here);  // the padding makes this safe
  if (bucketBits & longBucketBits_) {
    verifyKey(data, position, here & 0xFFFFFFu, lineStart, end, found);
  }
  if (bucketBits & shortBucketBits_) {
    verifyKey(data, position, (here & 0xFFFFu) | kShortKeyMark, lineStart, end, found);
  }
}

size_t LineBatchMatcher::scanLines(std::string_view bytes, std::vector<MatchedLine>& matched,
                                   std::uint64_t& lines, bool& endsAtCr) const {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t lineStart = 0;
  TargetBits found;
  lines = 0;
  endsAtCr = false;
  alignas(64) std::uint8_t buckets[64];

  for (size_t stride = 0; stride < size; stride += 64) {
    std::uint64_t lineBits, candidates;
    kernel_(tables_, data + stride, &lineBits, &candidates, buckets);
    if (size - stride < 64) {
      std::uint64_t inside = (std::uint64_t{1} << (size - stride)) - 1;
      lineBits &= inside;
      candidates &= inside;
    }
    // Events in position order; a line end before a candidate at the same
    // place (no pattern starts with a CR that ends a line).
    while ((lineBits | candidates) != 0) {
      int lineAt = lineBits ? std::countr_zero(lineBits) : 64;
      int candidateAt = candidates ? std::countr_zero(candidates) : 64;
      if (lineAt <= candidateAt) {
        lineBits &= lineBits - 1;
        size_t at = stride + static_cast<size_t>(lineAt);
        if (data[at] != kCr) return lineStart;  // NUL or Ctrl-Z: the slow path's
        if (at > lineStart && data[at - 1] == kLf) continue;  // a CR after an LF is text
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
      } else {
        candidates &= candidates - 1;
        verify(data, stride + static_cast<size_t>(candidateAt),
               buckets[candidateAt], lineStart, size, found);
      }
    }
  }
  return lineStart;
}

}  // namespace quenlark
