// The text-line reader, byte rule by byte rule.
#include "text/text_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/file_messages.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

constexpr char kLf = 10;
constexpr char kCr = 13;
constexpr char kCtrlZ = 26;

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether any byte of the word is `byte` (exact: the borrow trick has no
// false alarms when taken for the whole word).
bool wordHolds(std::uint64_t word, char byte) {
  std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// The first NUL, CR or Ctrl-Z in [begin, end), or end, eight bytes at a
// time. LF needs no stop: it is text, and only matters to the CR after it.
const char* findLineByte(const char* begin, const char* end) {
  const char* p = begin;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (wordHolds(word, 0) || wordHolds(word, kCr) || wordHolds(word, kCtrlZ)) break;
  }
  for (; p < end; ++p) {
    if (*p == 0 || *p == kCr || *p == kCtrlZ) return p;
  }
  return end;
}

// Past a run of NULs (a sparse or damaged log can hold gigabytes of them).
const char* skipNuls(const char* p, const char* end) {
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word != 0) break;
  }
  while (p < end && *p == 0) ++p;
  return p;
}

}  // namespace

TextReader::TextReader(ByteSource& source, std::string name, size_t blockSize)
    : TextReader(source, std::move(name), blockSize, makeBuffer(blockSize)) {}

TextReader::TextReader(ByteSource& source, std::string name, size_t blockSize,
                       std::unique_ptr<char[]> buffer)
    : source_(source),
      name_(std::move(name)),
      buffer_(std::move(buffer)),
      capacity_(blockSize) {
  // A buffer used before starts as a new one would: its padding read as NULs.
  std::fill_n(buffer_.get(), std::max(blockSize, kLeadingBytes) + kReadPadding, '\0');
}

std::unique_ptr<char[]> TextReader::makeBuffer(size_t blockSize) {
  // Room for the leading bytes even in a tiny block.
  // Not cleared here: the reader given it clears it.
  return std::unique_ptr<char[]>(
      new char[std::max(blockSize, kLeadingBytes) + kReadPadding]);
}

bool TextReader::skipByteOrderMark() {
  static constexpr std::string_view kMark = "\xEF\xBB\xBF";
  // The first bytes, gathered one read at a time however small the reads.
  while (end_ < kLeadingBytes && !dataEnded_) {
    size_t got = source_.readBlock(buffer_.get() + end_, kLeadingBytes - end_);
    if (got == 0) dataEnded_ = true;
    end_ += got;
  }
  leadingBytes_.assign(buffer_.get(), end_);
  if (!std::string_view(leadingBytes_).starts_with(kMark)) return false;
  position_ = kMark.size();
  byteOrderMarkSkipped_ = true;
  return true;
}

void TextReader::continueLine() {
  inLine_ = true;
  lastWasStoredLf_ = false;
  lineNumber_ = 1;
}

bool TextReader::fill() {
  if (dataEnded_) return false;
  position_ = 0;
  end_ = source_.readBlock(buffer_.get(), capacity_);
  if (end_ == 0) dataEnded_ = true;
  return end_ > 0;
}

void TextReader::settleLineEnd() {
  if (!afterCr_) return;
  afterCr_ = false;
  if (ctrlZMet_) return;
  if (position_ == end_ && !fill()) return;
  if (buffer_[position_] == kLf) ++position_;
}

bool TextReader::atEndOfText() {
  if (!inLine_) settleLineEnd();
  if (ctrlZMet_) return true;
  if (position_ == end_ && !fill()) return true;
  return buffer_[position_] == kCtrlZ;
}

TextReader::Piece TextReader::readLinePiece() {
  if (!inLine_) {
    settleLineEnd();
    inLine_ = true;
    lastWasStoredLf_ = false;
    ++lineNumber_;
  }
  for (;;) {
    if (ctrlZMet_ || (position_ == end_ && !fill())) {
      inLine_ = false;
      lineRanOut_ = !ctrlZMet_;
      return {std::string_view(), true};
    }
    const char* data = buffer_.get();
    const char* start = data + position_;
    const char* end = data + end_;
    const char* scan = start;
    for (;;) {
      const char* hit = findLineByte(scan, end);
      if (hit == end) {
        position_ = end_;
        lastWasStoredLf_ = end[-1] == kLf;
        return {std::string_view(start, end - start), false};
      }
      if (*hit == kCr) {
        bool followsStoredLf = hit > start ? hit[-1] == kLf : lastWasStoredLf_;
        if (followsStoredLf) {
          scan = hit + 1;  // this CR is text; keep going
          continue;
        }
        position_ = hit + 1 - data;
        afterCr_ = true;
        inLine_ = false;
        lineRanOut_ = false;
        return {std::string_view(start, hit - start), true};
      }
      if (*hit == kCtrlZ) {
        position_ = hit - data;
        ctrlZMet_ = true;
        inLine_ = false;
        lineRanOut_ = false;
        return {std::string_view(start, hit - start), true};
      }
      // A NUL is dropped, yet it stands between its neighbours: a CR after
      // it does not follow the LF before it.
      position_ = skipNuls(hit + 1, end) - data;
      lastWasStoredLf_ = false;
      if (hit > start) return {std::string_view(start, hit - start), false};
      break;
    }
  }
}

std::string_view TextReader::bufferedLineBytes() {
  settleLineEnd();
  if (ctrlZMet_) return std::string_view();
  if (position_ == end_ && !fill()) return std::string_view();
  return std::string_view(buffer_.get() + position_, end_ - position_);
}

void TextReader::consumeLines(size_t byteCount, std::uint64_t lineCount, bool endsAtCr) {
  position_ += byteCount;
  lineNumber_ += lineCount;
  afterCr_ = endsAtCr;
}

std::string readTextLine(TextReader& reader) {
  if (reader.atEndOfText()) {
    std::string where = reportedPath(reader.name());
    if (reader.lfInTextLines_) {
      std::uint64_t lines = reader.lineNumber();
      where += ": " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
               "; its lines end with LF alone, save it with CR LF line ends";
    }
    throw RunStopped::failure("Input past end of file (reading " + where + ")");
  }
  std::string line;
  for (;;) {
    TextReader::Piece piece = reader.readLinePiece();
    if (line.size() + piece.bytes.size() > kMaxTextLength) {
      throw RunStopped::failure("Line longer than " + std::string(kMaxTextLengthText) +
                                " bytes (reading " + reportedPath(reader.name()) +
                                ", line " + std::to_string(reader.lineNumber()) + ")");
    }
    line.append(piece.bytes);
    if (piece.endsLine) break;
  }
  if (line.find('\n') != std::string::npos) reader.lfInTextLines_ = true;
  return line;
}

}  // namespace quenlark
