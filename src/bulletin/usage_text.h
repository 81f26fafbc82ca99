// Usage texts: a door's count as the 7 characters the bulletins show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "analysis/door_counts.h"
#include "config/door_table.h"

namespace quenlark {

inline constexpr size_t kUsageTextWidth = 7;

// Each door's usage text, 7 bytes: door n's at door(n).
struct UsageTexts {
  std::array<std::string, kDoorCount> perDoor;

  // Door `number`'s text, the door counted from 1.
  std::string& door(int number) { return perDoor[static_cast<size_t>(number - 1)]; }
  const std::string& door(int number) const {
    return perDoor[static_cast<size_t>(number - 1)];
  }
};

// A blank, then the count: its digits up to 9,999,999; from 10,000,000 on,
// the count to two significant digits, "1E+07", "1.2E+07", "1E+08".
std::string countText(std::uint64_t count);

// Every door's usage text: its countText without the leading blank, left in
// a 7-character field; 7 blanks for a door with an empty match text.
UsageTexts buildUsageTexts(const DoorTable& doors, const DoorCounts& counts);

}  // namespace quenlark
