// The board's warnings: each test and the text it writes.
#include "config/board_warnings.h"

#include <cstring>

#include "config/board_files.h"
#include "platform/conventions.h"
#include "platform/file_messages.h"

namespace quenlark {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void add(BoardWarnings& warnings, WarningKind kind, std::string_view file,
         std::uint64_t line, std::string text) {
  warnings.push_back({kind, std::string(file), line, std::move(text)});
}

std::string lfLineEndsText(std::string_view file) {
  return reportedPath(file) +
         ": its lines end with LF alone, so it reads as one line: save it with CR LF "
         "line ends";
}

// Adds the encoding warning; returns whether the file is UTF-16 or UTF-32,
// so the LF bytes of its line ends need no warning of their own.
bool warnAboutEncoding(std::string_view file, const TextReader& reader,
                       BoardWarnings& warnings) {
  TextEncoding encoding = textEncodingOf(reader.leadingBytes());
  if (encoding == TextEncoding::kSingleByte) return false;
  std::string_view name = encoding == TextEncoding::kUtf16 ? "UTF-16" : "UTF-32";
  std::string text = std::string(file) + ": it is saved as " + std::string(name) +
                     " (\"Unicode\"), so no line reads as written: save it as plain "
                     "text (ANSI)";
  if (kMendEncodingInEditor) {
    text += ", in Notepad with \"Save as\" and the encoding ANSI";
  } else {
    text += ", for instance with iconv -f " + std::string(name) + " -t CP437";
  }
  add(warnings, WarningKind::kWideEncoding, file, 0, std::move(text));
  return true;
}

std::string doorLine(int number) { return "doors.cfg line " + std::to_string(number); }

void warnAboutDoorText(const DoorTable& doors, int number, BoardWarnings& warnings) {
  const std::string& text = doors.door(number).matchText;
  auto line = static_cast<std::uint64_t>(number);
  if (text.size() == 1) {
    add(warnings, WarningKind::kOneCharacter, kDoorFile, line,
        doorLine(number) + ": the text " + shownText(text) +
            " is one character, so it counts no line: give the door a text of two "
            "characters or more");
    return;
  }
  bool blankFirst = isBlank(text.front()), blankLast = isBlank(text.back());
  if (blankFirst || blankLast) {
    std::string_view where = blankFirst && blankLast ? "begins and ends"
                             : blankFirst            ? "begins"
                                                     : "ends";
    add(warnings, WarningKind::kBlankAtEnd, kDoorFile, line,
        doorLine(number) + ": the text " + shownText(text) + " " + std::string(where) +
            " with a blank, so it counts only lines that hold the blank too: remove "
            "the blank");
  }
  for (int earlier = 1; earlier < number; ++earlier) {
    if (doors.door(earlier).matchText != text) continue;
    add(warnings, WarningKind::kSameText, kDoorFile, line,
        doorLine(number) + ": the text " + shownText(text) + " is the same as line " +
            std::to_string(earlier) +
            "'s, so both doors count the same lines: remove one of them");
    break;
  }
}

}  // namespace

TextEncoding textEncodingOf(std::string_view leadingBytes) {
  if (leadingBytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      leadingBytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return TextEncoding::kUtf32;
  }
  if (leadingBytes.starts_with("\xFF\xFE") || leadingBytes.starts_with("\xFE\xFF")) {
    return TextEncoding::kUtf16;
  }
  if (leadingBytes.size() < 4) return TextEncoding::kSingleByte;
  bool nul[4];
  for (size_t i = 0; i < 4; ++i) nul[i] = leadingBytes[i] == '\0';
  // One character, then three NULs (little-endian) or three NULs before it.
  if ((!nul[0] && nul[1] && nul[2] && nul[3]) ||
      (nul[0] && nul[1] && nul[2] && !nul[3])) {
    return TextEncoding::kUtf32;
  }
  if ((!nul[0] && nul[1] && !nul[2] && nul[3]) ||
      (nul[0] && !nul[1] && nul[2] && !nul[3])) {
    return TextEncoding::kUtf16;
  }
  return TextEncoding::kSingleByte;
}

void warnAboutSettingFileEncoding(const TextReader& settingFile,
                                  BoardWarnings& warnings) {
  warnAboutEncoding(settingFile.name(), settingFile, warnings);
}

void warnAboutConfiguration(const Configuration& configuration,
                            const TextReader& configurationFile,
                            BoardWarnings& warnings) {
  const std::string& file = configurationFile.name();
  if (warnAboutEncoding(file, configurationFile, warnings)) return;
  const std::string* lines[] = {
      &configuration.title, &configuration.reservedLine, &configuration.callerLogPath,
      &configuration.monoBulletinPath, &configuration.ansiBulletinPath};
  for (const std::string* line : lines) {
    if (line->find('\n') == std::string::npos) continue;
    add(warnings, WarningKind::kLfLineEnds, file, 0, lfLineEndsText(file));
    return;
  }
}

void warnAboutDoorTable(const DoorTable& doors, TextReader& doorFile,
                        BoardWarnings& warnings) {
  const std::string& file = doorFile.name();
  if (warnAboutEncoding(file, doorFile, warnings)) return;
  for (const DoorEntry& door : doors.entries) {
    if (door.matchText.find('\n') == std::string::npos) continue;
    add(warnings, WarningKind::kLfLineEnds, file, 0, lfLineEndsText(file));
    break;
  }
  for (int number = 1; number <= kDoorCount; ++number) {
    if (!doors.door(number).matchText.empty()) warnAboutDoorText(doors, number, warnings);
  }
  if (!atEndOfText(doorFile)) {
    add(warnings, WarningKind::kLinesPastLimit, file, kDoorCount + 1,
        std::string(file) +
            ": it goes on past line 100, and no door is read from there: keep to "
            "100 lines");
  }
}

void warnAboutCallerLog(TextReader& callerLog, BoardWarnings& warnings) {
  std::string_view bytes = callerLog.bufferedLineBytes();
  if (bytes.empty()) return;
  // The first line ends at its first CR, or sooner at a Ctrl-Z.
  for (char ending : {'\r', '\x1A'}) {
    const void* at = std::memchr(bytes.data(), ending, bytes.size());
    if (at != nullptr)
      bytes = bytes.substr(0, static_cast<const char*>(at) - bytes.data());
  }
  if (std::memchr(bytes.data(), '\n', bytes.size()) == nullptr) return;
  const std::string& file = callerLog.name();
  add(warnings, WarningKind::kLfLineEnds, file, 1,
      reportedPath(file) +
          ": its lines end with LF alone, so it reads as one line: convert it to CR LF "
          "line ends");
}

std::string warningLine(const BoardWarning& warning) {
  return "quenlark: warning: " + warning.text;
}

std::string shownText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown + "\"";
}

}  // namespace quenlark
