// The warnings' texts, and the door table's own warnings.
#include "config/board_warnings.h"

#include <optional>

#include "config/board_files.h"
#include "platform/file_messages.h"
#include "platform/file_system.h"
#include "platform/folders.h"

namespace quenlark {

namespace {

// Finds mistakes in the board's files and adds each as a BoardWarning to the caller's list;
// warningText later turns such a record into words. The checks of the two setting files look at
// the encoding first and stop there when the file is UTF-16 or UTF-32. Order matters for the
// readers: addDoorFileWarnings reads on from where the load of the door table stopped, while
// addCallerLogWarnings must come before the scan and only looks at what is buffered.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string doorText(const BoardWarning& warning) {
  return std::string(kDoorFile) + " line " + std::to_string(warning.door) + " (door " +
         std::to_string(warning.door) + "): the text " + quotedValue(warning.text);
}

BoardWarning fileWarning(BoardWarning::Kind kind, std::string_view file,
                         std::uint64_t count = 0) {
  return {kind, std::string(file), 0, "", 0, count, 0, {}};
}

// What each path of quenlark.cfg names, by its line.
constexpr const char* kPathOrigins[] = {"the caller log", "the MONO bulletin",
                                        "the ANSI bulletin"};

std::string lines(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

void addConfigurationWarnings(const Configuration& configuration,
                              const TextReader& configurationFile,
                              BoardWarnings& warnings) {
  const std::string* paths[] = {&configuration.callerLogPath,
                                &configuration.monoBulletinPath,
                                &configuration.ansiBulletinPath};
  for (int k = 0; k < 3; ++k) {
    std::string advice = foreignPathAdvice(*paths[k]);
    if (advice.empty()) continue;
    BoardWarning warning =
        fileWarning(BoardWarning::Kind::kPathElsewhere, kConfigurationFile);
    warning.text = *paths[k];
    warning.line = static_cast<std::uint64_t>(k + 3);
    warning.detail = std::move(advice);
    warnings.push_back(std::move(warning));
  }
  // The run writes the MONO bulletin, then the ANSI one over it.
  const std::string& mono = configuration.monoBulletinPath;
  const std::string& ansi = configuration.ansiBulletinPath;
  if (!mono.empty() && !ansi.empty()) {
    std::optional<FileIdentity> monoFile = identifyFile(mono);
    if (mono == ansi || (monoFile && monoFile == identifyFile(ansi))) {
      BoardWarning warning =
          fileWarning(BoardWarning::Kind::kSameBulletin, kConfigurationFile);
      warning.text = ansi;
      warnings.push_back(std::move(warning));
    }
  }
  for (const std::string* line :
       {&configuration.title, &configuration.reservedLine, &configuration.callerLogPath,
        &configuration.monoBulletinPath, &configuration.ansiBulletinPath}) {
    if (line->find('\n') == std::string::npos) continue;
    warnings.push_back(
        fileWarning(BoardWarning::Kind::kLfLineEnds, configurationFile.name()));
    return;
  }
}

void addDoorFileWarnings(const DoorTable& doors, TextReader& doorFile,
                         BoardWarnings& warnings, bool regularFile) {
  addDoorTableWarnings(doors, warnings);
  // Counted piece by piece, so however long, they take no memory; not in a
  // FIFO or a device, whose end may never come.
  if (!regularFile) return;
  std::uint64_t pastLimit = 0;
  while (!atEndOfText(doorFile)) {
    while (!doorFile.readLinePiece().endsLine) {
    }
    ++pastLimit;
  }
  if (pastLimit > 0) {
    warnings.push_back(
        fileWarning(BoardWarning::Kind::kLinesPastLimit, doorFile.name(), pastLimit));
  }
}

void addCallerLogWarnings(const std::string& log, std::uint64_t lines, bool periodFound,
                          std::uint64_t lfLineEnds, std::uint64_t firstLfLine,
                          BoardWarnings& warnings) {
  if (!periodFound)
    warnings.push_back(fileWarning(BoardWarning::Kind::kNoReportPeriod, log, lines));
  if (lfLineEnds > 0) {
    BoardWarning warning =
        fileWarning(BoardWarning::Kind::kLogLfLineEnds, log, lfLineEnds);
    warning.line = firstLfLine;
    warnings.push_back(std::move(warning));
  }
}

std::string warningText(const BoardWarning& warning) {
  switch (warning.kind) {
    case BoardWarning::Kind::kLfLineEnds:
      return reportedPath(warning.file) +
             ": its lines end with LF alone, so it reads as one line: save it with CR LF "
             "line ends";
    case BoardWarning::Kind::kLogLfLineEnds:
      return reportedPath(warning.file) + ": " + lines(warning.count) +
             (warning.count == 1 ? " ends" : " end") +
             " with LF alone, the first of them line " + std::to_string(warning.line) +
             ", and LF is no line end to a run, so each runs on into the next line and "
             "the counts are too low: save it with CR LF line ends";
    case BoardWarning::Kind::kNoReportPeriod:
      return reportedPath(warning.file) +
             (warning.count == 0
                  ? std::string(": empty")
                  : ": " + lines(warning.count) + " and none holds \"logged off at\"") +
             ", so the bulletins show no report period: the log may have been emptied "
             "before the run; run Quenlark before the board's own maintenance empties "
             "or rotates it";
    case BoardWarning::Kind::kPathElsewhere:
      return std::string(kConfigurationFile) + " line " + std::to_string(warning.line) +
             " (" + kPathOrigins[(warning.line - 3) % 3] + "): the path " +
             quotedValue(warning.text) + " " + warning.detail;
    case BoardWarning::Kind::kSameBulletin:
      return std::string(kConfigurationFile) +
             " lines 4 and 5: the MONO and the ANSI bulletin are one file, " +
             quotedValue(warning.text) +
             ", which ends up holding the ANSI bulletin, so MONO callers get its escape "
             "codes: give each bulletin a path of its own";
    case BoardWarning::Kind::kNoDoorText:
      return std::string(kDoorFile) +
             ": no door text at all (the file is empty, or holds only blank lines or "
             "NULs), so the bulletins list no door: write one door text on each line";
    case BoardWarning::Kind::kDoorLeftOut:
      return std::string(kDoorFile) + " line " + std::to_string(warning.door) +
             " is blank, so door " + std::to_string(warning.firstDoor) + " " +
             quotedValue(warning.text) +
             " beside it is not shown (a bulletin row shows only when its left door, an "
             "odd line, has a text): put a door text on line " +
             std::to_string(warning.door) + ", or move the door there";
    case BoardWarning::Kind::kDoorTextBlank: {
      bool first = isBlank(warning.text.front()), last = isBlank(warning.text.back());
      std::string where = first && last ? "begins and ends" : first ? "begins" : "ends";
      return doorText(warning) + " " + where +
             " with a blank, so it counts only lines that hold the blank too: remove "
             "the blank";
    }
    case BoardWarning::Kind::kDoorTextOneByte:
      return doorText(warning) +
             " is one character, so it counts no line: give the door a text of two "
             "characters or more";
    case BoardWarning::Kind::kDoorTextRepeated:
      return doorText(warning) + " is door " + std::to_string(warning.firstDoor) +
             "'s too, so both count the same lines: remove one of them";
    case BoardWarning::Kind::kLinesPastLimit:
      return reportedPath(warning.file) + ": " + std::to_string(warning.count) +
             (warning.count == 1
                  ? " line past the 100th, so no door is read from it"
                  : " lines past the 100th, so no door is read from them") +
             ": keep to 100 lines";
    case BoardWarning::Kind::kLogReplaced:
      return reportedPath(warning.file) +
             ": replaced by another file while it was read (rotated, perhaps), so the "
             "bulletins count the log as it was when the run began";
  }
  return reportedPath(warning.file);
}

int unicodeWidth(std::string_view head) {
  using namespace std::string_view_literals;
  // The 32-bit marks are tested first, because FF FE also begins the little-endian one and would
  // pass for UTF-16. The sv suffix keeps the NULs, at which a plain C string would end.
  if (head.starts_with("\xFF\xFE\0\0"sv) || head.starts_with("\0\0\xFE\xFF"sv)) return 32;
  if (head.starts_with("\xFF\xFE"sv) || head.starts_with("\xFE\xFF"sv)) return 16;
  // Without a mark: a NUL at every place but one in each group of `width`
  // bytes, at the same place in every group (little- or big-endian).
  for (size_t width : {size_t{4}, size_t{2}}) {
    // Width 4 is tried before 2, since UTF-32 text such as "A" and three NULs also fits the
    // pattern of pairs.
    if (head.size() < width) continue;
    // Bytes after the last whole group are not looked at.
    size_t groups = head.size() / width;
    for (size_t place = 0; place < width; ++place) {
      // `text` asks for at least one byte that isn't NUL, so a head of nothing but NULs isn't
      // taken for Unicode.
      bool fits = true, text = false;
      for (size_t g = 0; g < groups && fits; ++g) {
        for (size_t k = 0; k < width; ++k) {
          char c = head[g * width + k];
          if (k == place) {
            text = text || c != 0;
          } else if (c != 0) {
            fits = false;
            break;
          }
        }
      }
      // The bytes D, NUL, o, NUL fit no place at width 4, as two of the four are not NUL. At width
      // 2 they fit place 0, which gives 16.
      if (fits && text) return static_cast<int>(width * 8);
    }
  }
  return 0;
}

void addDoorTableWarnings(const DoorTable& doors, BoardWarnings& warnings) {
  bool anyText = false;
  for (const DoorEntry& door : doors.entries)
    anyText = anyText || !door.matchText.empty();
  if (!anyText) {
    warnings.push_back(fileWarning(BoardWarning::Kind::kNoDoorText, kDoorFile));
    return;
  }
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::string& text = doors.door(number).matchText;
    if (text.empty()) continue;
    auto warn = [&](BoardWarning::Kind kind, int firstDoor = 0) {
      warnings.push_back({kind, kDoorFile, number, text, firstDoor, 0, 0, {}});
    };
    // Row 1 always stands; a later row only when its left door has a text.
    if (number % 2 == 0 && number > 2 && doors.door(number - 1).matchText.empty())
      warnings.push_back({BoardWarning::Kind::kDoorLeftOut,
                          kDoorFile,
                          number - 1,
                          text,
                          number,
                          0,
                          0,
                          {}});
    if (text.size() == 1) warn(BoardWarning::Kind::kDoorTextOneByte);
    if (isBlank(text.front()) || isBlank(text.back()))
      warn(BoardWarning::Kind::kDoorTextBlank);
    for (int other = 1; other < number; ++other) {
      if (doors.door(other).matchText == text) {
        warn(BoardWarning::Kind::kDoorTextRepeated, other);
        break;
      }
    }
  }
}

}  // namespace quenlark
