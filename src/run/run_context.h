// The state of one run, owned by runSequence from start to exit.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/door_counts.h"
#include "analysis/report_period.h"
#include "config/board_warnings.h"
#include "config/configuration.h"
#include "config/credit_line.h"
#include "config/door_table.h"
#include "platform/file_system.h"

namespace quenlark {

struct RunContext {
  Configuration configuration;
  DoorTable doors;
  DoorCounts counts;
  ReportPeriod period;
  std::string_view creditLine = kCreditLine;
  // The input being read, one at a time.
  std::optional<InputFile> inputFile;
  // The bulletins, made ready one after the other and then put in place
  // back to back.
  std::optional<OutputFile> monoBulletin;
  std::optional<OutputFile> ansiBulletin;
  // The files read so far, which no bulletin may overwrite.
  std::vector<FileIdentity> inputs;
  // What the run met on its way that makes a bulletin surely wrong.
  BoardWarnings warnings;
};

}  // namespace quenlark
