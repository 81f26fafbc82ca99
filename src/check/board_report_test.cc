// The set-up check's findings and report, from readings made in the test.
#include "check/board_report.h"

#include <gtest/gtest.h>

#include <functional>

namespace quenlark {
namespace {

// A reading of a good board: every file read, both bulletins placeable.
BoardReading goodBoard() {
  BoardReading reading;
  reading.configurationMarks.read = reading.doorMarks.read = reading.logMarks.read = true;
  reading.configuration = {"Board", "", "CALLER.LOG", "out/M.BBS", "out/A.BBS"};
  const char* texts[] = {"MESST", "LORD", "CHESS"};
  for (int number = 1; number <= 3; ++number) {
    DoorEntry& door = reading.doors.door(number);
    door.matchText = texts[number - 1];
    reading.counts.door(number) = 4;
    reading.usageTexts.door(number) = "4      ";
    std::string line = "  Executed door: C:\\" + door.matchText;
    reading.firstLines[number - 1] = Sighting{7, line, line.size()};
  }
  reading.period = {"12-01-94", "12-02-94"};
  reading.logLines = 40;
  reading.doorOneFixedLines = 2;
  reading.bulletins[0] = BulletinReading{"out/M.BBS", NewFilePlace::kWritable, ""};
  reading.bulletins[1] = BulletinReading{"out/A.BBS", NewFilePlace::kWritable, ""};
  return reading;
}

struct Case {
  const char* name;
  std::function<void(BoardReading&)> change;
  bool mistake;
  std::string text;  // the one finding or note it adds
};

TEST(BoardReport, EachFindingAndNoteNamesItsPlace) {
  const std::string doorOneNote =
      "door 1 \"MESST\": counted 2 line(s) through its two fixed texts (Executed door: "
      "C:\\WELKAN\\MESST.BAT, and the same on D:)";
  const Case cases[] = {
      {"LF setting file", [](BoardReading& r) { r.configurationMarks.firstLfLine = 1; },
       true,
       "quenlark.cfg line 1: its lines end with LF alone, so it reads as one line; save "
       "it "
       "with CR LF line ends (unix2dos quenlark.cfg)"},
      {"LF door list", [](BoardReading& r) { r.doorMarks.firstLfLine = 1; }, true,
       "doors.cfg line 1: its lines end with LF alone, so it reads as one line; save it "
       "with CR LF line ends (unix2dos doors.cfg)"},
      {"LF log", [](BoardReading& r) { r.logMarks.firstLfLine = 3; }, true,
       "CALLER.LOG line 3: its lines end with LF alone, so it reads as one line; save it "
       "with CR LF line ends (unix2dos CALLER.LOG)"},
      {"byte-order mark", [](BoardReading& r) { r.doorMarks.byteOrderMark = true; }, true,
       "doors.cfg: begins with a UTF-8 byte-order mark; save it without one"},
      {"trailing blank", [](BoardReading& r) { r.doors.door(2).matchText = "LORD "; },
       true,
       "doors.cfg line 2 (door 2): the text \"LORD \" ends with a blank, which a log "
       "line "
       "must hold too"},
      {"leading tab", [](BoardReading& r) { r.doors.door(2).matchText = "\tLORD"; }, true,
       "doors.cfg line 2 (door 2): the text \"\\x09LORD\" begins with a blank, which a "
       "log "
       "line must hold too"},
      {"one character",
       [](BoardReading& r) {
         r.doors.door(3).matchText.assign(1, 'C');
         r.counts.door(3) = 0;
       },
       true,
       "doors.cfg line 3 (door 3): the text \"C\" is one character: it counts nothing"},
      {"same text", [](BoardReading& r) { r.doors.door(3).matchText = "LORD"; }, true,
       "doors.cfg line 3 (door 3): the same text as door 2"},
      {"past the 100th", [](BoardReading& r) { r.doorLinesPastLimit = 5; }, true,
       "doors.cfg: 5 line(s) past the 100th, ignored"},
      {"folder missing",
       [](BoardReading& r) { r.bulletins[0]->place = NewFilePlace::kFolderMissing; },
       true,
       "quenlark.cfg line 4: the MONO bulletin \"out/M.BBS\": its folder does not exist"},
      {"folder read-only",
       [](BoardReading& r) { r.bulletins[1]->place = NewFilePlace::kFolderReadOnly; },
       true,
       "quenlark.cfg line 5: the ANSI bulletin \"out/A.BBS\": its folder cannot take a "
       "new "
       "file"},
      {"names a folder",
       [](BoardReading& r) { r.bulletins[1]->place = NewFilePlace::kNamesAFolder; }, true,
       "quenlark.cfg line 5: the ANSI bulletin \"out/A.BBS\": names a folder"},
      {"empty path", [](BoardReading& r) { r.bulletins[1]->path = ""; }, true,
       "quenlark.cfg line 5: the ANSI bulletin \"\": the path is empty"},
      {"names an input",
       [](BoardReading& r) { r.bulletins[0]->namesInput = "doors.cfg"; }, true,
       "quenlark.cfg line 4: the MONO bulletin \"out/M.BBS\": names the input doors.cfg, "
       "which a run refuses to overwrite"},
      {"counted nothing", [](BoardReading& r) { r.counts.door(3) = 0; }, false,
       "door 3 \"CHESS\": counted no line (nobody may have played it; or its text has "
       "the "
       "wrong case)"},
      {"inside another", [](BoardReading& r) { r.doors.door(3).matchText = "LORD2"; },
       false,
       "door 2 \"LORD\": stands inside door 3's text \"LORD2\", so door 3's lines count "
       "for "
       "both"},
      {"no log-off line", [](BoardReading& r) { r.period = {}; }, false,
       "CALLER.LOG: no line holds \"logged off at\", so the report period stays empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardReading reading = goodBoard();
    c.change(reading);
    std::vector<Finding> findings = findingsOf(reading);
    ASSERT_EQ(findings.size(), 2u);
    // Findings come before notes; door 1's note is always there.
    const Finding& added = findings[c.mistake                         ? 0
                                    : findings[0].text == doorOneNote ? 1
                                                                      : 0];
    EXPECT_EQ(added.mistake, c.mistake);
    EXPECT_EQ(added.text, c.text);
    EXPECT_EQ(checkStatus(reading, findings), c.mistake ? 1 : 0);
  }
}

TEST(BoardReport, AGoodBoardHasOnlyDoorOnesNote) {
  BoardReading reading = goodBoard();
  std::vector<Finding> findings = findingsOf(reading);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_FALSE(findings[0].mistake);
  EXPECT_EQ(checkStatus(reading, findings), 0);
  reading.failure = "File not found (reading CALLER.LOG)";
  EXPECT_EQ(checkStatus(reading, findings), 1);
}

TEST(BoardReport, ALogReadOnceSaysWhyItsFirstLinesAreMissing) {
  BoardReading reading = goodBoard();
  reading.logReadOnce = true;
  std::vector<Finding> findings = findingsOf(reading);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].text,
            "CALLER.LOG: not a regular file, so it was read once: the first lines that "
            "counted are not shown");
  EXPECT_EQ(checkStatus(reading, findings), 0);
}

TEST(BoardReport, QuotedValuesShowBlanksAndOddBytes) {
  EXPECT_EQ(quotedValue(" LORD "), "\" LORD \"");
  EXPECT_EQ(quotedValue(""), "\"\"");
  EXPECT_EQ(quotedValue("C:\\BBS\\CALLER.LOG"), "\"C:\\BBS\\CALLER.LOG\"");
  EXPECT_EQ(quotedValue(std::string("A\tB\nC\rD\x7F\x1B\xEF\xBB\xBF\x80 ", 14)),
            "\"A\\x09B\\x0AC\\x0DD\\x7F\\x1B\\xEF\\xBB\\xBF\\x80 \"");
}

TEST(BoardReport, ReportLaysOutSettingsPeriodDoorsAndFindings) {
  BoardReading reading = goodBoard();
  reading.doors.door(3).matchText = std::string(30, 'Q');
  reading.firstLines[1] = Sighting{
      12, "  Executed door: C:\\DOORS\\LORD\\START.BAT " + std::string(60, 'x'), 30};
  // A match beyond the width: the part that ends with it is shown.
  reading.firstLines[2] =
      Sighting{13, std::string(100, 'y') + std::string(30, 'Q') + "zz", 130};
  reading.doors.door(3).matchText = std::string(30, 'Q');
  std::string report = checkReport(reading, findingsOf(reading), "\n");
  const std::string expected =
      "Quenlark " QUENLARK_TEST_VERSION
      " set-up check: the board as a run reads it; no file is written\n"
      "\n"
      "quenlark.cfg, as read:\n"
      "  1 title          \"Board\"\n"
      "  2 reserved       \"\"\n"
      "  3 caller log     \"CALLER.LOG\"\n"
      "  4 MONO bulletin  \"out/M.BBS\"\n"
      "  5 ANSI bulletin  \"out/A.BBS\"\n"
      "\n"
      "Caller log \"CALLER.LOG\": 40 line(s) read\n"
      "Report period: \"12-01-94\" to \"12-02-94\"\n"
      "\n"
      "doors.cfg: 3 door(s)\n"
      "door  text                      count  usage      first line that counted\n"
      "   1  \"MESST\"                       4  \"4      \"  7: Executed door: "
      "C:\\MESST\n"
      "   2  \"LORD\"                        4  \"4      \"  12: ...ted door: "
      "C:\\DOORS\\LORD\n"
      "   3  \"QQQQQQQQQQQQQQQQQQQQ...      4  \"4      \"  13: "
      "...QQQQQQQQQQQQQQQQQQQQQQQ\n"
      "\n"
      "note: door 1 \"MESST\": counted 2 line(s) through its two fixed texts (Executed "
      "door: C:\\WELKAN\\MESST.BAT, and the same on D:)\n"
      "\n"
      "0 findings, 1 note\n";
  EXPECT_EQ(report, expected);
}

}  // namespace
}  // namespace quenlark
