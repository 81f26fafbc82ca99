// The report period: the dates of the first and the last "logged off at" line
// of the caller log, as the scan takes them and the bulletins show them.
#pragma once

#include <string>

namespace quenlark {

struct ReportPeriod {
  std::string startDate;  // empty, or 8 characters once taken
  std::string endDate;
};

}  // namespace quenlark
