// The board's settings: the five lines of quenlark.cfg.
#pragma once

#include <string>

#include "text/text_reader.h"

namespace quenlark {

struct Configuration {
  std::string title;
  std::string reservedLine;  // must be present; nothing uses it
  std::string callerLogPath;
  std::string monoBulletinPath;
  std::string ansiBulletinPath;
};

// Reads the first five lines, whole, as they stand, after a UTF-8 byte-order
// mark at the very start (reader.byteOrderMarkSkipped() tells); the rest is
// never read. A file of fewer lines stops the run ("Input past end of file").
Configuration loadConfiguration(TextReader& reader);

}  // namespace quenlark
