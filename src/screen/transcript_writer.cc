// The redirected transcript: a status line only when its text changed.
#include "screen/transcript_writer.h"

namespace quenlark {

void TranscriptWriter::show(StatusLine line, std::string_view text) {
  std::string& last = lastWritten_[statusLineIndex(line)];
  if (text == last) return;
  last.assign(text);
  // One write a line: a log file shows each line as soon as it is shown.
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.append(text).append("\r\n");
  sink_.write(bytes);
}

}  // namespace quenlark
