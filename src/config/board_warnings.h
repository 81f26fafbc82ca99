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
    kLfLineEnds,        // `file`'s lines end with LF alone, so it reads as one line
    kUtf16,             // `file` is saved as UTF-16 or UTF-32 ("Unicode")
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
  std::uint64_t count = 0;  // kUtf16: 16 or 32; kLinesPastLimit: the lines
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

// The door table's own warnings, door by door in order: a text with a blank
// at either end, of one character, or the same as an earlier door's.
void addDoorTableWarnings(const DoorTable& doors, BoardWarnings& warnings);

// quenlark.cfg as loadConfiguration left it: saved as UTF-16 or UTF-32, or
// else a line holding an LF.
void addConfigurationWarnings(const Configuration& configuration,
                              const TextReader& configurationFile,
                              BoardWarnings& warnings);
// The encoding alone, for a setting file whose load stopped the run.
void addEncodingWarning(const TextReader& settingFile, BoardWarnings& warnings);

// doors.cfg as loadDoorTable left it: saved as UTF-16 or UTF-32 (and then
// nothing more), else a door text holding an LF, the door table's own
// warnings, and the lines past the 100th, which this reads to count when
// `regularFile` (a FIFO's or a device's end may never come).
void addDoorFileWarnings(const DoorTable& doors, TextReader& doorFile,
                         BoardWarnings& warnings, bool regularFile = true);

// The caller log before the scan: its first line, as far as the first
// buffer holds it, holding an LF. Only looks at that buffer: the scan then
// reads the log from its start as before.
void addCallerLogWarnings(TextReader& callerLog, BoardWarnings& warnings);

}  // namespace quenlark
