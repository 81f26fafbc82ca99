// The ANSI bulletin, line by line: ECMA-48 sequences and code page 437 box
// bytes.
#include "bulletin/ansi_bulletin.h"

#include "bulletin/box_edge.h"
#include "bulletin/door_rows.h"

namespace quenlark {

namespace {

// Appends one whole screen to the caller's string, top to bottom: opening and title lines, boxed
// headings, door rows, then a rule, the credit line and the pause line. Headings and door rows
// carry their own cursor position; the closing lines have none and follow the last door row
// written. appendSequence adds the ESC, so the sequence literals start after it.
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEsc = '\x1B';
// 35 characters, as wide as each run of rules in the box edges.
constexpr std::string_view kHeadingCell = "       DOOR PROGRAM          USAGE ";

constexpr std::string_view kNameColours[7] = {
    "[0;32m", "[0;36m", "[0;33m", "[1;31m", "[1;34m", "[0;37m", "[0;35m",
};

void appendSequence(std::string& out, std::string_view afterEsc) {
  out += kEsc;
  out += afterEsc;
}

void appendDoor(std::string& out, const BulletinContent& content, int number) {
  appendSequence(out, doorNameColour(number));
  out += content.doors.door(number).displayName;
  appendSequence(out, "[1;37m");
  out += content.usageTexts.door(number);
}

}  // namespace

std::string_view doorNameColour(int number) {
  // Door 80 gives 79 % 7 = 2 and door 81 gives 81 % 7 = 4, so position 3 is passed over.
  int position = number <= 80 ? (number - 1) % 7 : number % 7;
  return kNameColours[position];
}

void writeAnsiBulletin(std::string& out, const BulletinContent& content) {
  appendSequence(out, "@CLS@");
  out += kLineEnd;

  appendSequence(out, "[40m");
  appendSequence(out, "[2J");
  appendSequence(out, "[1C");
  appendSequence(out, "[0;1;33m  ");
  out += content.title;
  appendSequence(out, "[1;36m - Door Usage ");
  out += content.period.startDate;
  out += " to ";
  out += content.period.endDate;
  out += ".";
  out += kLineEnd;

  appendSequence(out, "[2H ");
  appendSequence(out, "[0;31m");
  appendBoxEdge(out, '\xDA', '\xC2', '\xBF');

  appendSequence(out, "[3H \xB3");
  for (int half = 0; half < 2; ++half) {
    appendSequence(out, "[1;37;41m");
    out += kHeadingCell;
    appendSequence(out, "[0;31m\xB3");
  }
  out += kLineEnd;

  appendSequence(out, "[4H ");
  appendBoxEdge(out, '\xC0', '\xC1', '\xD9');

  for (int row = 1; row <= kDoorRowCount; ++row) {
    if (!doorRowWritten(content.doors, row)) continue;
    out += kEsc;
    out += '[';
    // Taken from the row number, not from the lines written so far: when row 2 is skipped, row 3
    // still goes to screen row 7.
    out += std::to_string(row + 4);
    out += "H   ";
    appendDoor(out, content, 2 * row - 1);
    appendDoor(out, content, 2 * row);
    out += kLineEnd;
  }

  appendSequence(out, "[0;31m  ");
  out.append(71, kRule);
  out += kLineEnd;
  appendSequence(out, "[0m   ");
  out += content.creditLine;
  out += kLineEnd;
  out += kLineEnd;
  appendSequence(out, "[0m@PAUSE@");
  out += kLineEnd;
  out += kLineEnd;
}

}  // namespace quenlark
