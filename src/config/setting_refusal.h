// Setting files no board can have meant, which stop a run before anything is
// written: quenlark.cfg or doors.cfg saved as UTF-16 or UTF-32, and a
// doors.cfg whose lines end with LF alone.
#pragma once

#include "config/door_table.h"
#include "text/text_reader.h"

namespace quenlark {

// Stops the run (RunStopped) when the setting file read by `settingFile` is
// saved as UTF-16 or UTF-32, with or without a byte-order mark; the message
// says how to save it as plain text. Looks only at its first bytes.
void refuseUnicodeSettingFile(const TextReader& settingFile);

// Stops the run when a door text of doors.cfg holds an LF: its lines end
// with LF alone there, and the lines from that one on read as one door.
// The message names the line and says how to save the file.
void refuseLfDoorFile(const DoorTable& doors, const TextReader& doorFile);

}  // namespace quenlark
