// libFuzzer target: arbitrary bytes as quenlark.cfg, doors.cfg and the caller
// log, through the real reader, loaders, scan, usage texts and both bulletin
// writers in memory, with the run's invariants checked against a plain model.
//
// Input layout: one byte that picks the reader's block sizes, then the three
// files separated by kSeparator (missing parts are empty files).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "bulletin/ansi_bulletin.h"
#include "bulletin/door_rows.h"
#include "bulletin/mono_bulletin.h"
#include "bulletin/usage_text.h"
#include "config/configuration.h"
#include "config/credit_line.h"
#include "config/door_table.h"
#include "platform/run_stopped.h"
#include "text/memory_byte_source.h"
#include "text/text_reader.h"

namespace {

using quenlark::DoorCounts;
using quenlark::DoorTable;
using quenlark::kDoorCount;
using quenlark::UsageTexts;

constexpr std::string_view kSeparator = "\x1E\x1E\x1E";
constexpr std::string_view kPhrase = "logged off at";
constexpr std::string_view kDoorOneTexts[] = {
    "Executed door: C:\\WELKAN\\MESST.BAT",
    "Executed door: D:\\WELKAN\\MESST.BAT",
};

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Lines by the board's byte rules, one byte at a time: CR or CR LF ends a
// line, an LF is text and so is a CR right after a stored LF, a NUL is
// dropped (but still stands between its neighbours), a Ctrl-Z ends the file.
std::vector<std::string> plainLines(std::string_view bytes, size_t lineLimit) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < lineLimit && at < bytes.size() && bytes[at] != 26) {
    std::string line;
    bool afterStoredLf = false;
    bool ended = false;
    while (at < bytes.size()) {
      char byte = bytes[at++];
      if (byte == 0) {
        afterStoredLf = false;
      } else if (byte == 13 && !afterStoredLf) {
        if (at < bytes.size() && bytes[at] == 10) ++at;
        break;
      } else if (byte == 26) {
        ended = true;
        break;
      } else {
        line += byte;
        afterStoredLf = byte == 10;
      }
    }
    lines.push_back(line);
    if (ended) break;
  }
  return lines;
}

// A setting file's lines: a byte-order mark as its first three bytes is
// skipped, the caller log's is text.
std::vector<std::string> settingLines(std::string_view bytes, size_t lineLimit) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return plainLines(bytes, lineLimit);
}

std::string_view plainDate(std::string_view line) {
  if (line.size() > 15) line = line.substr(line.size() - 15);
  return line.substr(0, 8);
}

// What the scan should find: each door's count and the end date after each
// line.
struct PlainScan {
  std::uint64_t counts[kDoorCount] = {};
  std::string startDate;
  std::string endDate;
  size_t firstPhraseLine = SIZE_MAX;
  std::vector<std::string> endDateAfterLine;
};

PlainScan plainScan(const std::vector<std::string>& log, const DoorTable& table) {
  PlainScan scan;
  for (size_t index = 0; index < log.size(); ++index) {
    const std::string& line = log[index];
    if (line.find(kPhrase) != std::string::npos) {
      if (scan.startDate.empty()) {
        scan.startDate = plainDate(line);
        scan.firstPhraseLine = index;
      }
      scan.endDate = plainDate(line);
    }
    scan.endDateAfterLine.push_back(scan.endDate);
    for (int number = 1; number <= kDoorCount; ++number) {
      const std::string& text = table.door(number).matchText;
      if (text.size() < 2) continue;
      bool found = line.find(text) != std::string::npos;
      if (number == 1) {
        for (std::string_view fixed : kDoorOneTexts)
          found |= line.find(fixed) != std::string::npos;
      }
      if (found) ++scan.counts[number - 1];
    }
  }
  return scan;
}

// Records what the scan shows, checking the order as it goes.
class ProgressRecorder : public quenlark::ScanProgress {
 public:
  void showStartDate(std::string_view startDate) override {
    ++startDateCalls;
    startDate_ = startDate;
    linesBeforeStartDate = endDates.size();
  }
  void showReadingLines(std::string_view endDate, std::uint64_t count) override {
    // Fuzz inputs are small; a huge count is a fault in itself.
    check(count <= (1u << 20));
    for (std::uint64_t i = 0; i < count; ++i) endDates.emplace_back(endDate);
  }

  int startDateCalls = 0;
  std::string startDate_;
  size_t linesBeforeStartDate = 0;
  std::vector<std::string> endDates;
};

std::vector<std::string_view> splitParts(std::string_view data) {
  std::vector<std::string_view> parts;
  for (int i = 0; i < 2; ++i) {
    size_t cut = data.find(kSeparator);
    if (cut == std::string_view::npos) break;
    parts.push_back(data.substr(0, cut));
    data.remove_prefix(cut + kSeparator.size());
  }
  parts.push_back(data);
  // A missing part is an empty file: an empty view into the input, never a
  // null one.
  while (parts.size() < 3) parts.push_back(data.substr(data.size()));
  return parts;
}

std::string doorHalf(const DoorTable& table, const UsageTexts& usageTexts, int number) {
  return table.door(number).displayName + usageTexts.door(number);
}

void checkLoaders(std::string_view doorsBytes, const DoorTable& table) {
  std::vector<std::string> doorLines = settingLines(doorsBytes, kDoorCount);
  for (int number = 1; number <= kDoorCount; ++number) {
    const quenlark::DoorEntry& door = table.door(number);
    std::string expected =
        static_cast<size_t>(number) <= doorLines.size() ? doorLines[number - 1] : "";
    check(door.matchText == expected);
    check(door.displayName.size() == quenlark::kDisplayNameWidth);
    std::string name = expected.substr(0, std::min<size_t>(expected.size(), 29));
    name.resize(29, ' ');
    check(door.displayName == name);
  }
}

void checkScan(const DoorCounts& counts, const quenlark::ReportPeriod& period,
               const PlainScan& expected, const ProgressRecorder& progress) {
  check(period.startDate.empty() || period.startDate.size() == 8);
  check(period.endDate.empty() || period.endDate.size() == 8);
  check(period.startDate == expected.startDate);
  check(period.endDate == expected.endDate);
  for (int number = 1; number <= kDoorCount; ++number) {
    check(counts.door(number) == expected.counts[number - 1]);
  }
  // Once, before the progress item of the line that set it.
  check(progress.startDateCalls <= 1);
  check((progress.startDateCalls == 1) == !expected.startDate.empty());
  if (progress.startDateCalls == 1) {
    check(progress.startDate_ == expected.startDate);
    check(progress.linesBeforeStartDate == expected.firstPhraseLine);
  }
  check(progress.endDates == expected.endDateAfterLine);
}

void checkUsageTexts(const DoorTable& table, const DoorCounts& counts,
                     const UsageTexts& usageTexts) {
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::string& text = usageTexts.door(number);
    check(text.size() == quenlark::kUsageTextWidth);
    std::string expected = table.door(number).matchText.empty()
                               ? std::string()
                               : std::to_string(counts.door(number));
    expected.resize(7, ' ');
    check(text == expected);
  }
}

void checkBulletins(const std::string& mono, const std::string& ansi,
                    const quenlark::Configuration& configuration, const DoorTable& table,
                    const UsageTexts& usageTexts, const quenlark::ReportPeriod& period) {
  std::vector<int> rows;
  for (int row = 1; row <= quenlark::kDoorRowCount; ++row) {
    if (quenlark::doorRowWritten(table, row)) rows.push_back(row);
  }

  // MONO: the whole file, rebuilt from its rules (titles and names may hold
  // CR LF themselves, so the file is not split at line ends).
  const std::string rule(72, '\xC4');
  const std::string boxSide(35, '\xC4');
  const std::string cell = "        DOOR PROGRAM         USAGE ";
  std::string expectedMono = "@CLS@\r\n  " + configuration.title + " - Door Usage " +
                             period.startDate + " to " + period.endDate + ".\r\n";
  expectedMono += "\xDA" + boxSide + "\xC2" + boxSide + "\xBF\r\n";
  expectedMono += "\xB3" + cell + "\xB3" + cell + "\xB3\r\n";
  expectedMono += "\xC0" + boxSide + "\xC1" + boxSide + "\xD9\r\n";
  for (int row : rows) {
    expectedMono += "  " + doorHalf(table, usageTexts, 2 * row - 1) +
                    doorHalf(table, usageTexts, 2 * row) + "\r\n";
  }
  expectedMono +=
      rule + "\r\n  " + std::string(quenlark::kCreditLine) + "\r\n\r\n@PAUSE@\r\n";
  check(mono == expectedMono);

  // ANSI: the same rows at screen rows 5 to 54, after the header and the box,
  // and the file's length by the line lengths: 449 fixed bytes, the texts,
  // 109 or 110 per door row.
  size_t length = 449 + configuration.title.size() + period.startDate.size() +
                  period.endDate.size() + quenlark::kCreditLine.size();
  size_t at = 8 + 52 + configuration.title.size() + period.startDate.size() +
              period.endDate.size() + 87 + 114 + 80;
  check(ansi.size() >= at);
  for (int row : rows) {
    int screenRow = row + 4;
    std::string expected = "\x1B[" + std::to_string(screenRow) + "H   \x1B" +
                           std::string(quenlark::doorNameColour(2 * row - 1)) +
                           table.door(2 * row - 1).displayName + "\x1B[1;37m" +
                           usageTexts.door(2 * row - 1) + "\x1B" +
                           std::string(quenlark::doorNameColour(2 * row)) +
                           table.door(2 * row).displayName + "\x1B[1;37m" +
                           usageTexts.door(2 * row) + "\r\n";
    size_t rowLength = screenRow <= 9 ? 109 : 110;
    check(expected.size() == rowLength);
    check(ansi.compare(at, rowLength, expected) == 0);
    at += rowLength;
    length += rowLength;
  }
  check(ansi.size() == length);
  std::string closing = "\x1B[0;31m  " + std::string(71, '\xC4') + "\r\n\x1B[0m   " +
                        std::string(quenlark::kCreditLine) + "\r\n\r\n";
  check(ansi.compare(at, closing.size(), closing) == 0);
  std::string_view tail = "\x1B[0m@PAUSE@\r\n\r\n";
  check(ansi.size() >= tail.size() &&
        ansi.compare(ansi.size() - tail.size(), tail.size(), tail) == 0);
}

// The reader's block size and the source's block limit, from one byte, so
// lines cross block seams at every offset.
void blockSizes(std::uint8_t choice, size_t& blockSize, size_t& sourceLimit) {
  static constexpr size_t kBlocks[] = {16, 64, 256, 4096, 256 * 1024};
  blockSize = kBlocks[choice % 5];
  sourceLimit = (choice / 5) % 4 == 0 ? (1u << 20) : 1 + (choice / 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t blockSize, sourceLimit;
  blockSizes(data[0], blockSize, sourceLimit);
  std::vector<std::string_view> parts =
      splitParts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  quenlark::Configuration configuration;
  DoorTable table;
  try {
    quenlark::MemoryByteSource configSource(parts[0], sourceLimit);
    quenlark::TextReader configReader(configSource, "quenlark.cfg", blockSize);
    configuration = quenlark::loadConfiguration(configReader);
  } catch (const quenlark::RunStopped& stop) {
    // Fewer than five lines, or a line over the limit: nothing more to run.
    std::vector<std::string> lines = settingLines(parts[0], 5);
    bool tooLong = false;
    for (const std::string& line : lines)
      tooLong |= line.size() > quenlark::kMaxTextLength;
    check(lines.size() < 5 || tooLong);
    check(stop.kind == quenlark::RunStopped::Kind::kFailure && !stop.message.empty());
    return 0;
  }
  std::vector<std::string> configLines = settingLines(parts[0], 5);
  check(configLines.size() == 5);
  check(configuration.title == configLines[0]);
  check(configuration.ansiBulletinPath == configLines[4]);

  try {
    quenlark::MemoryByteSource doorSource(parts[1], sourceLimit);
    quenlark::TextReader doorReader(doorSource, "doors.cfg", blockSize);
    quenlark::loadDoorTable(doorReader, table);
  } catch (const quenlark::RunStopped&) {
    bool tooLong = false;
    for (const std::string& line : settingLines(parts[1], kDoorCount)) {
      tooLong |= line.size() > quenlark::kMaxTextLength;
    }
    check(tooLong);
    return 0;
  }
  checkLoaders(parts[1], table);

  // The scan never stops the run: a log in memory cannot fail to read.
  quenlark::ReportPeriod period;
  ProgressRecorder progress;
  quenlark::MemoryByteSource logSource(parts[2], sourceLimit);
  quenlark::TextReader logReader(logSource, "CALLER.LOG", blockSize);
  DoorCounts counts;
  quenlark::scanCallerLog(logReader, table, counts, period, progress);
  checkScan(counts, period, plainScan(plainLines(parts[2], SIZE_MAX), table), progress);

  const UsageTexts usageTexts = quenlark::buildUsageTexts(table, counts);
  checkUsageTexts(table, counts, usageTexts);

  std::string mono, ansi;
  const quenlark::BulletinContent content{configuration.title, table, usageTexts, period,
                                          quenlark::kCreditLine};
  quenlark::writeMonoBulletin(mono, content);
  quenlark::writeAnsiBulletin(ansi, content);
  checkBulletins(mono, ansi, configuration, table, usageTexts, period);
  return 0;
}
