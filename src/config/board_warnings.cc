// The warnings' texts, and the door table's own warnings.
#include "config/board_warnings.h"

#include "platform/conventions.h"
#include "platform/file_messages.h"

namespace quenlark {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string doorText(const BoardWarning& warning) {
  return "doors.cfg line " + std::to_string(warning.door) + " (door " +
         std::to_string(warning.door) + "): the text " + quotedValue(warning.text);
}

}  // namespace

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
             " with a blank, which a log line must hold too";
    }
    case BoardWarning::Kind::kDoorTextOneByte:
      return doorText(warning) + " is one character: it counts nothing";
    case BoardWarning::Kind::kDoorTextRepeated:
      return doorText(warning) + " is door " + std::to_string(warning.firstDoor) +
             "'s too: both count the same lines";
    case BoardWarning::Kind::kLinesPastLimit:
      return reportedPath(warning.file) + ": " + std::to_string(warning.count) +
             (warning.count == 1 ? " line" : " lines") +
             " past the 100th, which a run never reads";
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
      warnings.push_back({kind, "doors.cfg", number, text, firstDoor, 0});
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
