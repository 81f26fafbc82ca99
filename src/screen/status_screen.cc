// Drawing the status screen. PC colour numbers are mapped to ECMA-48
// colours by name (PC 1 is blue, ANSI 1 is red), bright ones as 90-97.
#include "screen/status_screen.h"

namespace quenlark {

namespace {

constexpr std::int64_t kRepaintMilliseconds = 33;
constexpr std::uint32_t kCallsPerClockLook = 64;

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey) to
// the ECMA-48 colour of the same name.
constexpr int kAnsiFromPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

bool onReadingRow(StatusLine line) {
  return line == StatusLine::kReadingLabel || line == StatusLine::kEndDate;
}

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

StatusScreen::StatusScreen(ConsoleSink& sink, bool terminal, Clock clock)
    : sink_(sink), terminal_(terminal), clock_(clock), transcript_(sink) {}

StatusScreen::~StatusScreen() { flush(); }

void StatusScreen::clearScreen() {
  if (!terminal_) return;
  buffer_ += "\x1B[0m\x1B[2J\x1B[1;1H";
  flush();
}

void StatusScreen::showStatus(StatusLine line, std::string_view text) {
  if (!terminal_) {
    transcript_.show(line, text);
    return;
  }
  if (!onReadingRow(line)) {
    paintReadingRow();
    appendTerminalStatus(buffer_, statusLinePlace(line), text);
    paintedLabel_.clear();  // the cursor moved: the next paint must happen
    flush();                // shown at once: the run may sit in the next step a long time
    return;
  }
  // The row that changes with every caller-log line: remember it, paint it
  // now and then.
  (line == StatusLine::kEndDate ? readingDate_ : readingLabel_).assign(text);
  readingPending_ = true;
  if (++readingCalls_ % kCallsPerClockLook == 1) paintIfDue();
}

void StatusScreen::showReadingRow(std::string_view endDate, std::uint64_t lines) {
  if (lines == 0) return;
  const std::string_view label = statusLinePlace(StatusLine::kReadingLabel).text;
  if (!terminal_) {
    transcript_.show(StatusLine::kReadingLabel, label);
    transcript_.show(StatusLine::kEndDate, endDate);
    return;
  }
  // Only the last pair can stay on the screen.
  readingLabel_.assign(label);
  readingDate_.assign(endDate);
  readingPending_ = true;
  paintIfDue();
}

void StatusScreen::paintIfDue() {
  std::int64_t now = clock_();
  if (now - lastPaint_ < kRepaintMilliseconds) return;
  paintReadingRow();
  lastPaint_ = now;
  flush();
}

void StatusScreen::paintReadingRow() {
  if (!readingPending_) return;
  readingPending_ = false;
  if (readingLabel_ == paintedLabel_ && readingDate_ == paintedDate_) return;
  appendTerminalStatus(buffer_, statusLinePlace(StatusLine::kReadingLabel),
                       readingLabel_);
  appendTerminalStatus(buffer_, statusLinePlace(StatusLine::kEndDate), readingDate_);
  paintedLabel_ = readingLabel_;
  paintedDate_ = readingDate_;
}

void StatusScreen::writeText(std::string_view text) {
  if (!terminal_) {
    transcript_.write(text);
    return;
  }
  paintReadingRow();
  buffer_ += text;
  paintedLabel_.clear();
}

void StatusScreen::endLine() { writeText("\r\n"); }

void StatusScreen::flush() {
  if (buffer_.empty()) return;
  sink_.write(buffer_);
  buffer_.clear();
}

void StatusScreen::finish() {
  if (!terminal_) return;
  paintReadingRow();
  buffer_ += "\x1B[0m";
  flush();
}

}  // namespace quenlark
