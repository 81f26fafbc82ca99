// The warnings' texts, and the door table's own warnings.
#include "config/board_warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "config/door_table.h"
#include "platform/conventions.h"
#include "platform/run_stopped.h"
#include "text/memory_byte_source.h"
#include "text/text_reader.h"

namespace quenlark {
namespace {

using Kind = BoardWarning::Kind;

BoardWarning warning(Kind kind, std::string file, int door = 0, std::string text = "",
                     int firstDoor = 0, std::uint64_t count = 0, std::uint64_t line = 0,
                     std::string detail = "") {
  return {kind,      std::move(file), door, std::move(text),
          firstDoor, count,           line, std::move(detail)};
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
      {warning(Kind::kLogLfLineEnds, "CALLER.LOG", 0, "", 0, 25002, 25003),
       "CALLER.LOG: 25002 lines end with LF alone, the first of them line 25003, and LF "
       "is no line end to a run, so each runs on into the next line and the counts are "
       "too low: save it with CR LF line ends"},
      {warning(Kind::kLogLfLineEnds, "CALLER.LOG", 0, "", 0, 1, 7),
       "CALLER.LOG: 1 line ends with LF alone, the first of them line 7, and LF is no "
       "line end to a run, so each runs on into the next line and the counts are too "
       "low: save it with CR LF line ends"},
      {warning(Kind::kNoReportPeriod, "CALLER.LOG", 0, "", 0, 0),
       "CALLER.LOG: empty, so the bulletins show no report period: the log may have "
       "been emptied before the run; run Quenlark before the board's own maintenance "
       "empties or rotates it"},
      {warning(Kind::kNoReportPeriod, "CALLER.LOG", 0, "", 0, 3),
       "CALLER.LOG: 3 lines and none holds \"logged off at\", so the bulletins show no "
       "report period: the log may have been emptied before the run; run Quenlark "
       "before the board's own maintenance empties or rotates it"},
      {warning(Kind::kPathElsewhere, "quenlark.cfg", 0, "display\\DOORMONO.BBS", 0, 0, 4,
               "holds a backslash, which here is part of a file name, not a folder "
               "separator, so it names another file: write it as display/DOORMONO.BBS"),
       "quenlark.cfg line 4 (the MONO bulletin): the path \"display\\DOORMONO.BBS\" "
       "holds a backslash, which here is part of a file name, not a folder separator, "
       "so it names another file: write it as display/DOORMONO.BBS"},
      {warning(Kind::kSameBulletin, "quenlark.cfg", 0, "BULL.BBS"),
       "quenlark.cfg lines 4 and 5: the MONO and the ANSI bulletin are one file, "
       "\"BULL.BBS\", which ends up holding the ANSI bulletin, so MONO callers get its "
       "escape codes: give each bulletin a path of its own"},
      {warning(Kind::kNoDoorText, "doors.cfg"),
       "doors.cfg: no door text at all (the file is empty, or holds only blank lines or "
       "NULs), so the bulletins list no door: write one door text on each line"},
      {warning(Kind::kDoorLeftOut, "doors.cfg", 5, "LORD", 6),
       "doors.cfg line 5 is blank, so door 6 \"LORD\" beside it is not shown (a bulletin "
       "row shows only when its left door, an odd line, has a text): put a door text on "
       "line 5, or move the door there"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 2, "LORD "),
       "doors.cfg line 2 (door 2): the text \"LORD \" ends with a blank, so it counts "
       "only lines that hold the blank too: remove the blank"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 3, "\tLORD"),
       "doors.cfg line 3 (door 3): the text \"\\x09LORD\" begins with a blank, so it "
       "counts only lines that hold the blank too: remove the blank"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 4, " "),
       "doors.cfg line 4 (door 4): the text \" \" begins and ends with a blank, so it "
       "counts only lines that hold the blank too: remove the blank"},
      {warning(Kind::kDoorTextOneByte, "doors.cfg", 5, "C"),
       "doors.cfg line 5 (door 5): the text \"C\" is one character, so it counts no "
       "line: give the door a text of two characters or more"},
      {warning(Kind::kDoorTextRepeated, "doors.cfg", 6, "CHESS", 1),
       "doors.cfg line 6 (door 6): the text \"CHESS\" is door 1's too, so both count "
       "the same lines: remove one of them"},
      {warning(Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 1),
       "doors.cfg: 1 line past the 100th, so no door is read from it: keep to 100 "
       "lines"},
      {warning(Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 7),
       "doors.cfg: 7 lines past the 100th, so no door is read from them: keep to 100 "
       "lines"},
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

  // A table with no door text at all warns of that alone.
  BoardWarnings empty;
  addDoorTableWarnings(DoorTable{}, empty);
  EXPECT_EQ(empty, BoardWarnings{warning(Kind::kNoDoorText, "doors.cfg")});
}

using namespace std::string_literals;

// Block seams: one byte at a time, a few, and all at once.
constexpr size_t kBlockSizes[] = {1, 3, 256 * 1024};

TEST(BoardWarnings, QuenlarkCfgAsLoaded) {
  const std::string kFile = "quenlark.cfg";
  const struct {
    const char* name;
    std::string bytes;
    BoardWarnings warnings;
  } cases[] = {
      {"five CR LF lines", "T\r\nR\r\nlog\r\nmono\r\nansi\r\n", {}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBFT\r\nR\r\nlog\r\nmono\r\nansi\r\n", {}},
      {"an LF inside the fourth line",
       "T\r\nR\r\nlog\r\nmo\nno\r\nansi\r\n",
       {warning(Kind::kLfLineEnds, kFile)}},
      {"LF line ends after five lines: never read",
       "T\r\nR\r\nlog\r\nmono\r\nansi\r\nsix\nseven\n",
       {}},
      {"LF line ends from the fifth line",
       "T\r\nR\r\nlog\r\nmono\r\nansi\nsix\n",
       {warning(Kind::kLfLineEnds, kFile)}},
      {"both bulletins one path",
       "T\r\nR\r\nlog\r\nBULL\r\nBULL\r\n",
       {warning(Kind::kSameBulletin, kFile, 0, "BULL")}},
      {"a path this system reads otherwise on each of lines 3 to 5",
       "T\r\nR\r\nC:\\BBS\\CALLER.LOG\r\nout\\MONO.BBS\r\n ANSI.BBS \r\n",
       kSlashHelp
           ? BoardWarnings{}
           : BoardWarnings{warning(Kind::kPathElsewhere, kFile, 0, "C:\\BBS\\CALLER.LOG",
                                   0, 0, 3,
                                   "begins with a drive letter, and there are no drives "
                                   "here: "
                                   "write the path of the file on this system, absolute "
                                   "from / "
                                   "or relative to the board folder (CALLER.LOG for a "
                                   "file in "
                                   "the board folder)"),
                           warning(Kind::kPathElsewhere, kFile, 0, "out\\MONO.BBS", 0, 0,
                                   4,
                                   "holds a backslash, which here is part of a file "
                                   "name, not "
                                   "a folder separator, so it names another file: write "
                                   "it as "
                                   "out/MONO.BBS"),
                           warning(
                               Kind::kPathElsewhere, kFile, 0, " ANSI.BBS ", 0, 0, 5,
                               "has blanks at both ends, which here are part of the file "
                               "name, so it names another file: write it as ANSI.BBS")}},
      {"a backslash and a trailing blank", "T\r\nR\r\nlogs\\CALLER.LOG \r\nm\r\na\r\n",
       kSlashHelp
           ? BoardWarnings{}
           : BoardWarnings{warning(
                 Kind::kPathElsewhere, kFile, 0, "logs\\CALLER.LOG ", 0, 0, 3,
                 "holds a backslash and a blank at its end, which here are part of "
                 "the file name, so it names another file: write it as "
                 "logs/CALLER.LOG")}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, kFile, blockSize);
      Configuration configuration = loadConfiguration(reader);
      BoardWarnings warnings;
      addConfigurationWarnings(configuration, reader, warnings);
      EXPECT_EQ(warnings, c.warnings);
    }
  }
}

std::string numberedLines(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += "DOOR" + std::to_string(n) + "\r\n";
  return bytes;
}

TEST(BoardWarnings, DoorsCfgAsLoaded) {
  const std::string kFile = "doors.cfg";
  const struct {
    const char* name;
    std::string bytes;
    BoardWarnings warnings;
  } cases[] = {
      {"an empty file", "", {warning(Kind::kNoDoorText, kFile)}},
      {"blank lines and NULs alone",
       "\r\n\0\r\n\r\n"s,
       {warning(Kind::kNoDoorText, kFile)}},
      {"three good doors and a gap", "CHESS\r\n\r\nLORD\r\nBRE", {}},
      {"a gap on the left of a row",
       "CHESS\r\nTW\r\n\r\nLORD\r\n",
       {warning(Kind::kDoorLeftOut, kFile, 3, "LORD", 4)}},
      {"exactly 100 lines", numberedLines(100), {}},
      {"100 lines, then Ctrl-Z and more", numberedLines(100) + "\x1A" + "X\r\n", {}},
      {"an empty 101st line",
       numberedLines(100) + "\r\n",
       {warning(Kind::kLinesPastLimit, kFile, 0, "", 0, 1)}},
      {"103 lines, the last without a line end",
       numberedLines(102) + "LAST",
       {warning(Kind::kLinesPastLimit, kFile, 0, "", 0, 3)}},
      {"a trailing blank in door 3",
       "CHESS\r\nAB\r\nLORD \r\n",
       {warning(Kind::kDoorTextBlank, kFile, 3, "LORD ")}},
      {"the door table's warnings",
       "CHESS\r\nC\r\nCHESS\r\n",
       {warning(Kind::kDoorTextOneByte, kFile, 2, "C"),
        warning(Kind::kDoorTextRepeated, kFile, 3, "CHESS", 1)}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, kFile, blockSize);
      DoorTable doors;
      loadDoorTable(reader, doors);
      BoardWarnings warnings;
      addDoorFileWarnings(doors, reader, warnings);
      EXPECT_EQ(warnings, c.warnings);
    }
  }
}

TEST(BoardWarnings, CallerLogAsScanned) {
  const std::string kLog = "logs/CALLERS.LOG";
  BoardWarnings warnings;
  addCallerLogWarnings(kLog, 12, true, 0, 0, warnings);
  EXPECT_EQ(warnings, BoardWarnings{});
  addCallerLogWarnings(kLog, 0, false, 0, 0, warnings);
  addCallerLogWarnings(kLog, 40, false, 3, 38, warnings);
  const BoardWarnings expected = {
      warning(Kind::kNoReportPeriod, kLog, 0, "", 0, 0),
      warning(Kind::kNoReportPeriod, kLog, 0, "", 0, 40),
      warning(Kind::kLogLfLineEnds, kLog, 0, "", 0, 3, 38),
  };
  EXPECT_EQ(warnings, expected);
}

TEST(BoardWarnings, UnicodeTextIsToldByItsMarkOrItsNuls) {
  struct Case {
    std::string head;
    int width;
  };
  // FF FE opens both the UTF-16 and the UTF-32 little-endian mark, so the longer FF FE 00 00 must
  // win. Without a mark the NULs must keep a strict pattern: the text whose last two letters have
  // no NUL between them gives 0, as do four NULs with no letters at all.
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
