// The one text-line reader of the board's files: lines end at CR or CR LF, an
// LF alone is text (and a CR right after a stored LF too), NUL bytes are
// dropped, and a Ctrl-Z ends the file for good. Reads in large blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_source.h"

namespace quenlark {

// The longest line readTextLine hands out; a longer one stops the run.
inline constexpr size_t kMaxTextLength = 32767;
// kMaxTextLength as the messages write it.
inline constexpr std::string_view kMaxTextLengthText = "32,767";

class TextReader {
 public:
  // `name` names the file in messages, e.g. "doors.cfg".
  TextReader(ByteSource& source, std::string name, size_t blockSize = 256 * 1024);
  // The same with a buffer got before (from makeBuffer(blockSize)), which
  // takeBuffer() gives back: a reader made again and again on one thread
  // asks for no memory of its own.
  TextReader(ByteSource& source, std::string name, size_t blockSize,
             std::unique_ptr<char[]> buffer);
  static std::unique_ptr<char[]> makeBuffer(size_t blockSize);
  std::unique_ptr<char[]> takeBuffer() { return std::move(buffer_); }

  // True when no byte is left or the next byte is a Ctrl-Z. Consumes nothing
  // but the LF that completes a CR LF line end.
  bool atEndOfText();

  // A run of bytes of the current line, NULs dropped; `endsLine` on the last
  // run of a line. The bytes stay valid until the next call. A line is begun
  // by the first call after the previous line ended; call only when
  // atEndOfText() was false before that first call.
  struct Piece {
    std::string_view bytes;
    bool endsLine;
  };
  Piece readLinePiece();

  // For scanning many lines at once. Between lines: the buffered bytes from
  // the start of the next line to the end of the buffer (refilled when
  // empty), followed in memory by kReadPadding readable bytes. Empty only at
  // the end of the data.
  std::string_view bufferedLineBytes();
  // Marks as read the first `byteCount` bytes of bufferedLineBytes(): whole
  // lines, `lineCount` of them, NUL- and Ctrl-Z-free. `endsAtCr`: the last
  // ended with a CR that was the last byte given, so an LF next belongs to it.
  void consumeLines(size_t byteCount, std::uint64_t lineCount, bool endsAtCr);
  static constexpr size_t kReadPadding = 128;

  // Skips a UTF-8 byte-order mark (EF BB BF) at the very start of the data,
  // which an editor may write before a setting file's first line. Call
  // before anything else is read. Returns whether there was one.
  bool skipByteOrderMark();
  bool byteOrderMarkSkipped() const { return byteOrderMarkSkipped_; }
  // The first kLeadingBytes bytes of the data (fewer in a shorter file), as
  // skipByteOrderMark gathered them, for unicodeWidth to tell UTF-16 or -32.
  std::string_view leadingBytes() const { return leadingBytes_; }
  static constexpr size_t kLeadingBytes = 16;

  // For a reader of a part of a log: its first bytes go on with a line begun
  // before them, after a byte that is neither an LF nor a CR. Call before
  // anything else is read.
  void continueLine();
  // Whether the line that ended last ran into the end of the data (no CR,
  // no Ctrl-Z ended it).
  bool lineRanOut() const { return lineRanOut_; }
  // Once atEndOfText() is true: whether a Ctrl-Z ended the text.
  bool endedByCtrlZ() const {
    return ctrlZMet_ || (position_ < end_ && buffer_[position_] == 26);
  }

  // The source, while no byte of it has been consumed (bytes buffered for a
  // look at the first line do not count); else nullptr.
  ByteSource* sourceIfNothingConsumed() {
    return lineNumber_ == 0 && position_ == 0 && !ctrlZMet_ ? &source_ : nullptr;
  }
  // Marks the text as read to its end, when it was read by other means
  // (the parallel scan reads the source at offsets).
  void markEnded() {
    position_ = end_ = 0;
    dataEnded_ = true;
  }

  const std::string& name() const { return name_; }
  // The source's size, where it is known (ByteSource::sizeHint).
  std::optional<std::uint64_t> sizeHint() const { return source_.sizeHint(); }
  // The number of lines begun so far; the current line's number during it.
  std::uint64_t lineNumber() const { return lineNumber_; }
  // Whether a line readTextLine handed out held an LF byte.
  bool linesHeldLf() const { return lfInTextLines_; }

 private:
  friend std::string readTextLine(TextReader& reader);

  bool fill();
  void settleLineEnd();

  ByteSource& source_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t position_ = 0;
  size_t end_ = 0;
  bool dataEnded_ = false;  // the source has no more bytes
  bool ctrlZMet_ = false;   // a Ctrl-Z ended the file
  bool afterCr_ = false;    // a CR ended the last line; an LF next belongs to it
  bool inLine_ = false;
  bool lastWasStoredLf_ = false;
  bool lineRanOut_ = false;
  std::uint64_t lineNumber_ = 0;
  bool byteOrderMarkSkipped_ = false;
  std::string leadingBytes_;
  bool lfInTextLines_ = false;  // a line readTextLine handed out held an LF
};

// The next whole line, without its line end. At the end of the file it stops
// the run with "Input past end of file", saying how many lines the file had
// when they held LF bytes (a file saved with LF line ends alone reads as one
// line); a line over kMaxTextLength bytes stops it with a message naming the
// file and the line number.
std::string readTextLine(TextReader& reader);
inline bool atEndOfText(TextReader& reader) { return reader.atEndOfText(); }

}  // namespace quenlark
