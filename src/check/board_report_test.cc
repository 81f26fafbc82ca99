// The set-up check's findings and report, from readings made in the test.
#include "check/board_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quenlark {
namespace {

using Kind = Finding::Kind;

// A reading of a good board: every file read, both bulletins placeable.
BoardReading goodBoard() {
  BoardReading reading;
  reading.configurationRead = reading.doorsRead = reading.logRead = true;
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
  reading.bulletins[0] = BulletinReading{"out/M.BBS", {}, {}};
  reading.bulletins[1] = BulletinReading{"out/A.BBS", {}, {}};
  return reading;
}

// One row of the table: a change to a good board and the single finding that must come of it. The
// name appears in the trace when the row fails.
struct Case {
  const char* name;
  std::function<void(BoardReading&)> change;
  Kind kind;
  std::string text;  // the one failure, finding or note it adds
};

// Sixty doors that counted nothing: the note is folded at blanks into lines
// of 80 columns at most, "note: " before the first and blanks before the
// others, and says the same words.
TEST(BoardReport, ALongListOfIdleDoorsIsFoldedToTheScreen) {
  BoardReading reading = goodBoard();
  std::string list;
  for (int number = 1; number <= 60; ++number) {
    reading.doors.door(number).matchText = "DOOR" + std::to_string(number);
    reading.counts.door(number) = 0;
    list += (number > 1 ? ", " : "") + std::to_string(number);
  }
  const std::string words =
      "60 doors counted no line: " + list +
      " (nobody may have played them; or their texts have the wrong "
      "case)";
  std::vector<Finding> findings = findingsOf(reading);
  auto idle = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.text.starts_with("60 doors counted no line: ");
  });
  ASSERT_NE(idle, findings.end());
  std::string report = checkReport(reading, findings, "\n", false);
  std::string shown = "note: " + idle->text;
  std::string joined;
  size_t lines = 0;
  for (size_t start = 0; start <= shown.size(); ++lines) {
    size_t end = std::min(shown.find('\n', start), shown.size());
    std::string line = shown.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(report.find("\n" + line + "\n"), std::string::npos) << line;
    if (lines > 0) {
      EXPECT_TRUE(line.starts_with("      ") && line[6] != ' ') << line;
      joined += ' ' + line.substr(6);
    } else {
      joined = line.substr(6);
    }
    start = end + 1;
  }
  EXPECT_GT(lines, 2u);
  EXPECT_EQ(joined, words);
}

TEST(BoardReport, EachFailureFindingAndNoteNamesItsPlace) {
  const Case cases[] = {
      {"a failure",
       [](BoardReading& r) { r.failures = {"File not found (reading CALLER.LOG)"}; },
       Kind::kFailure, "File not found (reading CALLER.LOG)"},
      {"the same failure twice (both bulletins one path)",
       [](BoardReading& r) {
         r.failures = {"Path not found (writing x/A)", "Path not found (writing x/A)"};
       },
       Kind::kFailure, "Path not found (writing x/A)"},
      {"a warning",
       [](BoardReading& r) {
         r.warnings = {
             {BoardWarning::Kind::kLfLineEnds, "doors.cfg", 0, "", 0, 0, 0, {}}};
       },
       Kind::kWarning,
       "doors.cfg: its lines end with LF alone, so it reads as one line: save it with CR "
       "LF line ends"},
      {"a byte-order mark", [](BoardReading& r) { r.doorMark = true; }, Kind::kNote,
       "doors.cfg: begins with a UTF-8 byte-order mark, which a run skips"},
      {"counted nothing",
       [](BoardReading& r) {
         r.counts.door(3) = 0;
         r.counts.door(2) = 0;
       },
       Kind::kNote,
       "2 doors counted no line: 2, 3 (nobody may have played them; or their texts\n"
       "      have the wrong case)"},
      {"a one-character door counts nothing without a note",
       [](BoardReading& r) {
         r.doors.door(5).matchText.assign(
             1, 'C');  // not = "C": GCC 12 warns falsely (-Wrestrict)
         r.doors.door(4).matchText = "TW";
         r.counts.door(4) = 0;
       },
       Kind::kNote,
       "1 door counted no line: 4 (nobody may have played it; or its text has the\n"
       "      wrong case)"},
      {"inside another", [](BoardReading& r) { r.insideOf[1] = {3}; }, Kind::kNote,
       "door 2 \"LORD\": stands inside the text of door 3, so the lines of door 3 count "
       "for door 2 too"},
      {"inside two others, quoted cut short",
       [](BoardReading& r) {
         r.doors.door(2).matchText = std::string(50, 'a');
         r.insideOf[1] = {3, 7};
       },
       Kind::kNote,
       "door 2 \"" + std::string(40, 'a') +
           "\"...: stands inside the texts of doors 3, 7, so the lines of doors 3, 7 "
           "count "
           "for door 2 too"},
      {"door 1's fixed texts", [](BoardReading& r) { r.doorOneFixedLines = 2; },
       Kind::kNote,
       "door 1 \"MESST\": counted 2 lines through its two fixed texts (Executed door: "
       "C:\\WELKAN\\MESST.BAT, and the same on D:)"},
      {"a log read once", [](BoardReading& r) { r.logReadOnce = true; }, Kind::kNote,
       "CALLER.LOG: not a regular file, so it was read once: the first lines that "
       "counted "
       "are not shown"},
      {"rewritten in place",
       [](BoardReading& r) { r.bulletins[1]->forecast.inPlace = true; }, Kind::kNote,
       "quenlark.cfg line 5: the ANSI bulletin \"out/A.BBS\" is rewritten in place, not "
       "replaced at once by a new file (it has more than one link or another owner, or "
       "its "
       "folder takes no new file)"},
      {"a title too wide",
       [](BoardReading& r) { r.configuration.title = std::string(43, 'T'); }, Kind::kNote,
       "quenlark.cfg line 1: the title is 43 characters, so the bulletins' header line "
       "is "
       "81 columns, wider than a caller's 80-column screen (a title of up to 42 fits)"},
      {"an ANSI bulletin taller than the screen",
       [](BoardReading& r) { r.doors.door(35).matchText = "LAST"; }, Kind::kNote,
       "the ANSI bulletin is 26 rows tall with door rows up to door 36, taller than a "
       "caller's 25-row screen: it fits up to door 34, and from door 35 on its rows fall "
       "below the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardReading reading = goodBoard();
    c.change(reading);
    if (reading.doors.door(35).matchText == "LAST") reading.counts.door(35) = 1;
    std::vector<Finding> findings = findingsOf(reading);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, c.kind);
    EXPECT_EQ(findings[0].text, c.text);
    EXPECT_EQ(checkStatus(findings), c.kind == Kind::kNote ? 0 : 1);
  }
}

TEST(BoardReport, AGoodBoardHasNoFindingAndTheTitleAtItsWidestFits) {
  BoardReading reading = goodBoard();
  // The last width that fits: the case table shows 43 characters giving 81 columns, so 42 fill the
  // 80 exactly.
  reading.configuration.title = std::string(42, 'T');
  reading.doors.door(33).matchText = "LAST";  // door rows up to 34 fit
  // Keeps door 33 from adding a note that it counted no line.
  reading.counts.door(33) = 1;
  std::vector<Finding> findings = findingsOf(reading);
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(checkStatus(findings), 0);
}

TEST(BoardReport, FailuresComeFirstThenFindingsThenNotes) {
  BoardReading reading = goodBoard();
  reading.doorMark = true;
  reading.warnings = {
      {BoardWarning::Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 2, 0, {}}};
  reading.failures = {"Path not found (writing out/M.BBS)"};
  std::vector<Finding> findings = findingsOf(reading);
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].kind, Kind::kFailure);
  EXPECT_EQ(findings[1].kind, Kind::kWarning);
  EXPECT_EQ(findings[2].kind, Kind::kNote);
  EXPECT_EQ(checkReport(reading, findings, "\n", true),
            "failure: Path not found (writing out/M.BBS)\n"
            "finding: doors.cfg: 2 lines past the 100th, so no door is read from them: "
            "keep to 100 "
            "lines\n");
  std::string report = checkReport(reading, findings, "\n");
  EXPECT_NE(
      report.find("\n"
                  "failure: Path not found (writing out/M.BBS)\n"
                  "finding: doors.cfg: 2 lines past the 100th, so no door is read from "
                  "them: keep to 100 "
                  "lines\n"
                  "note: doors.cfg: begins with a UTF-8 byte-order mark, which a run "
                  "skips\n"
                  "\n"
                  "1 failure, 1 finding, 1 note\n"),
      std::string::npos)
      << report;
  // Quiet and clean: nothing at all.
  BoardReading clean = goodBoard();
  EXPECT_EQ(checkReport(clean, findingsOf(clean), "\n", true), "");
}

TEST(BoardReport, ReportLaysOutSettingsPeriodDoorsAndFindings) {
  BoardReading reading = goodBoard();
  // The match ends at byte 30: 2 blanks, 15 bytes of "Executed door: " and 13 of the path. The x's
  // make the line far longer than the room left, and none of them may show.
  reading.firstLines[1] = Sighting{
      12, "  Executed door: C:\\DOORS\\LORD\\START.BAT " + std::string(60, 'x'), 30};
  // A match beyond the width: the part that ends with it is shown.
  reading.firstLines[2] =
      Sighting{13, std::string(100, 'y') + std::string(30, 'Q') + "zz", 130};
  // Quoted, this is 32 bytes, so the text column takes its full 24 and the text is cut. That
  // leaves 30 columns for each sighting: after "13: " come "..." and the last 23 Q's, without the
  // y's before them or the "zz" after.
  reading.doors.door(3).matchText = std::string(30, 'Q');
  // One line, to get the singular "1 line" in the note.
  reading.doorOneFixedLines = 1;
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
      "note: door 1 \"MESST\": counted 1 line through its two fixed texts (Executed "
      "door: C:\\WELKAN\\MESST.BAT, and the same on D:)\n"
      "\n"
      "0 findings, 1 note\n";
  // The whole report is compared, so a change to one blank, label or column width fails here and
  // needs the expected text changed with it.
  EXPECT_EQ(report, expected);
}

TEST(BoardReport, WithoutTheLogTheDoorTableHoldsOnlyTheTexts) {
  BoardReading reading = goodBoard();
  // The counts, usage texts and first lines stay filled in, so the flag alone must keep them out
  // of the table.
  reading.logRead = false;
  reading.failures = {"File not found (reading CALLER.LOG)"};
  std::string report = checkReport(reading, findingsOf(reading), "\n");
  // The widest quoted text is 7 bytes, so the header's "text" is padded to 7. The row's trimming
  // takes those blanks off again, which is why the line ends right after "text".
  EXPECT_NE(report.find("doors.cfg: 3 door(s)\n"
                        "door  text\n"
                        "   1  \"MESST\"\n"
                        "   2  \"LORD\"\n"
                        "   3  \"CHESS\"\n"),
            std::string::npos)
      << report;
  // The log section goes as a whole, and the period with it.
  EXPECT_EQ(report.find("Report period"), std::string::npos);
}

}  // namespace
}  // namespace quenlark
