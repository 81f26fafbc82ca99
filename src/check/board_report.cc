// The set-up check's report: the settings, the period, the door table and
// the findings, as plain text for a terminal or a file.
#include "check/board_report.h"

#include <algorithm>

#include "build_version.h"
#include "config/board_files.h"
#include "platform/file_messages.h"

namespace quenlark {

namespace {

// Lays out a board reading and its findings as text and hands it to a ConsoleSink one line at a
// time. writeCheckReport sets the order: a heading, the settings, log and door sections whose
// inputs were read, then the labelled findings and a line of totals. The section functions only
// format what the BoardReading already holds and pass it to one shared ReportWriter, which adds
// the newline. Table rows also go through its cut to the screen's width. checkReport runs the same
// path into a string.
constexpr size_t kScreenWidth = 80;
constexpr size_t kDoorTextColumn = 24;  // the widest quoted text before a cut

std::string padRight(std::string text, size_t width) {
  // Without this test, resize would cut a text that is already wider than the column.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string padLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Writes the report a line at a time.
class ReportWriter {
 public:
  ReportWriter(std::string_view newline, ConsoleSink& sink)
      : newline_(newline), sink_(sink) {}
  void line(std::string_view text = "") {
    std::string out(text);
    out += newline_;
    sink_.write(out);
  }
  // A table row, cut to the screen's width, without blanks at its end.
  void row(std::string_view text) {
    // The cut comes before the trimming, so blanks that the cut leaves at the end go too.
    text = text.substr(0, kScreenWidth);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    line(text);
  }

 private:
  // Only a view, so the caller's newline text must outlive the writer.
  std::string_view newline_;
  ConsoleSink& sink_;
};

class StringSink : public ConsoleSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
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
  out.line(std::string(kConfigurationFile) + ", as read:");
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
  // Too narrow for even one byte after "...": the number alone is shown, cut to fit. Past this
  // test at least 4 columns remain, so width - 3 below can't wrap round.
  if (width <= number.size() + 3) return number.substr(0, width);
  width -= number.size();
  std::string_view line = sighting.line;
  // The line is kept only up to kSightingBytes, so the end is clamped to it. A start past the end
  // would make substr throw.
  size_t matchEnd = std::min(sighting.matchEnd, line.size());
  size_t start = 0;
  // Stops one byte short of the match's end, so a match made of blanks still shows something and
  // matchEnd - start stays at zero or more.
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
  out.line(std::string(kDoorFile) + ": " + std::to_string(doors) + " door(s)");
  if (doors == 0) return out.line();
  std::string header = "door  " + padRight("text", textWidth);
  if (reading.logRead) header += "  count  usage      first line that counted";
  out.row(header);
  for (int number = 1; number <= kDoorCount; ++number) {
    const DoorEntry& door = reading.doors.door(number);
    if (door.matchText.empty()) continue;
    std::string text = quotedValue(door.matchText);
    if (text.size() > textWidth) text = text.substr(0, textWidth - 3) + "...";
    std::string row =
        padLeft(std::to_string(number), 4) + "  " + padRight(text, textWidth);
    if (reading.logRead) {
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

std::string quotedShort(std::string_view value, size_t limit) {
  // The limit counts the value's own bytes, before quotedValue adds its quotes.
  if (value.size() <= limit) return quotedValue(value);
  return quotedValue(value.substr(0, limit)) + "...";
}

void writeCheckReport(const BoardReading& reading, const std::vector<Finding>& findings,
                      std::string_view newline, bool quiet, ConsoleSink& sink) {
  ReportWriter out(newline, sink);
  if (!quiet) {
    out.line("Quenlark " QUENLARK_VERSION
             " set-up check: the board as a run reads it; no file is written");
    out.line();
    if (reading.configurationRead) settingsSection(reading, out);
    if (reading.logRead) logSection(reading, out);
    if (reading.doorsRead) doorSection(reading, out);
  }
  size_t counts[3] = {0, 0, 0};
  static constexpr std::string_view kLabels[3] = {"failure: ", "finding: ", "note: "};
  for (const Finding& finding : findings) {
    size_t kind = static_cast<size_t>(finding.kind);
    ++counts[kind];
    if (quiet && finding.kind == Finding::Kind::kNote) continue;
    // A long note comes folded into lines.
    std::string_view text = finding.text;
    std::string label(kLabels[kind]);
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n')) {
      out.line(label + std::string(text.substr(0, end)));
      text.remove_prefix(end + 1);
      label.clear();
    }
    out.line(label + std::string(text));
  }
  if (quiet) return;
  std::string summary;
  if (counts[0] > 0) summary = counted(counts[0], "failure", "failures") + ", ";
  summary += counted(counts[1], "finding", "findings") + ", " +
             counted(counts[2], "note", "notes");
  if (!findings.empty()) out.line();
  out.line(summary);
}

std::string checkReport(const BoardReading& reading, const std::vector<Finding>& findings,
                        std::string_view newline, bool quiet) {
  StringSink sink;
  writeCheckReport(reading, findings, newline, quiet, sink);
  // The text is a member of the sink, not a local variable, so without the move it would be
  // copied.
  return std::move(sink.text);
}

}  // namespace quenlark
