// Opening the board's two setting files, with a hint when the board folder
// holds one under other capitals.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace quenlark {

// Opens `name` (quenlark.cfg or doors.cfg) in the working folder for
// reading, as InputFile::open does, failures naming the folder. When it is
// not found but the folder holds the name in other capitals ("DOORS.CFG"),
// the failure points at that file.
InputFile openSettingFile(const std::string& name);

}  // namespace quenlark
