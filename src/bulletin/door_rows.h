// Which door rows the bulletins list: row k holds doors 2k-1 and 2k; row 1
// always stands, any other row only when its left door has a match text.
#pragma once

#include "config/door_table.h"

namespace quenlark {

inline constexpr int kDoorRowCount = kDoorCount / 2;

inline bool doorRowWritten(const DoorTable& table, int row) {
  return row == 1 || !table.door(2 * row - 1).matchText.empty();
}

}  // namespace quenlark
