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

// Code page 437's glyphs, in UTF-8, for the bytes a terminal would act on:
// 0x00 to 0x1F (0x00 shows as a blank), and 0x80 to 0x9F, the C1 range.
constexpr const char* kControlGlyphs[32] = {" ",
                                            "\xE2\x98\xBA",
                                            "\xE2\x98\xBB",
                                            "\xE2\x99\xA5",
                                            "\xE2\x99\xA6",
                                            "\xE2\x99\xA3",
                                            "\xE2\x99\xA0",
                                            "\xE2\x80\xA2",
                                            "\xE2\x97\x98",
                                            "\xE2\x97\x8B",
                                            "\xE2\x97\x99",
                                            "\xE2\x99\x82",
                                            "\xE2\x99\x80",
                                            "\xE2\x99\xAA",
                                            "\xE2\x99\xAB",
                                            "\xE2\x98\xBC",
                                            "\xE2\x96\xBA",
                                            "\xE2\x97\x84",
                                            "\xE2\x86\x95",
                                            "\xE2\x80\xBC",
                                            "\xC2\xB6",
                                            "\xC2\xA7",
                                            "\xE2\x96\xAC",
                                            "\xE2\x86\xA8",
                                            "\xE2\x86\x91",
                                            "\xE2\x86\x93",
                                            "\xE2\x86\x92",
                                            "\xE2\x86\x90",
                                            "\xE2\x88\x9F",
                                            "\xE2\x86\x94",
                                            "\xE2\x96\xB2",
                                            "\xE2\x96\xBC"};
constexpr const char* kHighControlGlyphs[32] = {
    "\xC3\x87",     "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0",
    "\xC3\xA5",     "\xC3\xA7", "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF",
    "\xC3\xAE",     "\xC3\xAC", "\xC3\x84", "\xC3\x85", "\xC3\x89", "\xC3\xA6",
    "\xC3\x86",     "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",
    "\xC3\xBF",     "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5",
    "\xE2\x82\xA7", "\xC6\x92"};
constexpr const char* kDeleteGlyph = "\xE2\x8C\x82";  // U+2302, the house

}  // namespace

std::string dateOnTerminal(std::string_view date) {
  std::string shown;
  shown.reserve(date.size() * 3);
  for (char c : date) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      shown += kControlGlyphs[byte];
    } else if (byte == 0x7F) {
      shown += kDeleteGlyph;
    } else if (byte >= 0x80 && byte <= 0x9F) {
      shown += kHighControlGlyphs[byte - 0x80];
    } else {
      shown += c;
    }
  }
  return shown;
}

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
  bool date = line == StatusLine::kStartDate || line == StatusLine::kEndDate;
  appendTerminalStatus(buffer_, statusLinePlace(line),
                       date ? dateOnTerminal(text) : text);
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
  appendTerminalStatus(buffer_, statusLinePlace(StatusLine::kEndDate),
                       dateOnTerminal(readingDate_));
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
