// The status screen as a plain transcript, for a standard output that is not
// a terminal (a log file, a pipe): each line's text and CR LF, written only
// when it differs from the text last written for that line, so a run leaves
// a few dozen lines whatever the size of its caller log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "screen/status_lines.h"
#include "screen/status_screen.h"

namespace quenlark {

class TranscriptWriter : public StatusScreen {
 public:
  explicit TranscriptWriter(ConsoleSink& sink) : sink_(sink) {}

  using StatusScreen::showStatus;
  // Writes `text` and CR LF unless it is the text last written for `line`.
  // Every line starts empty, so an empty text is never written.
  void showStatus(StatusLine line, std::string_view text) override;
  void showReadingRow(std::string_view endDate, std::uint64_t lines = 1) override;
  // Bytes as they are, for the fatal report.
  void writeText(std::string_view bytes) override { sink_.write(bytes); }
  bool isTerminal() const override { return false; }

 private:
  ConsoleSink& sink_;
  std::array<std::string, kStatusLineCount> lastWritten_;
};

}  // namespace quenlark
