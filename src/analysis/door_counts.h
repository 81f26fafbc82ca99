// Each door's use count, as the caller log scan returns it beside the door
// table it was given: door n's count at door(n).
#pragma once

#include <array>
#include <cstdint>

#include "config/door_table.h"

namespace quenlark {

struct DoorCounts {
  std::array<std::uint64_t, kDoorCount> perDoor{};

  // Door `number`'s count, the door counted from 1.
  std::uint64_t& door(int number) { return perDoor[static_cast<size_t>(number - 1)]; }
  std::uint64_t door(int number) const {
    return perDoor[static_cast<size_t>(number - 1)];
  }
};

}  // namespace quenlark
