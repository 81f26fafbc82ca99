// Tests of the status screen: the bytes of every status line on a terminal
// and on a redirected stream, and the paced repaint of the caller-log row,
// checked by replaying the bytes on a small 80x25 screen model.
#include "screen/status_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/terminal_screen.h"
#include "screen/transcript_writer.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

// ---- Fakes ----

class FakeSink : public ConsoleSink {
 public:
  // Joins the writes into one string, so a test sees which bytes came out and in what order, but
  // not how many writes carried them.
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Shared by the tests in this file, and nothing puts it back between them. A test whose result
// depends on pacing therefore sets it before it makes its screen.
std::int64_t fakeNow = 0;
// A plain function, because Clock is a bare function pointer with no room for state; that is why
// the time itself lives in a global.
std::int64_t fakeClock() { return fakeNow; }

// Counts matches that do not overlap, as the search resumes after the whole needle. The needle
// must not be empty: it would match at the same position again and the loop would not end.
size_t countOf(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// ---- A model of an 80x25 terminal that understands what the screen uses ----

struct Cell {
  char glyph = ' ';
  int foreground = 39;  // ECMA-48 codes; 39 and 49 are the defaults
  int background = 49;
  bool blink = false;
  // Compares glyph, both colours and blink, so comparing two screens also catches text that is
  // right but painted in the wrong colour.
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<std::array<Cell, 80>, 25> cells{};
  int row = 1, column = 1;
  Cell pen;
  // The pen is left out on purpose of the comparison: finish() ends with a colour reset, which
  // puts the replayed pen back to its defaults, while the model's pen still holds the colours of
  // the last line drawn.
  bool operator==(const Screen& other) const {
    return cells == other.cells && row == other.row && column == other.column;
  }

  // There is no wrapping. A glyph beyond column 80 is dropped but the column still advances, so
  // text that runs too far shows up as a cursor difference. One byte fills one cell, so a UTF-8
  // glyph of three bytes would take three.
  void put(char glyph) {
    if (row >= 1 && row <= 25 && column >= 1 && column <= 80) {
      Cell cell = pen;
      cell.glyph = glyph;
      cells[row - 1][column - 1] = cell;
    }
    ++column;
  }
  // Does not scroll: below row 25 the row number simply keeps growing, and put() then drops what
  // is written there.
  void newLine() {
    column = 1;
    ++row;
  }
  // Takes a row counted from 1, like the cursor, and returns all 80 glyphs including blanks. A
  // substr offset into it is therefore the screen column minus 1.
  std::string rowText(int r) const {
    std::string text;
    for (const Cell& cell : cells[r - 1]) text += cell.glyph;
    return text;
  }
};

// Replays ECMA-48 output: CUP, ED 2, SGR, CR, LF and printable bytes. Any
// other sequence fails the test, so stray bytes cannot hide.
void replay(Screen& screen, const std::string& bytes) {
  // The ASSERT macros return from this function only. After a bad sequence the test is marked as
  // failed, but the caller goes on with a partly filled screen.
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') {
      screen.column = 1;
    } else if (c == '\n') {
      ++screen.row;
    } else if (c == '\x1B') {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "at byte " << i;
      size_t end = i + 2;
      while (end < bytes.size() && (isdigit(bytes[end]) || bytes[end] == ';')) ++end;
      ASSERT_LT(end, bytes.size());
      std::vector<int> params;
      std::string number;
      // Runs up to and including the final byte, so that byte closes the last number just as a
      // semicolon closes the others. "0;5;91m" gives 0, 5, 91, and a sequence with no number gives
      // a single 0, so params[0] exists for the cases below.
      for (size_t k = i + 2; k <= end; ++k) {
        if (k == end || bytes[k] == ';') {
          params.push_back(number.empty() ? 0 : std::stoi(number));
          number.clear();
        } else {
          number += bytes[k];
        }
      }
      switch (bytes[end]) {
        case 'H':
          screen.row = params[0];
          screen.column = params.size() > 1 ? params[1] : 1;
          break;
        // Erasing leaves the cursor where it was, which is why clearScreen() has to send a cursor
        // move to row 1, column 1 after it.
        case 'J':
          ASSERT_EQ(params[0], 2);
          for (auto& line : screen.cells) line.fill(Cell{});
          break;
        case 'm':
          // Applied from left to right, as a terminal does. In "0;5;91;40" the 0 must come first,
          // since it wipes any blink or colour set before it.
          for (int p : params) {
            if (p == 0) {
              screen.pen = Cell{};
            } else if (p == 5) {
              screen.pen.blink = true;
            } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
              screen.pen.foreground = p;
            } else if (p >= 40 && p <= 47) {
              screen.pen.background = p;
            } else {
              FAIL() << "unexpected SGR " << p;
            }
          }
          break;
        default:
          FAIL() << "unexpected sequence ending in " << bytes[end];
      }
      // Stops on the final byte; the loop's own increment then steps past it.
      i = end;
    } else {
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
      // fail as if they were control bytes.
      ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "control byte " << int(c);
      screen.put(c);
    }
  }
}

// PC text colours to ECMA-48 codes of the same colour name.
constexpr int kForegroundCode[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};

// What one showStatus call must leave on a terminal.
void drawStatus(Screen& screen, int row, int column, int foreground, int background,
                const std::string& text) {
  // The low four bits are the colour and 16 is the blink. For 28, 28 & 15 = 12 selects code 91,
  // and 28 >= 16 turns blinking on.
  screen.pen.foreground = kForegroundCode[foreground & 15];
  // Adds the background without mapping it from the PC numbering. That holds for the 0 that
  // drawLine passes, which is black in both numberings.
  screen.pen.background = 40 + background;
  screen.pen.blink = foreground >= 16;
  screen.row = row;
  screen.column = column;
  for (char c : text) screen.put(c);
  // A status line ends with CR LF, so the cursor is left at column 1 of the row below it.
  screen.newLine();
}

// The places of status lines 1 to 11: row, column, foreground.
struct Place {
  int row, column, foreground;
};
// Entry 0 is a filler, so that the index is the line number itself, 1 to 11. The places are
// written out here instead of being read from kStatusLines, so moving a line in that table makes
// these tests fail until this one is changed as well.
constexpr Place kPlaces[12] = {{},           {1, 22, 15}, {3, 22, 15}, {5, 18, 10},
                               {13, 30, 28}, {9, 29, 11}, {9, 48, 14}, {10, 29, 11},
                               {10, 48, 14}, {17, 33, 7}, {18, 33, 9}, {13, 30, 12}};

// Status line `number`, 1 to 11, by its place in the status table.
StatusLine lineNumbered(int number) { return static_cast<StatusLine>(number - 1); }

// The line must be 1 to 11; it indexes kPlaces unchecked.
void drawLine(Screen& screen, int line, const std::string& text) {
  const Place& place = kPlaces[line];
  drawStatus(screen, place.row, place.column, place.foreground, 0, text);
}

// ---- Redirected output ----

TEST(StatusScreen, RedirectedWritesEachTextWithCrLfOnly) {
  struct Case {
    const char* name;
    int line;
    std::string text;
    std::string transcript;
  };
  const std::vector<Case> cases = {
      {"identification 1", 1, "Quenlark", "Quenlark\r\n"},
      {"identification 2", 2, "second", "second\r\n"},
      {"identification 3", 3, "third", "third\r\n"},
      {"analyzing", 4, "Analyzing CALLER.LOG File.", "Analyzing CALLER.LOG File.\r\n"},
      {"start label", 5, "Log Start Date Is: ", "Log Start Date Is: \r\n"},
      {"start date", 6, "12-09-94", "12-09-94\r\n"},
      {"reading label", 7, "Reading Data From:  ", "Reading Data From:  \r\n"},
      {"end date", 8, "12-10-94", "12-10-94\r\n"},
      {"empty end date: nothing", 8, "", ""},
      {"mono", 9, "Creating MONO Screen.", "Creating MONO Screen.\r\n"},
      {"ansi", 10, "Creating ANSI Screen.", "Creating ANSI Screen.\r\n"},
      {"finished", 11, "         Finished!          ",
       "         Finished!          \r\n"},
      {"escape in text passes as it is", 1, "a\x1B[2Jb", "a\x1B[2Jb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSink sink;
    {
      // The inner block destroys the screen before the bytes are compared, so anything written on
      // destruction would count too.
      TranscriptWriter screen(sink);
      screen.clearScreen();
      screen.showStatus(lineNumbered(c.line), c.text);
      screen.finish();
    }
    EXPECT_EQ(sink.bytes(), c.transcript);
  }
}

TEST(StatusScreen, RedirectedRunShowsEachChangeOnce) {
  fakeNow = 5000;  // standing still: pacing has nothing to do with it
  FakeSink sink;
  {
    TranscriptWriter screen(sink);
    screen.clearScreen();
    screen.showStatus(StatusLine::kAnalyzing);
    // Lines before the first log-off, one at a time and in runs.
    screen.showReadingRow("");
    // The first call has already shown the label and the date is still empty, so a thousand more
    // such lines must add nothing.
    screen.showReadingRow("", 1000);
    screen.showStatus(StatusLine::kStartLabel);
    screen.showStatus(StatusLine::kStartDate, "12-09-94");
    // Expected to appear although the start date just written is the same text: a start date does
    // not count as an end date already shown. The label is not repeated, since it was written
    // before the first log-off.
    screen.showReadingRow("12-09-94");
    screen.showReadingRow("12-09-94", 100000);
    screen.showReadingRow("12-10-94", 0);  // no line: nothing shown
    screen.showStatus(StatusLine::kReadingLabel, "Reading Data From:  ");
    // An end date shown this way must also count as the last one, so the three lines that follow
    // with the same date add nothing.
    screen.showStatus(StatusLine::kEndDate, "12-11-94");
    screen.showReadingRow("12-11-94", 3);
    // Going back to an earlier date is a change and is written again; only the date shown last
    // matters.
    screen.showReadingRow("12-09-94", 2);
    screen.showStatus(StatusLine::kCreatingMono);
    // The status text has already ended its own line, so this yields the blank line ahead of the
    // error message in the expected bytes.
    screen.endLine();
    screen.writeText("File not found (reading X)");
    screen.endLine();
    screen.finish();
  }
  EXPECT_EQ(sink.bytes(),
            "Analyzing CALLER.LOG File.\r\n"
            "Reading Data From:  \r\n"
            "Log Start Date Is: \r\n"
            "12-09-94\r\n"
            "12-09-94\r\n"
            "12-11-94\r\n"
            "12-09-94\r\n"
            "Creating MONO Screen.\r\n"
            "\r\nFile not found (reading X)\r\n");
}

TEST(StatusScreen, RedirectedEndDateFollowsEveryChangeOfAManyDateLog) {
  // One line per date change, however many log lines lie between changes.
  FakeSink sink;
  std::string expected = "Reading Data From:  \r\n";
  {
    TranscriptWriter screen(sink);
    for (int run = 0; run < 700; ++run) {
      // Runs through 37 dates, 12-10-94 to 12-46-94, and starts again. Neighbouring runs differ
      // even at the turn from 46 to 10, so each of the 700 runs must give one line.
      std::string date = "12-" + std::to_string(10 + run % 37) + "-94";
      // The 1 added keeps the count from being 0, which would show nothing. Run 0 has 1 line, and
      // run 1 has 7919 % 5000 + 1 = 2920.
      std::uint64_t lines = 1 + static_cast<std::uint64_t>(run * 7919 % 5000);
      screen.showReadingRow(date, lines);
      expected += date + "\r\n";
    }
    screen.finish();
  }
  EXPECT_EQ(sink.bytes(), expected);
}

// ---- Terminal output ----

TEST(StatusScreen, TerminalPositionsAndColoursEachLine) {
  struct Case {
    int line;
    std::string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {1, "One", "\x1B[1;22H\x1B[0;97;40mOne\r\n"},
      {2, "Two", "\x1B[3;22H\x1B[0;97;40mTwo\r\n"},
      {3, "Three", "\x1B[5;18H\x1B[0;92;40mThree\r\n"},
      {4, "Analyzing CALLER.LOG File.",
       "\x1B[13;30H\x1B[0;5;91;40mAnalyzing CALLER.LOG File.\r\n"},
      {5, "Log Start Date Is: ", "\x1B[9;29H\x1B[0;96;40mLog Start Date Is: \r\n"},
      {6, "12-09-94", "\x1B[9;48H\x1B[0;93;40m12-09-94\r\n"},
      {7, "Reading Data From:  ", "\x1B[10;29H\x1B[0;96;40mReading Data From:  \r\n"},
      {8, "12-10-94", "\x1B[10;48H\x1B[0;93;40m12-10-94\r\n"},
      {9, "Creating MONO Screen.", "\x1B[17;33H\x1B[0;37;40mCreating MONO Screen.\r\n"},
      {10, "Creating ANSI Screen.", "\x1B[18;33H\x1B[0;94;40mCreating ANSI Screen.\r\n"},
      {11, "Done", "\x1B[13;30H\x1B[0;91;40mDone\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line));
    FakeSink sink;
    TerminalScreen screen(sink, fakeClock);
    screen.showStatus(lineNumbered(c.line), c.text);
    // Shown at once: a run can sit in the next step for a long time.
    EXPECT_EQ(sink.bytes(), c.bytes);
  }
}

TEST(StatusScreen, TerminalShowsTheDatesControlBytesAsTheirGlyphs) {
  // A log-off line's 8-byte date window is the caller log's: it must not
  // drive the terminal (ESC ] 2 ; ... BEL sets the window title), and each
  // byte keeps its one column.
  const std::vector<std::pair<std::string, std::string>> dates = {
      {"12-09-94", "12-09-94"},
      {"\x1B]2;ab\x07?", "\xE2\x86\x90]2;ab\xE2\x80\xA2?"},
      {"\x00\x01\x0D\x0A\x1F\x7F"s,
       " \xE2\x98\xBA\xE2\x99\xAA\xE2\x97\x99\xE2\x96\xBC\xE2\x8C\x82"},
      {"\x80\x9B\x9F\xA0\xFF", "\xC3\x87\xC2\xA2\xC6\x92\xA0\xFF"},
      // U+202E in UTF-8 loses its middle byte 0x80, so no control forms.
      {"\xE2\x80\xAE", "\xE2\xC3\x87\xAE"},
  };
  for (const auto& [date, shown] : dates) {
    SCOPED_TRACE(shown);
    // Covers both control ranges and their edges. 0x9B, a one-byte CSI to terminals that honour C1
    // codes, becomes entry 0x9B - 0x80 = 27 of the high table, the cent sign, whereas 0xA0 and
    // 0xFF pass unchanged.
    EXPECT_EQ(dateOnTerminal(date), shown);
    FakeSink sink;
    {
      TerminalScreen screen(sink, fakeClock);
      screen.showStatus(StatusLine::kStartDate, date);
      screen.showReadingRow(date);
      screen.finish();
    }
    EXPECT_EQ(countOf(sink.bytes(), "\x1B[9;48H\x1B[0;93;40m" + shown + "\r\n"), 1u);
    // Exactly one, whatever the clock says: the row is painted either at once or by finish(), and
    // painting it clears the pending mark.
    EXPECT_EQ(countOf(sink.bytes(), "\x1B[10;48H\x1B[0;93;40m" + shown + "\r\n"), 1u);
  }
  // The transcript keeps the exact bytes.
  FakeSink sink;
  {
    TranscriptWriter screen(sink);
    screen.showStatus(StatusLine::kStartDate, "\x1B]2;ab\x07?");
  }
  EXPECT_EQ(sink.bytes(), "\x1B]2;ab\x07?\r\n");
}

TEST(StatusScreen, TerminalMapsPcColoursByName) {
  struct Case {
    int foreground, background;
    const char* sgr;
  };
  const std::vector<Case> cases = {
      {0, 0, "0;30;40"},    {1, 0, "0;34;40"},    {2, 0, "0;32;40"},
      {3, 0, "0;36;40"},    {4, 0, "0;31;40"},    {5, 0, "0;35;40"},
      {6, 0, "0;33;40"},    {7, 0, "0;37;40"},    {8, 0, "0;90;40"},
      {9, 0, "0;94;40"},    {10, 0, "0;92;40"},   {11, 0, "0;96;40"},
      {12, 0, "0;91;40"},   {13, 0, "0;95;40"},   {14, 0, "0;93;40"},
      {15, 0, "0;97;40"},   {16, 0, "0;5;30;40"}, {25, 0, "0;5;94;40"},
      {28, 0, "0;5;91;40"}, {31, 0, "0;5;97;40"}, {7, 1, "0;37;44"},
      {7, 4, "0;37;41"},    {7, 6, "0;37;43"},    {7, 7, "0;37;47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PC " + std::to_string(c.foreground) + " on " +
                 std::to_string(c.background));
    std::string bytes;
    // Calls the painter directly, because the lines in the status table all have background 0 and
    // could not exercise the others. For foreground 25, 25 & 15 = 9 is bright blue: 90 + 4 = 94,
    // with "5;" in front for the blink. The place's own text is not used; the last argument is
    // what gets written.
    appendTerminalStatus(bytes, {2, 3, c.foreground, c.background, ""}, "x");
    EXPECT_EQ(bytes, "\x1B[2;3H\x1B["s + c.sgr + "mx\r\n");
  }
}

TEST(StatusScreen, TerminalClearAndFinish) {
  FakeSink sink;
  {
    TerminalScreen screen(sink, fakeClock);
    screen.clearScreen();
    // Already in the sink before finish(), since clearScreen() flushes. The colour reset comes
    // ahead of the erase because many terminals fill erased cells with the current background.
    EXPECT_EQ(sink.bytes(), "\x1B[0m\x1B[2J\x1B[1;1H");
    screen.finish();
    // The terminal is left with its colours reset.
    EXPECT_EQ(sink.bytes(), "\x1B[0m\x1B[2J\x1B[1;1H\x1B[0m");
  }
  FakeSink redirected;
  {
    TranscriptWriter screen(redirected);
    screen.clearScreen();
    screen.finish();
  }
  EXPECT_EQ(redirected.bytes(), "");
}

TEST(StatusScreen, TerminalWholeRunMatchesTheModel) {
  fakeNow = 100000;
  FakeSink sink;
  Screen model;
  {
    TerminalScreen screen(sink, fakeClock);
    screen.clearScreen();
    const std::vector<std::pair<int, std::string>> lines = {
        {1, "Ident one"},
        {2, "Ident two"},
        {3, "Ident three"},
        {4, "Analyzing CALLER.LOG File."},
        {5, "Log Start Date Is: "},
        {6, "12-09-94"},
        {7, "Reading Data From:  "},
        {8, "12-10-94"},
        {9, "Creating MONO Screen."},
        {10, "Creating ANSI Screen."},
        {11, "         Finished!          "}};
    for (const auto& [line, text] : lines) {
      screen.showStatus(lineNumbered(line), text);
      drawLine(model, line, text);
    }
    screen.finish();
  }
  Screen shown;
  replay(shown, sink.bytes());
  EXPECT_EQ(shown, model);
  // The 28 characters start at column 30: 29 blank columns and 9 leading blanks make 38, then 10
  // trailing blanks and the 23 columns left make 33. Those blanks are what wipes the "Analyzing"
  // text from the row.
  EXPECT_EQ(shown.rowText(13), std::string(38, ' ') + "Finished!" + std::string(33, ' '));
  // The label fills columns 29 to 48 and the date starts at 48, over the label's second trailing
  // blank, so a single space remains between them.
  EXPECT_EQ(shown.rowText(10).substr(28, 27), "Reading Data From: 12-10-94");
  EXPECT_EQ(shown.row, 14);
  EXPECT_EQ(shown.column, 1);
  // The screen comparison ignores the pen, so the final colour reset has to be checked in the
  // bytes.
  EXPECT_EQ(sink.bytes().substr(sink.bytes().size() - 4), "\x1B[0m");
}

// ---- Pacing of the caller-log row on a terminal ----

// Shows `count` caller-log lines, the end date changing on every one.
void showReadingLines(StatusScreen& screen, Screen& model, int count, int from = 0) {
  for (int i = from; i < from + count; ++i) {
    std::string date = "D";
    date += std::to_string(i);
    screen.showReadingRow(date);
    drawLine(model, 7, "Reading Data From:  ");
    // The model draws each date while the screen may skip most of them. Both end up alike only
    // because the dates never get shorter as the number rises; a shorter one would leave the tail
    // of its predecessor in the model.
    drawLine(model, 8, date);
  }
}

TEST(StatusScreen, StillClockPaintsTheReadingRowAtMostOnceMore) {
  const std::vector<std::int64_t> starts = {0, 32, 33, 1000000};
  for (std::int64_t start : starts) {
    SCOPED_TRACE("clock at " + std::to_string(start));
    fakeNow = start;
    FakeSink sink;
    TerminalScreen screen(sink, fakeClock);
    Screen model;
    showReadingLines(screen, model, 5000);
    // One paint sets lastPaint_ to the current time. With the clock still, the difference stays 0,
    // below the 33 ms limit, so no later line is painted during the scan.
    EXPECT_LE(countOf(sink.bytes(), "\x1B[10;29H"), 1u);
    // Paints the last date, which the pacing may still be holding back.
    screen.finish();
    Screen shown;
    replay(shown, sink.bytes());
    EXPECT_EQ(shown, model);
    EXPECT_EQ(shown.rowText(10).substr(28, 25), "Reading Data From: D4999 ");
  }
}

TEST(StatusScreen, MovingClockPaintsTheReadingRowDuringTheScan) {
  fakeNow = 0;
  FakeSink sink;
  TerminalScreen screen(sink, fakeClock);
  Screen model;
  for (int i = 0; i < 1000; ++i) {
    // At 10 ms a line, a paint is followed by three lines that are too early (10, 20 and 30 ms)
    // and the next falls due at 40 ms, so roughly a quarter of the lines are painted.
    fakeNow += 10;
    showReadingLines(screen, model, 1, i);
  }
  // The screen shows progress while the scan runs, without finish().
  size_t painted = countOf(sink.bytes(), "\x1B[10;29H");
  EXPECT_GE(painted, 2u);
  EXPECT_LT(painted, 1000u);
  Screen midway;
  replay(midway, sink.bytes());
  // Checks the label alone, because the date on the screen at this point may lag behind the last
  // one given.
  EXPECT_EQ(midway.rowText(10).substr(28, 19), "Reading Data From: ");
  screen.finish();
  Screen shown;
  replay(shown, sink.bytes());
  EXPECT_EQ(shown, model);
}

TEST(StatusScreen, AnythingShownAfterTheReadingRowPaintsItFirst) {
  struct Case {
    const char* name;
    // A function pointer, so the lambdas below can capture nothing; each gets the screen and the
    // model and must do the same thing to both.
    void (*show)(StatusScreen&, Screen&);
  };
  const std::vector<Case> cases = {
      {"status line 9",
       [](StatusScreen& s, Screen& m) {
         s.showStatus(lineNumbered(9), "Creating MONO Screen.");
         drawLine(m, 9, "Creating MONO Screen.");
         s.finish();
       }},
      {"status line 5",
       [](StatusScreen& s, Screen& m) {
         s.showStatus(lineNumbered(5), "Log Start Date Is: ");
         drawLine(m, 5, "Log Start Date Is: ");
         s.finish();
       }},
      {"end of line",
       [](StatusScreen& s, Screen& m) {
         // The pending row must be painted before the line end goes out. Painting leaves the
         // cursor on row 11, so the line end leads to row 12; in the other order the cursor would
         // finish on row 11.
         s.endLine();
         m.newLine();
         s.finish();
       }},
      {"text at the cursor",
       [](StatusScreen& s, Screen& m) {
         s.writeText("*Break*");
         // Drawn with the pen the end date left behind, as writeText() sends no colour of its own.
         for (char c : std::string("*Break*")) m.put(c);
         s.finish();
       }},
      {"fatal report",
       [](StatusScreen& s, Screen& m) {
         s.endLine();
         s.writeText("Disk full (writing MONO.BBS)");
         s.endLine();
         // writeText() only fills the buffer, and this case does not call finish(), so without the
         // flush the report would not reach the sink.
         s.flush();
         m.newLine();
         for (char c : std::string("Disk full (writing MONO.BBS)")) m.put(c);
         m.newLine();
       }},
      {"finish", [](StatusScreen& s, Screen&) { s.finish(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakeNow = 777;
    FakeSink sink;
    TerminalScreen screen(sink, fakeClock);
    Screen model;
    // The clock stands still here, so the last date, D998, is still pending when the case's own
    // output begins.
    showReadingLines(screen, model, 999);
    c.show(screen, model);
    Screen shown;
    replay(shown, sink.bytes());
    EXPECT_EQ(shown, model);
    EXPECT_EQ(shown.rowText(10).substr(28, 24), "Reading Data From: D998 ");
  }
}

TEST(StatusScreen, BulkReadingRowOnATerminalEndsAsEveryPairWould) {
  const std::vector<std::uint64_t> counts = {1, 2, 1000000};
  for (std::uint64_t times : counts) {
    SCOPED_TRACE(times);
    fakeNow = 42;
    FakeSink sink;
    Screen model;
    {
      TerminalScreen screen(sink, fakeClock);
      showReadingLines(screen, model, 10);
      // Replaces the pending date. On a terminal the count matters only in being zero or not, so
      // one pair drawn on the model stands for a million.
      screen.showReadingRow("12-31-99", times);
      drawLine(model, 7, "Reading Data From:  ");
      drawLine(model, 8, "12-31-99");
      screen.showStatus(lineNumbered(9), "Creating MONO Screen.");
      drawLine(model, 9, "Creating MONO Screen.");
      screen.finish();
    }
    // A terminal shows only the last pair, not a million of them.
    EXPECT_LT(sink.bytes().size(), 1000u);
    Screen shown;
    replay(shown, sink.bytes());
    EXPECT_EQ(shown, model);
  }
}

TEST(StatusScreen, ReadingRowWithEmptyDateLeavesTheLabelOnly) {
  fakeNow = 0;
  FakeSink sink;
  Screen model;
  {
    TerminalScreen screen(sink, fakeClock);
    screen.clearScreen();
    // The reading row before the first "logged off at" line: the label alone.
    screen.showReadingRow("");
    drawLine(model, 7, "Reading Data From:  ");
    // Draws no glyph, but still moves the cursor to row 10 and then to the start of row 11, as the
    // empty date does on the terminal.
    drawLine(model, 8, "");
    screen.endLine();
    model.newLine();
    screen.finish();
  }
  Screen shown;
  replay(shown, sink.bytes());
  EXPECT_EQ(shown, model);
  EXPECT_EQ(shown.rowText(10),
            std::string(28, ' ') + "Reading Data From:  " + std::string(32, ' '));
  // The row's own line end leads from 10 to 11, and endLine() from 11 to 12.
  EXPECT_EQ(shown.row, 12);
}

}  // namespace
}  // namespace quenlark
