// The warnings' texts, and the door table's own warnings.
#include "config/board_warnings.h"

#include <cstring>

#include "config/board_files.h"
#include "platform/conventions.h"
#include "platform/file_messages.h"

namespace quenlark {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string doorText(const BoardWarning& warning) {
  return std::string(kDoorFile) + " line " + std::to_string(warning.door) + " (door " +
         std::to_string(warning.door) + "): the text " + quotedValue(warning.text);
}

BoardWarning fileWarning(BoardWarning::Kind kind, std::string_view file,
                         std::uint64_t count = 0) {
  return {kind, std::string(file), 0, "", 0, count};
}

// Adds the encoding warning; true when the file is UTF-16 or UTF-32, whose
// other warnings would only be echoes of its encoding.
bool addedEncodingWarning(const TextReader& file, BoardWarnings& warnings) {
  int bits = unicodeWidth(file.leadingBytes());
  if (bits == 0) return false;
  warnings.push_back(fileWarning(BoardWarning::Kind::kUtf16, file.name(),
                                 static_cast<std::uint64_t>(bits)));
  return true;
}

}  // namespace

void addEncodingWarning(const TextReader& settingFile, BoardWarnings& warnings) {
  addedEncodingWarning(settingFile, warnings);
}

void addConfigurationWarnings(const Configuration& configuration,
                              const TextReader& configurationFile,
                              BoardWarnings& warnings) {
  if (addedEncodingWarning(configurationFile, warnings)) return;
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
  if (addedEncodingWarning(doorFile, warnings)) return;
  for (const DoorEntry& door : doors.entries) {
    if (door.matchText.find('\n') == std::string::npos) continue;
    warnings.push_back(fileWarning(BoardWarning::Kind::kLfLineEnds, doorFile.name()));
    break;
  }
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

void addCallerLogWarnings(TextReader& callerLog, BoardWarnings& warnings) {
  std::string_view bytes = callerLog.bufferedLineBytes();
  // The first line ends at its first CR, or sooner at a Ctrl-Z.
  for (char ending : {'\r', '\x1A'}) {
    if (bytes.empty()) return;
    const void* at = std::memchr(bytes.data(), ending, bytes.size());
    if (at != nullptr)
      bytes = bytes.substr(0, static_cast<const char*>(at) - bytes.data());
  }
  if (bytes.empty() || std::memchr(bytes.data(), '\n', bytes.size()) == nullptr) return;
  warnings.push_back(fileWarning(BoardWarning::Kind::kLfLineEnds, callerLog.name()));
}

std::string warningText(const BoardWarning& warning) {
  switch (warning.kind) {
    case BoardWarning::Kind::kLfLineEnds:
      return reportedPath(warning.file) +
             ": its lines end with LF alone, so it reads as one line: save it with CR LF "
             "line ends";
    case BoardWarning::Kind::kUtf16:
      return reportedPath(warning.file) + ": saved as UTF-" +
             std::to_string(warning.count == 32 ? 32 : 16) +
             " (\"Unicode\"): save it as plain text (ANSI), " +
             std::string(kPlainTextAdvice);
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
  }
  return reportedPath(warning.file);
}

int unicodeWidth(std::string_view head) {
  using namespace std::string_view_literals;
  if (head.starts_with("\xFF\xFE\0\0"sv) || head.starts_with("\0\0\xFE\xFF"sv)) return 32;
  if (head.starts_with("\xFF\xFE"sv) || head.starts_with("\xFE\xFF"sv)) return 16;
  // Without a mark: a NUL at every place but one in each group of `width`
  // bytes, at the same place in every group (little- or big-endian).
  for (size_t width : {size_t{4}, size_t{2}}) {
    if (head.size() < width) continue;
    size_t groups = head.size() / width;
    for (size_t place = 0; place < width; ++place) {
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
      if (fits && text) return static_cast<int>(width * 8);
    }
  }
  return 0;
}

void addDoorTableWarnings(const DoorTable& doors, BoardWarnings& warnings) {
  for (int number = 1; number <= kDoorCount; ++number) {
    const std::string& text = doors.door(number).matchText;
    if (text.empty()) continue;
    auto warn = [&](BoardWarning::Kind kind, int firstDoor = 0) {
      warnings.push_back({kind, kDoorFile, number, text, firstDoor, 0});
    };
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
