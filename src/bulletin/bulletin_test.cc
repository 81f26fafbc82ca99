// Tests of the two bulletin writers: the Harbor Light board byte for byte,
// the ANSI name colours, and the layout rules held over many random door lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_period.h"
#include "bulletin/ansi_bulletin.h"
#include "bulletin/mono_bulletin.h"
#include "bulletin/usage_text.h"
#include "config/credit_line.h"
#include "config/door_table.h"

namespace quenlark {
namespace {

// Builds door tables and usage texts by hand, runs both writers on them and compares the output
// with bytes and lengths worked out here. The fixed boards are held to literal texts. The random
// boards go through checkBoard, which derives the expected rows, colours and sizes from the same
// door data and also matches each ANSI row with its MONO row. Each random board comes from a
// generator seeded with the loop's seed, which the trace shows on a failure, so the board can be
// built again.
constexpr std::string_view kCrLf = "\r\n";
// A std::string, not a view or a literal, so that the expected texts can be joined to it with +.
const std::string kEsc = "\x1B";

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string blanks(size_t count) { return std::string(count, ' '); }

// The doors as the loader and the usage texts leave them.
struct BulletinDoors {
  DoorTable table;
  UsageTexts usageTexts;
};

// Cuts or pads the name to 29 bytes for display but keeps the match text whole. The display name
// must be taken before matchText is moved into the entry. The usage text is stored as given, so
// callers pass exactly 7 bytes.
void setDoor(BulletinDoors& doors, int number, std::string matchText,
             std::string usageText) {
  DoorEntry& entry = doors.table.door(number);
  entry.displayName = matchText.substr(0, 29);
  entry.displayName.resize(29, ' ');
  entry.matchText = std::move(matchText);
  doors.usageTexts.door(number) = std::move(usageText);
}

// Goes through setDoor even for empty doors, so that each has 29 blanks as its name and 7 as its
// usage text; default-built strings would be empty and make the rows too short.
BulletinDoors emptyTable() {
  BulletinDoors table;
  for (int number = 1; number <= kDoorCount; ++number)
    setDoor(table, number, "", blanks(7));
  return table;
}

// Splits at CR LF and drops the pair, so length checks on the result add 2 where they count it. An
// empty line stays as an empty string. Bytes after the last CR LF are not returned but fail the
// check after the loop.
std::vector<std::string> splitLines(const std::string& file) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = file.find(kCrLf, start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  EXPECT_EQ(start, file.size()) << "bytes after the last line end";
  return lines;
}

std::string mono(std::string_view title, const BulletinDoors& doors,
                 const ReportPeriod& period, std::string_view credit) {
  std::string out;
  // The braces follow the member order of BulletinContent. Title and credit line are both string
  // views, so the compiler would not notice if they were swapped.
  writeMonoBulletin(out, {title, doors.table, doors.usageTexts, period, credit});
  return out;
}

std::string ansi(std::string_view title, const BulletinDoors& doors,
                 const ReportPeriod& period, std::string_view credit) {
  std::string out;
  writeAnsiBulletin(out, {title, doors.table, doors.usageTexts, period, credit});
  return out;
}

BulletinDoors harborLightDoors() {
  BulletinDoors table = emptyTable();
  setDoor(table, 1, "Checkers", "17     ");
  setDoor(table, 2, "Hangman", "5      ");
  setDoor(table, 3, "Ship Battle", "0      ");
  return table;
}

const std::string kBoxRule = repeat("\xC4", 35);

// Three doors make two rows, and the right half of the second is 36 blanks for the empty door 4.
// The box lines are 1 + 35 + 1 + 35 + 1 = 73 bytes wide, but the closing rule is 72.
TEST(MonoBulletin, HarborLightBoard) {
  const std::string title = "Harbor Light BBS";
  ReportPeriod period{"12-01-94", "12-09-94"};
  const std::string cell = "        DOOR PROGRAM         USAGE ";
  const std::string expected =
      "@CLS@\r\n"
      "  Harbor Light BBS - Door Usage 12-01-94 to 12-09-94.\r\n"
      "\xDA" +
      kBoxRule + "\xC2" + kBoxRule +
      "\xBF\r\n"
      "\xB3" +
      cell + "\xB3" + cell +
      "\xB3\r\n"
      "\xC0" +
      kBoxRule + "\xC1" + kBoxRule +
      "\xD9\r\n"
      "  Checkers                     17     Hangman                      5      \r\n"
      "  Ship Battle                  0                                          \r\n" +
      repeat("\xC4", 72) +
      "\r\n"
      "  " +
      std::string(kCreditLine) +
      "\r\n"
      "\r\n"
      "@PAUSE@\r\n";
  EXPECT_EQ(mono(title, harborLightDoors(), period, kCreditLine), expected);
}

// The empty door 4 still gets its name colour and the usage colour around its blanks, so each door
// row has the same sequences whether or not its right half is filled.
TEST(AnsiBulletin, HarborLightBoard) {
  const std::string title = "Harbor Light BBS";
  ReportPeriod period{"12-01-94", "12-09-94"};
  const std::string cell =
      "\x1B[1;37;41m       DOOR PROGRAM          USAGE \x1B[0;31m\xB3";
  const std::string expected =
      "\x1B@CLS@\r\n"
      "\x1B[40m\x1B[2J\x1B[1C\x1B[0;1;33m  Harbor Light BBS\x1B[1;36m - Door Usage "
      "12-01-94 to 12-09-94.\r\n"
      "\x1B[2H \x1B[0;31m\xDA" +
      kBoxRule + "\xC2" + kBoxRule +
      "\xBF\r\n"
      "\x1B[3H \xB3" +
      cell + cell +
      "\r\n"
      "\x1B[4H \xC0" +
      kBoxRule + "\xC1" + kBoxRule +
      "\xD9\r\n"
      "\x1B[5H   \x1B[0;32mCheckers                     \x1B[1;37m17     "
      "\x1B[0;36mHangman                      \x1B[1;37m5      \r\n"
      "\x1B[6H   \x1B[0;33mShip Battle                  \x1B[1;37m0      "
      "\x1B[1;31m                             \x1B[1;37m       \r\n"
      "\x1B[0;31m  " +
      repeat("\xC4", 71) +
      "\r\n"
      "\x1B[0m   " +
      std::string(kCreditLine) +
      "\r\n"
      "\r\n"
      "\x1B[0m@PAUSE@\r\n"
      "\r\n";
  EXPECT_EQ(ansi(title, harborLightDoors(), period, kCreditLine), expected);
}

TEST(AnsiBulletin, FirstBytesForTitleBBS) {
  const std::string title = "BBS";
  ReportPeriod period{"01-02-95", "01-03-95"};
  // The blank before the date is a literal of its own: a hex escape takes in every hex digit that
  // follows it, so a date in the same literal would become part of the escape.
  const std::string first =
      "\x1B\x40\x43\x4C\x53\x40\x0D\x0A"
      "\x1B\x5B\x34\x30\x6D"
      "\x1B\x5B\x32\x4A"
      "\x1B\x5B\x31\x43"
      "\x1B\x5B\x30\x3B\x31\x3B\x33\x33\x6D\x20\x20"
      "\x42\x42\x53"
      "\x1B\x5B\x31\x3B\x33\x36\x6D\x20\x2D\x20\x44\x6F\x6F\x72\x20\x55\x73\x61\x67\x65"
      "\x20"
      "01-02-95";
  std::string file = ansi(title, emptyTable(), period, kCreditLine);
  EXPECT_EQ(file.substr(0, first.size()), first);
}

TEST(AnsiBulletin, EmptyTitleAndDatesKeepEveryFixedPart) {
  std::string file = ansi("", emptyTable(), ReportPeriod{}, kCreditLine);
  // Only the title line is compared, at index 1. With nothing between the fixed parts, two blanks
  // meet before "to" and one stands before the full stop.
  std::vector<std::string> lines = splitLines(file);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "\x1B[40m\x1B[2J\x1B[1C\x1B[0;1;33m  \x1B[1;36m - Door Usage  to .");
  EXPECT_EQ(splitLines(mono("", emptyTable(), ReportPeriod{}, kCreditLine))[1],
            "   - Door Usage  to .");
}

// The name colour of each door: a cycle of seven from door 1, with bright red
// (position 4) left out once, between doors 80 and 81.
TEST(AnsiBulletin, NameColourCycle) {
  struct ColourCase {
    int door;
    std::string_view colour;
  };
  // Covers the first two turns of the cycle, the break at 80 and 81, and the turns after it:
  // bright red is door 4 at first and door 87 after the break.
  const ColourCase kCases[] = {
      {1, "[0;32m"},  {2, "[0;36m"},  {3, "[0;33m"},  {4, "[1;31m"},   {5, "[1;34m"},
      {6, "[0;37m"},  {7, "[0;35m"},  {8, "[0;32m"},  {13, "[0;37m"},  {14, "[0;35m"},
      {15, "[0;32m"}, {16, "[0;36m"}, {77, "[0;35m"}, {78, "[0;32m"},  {79, "[0;36m"},
      {80, "[0;33m"}, {81, "[1;34m"}, {82, "[0;37m"}, {83, "[0;35m"},  {84, "[0;32m"},
      {87, "[1;31m"}, {88, "[1;34m"}, {99, "[0;36m"}, {100, "[0;33m"},
  };
  BulletinDoors table = emptyTable();
  // All hundred doors are filled so that all fifty rows are written; an empty odd door would drop
  // its row, and the search below would miss both of its names.
  for (int number = 1; number <= kDoorCount; ++number) {
    setDoor(table, number, "Door " + std::to_string(number), "7      ");
  }
  std::string file = ansi("", table, ReportPeriod{}, kCreditLine);
  for (const ColourCase& c : kCases) {
    SCOPED_TRACE("door " + std::to_string(c.door));
    EXPECT_EQ(doorNameColour(c.door), c.colour);
    // The name is padded to 29 bytes, so "Door 1" with its blanks cannot match the start of "Door
    // 10" or "Door 100".
    std::string named =
        kEsc + std::string(c.colour) + table.table.door(c.door).displayName;
    EXPECT_NE(file.find(named), std::string::npos);
  }
}

// ---- Properties over random door lists ----

// Bytes a field may hold: anything but the line ends, ESC, NUL and Ctrl-Z,
// which no text read by the line reader carries (and which would blur the
// line and sequence checks below).
char randomTextByte(std::mt19937& random) {
  // Draws again until the byte is allowed, which leaves the permitted values equally likely. The
  // range starts at 1, so NUL never comes up.
  for (;;) {
    char byte = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
    if (byte != '\r' && byte != '\n' && byte != '\x1B' && byte != '\x1A') return byte;
  }
}

std::string randomText(std::mt19937& random, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += randomTextByte(random);
  return text;
}

// Both ends are included: pick(random, 0, 3) has four outcomes.
size_t pick(std::mt19937& random, size_t low, size_t high) {
  return std::uniform_int_distribution<size_t>(low, high)(random);
}

// Doors filled with probability `filled` (0 to 100), of every kind of name,
// each with a usage text of 7 random bytes.
BulletinDoors randomTable(std::mt19937& random, int filled) {
  BulletinDoors table;
  for (int number = 1; number <= kDoorCount; ++number) {
    std::string matchText;
    // The draw runs from 0 to 99, so filled = 0 leaves each door empty and filled = 100 fills each
    // one.
    if (static_cast<int>(pick(random, 0, 99)) < filled) {
      // Four kinds of name around the 29-byte field: shorter and padded, blanks only, an exact
      // fit, and longer and cut. A name of blanks is not empty, so it counts as a door although
      // its field looks like an empty one.
      switch (pick(random, 0, 3)) {
        case 0:
          matchText = randomText(random, pick(random, 1, 28));
          break;
        case 1:
          matchText = blanks(pick(random, 1, 40));
          break;
        case 2:
          matchText = randomText(random, 29);
          break;
        default:
          matchText = randomText(random, pick(random, 30, 80));
          break;
      }
    }
    // An empty slot's usage text is 7 blanks, as the usage texts leave it.
    std::string usageText = matchText.empty() ? blanks(7) : randomText(random, 7);
    setDoor(table, number, matchText, usageText);
  }
  return table;
}

// Owns its strings and doors, because BulletinContent holds only views and references; the board
// has to live until the writer returns.
struct RandomBoard {
  std::string title;
  ReportPeriod period;
  BulletinDoors table;
  std::string credit;
};

RandomBoard randomBoard(std::mt19937& random, int filled) {
  RandomBoard board;
  board.title = randomText(random, pick(random, 0, 120));
  // One board in four keeps the default period, so empty dates are tried with random door lists
  // too.
  if (pick(random, 0, 3) != 0) {
    board.period = {randomText(random, 8), randomText(random, 8)};
  }
  board.table = randomTable(random, filled);
  board.credit = pick(random, 0, 1) ? std::string(kCreditLine)
                                    : randomText(random, pick(random, 0, 69));
  return board;
}

// Row p (1 to 50) is listed when p is 1 or its left door has a match text.
std::vector<int> expectedRows(const DoorTable& table) {
  std::vector<int> rows;
  for (int p = 1; p <= 50; ++p) {
    // Only the odd door decides. With door 3 empty and door 4 set, row 2 is left out and door 4 is
    // not shown; row 1 is listed even when both of its doors are empty.
    if (p == 1 || !table.door(2 * p - 1).matchText.empty()) rows.push_back(p);
  }
  return rows;
}

// Two doors of 29 + 7 bytes, 72 in all, without the indent or colours of either bulletin.
std::string doorPair(const BulletinDoors& doors, int p) {
  std::string pair;
  for (int door : {2 * p - 1, 2 * p})
    pair += doors.table.door(door).displayName + doors.usageTexts.door(door);
  return pair;
}

// Keeps its own copy of the cycle instead of calling doorNameColour, so a wrong entry there shows
// up as a difference. A deliberate change of colours has to be made in both places.
std::string expectedColour(int door) {
  static const char* const kCycle[] = {"[0;32m", "[0;36m", "[0;33m", "[1;31m",
                                       "[1;34m", "[0;37m", "[0;35m"};
  int position = door <= 80 ? (door - 1) % 7 : door % 7;
  return kEsc + kCycle[position];
}

std::string expectedAnsiRow(const BulletinDoors& doors, int p) {
  std::string row = kEsc + "[" + std::to_string(p + 4) + "H   ";
  for (int door : {2 * p - 1, 2 * p}) {
    row += expectedColour(door) + doors.table.door(door).displayName;
    row += kEsc + "[1;37m" + doors.usageTexts.door(door);
  }
  return row;
}

// The row's text with its control sequences taken out.
std::string withoutSequences(const std::string& line) {
  std::string text;
  for (size_t i = 0; i < line.size(); ++i) {
    // Random texts hold no ESC, so each one found here was put there by the writer. A "[" inside a
    // door's name is therefore kept as text.
    if (line[i] != '\x1B') {
      text += line[i];
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      // Stops on the letter that ends the sequence, and the outer loop's step then passes it:
      // "[1;37m" disappears up to and including the "m".
      while (i < line.size() &&
             !((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= 'a' && line[i] <= 'z')))
        ++i;
    }
  }
  return text;
}

// The line counts are asserted before lines are picked by index, since a short file would
// otherwise be read past its end. A failed assertion leaves only this function, so a caller that
// wants to stop must check for it.
void checkBoard(const RandomBoard& board) {
  const std::string& title = board.title;
  const size_t texts =
      title.size() + board.period.startDate.size() + board.period.endDate.size();
  const std::vector<int> rows = expectedRows(board.table.table);
  std::string monoFile = mono(board.title, board.table, board.period, board.credit);
  std::string ansiFile = ansi(board.title, board.table, board.period, board.credit);

  // MONO: 9 fixed lines around the door rows, each row 74 bytes.
  std::vector<std::string> monoLines = splitLines(monoFile);
  ASSERT_EQ(monoLines.size(), 9 + rows.size());
  EXPECT_GE(monoLines.size(), 10u);
  EXPECT_LE(monoLines.size(), 59u);
  EXPECT_EQ(monoLines[0], "@CLS@");
  EXPECT_EQ(monoLines[1], "  " + title + " - Door Usage " + board.period.startDate +
                              " to " + board.period.endDate + ".");
  // The fixed part is 2 blanks, 14 bytes for " - Door Usage ", 4 for " to " and the full stop: 21.
  EXPECT_EQ(monoLines[1].size(), 21 + texts);
  for (size_t i = 2; i <= 4; ++i) EXPECT_EQ(monoLines[i].size(), 73u) << "line " << i + 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(monoLines[5 + i], "  " + doorPair(board.table, rows[i]))
        << "row " << rows[i];
    EXPECT_EQ(monoLines[5 + i].size(), 74u);
  }
  size_t monoTail = 5 + rows.size();
  EXPECT_EQ(monoLines[monoTail], repeat("\xC4", 72));
  EXPECT_EQ(monoLines[monoTail + 1], "  " + board.credit);
  EXPECT_EQ(monoLines[monoTail + 2], "");
  EXPECT_EQ(monoLines[monoTail + 3], "@PAUSE@");

  // ANSI: line lengths with their CR LF, and the whole length.
  std::vector<std::string> ansiLines = splitLines(ansiFile);
  ASSERT_EQ(ansiLines.size(), 10 + rows.size());
  // Index 1 has 52 fixed bytes besides title and dates. The top edge is 5 for its position and
  // blank, 7 for the colour, 73 for the box and 2 for CR LF: 87. The heading line is 6 + 2 * 53 +
  // 2 = 114.
  const size_t fixedLengths[] = {8, 52 + texts, 87, 114, 80};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(ansiLines[i].size() + 2, fixedLengths[i]) << "line " << i + 1;
  size_t rowBytes = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& line = ansiLines[5 + i];
    SCOPED_TRACE("screen row " + std::to_string(rows[i] + 4));
    EXPECT_EQ(line, expectedAnsiRow(board.table, rows[i]));
    // A row is its position, 3 blanks, two doors of 7 + 29 + 7 + 7 = 50 bytes and CR LF: 4 + 3 +
    // 100 + 2 = 109. From screen row 10 on, the row number takes one more digit.
    EXPECT_EQ(line.size() + 2, rows[i] + 4 <= 9 ? 109u : 110u);
    // The same doors as the MONO row, in the same order.
    EXPECT_EQ(withoutSequences(line).substr(3), monoLines[5 + i].substr(2));
    rowBytes += line.size() + 2;
  }
  size_t ansiTail = 5 + rows.size();
  const size_t tailLengths[] = {82, 9 + board.credit.size(), 2, 13, 2};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(ansiLines[ansiTail + i].size() + 2, tailLengths[i]);
  // 449 is the sum of the fixed parts checked above: 341 for the first five lines and 108 for the
  // last five.
  EXPECT_EQ(ansiFile.size(), 449 + texts + board.credit.size() + rowBytes);

  // First and last bytes; no end-of-file byte after the last line end.
  const std::string head = kEsc + "@CLS@\r\n" + kEsc + "[40m" + kEsc + "[2J" + kEsc +
                           "[1C" + kEsc + "[0;1;33m  " + title + kEsc +
                           "[1;36m - Door Usage ";
  EXPECT_EQ(ansiFile.substr(0, head.size()), head);
  const std::string last = "\x1B\x5B\x30\x6D\x40\x50\x41\x55\x53\x45\x40\x0D\x0A\x0D\x0A";
  ASSERT_GE(ansiFile.size(), last.size());
  EXPECT_EQ(ansiFile.substr(ansiFile.size() - last.size()), last);
  EXPECT_NE(ansiFile.back(), '\x1A');
  EXPECT_EQ(monoFile.substr(monoFile.size() - 9), "@PAUSE@\r\n");
}

TEST(BulletinProperties, RandomDoorLists) {
  // From sparse to full lists, so gaps, blank halves and full tables all occur.
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // seed % 5 gives fill rates of 0, 25, 50, 75 and 100 percent, 80 boards each.
    RandomBoard board = randomBoard(random, static_cast<int>(seed % 5) * 25);
    checkBoard(board);
    // Ends the run at the first board whose line count is wrong, rather than repeating the same
    // failure for the seeds after it.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(BulletinProperties, EmptyDoorList) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    RandomBoard board = randomBoard(random, 0);
    checkBoard(board);
    const size_t texts = board.title.size() + board.period.startDate.size() +
                         board.period.endDate.size() + board.credit.size();
    std::string file = ansi(board.title, board.table, board.period, board.credit);
    // Row 1 is written even with no doors, at screen row 5, so the size is 449 + 109 = 558 plus
    // the variable texts.
    EXPECT_EQ(file.size(), 558 + texts);
    EXPECT_EQ(splitLines(file).size(), 11u);
    EXPECT_NE(file.find("\x1B[5H   \x1B[0;32m" + blanks(29) + "\x1B[1;37m" + blanks(7) +
                        "\x1B[0;36m" + blanks(29) + "\x1B[1;37m" + blanks(7) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(
        splitLines(mono(board.title, board.table, board.period, board.credit)).size(),
        10u);
  }
}

TEST(BulletinProperties, AllHundredDoors) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    RandomBoard board = randomBoard(random, 100);
    checkBoard(board);
    std::vector<std::string> lines =
        splitLines(ansi(board.title, board.table, board.period, board.credit));
    ASSERT_EQ(lines.size(), 60u);
    // Five lines come before the door rows, so index 54 is row 50, which belongs at screen row 54.
    EXPECT_EQ(lines[54].substr(0, 8), "\x1B[54H   ");
    EXPECT_EQ(
        splitLines(mono(board.title, board.table, board.period, board.credit)).size(),
        59u);
  }
}

// Row rule edge cases, each checked by the same properties.
TEST(BulletinProperties, RowRuleCases) {
  struct RowCase {
    const char* name;
    std::vector<int> filledDoors;
    std::vector<int> rows;  // screen rows of the door lines
  };
  // Row p stands at screen row p + 4. With door 5 empty, row 3 is dropped together with door 6, so
  // screen row 7 is missing and doors 7 and 8 stay at 8. Door 100 alone does not bring in row 50,
  // but door 99 does.
  const RowCase kCases[] = {
      {"door 1 empty, door 2 set", {2}, {5}},
      {"a single door", {1}, {5}},
      {"three doors", {1, 2, 3}, {5, 6}},
      {"odd number of doors", {1, 2, 3, 4, 5}, {5, 6, 7}},
      {"a gap at door 3", {1, 2, 4, 5}, {5, 7}},
      {"empty fifth door, doors after it", {1, 2, 3, 4, 6, 7, 8}, {5, 6, 8}},
      {"only right-hand doors", {2, 4, 6, 100}, {5}},
      {"last row only", {99}, {5, 54}},
  };
  for (const RowCase& c : kCases) {
    SCOPED_TRACE(c.name);
    RandomBoard board;
    board.title = "Row Rule BBS";
    board.period = {"05-01-95", "05-31-95"};
    board.table = emptyTable();
    board.credit = std::string(kCreditLine);
    for (int door : c.filledDoors)
      setDoor(board.table, door, "Door " + std::to_string(door), "3      ");
    checkBoard(board);
    std::vector<std::string> lines =
        splitLines(ansi(board.title, board.table, board.period, board.credit));
    std::vector<int> screenRows;
    // Leaves out the five fixed lines at each end. Adding 5 to i, rather than taking it from the
    // size, keeps the unsigned comparison from wrapping on a short file.
    for (size_t i = 5; i + 5 < lines.size(); ++i) {
      // Skips ESC and "[", then stoi reads digits up to the "H": "54H" gives 54.
      screenRows.push_back(std::stoi(lines[i].substr(2)));
    }
    EXPECT_EQ(screenRows, c.rows);
  }
}

}  // namespace
}  // namespace quenlark
