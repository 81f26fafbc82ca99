// The set-up check's reading: the run's loaders, warnings, root rule and scan
// over the board's files, the run's own first steps of opening each
// bulletin, and the scan's matchers again for what the scan does not keep
// (the texts inside others, the first line each door counted, the lines
// door 1's fixed texts counted).
#include "check/board_check.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

#include "analysis/caller_log_scan.h"
#include "analysis/door_matcher.h"
#include "analysis/long_text_matcher.h"
#include "analysis/target_bits.h"
#include "bulletin/ansi_bulletin.h"
#include "bulletin/bulletin_content.h"
#include "bulletin/mono_bulletin.h"
#include "bulletin/usage_text.h"
#include "config/board_files.h"
#include "config/board_warnings.h"
#include "config/credit_line.h"
#include "config/setting_refusal.h"
#include "platform/bulletin_room.h"
#include "platform/conventions.h"
#include "platform/folders.h"
#include "platform/out_of_memory.h"
#include "platform/run_stopped.h"
#include "run/exit_status.h"
#include "run/failure_origin.h"
#include "run/input_guard.h"
#include "run/root_rule.h"
#include "run/setting_files.h"
#include "run/stop_run.h"

namespace quenlark {

namespace {

constexpr int kFixedTextsTarget = kDoorCount + 1;

// One input file open for reading through the run's text reader.
struct OpenText {
  // `settingFile`: a bare name in the working folder, which a failure names.
  explicit OpenText(const std::string& path, bool settingFile = false)
      : file(settingFile ? openSettingFile(path) : InputFile::open(path)),
        reader(file, path) {}
  InputFile file;
  TextReader reader;
};

class NoProgress : public ScanProgress {
 public:
  void showReadingLines(std::string_view, std::uint64_t) override {}
};

// The identities of the inputs read, which no bulletin may overwrite.
using Inputs = std::vector<FileIdentity>;

void keepIdentity(const InputFile& file, Inputs& inputs) {
  if (auto identity = file.identity()) inputs.push_back(*identity);
}

void readConfiguration(BoardReading& reading, Inputs& inputs) {
  try {
    OpenText input(kConfigurationFile, true);
    keepIdentity(input.file, inputs);
    try {
      reading.configuration = loadConfiguration(input.reader);
    } catch (const RunStopped&) {
      refuseUnicodeSettingFile(input.reader);
      throw;
    }
    refuseUnicodeSettingFile(input.reader);
    reading.configurationMark = input.reader.byteOrderMarkSkipped();
    reading.configurationRead = true;
    addConfigurationWarnings(reading.configuration, input.reader, reading.warnings);
  } catch (const RunStopped& stop) {
    reading.failures.push_back(stopMessage(stop));
  }
}

void readDoors(BoardReading& reading, Inputs& inputs) {
  try {
    OpenText input(kDoorFile, true);
    keepIdentity(input.file, inputs);
    loadDoorTable(input.reader, reading.doors);
    refuseUnicodeSettingFile(input.reader);
    refuseLfDoorFile(reading.doors, input.reader);
    reading.doorMark = input.reader.byteOrderMarkSkipped();
    addDoorFileWarnings(reading.doors, input.reader, reading.warnings);
    reading.doorsRead = true;
  } catch (const RunStopped& stop) {
    reading.failures.push_back(stopMessage(stop));
  }
}

// The scan's patterns, with door 1's fixed texts told apart from its own.
std::vector<DoorMatcher::Pattern> sightingPatterns(const DoorTable& doors) {
  std::vector<DoorMatcher::Pattern> patterns = scanPatterns(doors);
  for (DoorMatcher::Pattern& pattern : patterns) {
    for (std::string_view fixed : kDoorOneTexts) {
      if (pattern.text.data() == fixed.data()) pattern.target = kFixedTextsTarget;
    }
  }
  return patterns;
}

std::vector<DoorMatcher::Pattern> patternsBy(const std::vector<DoorMatcher::Pattern>& all,
                                             bool shortOnes) {
  std::vector<DoorMatcher::Pattern> chosen;
  for (const DoorMatcher::Pattern& pattern : all) {
    if ((pattern.text.size() <= kTrieTextLimit) == shortOnes) chosen.push_back(pattern);
  }
  return chosen;
}

// A fixed text counts for door 1.
int doorOf(int target) { return target == kFixedTextsTarget ? 1 : target; }

// The scan's matchers over one line fed piece by piece: the door automaton
// for the short texts, the long-text matcher for the longer ones.
class LineMatchers {
 public:
  explicit LineMatchers(const DoorTable& doors)
      : patterns_(sightingPatterns(doors)),
        automaton_(patternsBy(patterns_, true)),
        longPatterns_(patternsBy(patterns_, false)),
        longTexts_(longPatterns_) {}

  struct Line {
    DoorMatcher::State state = DoorMatcher::kStart;
    LongTextMatcher::Line longLine;
  };
  // `skipped`: doors not to look for among the long texts in this line.
  void startLine(Line& line, const TargetBits& skipped) const {
    line.state = DoorMatcher::kStart;
    longTexts_.startLine(line.longLine, skipped);
  }
  template <typename OnTarget>
  void feed(Line& line, std::string_view bytes, OnTarget&& onTarget) const {
    line.state = automaton_.feed(line.state, bytes, onTarget);
    longTexts_.feed(line.longLine, bytes, onTarget);
  }

 private:
  std::vector<DoorMatcher::Pattern> patterns_;
  DoorMatcher automaton_;
  std::vector<DoorMatcher::Pattern> longPatterns_;
  LongTextMatcher longTexts_;
};

// The second pass: each door's first counting line, the lines door 1
// counted through its fixed texts.
class SightingPass {
 public:
  // A door that counted no line is not looked for, nor one once seen.
  SightingPass(BoardReading& reading, const LineMatchers& matchers)
      : reading_(reading), matchers_(matchers) {
    for (int number = 1; number <= kDoorCount; ++number) {
      if (reading.counts.door(number) == 0) skipped_.set(number);
    }
  }

  void run(TextReader& log) {
    while (!atEndOfText(log)) line(log);
  }

 private:
  void line(TextReader& log) {
    LineMatchers::Line state;
    matchers_.startLine(state, skipped_);
    bool fixedFound = false;
    size_t offset = 0;
    text_.clear();
    pending_.fill(0);
    TextReader::Piece piece;
    do {
      piece = log.readLinePiece();
      bool fresh = false;
      LineMatchers::Line before = state;
      matchers_.feed(state, piece.bytes, [&](int target) {
        if (target == kPhraseTarget) return;
        if (target == kFixedTextsTarget) fixedFound = true;
        if (!reading_.firstLines[doorOf(target) - 1]) fresh = true;
      });
      if (fresh) locate(before, piece.bytes, offset);
      if (text_.size() < kSightingBytes) {
        text_.append(piece.bytes.substr(0, kSightingBytes - text_.size()));
      }
      offset += piece.bytes.size();
    } while (!piece.endsLine);
    if (fixedFound) ++reading_.doorOneFixedLines;
    for (int number = 1; number <= kDoorCount; ++number) {
      if (pending_[number - 1] == 0) continue;
      reading_.firstLines[number - 1] =
          Sighting{log.lineNumber(), text_, pending_[number - 1]};
      skipped_.set(number);
    }
  }

  // Where in the line each door not seen before first matched: the piece fed
  // again a byte at a time (only for the few lines that hold a new door).
  void locate(LineMatchers::Line state, std::string_view bytes, size_t offset) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      matchers_.feed(state, bytes.substr(i, 1), [&](int target) {
        if (target == kPhraseTarget) return;
        int door = doorOf(target);
        if (reading_.firstLines[door - 1]) return;
        if (pending_[door - 1] == 0) pending_[door - 1] = offset + i + 1;
      });
    }
  }

  BoardReading& reading_;
  const LineMatchers& matchers_;
  std::string text_;
  std::array<size_t, kDoorCount> pending_{};
  TargetBits skipped_;
};

// Each door text fed as a line through the same matchers: the doors whose
// texts stand inside it.
void findTextsInside(BoardReading& reading, const LineMatchers& matchers) {
  for (int outer = 1; outer <= kDoorCount; ++outer) {
    const std::string& text = reading.doors.door(outer).matchText;
    if (text.size() < 3) continue;
    // Only a shorter text can stand inside it.
    TargetBits skipped;
    for (int inner = 1; inner <= kDoorCount; ++inner) {
      if (reading.doors.door(inner).matchText.size() >= text.size()) skipped.set(inner);
    }
    LineMatchers::Line line;
    matchers.startLine(line, skipped);
    matchers.feed(line, text, [&](int target) {
      if (target == kPhraseTarget || target == kFixedTextsTarget) return;
      // The same text twice is a warning of its own.
      if (reading.doors.door(target).matchText.size() == text.size()) return;
      std::vector<int>& outers = reading.insideOf[target - 1];
      if (outers.empty() || outers.back() != outer) outers.push_back(outer);
    });
  }
}

void readCallerLog(BoardReading& reading, Inputs& inputs) {
  const std::string& path = reading.configuration.callerLogPath;
  {
    OpenText input(path);
    keepIdentity(input.file, inputs);
    NoProgress progress;
    ScanReport report = scanCallerLog(input.reader, reading.doors, reading.counts,
                                      reading.period, progress, ScanSettings{});
    reading.logLines = report.lines;
    addCallerLogWarnings(path, report.lines, !reading.period.startDate.empty(),
                         report.lfLineEnds.count, report.lfLineEnds.firstLine,
                         reading.warnings);
  }
  reading.usageTexts = buildUsageTexts(reading.doors, reading.counts);
  reading.logRead = true;
  // A FIFO or a device could block, or give other bytes, when opened again.
  reading.logReadOnce = !isRegularFile(path);
}

// What the scan does not keep, once its own matchers are gone: the texts
// inside others, and the log's second pass. One set of matchers for both.
void readWithMatchers(BoardReading& reading) {
  if (!reading.doorsRead) return;
  LineMatchers matchers(reading.doors);
  findTextsInside(reading, matchers);
  if (!reading.logRead || reading.logReadOnce) return;
  OpenText input(reading.configuration.callerLogPath);
  SightingPass(reading, matchers).run(input.reader);
}

BulletinReading readBulletin(const std::string& path, const Inputs& inputs) {
  BulletinReading bulletin{path, {}, {}};
  try {
    refuseBulletinOverInput(path, inputs);
  } catch (const RunStopped& stop) {
    bulletin.forecast.failure = stop;
    return bulletin;
  }
  bulletin.forecast = forecastOutputFile(path);
  return bulletin;
}

// A bulletin rewritten in place whose old file's blocks cannot take the new
// one where nothing is reserved: on a file system known to reserve nothing
// the run stops there; where that is not known, a note says so.
void foretellRoom(BoardReading& reading) {
  const BulletinContent content{reading.configuration.title, reading.doors,
                                reading.usageTexts, reading.period, kCreditLine};
  std::string bytes[2];
  writeMonoBulletin(bytes[0], content);
  writeAnsiBulletin(bytes[1], content);
  for (int which = 0; which < 2; ++which) {
    std::optional<BulletinReading>& bulletin = reading.bulletins[which];
    if (!bulletin || bulletin->forecast.failure || !bulletin->forecast.oldBlocks)
      continue;
    const OutputForecast& forecast = bulletin->forecast;
    const std::uint64_t size = bytes[which].size();
    if (forecast.reservesRoom.value_or(false) ||
        roomWithoutReserve(*forecast.oldBlocks, size) != RoomWithoutReserve::kCannot) {
      continue;
    }
    std::string reason = noRoomReason(*forecast.oldBlocks, size);
    if (forecast.reservesRoom.has_value()) {
      bulletin->forecast.failure =
          RunStopped::failure(describeFileFailure("Path/File access error",
                                                  FileOperation::kWrite, bulletin->path) +
                              ": " + reason);
    } else {
      bulletin->roomNote = reason;
    }
  }
}

void readAll(BoardReading& reading) {
  Inputs inputs;
  try {
    // As root, a run reads nothing another user could change.
    refuseSteeredSettings();
  } catch (const RunStopped& stop) {
    reading.failures.push_back(stopMessage(stop));
    return;
  }
  readConfiguration(reading, inputs);
  readDoors(reading, inputs);
  if (!reading.configurationRead) return readWithMatchers(reading);
  try {
    // As root, a run stops here when another user could change the caller
    // log or steer its writing; nothing more of the board is read then.
    refuseSteeredBoard(reading.configuration);
  } catch (const RunStopped& stop) {
    reading.failures.push_back(stopMessage(stop));
    return readWithMatchers(reading);
  }
  const Configuration& c = reading.configuration;
  // Failures with a path of quenlark.cfg are worded as the run words them.
  const ConfiguredPath origins[] = {{3, "the caller log", c.callerLogPath},
                                    {4, "the MONO bulletin", c.monoBulletinPath},
                                    {5, "the ANSI bulletin", c.ansiBulletinPath}};
  try {
    withOrigin(origins[0], [&] { readCallerLog(reading, inputs); });
  } catch (const RunStopped& stop) {
    reading.failures.push_back(stopMessage(stop));
  }
  try {
    withOrigin(origins[0], [&] { readWithMatchers(reading); });
  } catch (const RunStopped& stop) {
    // The log could be read once but not again: it changed meanwhile.
    reading.failures.push_back(stopMessage(stop));
  }
  reading.bulletins[0] = readBulletin(c.monoBulletinPath, inputs);
  reading.bulletins[1] = readBulletin(c.ansiBulletinPath, inputs);
  if (reading.logRead) foretellRoom(reading);
  for (int which = 0; which < 2; ++which) {
    std::optional<RunStopped>& failure = reading.bulletins[which]->forecast.failure;
    if (!failure) continue;
    if (failure->kind == RunStopped::Kind::kFailure && !failure->rootRunRefused)
      failure->message = locatedFailure(failure->message, origins[which + 1]);
    reading.failures.push_back(stopMessage(*failure));
  }
}

}  // namespace

BoardReading readBoard() {
  BoardReading reading;
  try {
    readAll(reading);
  } catch (const std::bad_alloc&) {
    reading.failures.push_back(RunStopped::outOfMemory().message);
  }
  return reading;
}

int runBoardCheck(bool quiet) {
  try {
    BoardReading reading = readBoard();
    std::vector<Finding> findings = findingsOf(reading);
    ConsoleWriter output;
    writeCheckReport(reading, findings, kLineEnd, quiet, output);
    if (!reading.failures.empty() && !standardOutputIsConsole() &&
        !errorStreamIsStandardOutput()) {
      // As a run reports the failure it stops with.
      writeErrorLine("quenlark: " + reading.failures.front());
    }
    if (output.broken()) {
      writeErrorLine(kOutputLostLine);
      return kExitFailed;
    }
    return checkStatus(findings);
  } catch (const std::bad_alloc&) {
    // Even the report could not be made: the failure alone, on standard
    // error (the out-of-memory report as the program starts with it).
    reportOutOfMemory();
    return kExitFailed;
  }
}

}  // namespace quenlark
