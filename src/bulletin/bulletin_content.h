// What both bulletins show: the board's title, the doors' names and usage
// texts, the report period and the credit line.
#pragma once

#include <string_view>

#include "analysis/report_period.h"
#include "bulletin/usage_text.h"
#include "config/door_table.h"

namespace quenlark {

struct BulletinContent {
  std::string_view title;
  const DoorTable& doors;  // the names; a door with no match text is no door
  const UsageTexts& usageTexts;
  const ReportPeriod& period;
  std::string_view creditLine;
};

}  // namespace quenlark
