// The status screen painted on a terminal: each status line at its place in
// its colour, with ECMA-48 sequences; the caller-log row repainted at a pace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "screen/status_lines.h"
#include "screen/status_screen.h"

namespace quenlark {

class TerminalScreen : public StatusScreen {
 public:
  // `clock` paces the repaints of the row that changes with the scan.
  TerminalScreen(ConsoleSink& sink, Clock clock) : sink_(sink), clock_(clock) {}
  ~TerminalScreen() override { flush(); }

  using StatusScreen::showStatus;
  void clearScreen() override;
  // The colour, the cursor to the line's place, the text, then the end of
  // the line; shown at once.
  void showStatus(StatusLine line, std::string_view text) override;
  void showReadingRow(std::string_view endDate, std::uint64_t lines = 1) override;
  void writeText(std::string_view text) override;
  void flush() override;
  void finish() override;
  bool isTerminal() const override { return true; }

 private:
  void paintReadingRow();
  void paintIfDue();

  ConsoleSink& sink_;
  Clock clock_;
  std::string buffer_;  // terminal bytes not yet handed to the sink
  // The caller-log row is repainted at most ~30 times a second, and only
  // when it changed; its last state is always painted before anything else
  // is shown.
  std::string readingDate_;
  std::string paintedDate_;
  bool readingPending_ = false;
  bool rowPainted_ = false;  // and the cursor has not moved since
  std::int64_t lastPaint_ = 0;
};

// A date from the caller log as the terminal is given it: the bytes a
// terminal would act on (C0 controls, DEL, the C1 range 0x80 to 0x9F) as
// their code page 437 glyphs in UTF-8, one column each, as a DOS console
// shows them; every other byte as it is. The transcript and the bulletins
// keep the date's own bytes.
std::string dateOnTerminal(std::string_view date);

// The bytes that show `text` at `place` on an ECMA-48 terminal: the cursor
// to the place, the colour, the text, CR LF.
void appendTerminalStatus(std::string& out, const StatusLinePlace& place,
                          std::string_view text);

}  // namespace quenlark
