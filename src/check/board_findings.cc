// The set-up check's findings: the failures a run would stop with, the
// warnings it would give, and notes on what may be fine.
#include <algorithm>

#include "analysis/caller_log_scan.h"
#include "bulletin/door_rows.h"
#include "check/board_report.h"
#include "config/board_files.h"
#include "run/exit_status.h"

namespace quenlark {

namespace {

// The columns of the bulletins' header line besides the title: "  ", then
// " - Door Usage ", two dates of 8 and " to ", ".", and the ANSI bulletin's
// one column of cursor move.
constexpr size_t kHeaderColumnsBesideTitle = 1 + 2 + 14 + 8 + 4 + 8 + 1;
constexpr size_t kScreenColumns = 80;
constexpr int kScreenRows = 25;
// The ANSI bulletin's rows: door row k at screen row k + 4, then the rule,
// the credit line, a blank line and the pause line.
constexpr int kAnsiRowsAfterDoorRows = 4;
// Follows from row k standing at screen row k + 4; the two must change together, as screenNotes
// builds the height from this value.
constexpr int kAnsiFirstDoorRow = 5;

// Joins in the order given, so {3, 17} gives "3, 17"; an empty list gives an empty string.
std::string numberList(const std::vector<int>& numbers) {
  std::string list;
  for (int number : numbers) {
    if (!list.empty()) list += ", ";
    list += std::to_string(number);
  }
  return list;
}

// A note folded at blanks into lines of the screen's width, "note: " before
// the first and as many blanks before the others.
std::string foldedNote(const std::string& text) {
  constexpr size_t kIndent = 6;  // "note: "
  std::string folded;
  size_t column = kIndent;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    size_t word = end - start;
    if (start > 0) {
      if (column + 1 + word > kScreenColumns) {
        folded += '\n' + std::string(kIndent, ' ');
        column = kIndent;
      } else {
        folded += ' ';
        ++column;
      }
    }
    folded.append(text, start, word);
    column += word;
    start = end + 1;
  }
  return folded;
}

std::string doorName(int number, const DoorEntry& door) {
  return "door " + std::to_string(number) + " " + quotedShort(door.matchText);
}

void add(std::vector<Finding>& findings, Finding::Kind kind, std::string text) {
  findings.push_back({kind, std::move(text)});
}

void doorNotes(const BoardReading& reading, std::vector<Finding>& notes) {
  const DoorTable& doors = reading.doors;
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::vector<int>& outers = reading.insideOf[number - 1];
    if (outers.empty()) continue;
    std::string those =
        outers.size() == 1 ? "door " + numberList(outers) : "doors " + numberList(outers);
    add(notes, Finding::Kind::kNote,
        doorName(number, doors.door(number)) + ": stands inside the text" +
            (outers.size() == 1 ? " of " : "s of ") + those + ", so the lines of " +
            those + " count for door " + std::to_string(number) + " too");
  }
  if (!reading.logRead) return;
  std::vector<int> idle;
  for (int number = 1; number <= kDoorCount; ++number) {
    const DoorEntry& door = doors.door(number);
    if (door.matchText.size() >= 2 && reading.counts.door(number) == 0)
      idle.push_back(number);
  }
  if (!idle.empty()) {
    bool one = idle.size() == 1;
    add(notes, Finding::Kind::kNote,
        foldedNote(std::to_string(idle.size()) + (one ? " door" : " doors") +
                   " counted no line: " + numberList(idle) +
                   (one ? " (nobody may have played it; or its text has the wrong case)"
                        : " (nobody may have played them; or their texts have the wrong "
                          "case)")));
  }
  if (reading.doorOneFixedLines > 0) {
    add(notes, Finding::Kind::kNote,
        doorName(1, doors.door(1)) + ": counted " +
            std::to_string(reading.doorOneFixedLines) +
            (reading.doorOneFixedLines == 1 ? " line" : " lines") +
            " through its two fixed texts (" + std::string(kDoorOneTexts[0]) +
            ", and the same on D:)");
  }
}

void screenNotes(const BoardReading& reading, std::vector<Finding>& notes) {
  if (reading.configurationRead) {
    size_t title = reading.configuration.title.size();
    size_t columns = title + kHeaderColumnsBesideTitle;
    if (columns > kScreenColumns) {
      add(notes, Finding::Kind::kNote,
          std::string(kConfigurationFile) + " line 1: the title is " +
              std::to_string(title) + " characters, so the bulletins' header line is " +
              std::to_string(columns) +
              " columns, wider than a caller's 80-column screen (a title of up to " +
              std::to_string(kScreenColumns - kHeaderColumnsBesideTitle) + " fits)");
    }
  }
  if (reading.doorsRead) {
    int lastRow = 1;
    for (int row = 1; row <= kDoorRowCount; ++row) {
      if (doorRowWritten(reading.doors, row)) lastRow = row;
    }
    int height = lastRow + kAnsiFirstDoorRow - 1 + kAnsiRowsAfterDoorRows;
    if (height > kScreenRows) {
      int fittingRows = kScreenRows - kAnsiRowsAfterDoorRows - kAnsiFirstDoorRow + 1;
      add(notes, Finding::Kind::kNote,
          "the ANSI bulletin is " + std::to_string(height) +
              " rows tall with door rows up to door " + std::to_string(2 * lastRow) +
              ", taller than a caller's 25-row screen: it fits up to door " +
              std::to_string(2 * fittingRows) + ", and from door " +
              std::to_string(2 * fittingRows + 1) + " on its rows fall below the screen");
    }
  }
}

void fileNotes(const BoardReading& reading, std::vector<Finding>& notes) {
  for (auto [mark, file] : {std::pair{reading.configurationMark, kConfigurationFile},
                            std::pair{reading.doorMark, kDoorFile}}) {
    if (mark) {
      add(notes, Finding::Kind::kNote,
          std::string(file) + ": begins with a UTF-8 byte-order mark, which a run skips");
    }
  }
  if (reading.logRead) {
    std::string log = reportedPath(reading.configuration.callerLogPath);
    if (reading.logReadOnce) {
      add(notes, Finding::Kind::kNote,
          log +
              ": not a regular file, so it was read once: the first lines that "
              "counted are not shown");
    }
  }
  const char* names[] = {"MONO", "ANSI"};
  for (int k = 0; k < 2; ++k) {
    const std::optional<BulletinReading>& bulletin = reading.bulletins[k];
    if (!bulletin || bulletin->forecast.failure || !bulletin->forecast.inPlace) continue;
    if (!bulletin->roomNote.empty()) {
      add(notes, Finding::Kind::kNote,
          "quenlark.cfg line " + std::to_string(4 + k) + ": the " + names[k] +
              " bulletin " + quotedPath(bulletin->path) +
              ": where its file system reserves no room (ext2, NFSv3, some FUSE and "
              "SMB mounts), a run stops: " +
              bulletin->roomNote);
    }
    add(notes, Finding::Kind::kNote,
        std::string(kConfigurationFile) + " line " + std::to_string(4 + k) + ": the " +
            names[k] + " bulletin " + quotedPath(bulletin->path) +
            " is rewritten in place, not replaced at once by a new file (it has more "
            "than one link or another owner, or its folder takes no new file)");
  }
}

}  // namespace

// Findings come in the order failures, warnings, notes, and each group keeps the order in which it
// was gathered.
std::vector<Finding> findingsOf(const BoardReading& reading) {
  std::vector<Finding> findings;
  for (const std::string& failure : reading.failures) {
    // Two steps of the reading can stop with the same message; the first is kept. Only failures
    // are in the list at this point, so a warning with equal text cannot hide one.
    bool repeated = std::any_of(findings.begin(), findings.end(),
                                [&](const Finding& f) { return f.text == failure; });
    if (!repeated) add(findings, Finding::Kind::kFailure, failure);
  }
  for (const BoardWarning& warning : reading.warnings) {
    add(findings, Finding::Kind::kWarning, warningText(warning));
  }
  fileNotes(reading, findings);
  // The log is scanned even when doors.cfg failed, so logRead alone does not vouch for the door
  // table.
  if (reading.doorsRead) doorNotes(reading, findings);
  screenNotes(reading, findings);
  return findings;
}

// Warnings fail the check just as failures do, while a list of notes alone, or an empty one,
// counts as finished.
int checkStatus(const std::vector<Finding>& findings) {
  bool found = std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.kind != Finding::Kind::kNote;
  });
  return found ? kExitFailed : kExitFinished;
}

}  // namespace quenlark
