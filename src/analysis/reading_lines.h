// Lines of the caller log read in a row with one end date: what the scan
// hands the status screen, one at a time or in batches.
#pragma once

#include <cstdint>
#include <string_view>

namespace quenlark {

// `count` lines (at least 1), all with this end date (empty before the start
// date is taken).
struct ReadingLines {
  std::string_view endDate;
  std::uint64_t count;
};

}  // namespace quenlark
