// The MONO bulletin, line by line. Box characters are single bytes of code
// page 437: C4 is the rule, B3 the bar, DA BF C0 D9 C2 C1 the corners and
// junctions.
#include "bulletin/mono_bulletin.h"

#include "bulletin/box_edge.h"
#include "bulletin/door_rows.h"

namespace quenlark {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadingCell = "        DOOR PROGRAM         USAGE ";

}  // namespace

void writeMonoBulletin(std::string& out, const BulletinContent& content) {
  out += "@CLS@";
  out += kLineEnd;

  out += "  ";
  out += content.title;
  out += " - Door Usage ";
  out += content.period.startDate;
  out += " to ";
  out += content.period.endDate;
  out += ".";
  out += kLineEnd;

  appendBoxEdge(out, '\xDA', '\xC2', '\xBF');
  out += '\xB3';
  out += kHeadingCell;
  out += '\xB3';
  out += kHeadingCell;
  out += '\xB3';
  out += kLineEnd;
  appendBoxEdge(out, '\xC0', '\xC1', '\xD9');

  for (int row = 1; row <= kDoorRowCount; ++row) {
    if (!doorRowWritten(content.doors, row)) continue;
    out += "  ";
    for (int number : {2 * row - 1, 2 * row}) {
      out += content.doors.door(number).displayName;
      out += content.usageTexts.door(number);
    }
    out += kLineEnd;
  }

  out.append(72, kRule);
  out += kLineEnd;
  out += "  ";
  out += content.creditLine;
  out += kLineEnd;
  out += kLineEnd;
  out += "@PAUSE@";
  out += kLineEnd;
}

}  // namespace quenlark
