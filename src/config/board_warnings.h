// The warnings of a finished run: mistakes in the board's files that leave
// the bulletins surely wrong though nothing stops the run. The readers, the
// loaders and the scan add them to one list as they meet them; a run writes
// each on its error stream, --check shows each as a finding, from that list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/door_table.h"
#include "text/text_reader.h"

namespace quenlark {

struct BoardWarning {
  enum class Kind {
    kLfLineEnds,        // a line of quenlark.cfg holds an LF, so it reads as one line
    kLogLfLineEnds,     // `count` lines of the caller log end with LF alone, from `line`
    kNoReportPeriod,    // the caller log (of `count` lines) holds no "logged off at"
    kPathElsewhere,     // quenlark.cfg line `line`'s path `text` names another file
    kSameBulletin,      // both bulletins are the one file `text`
    kNoDoorText,        // doors.cfg holds no door text at all
    kDoorLeftOut,       // line `door` is blank, so door `firstDoor` (`text`) is not shown
    kDoorTextBlank,     // door `door`'s text begins or ends with a blank or a tab
    kDoorTextOneByte,   // door `door`'s text is one character, which counts nothing
    kDoorTextRepeated,  // door `door`'s text is door `firstDoor`'s too
    kLinesPastLimit,    // doors.cfg holds `count` lines past the 100th, never read
    kLogReplaced,       // the caller log `file` was replaced while it was read
  };
  Kind kind;
  // The file as configured: "quenlark.cfg", "doors.cfg", or the caller log's
  // path.
  std::string file;
  int door = 0;
  std::string text;  // the door's text
  int firstDoor = 0;
  std::uint64_t count = 0;  // kLinesPastLimit, kLogLfLineEnds, kNoReportPeriod: lines
  std::uint64_t line = 0;   // kLogLfLineEnds, kPathElsewhere: a line of `file`
  std::string detail;       // kPathElsewhere: why, and how to write it here
  bool operator==(const BoardWarning&) const = default;
};

using BoardWarnings = std::vector<BoardWarning>;

// The warning's text, which a run writes after "quenlark: warning: " and the
// check after "finding: ", e.g. "doors.cfg: its lines end with LF alone, so
// it reads as one line: save it with CR LF line ends".
std::string warningText(const BoardWarning& warning);

// Whether the first bytes of a setting file, as stored (NULs and all), are
// UTF-16 or UTF-32 text: a byte-order mark of either, or a NUL in every
// other byte (three in every four), with some byte that is not. Returns 16,
// 32 or 0. A file saved so warns of that alone, not of its LF bytes too.
int unicodeWidth(std::string_view head);

// The door table's own warnings: no door text at all; then door by door in
// order, a door that a blank line before it leaves out of the bulletins, a
// text with a blank at either end, of one character, or the same as an
// earlier door's.
void addDoorTableWarnings(const DoorTable& doors, BoardWarnings& warnings);

// quenlark.cfg as loadConfiguration left it (a file refused for its
// encoding never gets here): a line holding an LF; a path on lines 3 to 5
// that names another file on this system than a DOS sysop means (a drive,
// a backslash, a blank at either end; see foreignPathAdvice); both
// bulletins one file, by their paths or as existing files.
void addConfigurationWarnings(const Configuration& configuration,
                              const TextReader& configurationFile,
                              BoardWarnings& warnings);

// doors.cfg as loadDoorTable left it (a file refused for its encoding or its
// LF line ends never gets here): the door table's own warnings, and the
// lines past the 100th, which this reads to count when `regularFile` (a
// FIFO's or a device's end may never come).
void addDoorFileWarnings(const DoorTable& doors, TextReader& doorFile,
                         BoardWarnings& warnings, bool regularFile = true);

// The caller log `log` as the scan read it, `lines` lines: no line with
// "logged off at" (`periodFound` false), so the bulletins show no period;
// `lfLineEnds` lines that end with LF alone, the first of them `firstLfLine`.
void addCallerLogWarnings(const std::string& log, std::uint64_t lines, bool periodFound,
                          std::uint64_t lfLineEnds, std::uint64_t firstLfLine,
                          BoardWarnings& warnings);

}  // namespace quenlark
