// The set-up check's findings: the mistakes and notes in what was read.
#include <algorithm>

#include "check/board_report.h"
#include "platform/file_messages.h"
#include "run/exit_status.h"

namespace quenlark {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string doorLine(int number) {
  return "doors.cfg line " + std::to_string(number) + " (door " + std::to_string(number) +
         ")";
}

std::string doorName(int number, const DoorEntry& door) {
  return "door " + std::to_string(number) + " " + quotedValue(door.matchText);
}

std::string lfFinding(std::string_view file, std::uint64_t line) {
  return std::string(file) + " line " + std::to_string(line) +
         ": its lines end with LF alone, so it reads as one line; save it with CR LF "
         "line ends (unix2dos " +
         std::string(file) + ")";
}

void fileFindings(std::string_view file, const FileMarks& marks,
                  std::vector<Finding>& findings) {
  if (marks.byteOrderMark) {
    findings.push_back({true, std::string(file) +
                                  ": begins with a UTF-8 byte-order mark; save it "
                                  "without one"});
  }
  if (marks.firstLfLine != 0) {
    findings.push_back({true, lfFinding(file, marks.firstLfLine)});
  }
}

// The findings of one door's text against itself and the doors before it.
void doorTextFindings(const DoorTable& doors, int number,
                      std::vector<Finding>& findings) {
  const std::string& text = doors.door(number).matchText;
  if (text.size() == 1) {
    findings.push_back({true, doorLine(number) + ": the text " + quotedValue(text) +
                                  " is one character: it counts nothing"});
  }
  bool blankFirst = isBlank(text.front()), blankLast = isBlank(text.back());
  if (blankFirst || blankLast) {
    std::string where = blankFirst && blankLast ? "begins and ends"
                        : blankFirst            ? "begins"
                                                : "ends";
    findings.push_back({true, doorLine(number) + ": the text " + quotedValue(text) + " " +
                                  where +
                                  " with a blank, which a log line must hold too"});
  }
  for (int other = 1; other < number; ++other) {
    if (doors.door(other).matchText == text) {
      findings.push_back(
          {true, doorLine(number) + ": the same text as door " + std::to_string(other)});
      break;
    }
  }
}

// A door's text inside another door's longer text: that door's lines count
// for both.
void insideNotes(const DoorTable& doors, int number, std::vector<Finding>& notes) {
  const std::string& text = doors.door(number).matchText;
  if (text.size() < 2) return;
  for (int other = 1; other <= kDoorCount; ++other) {
    const std::string& outer = doors.door(other).matchText;
    if (outer.size() <= text.size() || outer.find(text) == std::string::npos) continue;
    notes.push_back({false, doorName(number, doors.door(number)) +
                                ": stands inside door " + std::to_string(other) +
                                "'s text " + quotedValue(outer) + ", so door " +
                                std::to_string(other) + "'s lines count for both"});
  }
}

void doorFindings(const BoardReading& reading, std::vector<Finding>& findings) {
  const DoorTable& doors = reading.doors;
  for (int number = 1; number <= kDoorCount; ++number) {
    const DoorEntry& door = doors.door(number);
    if (door.matchText.empty()) continue;
    doorTextFindings(doors, number, findings);
    insideNotes(doors, number, findings);
    if (reading.logMarks.read && door.matchText.size() >= 2 &&
        reading.counts.door(number) == 0) {
      findings.push_back({false, doorName(number, door) +
                                     ": counted no line (nobody may have played it; "
                                     "or its text has the wrong case)"});
    }
  }
  if (reading.doorLinesPastLimit > 0) {
    findings.push_back({true, "doors.cfg: " + std::to_string(reading.doorLinesPastLimit) +
                                  " line(s) past the 100th, ignored"});
  }
}

void logFindings(const BoardReading& reading, std::vector<Finding>& findings) {
  if (!reading.logMarks.read) return;
  std::string log = reportedPath(reading.configuration.callerLogPath);
  fileFindings(log, reading.logMarks, findings);
  if (reading.period.startDate.empty()) {
    findings.push_back({false, log + ": no line holds \"logged off at\", so the report "
                                     "period stays empty"});
  }
  if (reading.logReadOnce) {
    findings.push_back({false, log + ": not a regular file, so it was read once: the "
                                     "first lines that counted are not shown"});
    return;
  }
  const DoorEntry& doorOne = reading.doors.door(1);
  if (doorOne.matchText.size() >= 2) {
    findings.push_back({false, doorName(1, doorOne) + ": counted " +
                                   std::to_string(reading.doorOneFixedLines) +
                                   " line(s) through its two fixed texts (" +
                                   std::string(kDoorOneTexts[0]) +
                                   ", and the same on D:)"});
  }
}

void bulletinFindings(const BulletinReading& bulletin, int line, std::string_view name,
                      std::vector<Finding>& findings) {
  std::string where = "quenlark.cfg line " + std::to_string(line) + ": the " +
                      std::string(name) + " bulletin " + quotedPath(bulletin.path);
  if (bulletin.path.empty()) {
    findings.push_back({true, where + ": the path is empty"});
    return;
  }
  switch (bulletin.place) {
    case NewFilePlace::kFolderMissing:
      findings.push_back({true, where + ": its folder does not exist"});
      break;
    case NewFilePlace::kFolderReadOnly:
      findings.push_back({true, where + ": its folder cannot take a new file"});
      break;
    case NewFilePlace::kNamesAFolder:
      findings.push_back({true, where + ": names a folder"});
      break;
    case NewFilePlace::kWritable:
      break;
  }
  if (!bulletin.namesInput.empty()) {
    findings.push_back({true, where + ": names the input " + bulletin.namesInput +
                                  ", which a run refuses to overwrite"});
  }
}

}  // namespace

std::vector<Finding> findingsOf(const BoardReading& reading) {
  std::vector<Finding> findings;
  fileFindings("quenlark.cfg", reading.configurationMarks, findings);
  fileFindings("doors.cfg", reading.doorMarks, findings);
  if (reading.doorMarks.read) doorFindings(reading, findings);
  logFindings(reading, findings);
  if (reading.bulletins[0]) bulletinFindings(*reading.bulletins[0], 4, "MONO", findings);
  if (reading.bulletins[1]) bulletinFindings(*reading.bulletins[1], 5, "ANSI", findings);
  std::stable_partition(findings.begin(), findings.end(),
                        [](const Finding& finding) { return finding.mistake; });
  return findings;
}

int checkStatus(const BoardReading& reading, const std::vector<Finding>& findings) {
  bool mistake = std::any_of(findings.begin(), findings.end(),
                             [](const Finding& finding) { return finding.mistake; });
  return mistake || !reading.failure.empty() ? kExitFailed : kExitFinished;
}

}  // namespace quenlark
