// quenlark.cfg: five lines, taken exactly as read.
#include "config/configuration.h"

namespace quenlark {

Configuration loadConfiguration(TextReader& reader) {
  Configuration configuration;
  reader.skipByteOrderMark();
  configuration.title = readTextLine(reader);
  configuration.reservedLine = readTextLine(reader);
  configuration.callerLogPath = readTextLine(reader);
  configuration.monoBulletinPath = readTextLine(reader);
  configuration.ansiBulletinPath = readTextLine(reader);
  return configuration;
}

}  // namespace quenlark
