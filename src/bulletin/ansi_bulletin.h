// The ANSI bulletin: the same door rows as the MONO one, each field in its
// colour and each row at its absolute screen row (5 to 54).
#pragma once

#include <string>
#include <string_view>

#include "analysis/report_period.h"
#include "config/configuration.h"
#include "config/door_table.h"

namespace quenlark {

// The colour sequence (after ESC) of door `number`'s name: a cycle of seven
// that skips one step, bright red, between doors 80 and 81.
std::string_view doorNameColour(int number);

// Appends the whole bulletin, every line ending in CR LF, to `out`.
void writeAnsiBulletin(std::string& out, const Configuration& configuration,
                       const DoorTable& table, const ReportPeriod& period,
                       std::string_view creditLine);

}  // namespace quenlark
