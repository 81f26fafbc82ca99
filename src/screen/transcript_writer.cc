// The redirected transcript: a status line only when its text changed.
#include "screen/transcript_writer.h"

namespace quenlark {

void TranscriptWriter::showStatus(StatusLine line, std::string_view text) {
  std::string& last = lastWritten_[statusLineIndex(line)];
  if (text == last) return;
  last.assign(text);
  // One write a line: a log file shows each line as soon as it is shown.
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.append(text).append("\r\n");
  sink_.write(bytes);
}

void TranscriptWriter::showReadingRow(std::string_view endDate, std::uint64_t lines) {
  if (lines == 0) return;
  showStatus(StatusLine::kReadingLabel);
  showStatus(StatusLine::kEndDate, endDate);
}

}  // namespace quenlark
