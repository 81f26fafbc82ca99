// The set-up check's findings and its report: what was read of a board, and
// the failures, findings and notes it shows, as text. No file is touched here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/door_counts.h"
#include "analysis/report_period.h"
#include "bulletin/usage_text.h"
#include "config/board_warnings.h"
#include "config/configuration.h"
#include "config/door_table.h"
#include "platform/console.h"
#include "platform/file_messages.h"
#include "platform/file_system.h"

namespace quenlark {

// The first caller-log line that counted for a door.
struct Sighting {
  std::uint64_t lineNumber = 0;
  std::string line;          // its first bytes, up to kSightingBytes
  std::size_t matchEnd = 0;  // where the text that counted ended in it
};
inline constexpr std::size_t kSightingBytes = 4096;

struct BulletinReading {
  std::string path;
  OutputForecast forecast;  // what a run's open would meet
  // Rewritten in place where the file system may reserve no room, and the
  // old file's blocks cannot take the new bulletin: why (else empty).
  std::string roomNote;
};

// Everything the check read of a board, in the order a run reads it. Each
// input is read as far as it can be, whatever failed before it.
struct BoardReading {
  bool configurationRead = false, doorsRead = false, logRead = false;
  // A UTF-8 byte-order mark the run skips.
  bool configurationMark = false, doorMark = false;
  Configuration configuration;
  DoorTable doors;
  DoorCounts counts;  // the scan's, once the log is read
  UsageTexts usageTexts;
  ReportPeriod period;
  std::uint64_t logLines = 0;
  std::array<std::optional<Sighting>, kDoorCount> firstLines;
  std::uint64_t doorOneFixedLines = 0;  // lines that hold a fixed door-1 text
  // The log is no regular file (a FIFO, a device), so it was read once, by
  // the scan: no first lines or fixed-text count.
  bool logReadOnce = false;
  // For each door, the doors whose longer texts hold its text.
  std::array<std::vector<int>, kDoorCount> insideOf;
  std::optional<BulletinReading> bulletins[2];
  // The warnings a run would write, each a finding.
  BoardWarnings warnings;
  // The messages a run would stop with, in the order it meets them: the
  // first is the one it stops at.
  std::vector<std::string> failures;
};

struct Finding {
  enum class Kind {
    kFailure,  // a run stops with this message
    kWarning,  // a run finishes, warning of bulletins that are surely wrong
    kNote,     // may be fine; the exit status stays 0
  };
  Kind kind;
  // Names the file and line, or the door; a long note comes folded, its
  // lines joined by LF bytes.
  std::string text;
};

// The failures, findings and notes about what was read, in that order.
std::vector<Finding> findingsOf(const BoardReading& reading);

// A path as the report shows it: in double quotes, shown as the run's
// messages show paths (UTF-8 names as they are, other odd bytes as \xNN).
std::string quotedPath(std::string_view path);
// quotedValue of at most the first `limit` bytes, "..." after the quotes
// when it was cut.
std::string quotedShort(std::string_view value, size_t limit = 40);

// The report, lines ending in `newline`, rows cut to 80 columns, written to
// `out` a line at a time. With `quiet`, only the failures and findings.
void writeCheckReport(const BoardReading& reading, const std::vector<Finding>& findings,
                      std::string_view newline, bool quiet, ConsoleSink& out);
// The same, as one text.
std::string checkReport(const BoardReading& reading, const std::vector<Finding>& findings,
                        std::string_view newline, bool quiet = false);

// The exit status of a check: 0 with no failure and no finding, else 1.
int checkStatus(const std::vector<Finding>& findings);

}  // namespace quenlark
