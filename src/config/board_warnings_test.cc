// The warnings' texts, and the door table's own warnings.
#include "config/board_warnings.h"

#include <gtest/gtest.h>

#include "platform/conventions.h"

namespace quenlark {
namespace {

using Kind = BoardWarning::Kind;

BoardWarning warning(Kind kind, std::string file, int door = 0, std::string text = "",
                     int firstDoor = 0, std::uint64_t count = 0) {
  return {kind, std::move(file), door, std::move(text), firstDoor, count};
}

TEST(BoardWarnings, EachKindReadsAsItsLine) {
  struct Case {
    BoardWarning warning;
    std::string text;
  };
  const Case cases[] = {
      {warning(Kind::kLfLineEnds, "doors.cfg"),
       "doors.cfg: its lines end with LF alone, so it reads as one line: save it with CR "
       "LF line ends"},
      {warning(Kind::kLfLineEnds, "logs/CALLER.LOG "),
       "\"logs/CALLER.LOG \": its lines end with LF alone, so it reads as one line: save "
       "it with CR LF line ends"},
      {warning(Kind::kUtf16, "quenlark.cfg", 0, "", 0, 16),
       "quenlark.cfg: saved as UTF-16 (\"Unicode\"): save it as plain text (ANSI), " +
           std::string(kPlainTextAdvice)},
      {warning(Kind::kUtf16, "doors.cfg", 0, "", 0, 32),
       "doors.cfg: saved as UTF-32 (\"Unicode\"): save it as plain text (ANSI), " +
           std::string(kPlainTextAdvice)},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 2, "LORD "),
       "doors.cfg line 2 (door 2): the text \"LORD \" ends with a blank, which a log "
       "line "
       "must hold too"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 3, "\tLORD"),
       "doors.cfg line 3 (door 3): the text \"\\x09LORD\" begins with a blank, which a "
       "log "
       "line must hold too"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 4, " "),
       "doors.cfg line 4 (door 4): the text \" \" begins and ends with a blank, which a "
       "log line must hold too"},
      {warning(Kind::kDoorTextOneByte, "doors.cfg", 5, "C"),
       "doors.cfg line 5 (door 5): the text \"C\" is one character: it counts nothing"},
      {warning(Kind::kDoorTextRepeated, "doors.cfg", 6, "CHESS", 1),
       "doors.cfg line 6 (door 6): the text \"CHESS\" is door 1's too: both count the "
       "same lines"},
      {warning(Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 1),
       "doors.cfg: 1 line past the 100th, which a run never reads"},
      {warning(Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 7),
       "doors.cfg: 7 lines past the 100th, which a run never reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(warningText(c.warning), c.text);
  }
}

TEST(BoardWarnings, TheDoorTableWarnsDoorByDoor) {
  DoorTable doors;
  const char* texts[] = {"CHESS", "",     "C",     " ",    "LORD ",
                         "CHESS", "LORD", "CHESS", "LORD "};
  for (int number = 1; number <= 9; ++number)
    doors.door(number).matchText = texts[number - 1];
  BoardWarnings warnings;
  addDoorTableWarnings(doors, warnings);
  const BoardWarnings expected = {
      warning(Kind::kDoorTextOneByte, "doors.cfg", 3, "C"),
      warning(Kind::kDoorTextOneByte, "doors.cfg", 4, " "),
      warning(Kind::kDoorTextBlank, "doors.cfg", 4, " "),
      warning(Kind::kDoorTextBlank, "doors.cfg", 5, "LORD "),
      warning(Kind::kDoorTextRepeated, "doors.cfg", 6, "CHESS", 1),
      warning(Kind::kDoorTextRepeated, "doors.cfg", 8, "CHESS", 1),
      warning(Kind::kDoorTextBlank, "doors.cfg", 9, "LORD "),
      warning(Kind::kDoorTextRepeated, "doors.cfg", 9, "LORD ", 5),
  };
  EXPECT_EQ(warnings, expected);

  BoardWarnings none;
  addDoorTableWarnings(DoorTable{}, none);
  EXPECT_TRUE(none.empty());
}

TEST(BoardWarnings, UnicodeTextIsToldByItsMarkOrItsNuls) {
  using namespace std::string_literals;
  struct Case {
    std::string head;
    int width;
  };
  const Case cases[] = {
      {"\xFF\xFET\0e\0"s, 16},
      {"\xFE\xFF\0T\0e"s, 16},
      {"\xFF\xFE\0\0T\0\0\0"s, 32},
      {"\0\0\xFE\xFF\0\0\0T"s, 32},
      {"T\0e\0s\0t\0\r\0\n\0"s, 16},
      {"\0T\0e\0s\0t"s, 16},
      {"T\0\0\0e\0\0\0"s, 32},
      {"T\0e\0s\0t\0\r"s, 16},  // an odd byte at the end of the sample
      {"Test BBS\r\n"s, 0},
      {"T\0e\0st"s, 0},
      {"\0\0\0\0"s, 0},
      {"\xEF\xBB\xBFTest"s, 0},
      {"T"s, 0},
      {""s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.head));
    EXPECT_EQ(unicodeWidth(c.head), c.width);
  }
}

}  // namespace
}  // namespace quenlark
