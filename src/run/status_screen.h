// The status screen: the fixed progress lines of a run, drawn on a terminal
// with ECMA-48 sequences, or written as plain CR LF lines when standard
// output is redirected.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlark {

// Where the screen's bytes go (standard output in a run).
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // The pieces one after the other, as one write where the system can.
  virtual void writePieces(std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) write(piece);
  }
};

class StatusScreen {
 public:
  using Clock = std::int64_t (*)();  // milliseconds

  // `terminal`: standard output is the console. `clock` paces the repaints
  // of the row that changes with every caller-log line.
  StatusScreen(ConsoleSink& sink, bool terminal, Clock clock);
  ~StatusScreen();

  // Blanks the screen, cursor to row 1, column 1 (nothing when redirected).
  void clearScreen();
  // Colour, cursor to (row, column), the text, then the end of the line.
  // Colours are PC text colours: foreground 0 to 31 (16 up blinking),
  // background 0 to 7.
  void showStatus(int row, int column, int foreground, int background,
                  std::string_view text);
  // Status lines 7 and 8 (the label and the end date on row 10), shown
  // `times` times in a row, as that many pairs of showStatus calls would.
  void showReadingRow(std::string_view label, std::string_view date, std::uint64_t times);
  // For the fatal-error report: text at the cursor, and line ends.
  void writeText(std::string_view text);
  void endLine();
  // Paints what is pending and hands every byte to the sink.
  void flush();
  // Leaves a terminal with its colours reset.
  void finish();

  bool isTerminal() const { return terminal_; }

 private:
  void append(std::string_view bytes);
  void appendStatus(int row, int column, int foreground, int background,
                    std::string_view text);
  void paintReadingRow();
  void paintIfDue();

  void addBlockPiece(size_t length);
  void endBufferPiece();

  ConsoleSink& sink_;
  bool terminal_;
  Clock clock_;
  std::string buffer_;
  // Redirected, the bytes waiting to go out are pieces: of buffer_ (`block`
  // -1) or of a block of the label and date lines repeated (its index in
  // blocks_), so a run of caller-log lines is written without copying.
  struct Piece {
    int block;
    size_t start, length;
  };
  std::vector<Piece> pieces_;
  size_t bufferPieceStart_ = 0;  // buffer_ bytes from here are in no piece yet
  size_t pieceBytes_ = 0;
  std::vector<std::unique_ptr<std::string>> blocks_;  // the last is the current
  std::string readingUnitLabel_, readingUnitDate_;
  bool haveReadingBlock_ = false;
  // On a terminal the caller-log row is repainted at most ~30 times a second,
  // and only when it changed; its last state is always painted before
  // anything else is shown.
  std::string readingLabel_, readingDate_;
  std::string paintedLabel_, paintedDate_;
  bool readingPending_ = false;
  std::uint32_t readingCalls_ = 0;
  std::int64_t lastPaint_ = 0;
};

// The status lines of a run, 1 to 11, with their rows, columns and colours.
void showStatusLine(StatusScreen& screen, int line, std::string_view text);

// The texts of lines 1 to 3 (the product) and of the fixed lines.
inline constexpr std::string_view kIdentificationLines[3] = {
    "Quenlark 1.0 - Door Usage Bulletin Maker",
    "Door usage screens for BBS callers",
    "Reads the caller log; writes MONO and ANSI screens",
};
inline constexpr std::string_view kAnalyzingText = "Analyzing CALLER.LOG File.";
inline constexpr std::string_view kStartDateLabel = "Log Start Date Is: ";
inline constexpr std::string_view kReadingLabel = "Reading Data From:  ";
inline constexpr std::string_view kCreatingMonoText = "Creating MONO Screen.";
inline constexpr std::string_view kCreatingAnsiText = "Creating ANSI Screen.";
inline constexpr std::string_view kFinishedText = "         Finished!          ";

static_assert(kIdentificationLines[0].size() <= 42);
static_assert(kIdentificationLines[1].size() <= 42);
static_assert(kIdentificationLines[2].size() <= 50);

}  // namespace quenlark
