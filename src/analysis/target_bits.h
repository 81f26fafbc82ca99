// A set of scan targets, 0 to 127 (the phrase is target 0, door n target n):
// what a line holds, and what a matcher state reports.
#pragma once

#include <bit>
#include <cstdint>

namespace quenlark {

// How many targets a set can hold.
inline constexpr int kTargetCount = 128;

// Bit t set for target t. Two named words rather than an array, so a line's
// targets can stay in registers.
struct TargetBits {
  std::uint64_t low = 0;   // targets 0 to 63
  std::uint64_t high = 0;  // targets 64 to 127
  void set(int target) {
    std::uint64_t bit = std::uint64_t{1} << (target & 63);
    std::uint64_t inHigh = std::uint64_t{0} - static_cast<std::uint64_t>(target >> 6);
    low |= bit & ~inHigh;
    high |= bit & inHigh;
  }
  bool has(int target) const { return ((target < 64 ? low : high) >> (target & 63)) & 1; }
  TargetBits& operator|=(const TargetBits& other) {
    low |= other.low;
    high |= other.high;
    return *this;
  }
  // Calls onTarget(t) for each target t, in order.
  template <typename OnTarget>
  void forEach(OnTarget&& onTarget) const {
    for (std::uint64_t bits = low; bits != 0; bits &= bits - 1)
      onTarget(std::countr_zero(bits));
    for (std::uint64_t bits = high; bits != 0; bits &= bits - 1) {
      onTarget(64 + std::countr_zero(bits));
    }
  }
};

}  // namespace quenlark
