// The status screen: what a run shows of its progress, as one interface with
// two forms, painted on a terminal (TerminalScreen) or written as a plain
// transcript when standard output is not a terminal (TranscriptWriter).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "analysis/reading_lines.h"
#include "platform/console.h"
#include "screen/status_lines.h"

namespace quenlark {

class StatusScreen {
 public:
  virtual ~StatusScreen() = default;

  // Blanks the screen, cursor to row 1, column 1 (nothing when redirected).
  virtual void clearScreen() {}
  // Status `line` with the table's text, or with `text` (the two dates).
  void showStatus(StatusLine line) { showStatus(line, statusLinePlace(line).text); }
  virtual void showStatus(StatusLine line, std::string_view text) = 0;
  // Status lines 7 and 8 (the label and the end date on row 10) for `lines`
  // caller-log lines in a row, all with this end date; nothing for 0 lines.
  virtual void showReadingRow(std::string_view endDate, std::uint64_t lines = 1) = 0;
  // The same for each of `rows` in order.
  virtual void showReadingRows(std::span<const ReadingLines> rows) {
    for (const ReadingLines& row : rows) showReadingRow(row.endDate, row.count);
  }
  // For the fatal-error report: text at the cursor, and line ends.
  virtual void writeText(std::string_view text) = 0;
  void endLine() { writeText("\r\n"); }
  // Hands every byte shown so far to the console.
  virtual void flush() {}
  // Leaves a terminal with its colours reset.
  virtual void finish() {}

  virtual bool isTerminal() const = 0;
};

using Clock = std::int64_t (*)();  // milliseconds

// The form for this standard output: `terminal` when it is the console;
// `clock` paces a terminal's repaints of the caller-log row, and how long a
// transcript holds that row's lines.
std::unique_ptr<StatusScreen> openStatusScreen(ConsoleSink& sink, bool terminal,
                                               Clock clock);

}  // namespace quenlark
