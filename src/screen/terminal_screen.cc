// Painting the status screen on a terminal. PC colour numbers are mapped to
// ECMA-48 colours by name (PC 1 is blue, ANSI 1 is red), bright ones as 90-97.
#include "screen/terminal_screen.h"

namespace quenlark {

namespace {

constexpr std::int64_t kRepaintMilliseconds = 33;

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey) to
// the ECMA-48 colour of the same name.
constexpr int kAnsiFromPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

}  // namespace

void appendTerminalStatus(std::string& out, const StatusLinePlace& place,
                          std::string_view text) {
  out += "\x1B[";
  appendNumber(out, place.row);
  out += ';';
  appendNumber(out, place.column);
  out += "H\x1B[0;";
  if (place.foreground >= 16) out += "5;";
  int pc = place.foreground & 15;
  appendNumber(out, (pc >= 8 ? 90 : 30) + kAnsiFromPc[pc & 7]);
  out += ';';
  appendNumber(out, 40 + kAnsiFromPc[place.background & 7]);
  out += 'm';
  out += text;
  out += "\r\n";
}

void TerminalScreen::clearScreen() {
  buffer_ += "\x1B[0m\x1B[2J\x1B[1;1H";
  flush();
}

void TerminalScreen::showStatus(StatusLine line, std::string_view text) {
  paintReadingRow();
  appendTerminalStatus(buffer_, statusLinePlace(line), text);
  rowPainted_ = false;  // the cursor moved: the next paint must happen
  flush();              // shown at once: the run may sit in the next step a long time
}

void TerminalScreen::showReadingRow(std::string_view endDate, std::uint64_t lines) {
  if (lines == 0) return;
  // Only the last date can stay on the screen.
  readingDate_.assign(endDate);
  readingPending_ = true;
  paintIfDue();
}

void TerminalScreen::paintIfDue() {
  std::int64_t now = clock_();
  if (now - lastPaint_ < kRepaintMilliseconds) return;
  paintReadingRow();
  lastPaint_ = now;
  flush();
}

void TerminalScreen::paintReadingRow() {
  if (!readingPending_) return;
  readingPending_ = false;
  if (rowPainted_ && readingDate_ == paintedDate_) return;
  appendTerminalStatus(buffer_, statusLinePlace(StatusLine::kReadingLabel),
                       statusLinePlace(StatusLine::kReadingLabel).text);
  appendTerminalStatus(buffer_, statusLinePlace(StatusLine::kEndDate), readingDate_);
  paintedDate_ = readingDate_;
  rowPainted_ = true;
}

void TerminalScreen::writeText(std::string_view text) {
  paintReadingRow();
  buffer_ += text;
  rowPainted_ = false;
}

void TerminalScreen::flush() {
  if (buffer_.empty()) return;
  sink_.write(buffer_);
  buffer_.clear();
}

void TerminalScreen::finish() {
  paintReadingRow();
  buffer_ += "\x1B[0m";
  flush();
}

}  // namespace quenlark
