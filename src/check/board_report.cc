// The set-up check's report: the settings, the period, the door table and
// the findings, as plain text for a terminal or a file.
#include "check/board_report.h"

#include <algorithm>

#include "build_version.h"
#include "platform/file_messages.h"

namespace quenlark {

namespace {

constexpr size_t kScreenWidth = 80;
constexpr size_t kDoorTextColumn = 24;  // the widest quoted text before a cut

std::string padRight(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string padLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

class ReportWriter {
 public:
  explicit ReportWriter(std::string_view newline) : newline_(newline) {}
  void line(std::string_view text = "") {
    text_ += text;
    text_ += newline_;
  }
  // A table row, cut to the screen's width.
  void row(std::string_view text) { line(text.substr(0, kScreenWidth)); }
  std::string take() { return std::move(text_); }

 private:
  std::string_view newline_;
  std::string text_;
};

void settingsSection(const BoardReading& reading, ReportWriter& out) {
  const Configuration& c = reading.configuration;
  // The title and the reserved line are code page 437 text; the rest are
  // paths, shown as the system names files.
  const std::pair<std::string_view, std::string> settings[] = {
      {"1 title        ", quotedValue(c.title)},
      {"2 reserved     ", quotedValue(c.reservedLine)},
      {"3 caller log   ", quotedPath(c.callerLogPath)},
      {"4 MONO bulletin", quotedPath(c.monoBulletinPath)},
      {"5 ANSI bulletin", quotedPath(c.ansiBulletinPath)},
  };
  out.line("quenlark.cfg, as read:");
  for (const auto& [label, value] : settings) {
    out.line("  " + std::string(label) + "  " + value);
  }
  out.line();
}

void logSection(const BoardReading& reading, ReportWriter& out) {
  out.line("Caller log " + quotedPath(reading.configuration.callerLogPath) + ": " +
           std::to_string(reading.logLines) + " line(s) read");
  out.line("Report period: " + quotedValue(reading.period.startDate) + " to " +
           quotedValue(reading.period.endDate));
  out.line();
}

// The first counting line in `width` columns: from its first non-blank byte,
// or, when the text that counted lies further on, the part that ends with it.
std::string sightingText(const Sighting& sighting, size_t width) {
  std::string number = std::to_string(sighting.lineNumber) + ": ";
  if (width <= number.size() + 3) return number.substr(0, width);
  width -= number.size();
  std::string_view line = sighting.line;
  size_t matchEnd = std::min(sighting.matchEnd, line.size());
  size_t start = 0;
  while (start < line.size() && start + 1 < matchEnd &&
         (line[start] == ' ' || line[start] == '\t'))
    ++start;
  std::string upToMatch = visibleBytes(line.substr(start, matchEnd - start));
  std::string shown = upToMatch + visibleBytes(line.substr(matchEnd));
  if (upToMatch.size() <= width) return number + shown.substr(0, width);
  return number + "..." + upToMatch.substr(upToMatch.size() - (width - 3));
}

void doorSection(const BoardReading& reading, ReportWriter& out) {
  int doors = 0;
  size_t textWidth = 6;
  for (const DoorEntry& door : reading.doors.entries) {
    if (door.matchText.empty()) continue;
    ++doors;
    textWidth = std::max(textWidth, quotedValue(door.matchText).size());
  }
  textWidth = std::min(textWidth, kDoorTextColumn);
  out.line("doors.cfg: " + std::to_string(doors) + " door(s)");
  if (doors == 0) return out.line();
  std::string header = "door  " + padRight("text", textWidth) + "  count  usage      ";
  out.row(header + "first line that counted");
  for (int number = 1; number <= kDoorCount; ++number) {
    const DoorEntry& door = reading.doors.door(number);
    if (door.matchText.empty()) continue;
    std::string text = quotedValue(door.matchText);
    if (text.size() > textWidth) text = text.substr(0, textWidth - 3) + "...";
    std::string row =
        padLeft(std::to_string(number), 4) + "  " + padRight(text, textWidth);
    if (reading.logMarks.read) {
      row += "  " + padLeft(std::to_string(reading.counts.door(number)), 5) + "  " +
             quotedValue(reading.usageTexts.door(number)) + "  ";
      const auto& sighting = reading.firstLines[number - 1];
      row += sighting ? sightingText(*sighting,
                                     kScreenWidth - std::min(row.size(), kScreenWidth))
                      : "-";
    }
    out.row(row);
  }
  out.line();
}

std::string counted(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string quotedPath(std::string_view path) { return '"' + printablePath(path) + '"'; }

std::string checkReport(const BoardReading& reading, const std::vector<Finding>& findings,
                        std::string_view newline) {
  ReportWriter out(newline);
  out.line("Quenlark " QUENLARK_VERSION
           " set-up check: the board as a run reads it; no file is written");
  out.line();
  if (reading.configurationMarks.read) settingsSection(reading, out);
  if (reading.logMarks.read) logSection(reading, out);
  if (reading.doorMarks.read) doorSection(reading, out);
  size_t mistakes = 0;
  for (const Finding& finding : findings) {
    out.line(std::string(finding.mistake ? "finding: " : "note: ") + finding.text);
    if (finding.mistake) ++mistakes;
  }
  if (!reading.failure.empty()) out.line("failure: " + reading.failure);
  std::string summary = counted(mistakes, "finding", "findings") + ", " +
                        counted(findings.size() - mistakes, "note", "notes");
  if (!reading.failure.empty()) summary += ", and a failure stopped the check";
  if (!findings.empty() || !reading.failure.empty()) out.line();
  out.line(summary);
  return out.take();
}

}  // namespace quenlark
