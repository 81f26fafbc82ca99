// The set-up check's reading: the run's loaders and scan over the board's
// files, then a second, simple pass over the caller log for what the scan
// does not keep (the first line each door counted, LF bytes in lines).
#include "check/board_check.h"

#include <cstring>
#include <optional>

#include "analysis/caller_log_scan.h"
#include "analysis/door_matcher.h"
#include "bulletin/usage_text.h"
#include "config/board_files.h"
#include "platform/console.h"
#include "platform/conventions.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/root_guard.h"
#include "platform/run_stopped.h"
#include "run/exit_status.h"

namespace quenlark {

namespace {

constexpr int kFixedTextsTarget = kDoorCount + 1;

// One input file open for reading through the run's text reader.
struct OpenText {
  // `settingFile`: a bare name in the working folder, which a failure names.
  explicit OpenText(const std::string& path, bool settingFile = false)
      : file(InputFile::open(path, settingFile)), reader(file, path) {}
  InputFile file;
  TextReader reader;
};

class NoProgress : public ScanProgress {
 public:
  void showReadingLines(std::string_view, std::uint64_t) override {}
};

std::uint64_t firstLineWithLf(std::initializer_list<const std::string*> lines) {
  std::uint64_t number = 0;
  for (const std::string* line : lines) {
    ++number;
    if (line->find('\n') != std::string::npos) return number;
  }
  return 0;
}

void readConfiguration(BoardReading& reading) {
  try {
    OpenText input(kConfigurationFile, true);
    reading.configuration = loadConfiguration(input.reader);
    reading.configurationMarks.byteOrderMark = input.reader.byteOrderMarkSkipped();
  } catch (const RunStopped&) {
    // A file with LF line ends reads as one line and ends short: say why.
    try {
      OpenText input(kConfigurationFile, true);
      reading.configurationMarks.byteOrderMark = input.reader.skipByteOrderMark();
      std::string first = readTextLine(input.reader);
      if (first.find('\n') != std::string::npos)
        reading.configurationMarks.firstLfLine = 1;
    } catch (const RunStopped&) {
    }
    throw;
  }
  const Configuration& c = reading.configuration;
  reading.configurationMarks.read = true;
  reading.configurationMarks.firstLfLine =
      firstLineWithLf({&c.title, &c.reservedLine, &c.callerLogPath, &c.monoBulletinPath,
                       &c.ansiBulletinPath});
}

void readDoors(BoardReading& reading) {
  OpenText input(kDoorFile, true);
  loadDoorTable(input.reader, reading.doors);
  // The lines a run never reads, counted.
  while (!atEndOfText(input.reader)) {
    while (!input.reader.readLinePiece().endsLine) {
    }
    ++reading.doorLinesPastLimit;
  }
  reading.doorMarks.read = true;
  reading.doorMarks.byteOrderMark = input.reader.byteOrderMarkSkipped();
  for (int number = 1; number <= kDoorCount; ++number) {
    if (reading.doors.door(number).matchText.find('\n') != std::string::npos) {
      reading.doorMarks.firstLfLine = static_cast<std::uint64_t>(number);
      break;
    }
  }
}

std::vector<DoorMatcher::Pattern> sightingPatterns(const DoorTable& doors) {
  std::vector<DoorMatcher::Pattern> patterns;
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::string& text = doors.door(number).matchText;
    if (text.size() >= 2) patterns.push_back({text, number});
  }
  if (doors.door(1).matchText.size() >= 2) {
    for (std::string_view fixed : kDoorOneTexts)
      patterns.push_back({fixed, kFixedTextsTarget});
  }
  return patterns;
}

// A fixed text counts for door 1.
int doorOf(int target) { return target == kFixedTextsTarget ? 1 : target; }

// The second pass: each door's first counting line, the lines door 1 counted
// through its fixed texts, and the first line that holds an LF.
class SightingPass {
 public:
  explicit SightingPass(BoardReading& reading)
      : reading_(reading), matcher_(sightingPatterns(reading.doors)) {}

  void run(TextReader& log) {
    while (!atEndOfText(log)) line(log);
  }

 private:
  void line(TextReader& log) {
    DoorMatcher::State state = DoorMatcher::kStart;
    bool fixedFound = false;
    size_t offset = 0;
    text_.clear();
    pending_.fill(0);
    TextReader::Piece piece;
    do {
      piece = log.readLinePiece();
      bool fresh = false;
      DoorMatcher::State before = state;
      state = matcher_.feed(state, piece.bytes, [&](int target) {
        if (target == kFixedTextsTarget) fixedFound = true;
        if (!reading_.firstLines[doorOf(target) - 1]) fresh = true;
      });
      if (fresh) locate(before, piece.bytes, offset);
      if (text_.size() < kSightingBytes) {
        text_.append(piece.bytes.substr(0, kSightingBytes - text_.size()));
      }
      if (reading_.logMarks.firstLfLine == 0 &&
          std::memchr(piece.bytes.data(), '\n', piece.bytes.size()) != nullptr) {
        reading_.logMarks.firstLfLine = log.lineNumber();
      }
      offset += piece.bytes.size();
    } while (!piece.endsLine);
    if (fixedFound) ++reading_.doorOneFixedLines;
    for (int number = 1; number <= kDoorCount; ++number) {
      if (pending_[number - 1] == 0) continue;
      reading_.firstLines[number - 1] =
          Sighting{log.lineNumber(), text_, pending_[number - 1]};
    }
  }

  // Where in the line each door not seen before first matched: the piece fed
  // again a byte at a time (only for the few lines that hold a new door).
  void locate(DoorMatcher::State state, std::string_view bytes, size_t offset) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      state = matcher_.feed(state, bytes.substr(i, 1), [&](int target) {
        int door = doorOf(target);
        if (reading_.firstLines[door - 1]) return;
        if (pending_[door - 1] == 0) pending_[door - 1] = offset + i + 1;
      });
    }
  }

  BoardReading& reading_;
  DoorMatcher matcher_;
  std::string text_;
  std::array<size_t, kDoorCount> pending_{};
};

void readCallerLog(BoardReading& reading) {
  const std::string& path = reading.configuration.callerLogPath;
  {
    OpenText input(path);
    NoProgress progress;
    scanCallerLog(input.reader, reading.doors, reading.counts, reading.period, progress);
    reading.logLines = input.reader.lineNumber();
  }
  reading.usageTexts = buildUsageTexts(reading.doors, reading.counts);
  reading.logMarks.read = true;
  // A FIFO or a device could block, or give other bytes, when opened again.
  reading.logReadOnce = !isRegularFile(path);
  if (reading.logReadOnce) return;
  OpenText input(path);
  SightingPass(reading).run(input.reader);
}

BulletinReading readBulletin(const BoardReading& reading, const std::string& path) {
  BulletinReading bulletin{path, NewFilePlace::kWritable, ""};
  if (path.empty()) return bulletin;
  bulletin.place = newFilePlace(path);
  std::optional<FileIdentity> identity = identifyFile(path);
  if (!identity) return bulletin;
  const std::pair<std::string, std::string> inputs[] = {
      {kConfigurationFile, kConfigurationFile},
      {kDoorFile, kDoorFile},
      {reading.configuration.callerLogPath, "the caller log"},
  };
  for (const auto& [inputPath, name] : inputs) {
    if (identifyFile(inputPath) == identity) {
      bulletin.namesInput = name;
      break;
    }
  }
  return bulletin;
}

}  // namespace

BoardReading readBoard() {
  BoardReading reading;
  try {
    readConfiguration(reading);
    readDoors(reading);
    // As root, a run stops here when another user could steer its writing.
    refuseSteeredRootRun(
        {kConfigurationFile, kDoorFile},
        {reading.configuration.monoBulletinPath, reading.configuration.ansiBulletinPath});
    readCallerLog(reading);
  } catch (const RunStopped& stop) {
    reading.failure = stop.message;
  }
  if (reading.configurationMarks.read) {
    reading.bulletins[0] = readBulletin(reading, reading.configuration.monoBulletinPath);
    reading.bulletins[1] = readBulletin(reading, reading.configuration.ansiBulletinPath);
  }
  return reading;
}

int runBoardCheck() {
  BoardReading reading = readBoard();
  std::vector<Finding> findings = findingsOf(reading);
  ConsoleWriter output;
  output.write(checkReport(reading, findings, kLineEnd));
  if (output.broken()) {
    writeErrorLine(kOutputLostLine);
    return kExitFailed;
  }
  return checkStatus(reading, findings);
}

}  // namespace quenlark
