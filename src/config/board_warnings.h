// The board's warnings: what a run meets on its way that surely makes a
// bulletin wrong though the run finishes, found in what it has read anyway.
// A run writes each on standard error; --check reports each as a finding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/door_table.h"
#include "text/text_reader.h"

namespace quenlark {

enum class WarningKind {
  kLfLineEnds,      // lines end with LF alone, so the file reads as one line
  kWideEncoding,    // a setting file saved as UTF-16 or UTF-32
  kBlankAtEnd,      // a door text begins or ends with a blank
  kOneCharacter,    // a door text of one character, which counts nothing
  kSameText,        // a door text the same as an earlier door's
  kLinesPastLimit,  // doors.cfg goes on past its 100th line
};

struct BoardWarning {
  WarningKind kind;
  std::string file;        // "quenlark.cfg", "doors.cfg" or the caller log's path
  std::uint64_t line = 0;  // the line (a door's number) it is about; 0: the file
  std::string text;        // the whole warning, without "quenlark: warning: "
};

using BoardWarnings = std::vector<BoardWarning>;

// How a text file's first bytes say it was saved: a UTF-16 or UTF-32
// byte-order mark, or a NUL in every other byte (every fourth and its
// neighbours for UTF-32); anything else is a text of one byte a character.
enum class TextEncoding { kSingleByte, kUtf16, kUtf32 };
TextEncoding textEncodingOf(std::string_view leadingBytes);

// quenlark.cfg as loadConfiguration read it: saved as UTF-16 or UTF-32, or a
// line holding an LF.
void warnAboutConfiguration(const Configuration& configuration,
                            const TextReader& configurationFile, BoardWarnings& warnings);
// The encoding alone, for a quenlark.cfg whose load stopped the run.
void warnAboutSettingFileEncoding(const TextReader& settingFile, BoardWarnings& warnings);

// doors.cfg as loadDoorTable left it: its encoding, an LF in a door text,
// each door text's blank at either end, one character or repeated text, and
// a line past the 100th (looked at, not read).
void warnAboutDoorTable(const DoorTable& doors, TextReader& doorFile,
                        BoardWarnings& warnings);

// The caller log, before the scan: its first line, as far as the first
// buffer holds it, holding an LF. Reads nothing the scan would not.
void warnAboutCallerLog(TextReader& callerLog, BoardWarnings& warnings);

// "quenlark: warning: TEXT", as the error stream shows it.
std::string warningLine(const BoardWarning& warning);

// A door text as a warning shows it: in double quotes, printable ASCII as it
// is and every other byte as \xNN, so blanks at either end can be seen.
std::string shownText(std::string_view text);

}  // namespace quenlark
