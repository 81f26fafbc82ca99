// The status screen as a plain transcript, for a standard output that is not
// a terminal (a log file, a pipe): each line's text and CR LF, written only
// when it differs from the text last written for that line, so a run leaves
// a few dozen lines whatever the size of its caller log, or one line for
// each change of the end date in a log whose date changes often.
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
  // The reading row's lines are held in a block of this many bytes.
  static constexpr size_t kBlockBytes = 64 * 1024;
  // They go out in writes of whole lines of at most this many bytes, which a
  // pipe takes at once (PIPE_BUF on Linux).
  static constexpr size_t kWriteBytes = 4096;
  // A held line goes out once this many milliseconds passed since the last
  // write; `clock` is looked at every kLinesPerClockLook held lines, for a
  // line that finds nothing held, and for a call that changes nothing while
  // lines are held.
  static constexpr std::int64_t kHoldMilliseconds = 100;
  static constexpr unsigned kLinesPerClockLook = 64;

  // Without a clock, held lines go out only with a full block, another
  // status line, flush() or finish().
  explicit TranscriptWriter(ConsoleSink& sink, Clock clock = nullptr);
  ~TranscriptWriter() override { flush(); }

  using StatusScreen::showStatus;
  // Writes `text` and CR LF unless it is the text last written for `line`,
  // at once, after any held lines. Every line starts empty, so an empty
  // text is never written.
  void showStatus(StatusLine line, std::string_view text) override;
  // The same for status lines 7 and 8, held in the block (see above).
  void showReadingRow(std::string_view endDate, std::uint64_t lines = 1) override;
  void showReadingRows(std::span<const ReadingLines> rows) override;
  // Bytes as they are, for the fatal report, after any held lines.
  void writeText(std::string_view bytes) override;
  void flush() override;
  void finish() override { flush(); }
  bool isTerminal() const override { return false; }

 private:
  // Adds the line to the block; false when its text is the one last written.
  bool hold(StatusLine line, std::string_view text);
  void writeIfDue();

  ConsoleSink& sink_;
  Clock clock_;
  std::array<std::string, kStatusLineCount> lastWritten_;
  std::string held_;           // bytes not yet handed to the sink, in order
  bool labelCurrent_ = false;  // the reading label is the text last written for it
  unsigned heldSinceClockLook_ = 0;
  std::int64_t lastWrite_ = 0;
};

}  // namespace quenlark
