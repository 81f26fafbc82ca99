// The status screen: the fixed status lines of a run, drawn on a terminal
// with ECMA-48 sequences, or handed to the transcript writer when standard
// output is not a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "screen/status_lines.h"
#include "screen/transcript_writer.h"

namespace quenlark {

class StatusScreen {
 public:
  using Clock = std::int64_t (*)();  // milliseconds

  // `terminal`: standard output is the console. `clock` paces the repaints
  // of the row that changes with every caller-log line.
  StatusScreen(ConsoleSink& sink, bool terminal, Clock clock);
  ~StatusScreen();

  // Blanks the screen, cursor to row 1, column 1 (nothing when redirected).
  void clearScreen();
  // Status `line` with the table's text, or with `text` (the two dates): its
  // colour, the cursor to its place, the text, then the end of the line.
  void showStatus(StatusLine line) { showStatus(line, statusLinePlace(line).text); }
  void showStatus(StatusLine line, std::string_view text);
  // Status lines 7 and 8 (the label and the end date on row 10) for `lines`
  // caller-log lines in a row, all with this end date.
  void showReadingRow(std::string_view endDate, std::uint64_t lines = 1);
  // For the fatal-error report: text at the cursor, and line ends.
  void writeText(std::string_view text);
  void endLine();
  // Paints what is pending and hands every byte to the sink.
  void flush();
  // Leaves a terminal with its colours reset.
  void finish();

  bool isTerminal() const { return terminal_; }

 private:
  void paintReadingRow();
  void paintIfDue();

  ConsoleSink& sink_;
  bool terminal_;
  Clock clock_;
  TranscriptWriter transcript_;
  std::string buffer_;  // terminal bytes not yet handed to the sink
  // On a terminal the caller-log row is repainted at most ~30 times a second,
  // and only when it changed; its last state is always painted before
  // anything else is shown.
  std::string readingLabel_, readingDate_;
  std::string paintedLabel_, paintedDate_;
  bool readingPending_ = false;
  std::uint32_t readingCalls_ = 0;
  std::int64_t lastPaint_ = 0;
};

// The bytes that show `text` at `place` on an ECMA-48 terminal: the cursor
// to the place, the colour, the text, CR LF.
void appendTerminalStatus(std::string& out, const StatusLinePlace& place,
                          std::string_view text);

}  // namespace quenlark
