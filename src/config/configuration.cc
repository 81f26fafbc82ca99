// quenlark.cfg: five lines, taken exactly as read.
#include "config/configuration.h"

#include "platform/file_messages.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

// What each of the five lines is, for the message of a file that ends before it.
constexpr const char* kLineRoles[] = {
    "holds the title",         "is the reserved line, which must be there",
    "names the caller log",    "names the MONO bulletin",
    "names the ANSI bulletin",
};

// Line `number` (1 to 5). A file that has ended stops the run, saying how
// many lines it had and what the missing line is for; when its lines held an
// LF, readTextLine's own message says why it reads as fewer.
std::string readSetting(TextReader& reader, int number) {
  if (atEndOfText(reader) && !reader.linesHeldLf()) {
    std::uint64_t lines = reader.lineNumber();
    std::string has = lines == 0   ? "it is empty"
                      : lines == 1 ? "it has 1 line"
                                   : "it has " + std::to_string(lines) + " lines";
    throw RunStopped::failure(
        "Input past end of file (reading " + reportedPath(reader.name()) + ": " + has +
        "; line " + std::to_string(number) + " " + kLineRoles[number - 1] + ")");
  }
  return readTextLine(reader);
}

}  // namespace

Configuration loadConfiguration(TextReader& reader) {
  Configuration configuration;
  reader.skipByteOrderMark();
  configuration.title = readSetting(reader, 1);
  configuration.reservedLine = readSetting(reader, 2);
  configuration.callerLogPath = readSetting(reader, 3);
  configuration.monoBulletinPath = readSetting(reader, 4);
  configuration.ansiBulletinPath = readSetting(reader, 5);
  return configuration;
}

}  // namespace quenlark
