// The redirected transcript: a status line only when its text changed. The
// caller log's dates are held in blocks: a log whose end date changes on
// every line would otherwise cost the run one write for each of its lines.
// Every other line, and the fatal report, goes out at once, after whatever
// is held, so a log file shows each step as it begins and the bytes are the
// same however they were split.
#include "screen/transcript_writer.h"

namespace quenlark {

TranscriptWriter::TranscriptWriter(ConsoleSink& sink, Clock clock)
    : sink_(sink), clock_(clock) {
  // Reserved now, so holding a line never allocates (a run short of memory
  // still gets every line shown before its report).
  held_.reserve(kBlockBytes + 64);
  if (clock_ != nullptr) lastWrite_ = clock_();
}

bool TranscriptWriter::hold(StatusLine line, std::string_view text) {
  std::string& last = lastWritten_[statusLineIndex(line)];
  if (text == last) return false;
  last.assign(text);
  held_.append(text).append("\r\n");
  return true;
}

void TranscriptWriter::showStatus(StatusLine line, std::string_view text) {
  if (line == StatusLine::kReadingLabel) labelCurrent_ = false;
  std::string& last = lastWritten_[statusLineIndex(line)];
  if (text == last) return;
  last.assign(text);
  flush();
  // One write a line: a log file shows each step as soon as it begins.
  std::string bytes;
  bytes.reserve(text.size() + 2);
  bytes.append(text).append("\r\n");
  sink_.write(bytes);
}

void TranscriptWriter::showReadingRow(std::string_view endDate, std::uint64_t lines) {
  if (lines == 0) return;
  bool wasEmpty = held_.empty();
  // The label, once written, is the same for every call that follows.
  bool label = !labelCurrent_ && hold(StatusLine::kReadingLabel,
                                      statusLinePlace(StatusLine::kReadingLabel).text);
  labelCurrent_ = true;
  bool date = hold(StatusLine::kEndDate, endDate);
  if (held_.empty()) return;
  if (held_.size() >= kBlockBytes) {
    flush();
    return;
  }
  // A line that finds the block empty may be the first for a long while:
  // it goes out at once unless a write was just made. A call with no
  // change (a buffer of lines read, the date the same) looks at the clock
  // too: those are few, and the held lines go out while the scan goes on.
  bool changed = label || date;
  if (!changed || wasEmpty || ++heldSinceClockLook_ >= kLinesPerClockLook) writeIfDue();
}

void TranscriptWriter::showReadingRows(std::span<const ReadingLines> rows) {
  // Called directly, not through the table of virtual functions.
  for (const ReadingLines& row : rows)
    TranscriptWriter::showReadingRow(row.endDate, row.count);
}

void TranscriptWriter::writeIfDue() {
  heldSinceClockLook_ = 0;
  if (clock_ == nullptr) return;
  if (clock_() - lastWrite_ >= kHoldMilliseconds) flush();
}

void TranscriptWriter::writeText(std::string_view bytes) {
  flush();
  sink_.write(bytes);
}

void TranscriptWriter::flush() {
  if (clock_ != nullptr) lastWrite_ = clock_();
  heldSinceClockLook_ = 0;
  // In writes of whole lines, kWriteBytes at most: a pipe takes each whole
  // or, when the break key cuts it short, not at all, and the rest is
  // dropped with it. The transcript never ends in a torn line.
  std::string_view left = held_;
  while (!left.empty()) {
    size_t size = left.size();
    if (size > kWriteBytes) {
      size_t lineEnd = left.rfind('\n', kWriteBytes - 1);
      size = lineEnd == std::string_view::npos ? kWriteBytes : lineEnd + 1;
    }
    sink_.write(left.substr(0, size));
    if (sink_.lastWriteCut()) break;
    left.remove_prefix(size);
  }
  held_.clear();
}

}  // namespace quenlark
