// The set-up check's findings and its report: what was read of a board, and
// the mistakes and notes it shows, as text. No file is touched here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/door_counts.h"
#include "bulletin/usage_text.h"
#include "config/configuration.h"
#include "config/door_table.h"
#include "platform/file_messages.h"
#include "platform/folders.h"

namespace quenlark {

// What the reader met in one input file.
struct FileMarks {
  bool read = false;              // opened and read as far as a run reads it
  bool byteOrderMark = false;     // it begins with the UTF-8 byte-order mark
  std::uint64_t firstLfLine = 0;  // the first line holding an LF byte, or 0
};

// The first caller-log line that counted for a door.
struct Sighting {
  std::uint64_t lineNumber = 0;
  std::string line;          // its first bytes, up to kSightingBytes
  std::size_t matchEnd = 0;  // where the text that counted ended in it
};
inline constexpr std::size_t kSightingBytes = 4096;

struct BulletinReading {
  std::string path;
  NewFilePlace place = NewFilePlace::kWritable;
  std::string namesInput;  // the input file it names ("doors.cfg"), or empty
};

// Everything the check read of a board, in the order a run reads it.
struct BoardReading {
  FileMarks configurationMarks, doorMarks, logMarks;
  Configuration configuration;
  DoorTable doors;
  DoorCounts counts;  // the scan's
  UsageTexts usageTexts;
  std::uint64_t doorLinesPastLimit = 0;
  ReportPeriod period;
  std::uint64_t logLines = 0;
  std::array<std::optional<Sighting>, kDoorCount> firstLines;
  std::uint64_t doorOneFixedLines = 0;  // lines that hold a fixed door-1 text
  // The log is no regular file (a FIFO, a device), so it was read once, by
  // the scan: no first lines, fixed-text count or LF mark.
  bool logReadOnce = false;
  std::optional<BulletinReading> bulletins[2];
  std::string failure;  // the run's message for what stopped the reading
};

struct Finding {
  bool mistake;      // a finding; otherwise a note, which may be fine
  std::string text;  // names the file and line, or the door
};

// The findings and notes about what was read, findings first.
std::vector<Finding> findingsOf(const BoardReading& reading);

// A path as the report shows it: in double quotes, shown as the run's
// messages show paths (UTF-8 names as they are, other odd bytes as \xNN).
std::string quotedPath(std::string_view path);

// The whole report, lines ending in `newline`, rows cut to 80 columns.
std::string checkReport(const BoardReading& reading, const std::vector<Finding>& findings,
                        std::string_view newline);

// The exit status of a check: 0 with no finding and no failure, else 1.
int checkStatus(const BoardReading& reading, const std::vector<Finding>& findings);

}  // namespace quenlark
