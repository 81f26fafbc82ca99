// The status lines as a plain transcript, for a standard output that is not
// a terminal (a log file, a pipe): each line's text and CR LF, written only
// when it differs from the text last written for that line, so a run leaves
// a few dozen lines whatever the size of its caller log.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "screen/status_lines.h"

namespace quenlark {

class TranscriptWriter {
 public:
  explicit TranscriptWriter(ConsoleSink& sink) : sink_(sink) {}

  // Writes `text` and CR LF unless it is the text last written for `line`.
  // Every line starts empty, so an empty text is never written.
  void show(StatusLine line, std::string_view text);
  // Bytes as they are, for the fatal report.
  void write(std::string_view bytes) { sink_.write(bytes); }

 private:
  ConsoleSink& sink_;
  std::array<std::string, kStatusLineCount> lastWritten_;
};

}  // namespace quenlark
