// The setting files' open, and the hint for a name in other capitals.
#include "run/setting_files.h"

#include "platform/file_messages.h"
#include "platform/folders.h"
#include "platform/run_stopped.h"

namespace quenlark {

InputFile openSettingFile(const std::string& name) {
  try {
    return InputFile::open(name, true);
  } catch (const RunStopped& stop) {
    if (stop.kind != RunStopped::Kind::kFailure) throw;
    RunStopped hinted = stop;
    if (stop.message.starts_with("Path/File access error") && isFolder(name)) {
      hinted.message += ": a folder, not a file";
      throw hinted;
    }
    // A board copied from DOS often has DOORS.CFG, which a system with
    // names in capitals of their own does not take for doors.cfg.
    if (!stop.message.starts_with("File not found")) throw;
    std::string other = nameInOtherCapitals(name);
    if (other.empty()) throw;
    hinted.message += ": the folder holds " + printablePath(other) +
                      ", but the name is " + name + ", in lower case: rename it";
    throw hinted;
  }
}

}  // namespace quenlark
