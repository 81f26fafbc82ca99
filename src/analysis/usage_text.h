// Usage texts: a door's count as the 7 characters the bulletins show.
#pragma once

#include <cstdint>
#include <string>

#include "config/door_table.h"

namespace quenlark {

// A blank, then the count: its digits up to 9,999,999; from 10,000,000 on,
// the count to two significant digits, "1E+07", "1.2E+07", "1E+08".
std::string countText(std::uint64_t count);

// Every door's usageText: its countText without the leading blank, left in a
// 7-character field; 7 blanks for a door with an empty match text.
void buildUsageTexts(DoorTable& table);

}  // namespace quenlark
