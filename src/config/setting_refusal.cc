// The setting files a run refuses to read on, and the words of the refusal.
#include "config/setting_refusal.h"

#include <string>

#include "config/board_warnings.h"
#include "platform/conventions.h"
#include "platform/file_messages.h"
#include "platform/folders.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

// "(reading doors.cfg in /srv/bbs)", as the other failures of a setting
// file name it.
std::string readingPlace(const TextReader& settingFile) {
  return describeFileFailure("", FileOperation::kOpenForReading, settingFile.name(),
                             workingFolder());
}

}  // namespace

void refuseUnicodeSettingFile(const TextReader& settingFile) {
  int bits = unicodeWidth(settingFile.leadingBytes());
  if (bits == 0) return;
  std::string width = "UTF-" + std::to_string(bits);
  // The advice names the UTF-16 of Notepad's "Unicode"; a UTF-32 file is
  // converted from its own width.
  std::string advice(kPlainTextAdvice);
  if (size_t at = advice.find("UTF-16"); at != std::string::npos)
    advice.replace(at, 6, width);
  throw RunStopped::failure("Saved as " + width + " (\"Unicode\")" +
                            readingPlace(settingFile) +
                            ", which no board reads: save it as plain text (ANSI), " +
                            advice + "; no bulletin was written");
}

void refuseLfDoorFile(const DoorTable& doors, const TextReader& doorFile) {
  for (int number = 1; number <= kDoorCount; ++number) {
    if (doors.door(number).matchText.find('\n') == std::string::npos) continue;
    throw RunStopped::failure(
        "Lines end with LF alone" + readingPlace(doorFile) + ": line " +
        std::to_string(number) +
        " and the lines after it read as one door; save the file with CR LF line "
        "ends; no bulletin was written");
  }
}

}  // namespace quenlark
