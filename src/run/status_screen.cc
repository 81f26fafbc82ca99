// Drawing the status screen. PC colour numbers are mapped to ECMA-48
// colours by name (PC 1 is blue, ANSI 1 is red), bright ones as 90-97.
#include "run/status_screen.h"

#include <algorithm>

namespace quenlark {

namespace {

constexpr int kReadingRow = 10;
constexpr int kDateColumn = 48;
constexpr std::int64_t kRepaintMilliseconds = 33;
constexpr std::uint32_t kCallsPerClockLook = 64;
constexpr size_t kFlushAt = 1 << 20;
constexpr size_t kReadingBlockSize = 16 << 10;
// Redirected, the bytes wait for a write until one of these is reached.
constexpr size_t kPiecesPending = 256;
constexpr size_t kPieceBytesPending = 4 << 20;
constexpr size_t kBlocksPending = 16;

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey) to
// the ECMA-48 colour of the same name.
constexpr int kAnsiFromPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

}  // namespace

StatusScreen::StatusScreen(ConsoleSink& sink, bool terminal, Clock clock)
    : sink_(sink), terminal_(terminal), clock_(clock) {
  buffer_.reserve(kFlushAt + 4096);
}

StatusScreen::~StatusScreen() { flush(); }

void StatusScreen::append(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushAt) flush();
}

void StatusScreen::clearScreen() {
  if (!terminal_) return;
  append("\x1B[0m\x1B[2J\x1B[1;1H");
  flush();
}

void StatusScreen::appendStatus(int row, int column, int foreground, int background,
                                std::string_view text) {
  if (!terminal_) {
    append(text);
    append("\r\n");
    return;
  }
  std::string bytes = "\x1B[";
  appendNumber(bytes, row);
  bytes += ';';
  appendNumber(bytes, column);
  bytes += "H\x1B[0;";
  if (foreground >= 16) bytes += "5;";
  int pc = foreground & 15;
  appendNumber(bytes, (pc >= 8 ? 90 : 30) + kAnsiFromPc[pc & 7]);
  bytes += ';';
  appendNumber(bytes, 40 + kAnsiFromPc[background & 7]);
  bytes += 'm';
  bytes += text;
  bytes += "\r\n";
  append(bytes);
}

void StatusScreen::showStatus(int row, int column, int foreground, int background,
                              std::string_view text) {
  if (!terminal_ || row != kReadingRow) {
    paintReadingRow();
    appendStatus(row, column, foreground, background, text);
    paintedLabel_.clear();  // the cursor moved: the next paint must happen
    if (terminal_ || row != kReadingRow) flush();
    return;
  }
  // The row that changes with every caller-log line: remember it, paint it
  // now and then.
  if (column == kDateColumn) {
    readingDate_.assign(text);
  } else {
    readingLabel_.assign(text);
  }
  readingPending_ = true;
  if (++readingCalls_ % kCallsPerClockLook == 1) paintIfDue();
}

void StatusScreen::paintIfDue() {
  std::int64_t now = clock_();
  if (now - lastPaint_ < kRepaintMilliseconds) return;
  paintReadingRow();
  lastPaint_ = now;
  flush();
}

void StatusScreen::showReadingRow(std::string_view label, std::string_view date,
                                  std::uint64_t times) {
  if (times == 0) return;
  if (terminal_) {
    // Only the last pair can stay on the screen.
    readingLabel_.assign(label);
    readingDate_.assign(date);
    readingPending_ = true;
    paintIfDue();
    return;
  }
  // Redirected: the same two lines over and over, as pieces of a block of
  // them that is made anew only when the end date changes.
  const size_t unitSize = label.size() + date.size() + 4;
  if (!haveReadingBlock_ || readingUnitLabel_ != label || readingUnitDate_ != date) {
    readingUnitLabel_.assign(label);
    readingUnitDate_.assign(date);
    haveReadingBlock_ = true;
    if (blocks_.size() >= kBlocksPending) flush();
    blocks_.push_back(std::make_unique<std::string>());
    std::string& block = *blocks_.back();
    block.reserve(kReadingBlockSize);  // so the copies below never move it
    block.append(label).append("\r\n").append(date).append("\r\n");
    // Doubled while it fits, then filled up with whole pairs.
    while (2 * block.size() <= kReadingBlockSize)
      block.append(block.data(), block.size());
    if (block.size() < kReadingBlockSize) {
      size_t more = (kReadingBlockSize - block.size()) / unitSize;
      block.append(block.data(), more * unitSize);
    }
  }
  const size_t unitsInBlock = blocks_.back()->size() / unitSize;
  while (times > 0) {
    std::uint64_t now = std::min<std::uint64_t>(times, unitsInBlock);
    addBlockPiece(now * unitSize);
    times -= now;
  }
}

void StatusScreen::endBufferPiece() {
  if (buffer_.size() > bufferPieceStart_) {
    pieces_.push_back({-1, bufferPieceStart_, buffer_.size() - bufferPieceStart_});
    bufferPieceStart_ = buffer_.size();
  }
}

void StatusScreen::addBlockPiece(size_t length) {
  endBufferPiece();
  pieces_.push_back({static_cast<int>(blocks_.size()) - 1, 0, length});
  pieceBytes_ += length;
  if (pieces_.size() >= kPiecesPending || pieceBytes_ >= kPieceBytesPending) flush();
}

void StatusScreen::paintReadingRow() {
  if (!readingPending_) return;
  readingPending_ = false;
  if (readingLabel_ == paintedLabel_ && readingDate_ == paintedDate_) return;
  appendStatus(kReadingRow, 29, 11, 0, readingLabel_);
  appendStatus(kReadingRow, kDateColumn, 14, 0, readingDate_);
  paintedLabel_ = readingLabel_;
  paintedDate_ = readingDate_;
}

void StatusScreen::writeText(std::string_view text) {
  paintReadingRow();
  append(text);
  paintedLabel_.clear();
}

void StatusScreen::endLine() {
  paintReadingRow();
  append("\r\n");
  paintedLabel_.clear();
}

void StatusScreen::flush() {
  if (!pieces_.empty()) {
    endBufferPiece();
    std::vector<std::string_view> views;
    views.reserve(pieces_.size());
    for (const Piece& piece : pieces_) {
      const std::string& from = piece.block < 0 ? buffer_ : *blocks_[piece.block];
      views.emplace_back(from.data() + piece.start, piece.length);
    }
    sink_.writePieces(views);
    pieces_.clear();
    pieceBytes_ = 0;
    // Only the current block can be wanted again.
    if (blocks_.size() > 1) blocks_.erase(blocks_.begin(), blocks_.end() - 1);
  } else if (!buffer_.empty()) {
    sink_.write(buffer_);
  }
  buffer_.clear();
  bufferPieceStart_ = 0;
}

void StatusScreen::finish() {
  paintReadingRow();
  if (terminal_) append("\x1B[0m");
  flush();
}

namespace {

struct StatusLinePlace {
  int row, column, foreground, background;
};

// Lines 1 to 11 of the status screen.
constexpr StatusLinePlace kStatusLines[11] = {
    {1, 22, 15, 0}, {3, 22, 15, 0}, {5, 18, 10, 0},  {13, 30, 28, 0},
    {9, 29, 11, 0}, {9, 48, 14, 0}, {10, 29, 11, 0}, {10, 48, 14, 0},
    {17, 33, 7, 0}, {18, 33, 9, 0}, {13, 30, 12, 0},
};

}  // namespace

void showStatusLine(StatusScreen& screen, int line, std::string_view text) {
  const StatusLinePlace& place = kStatusLines[line - 1];
  screen.showStatus(place.row, place.column, place.foreground, place.background, text);
}

}  // namespace quenlark
