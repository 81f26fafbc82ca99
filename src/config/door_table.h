// The door list: 100 fixed slots, numbered 1 to 100 by their line in
// doors.cfg, never moved or compacted. An empty match text means no door.
#pragma once

#include <array>
#include <string>

#include "text/text_reader.h"

namespace quenlark {

inline constexpr int kDoorCount = 100;
inline constexpr size_t kDisplayNameWidth = 29;

struct DoorEntry {
  std::string matchText;    // the whole line of doors.cfg
  std::string displayName;  // matchText cut or blank-filled to 29 bytes
};

struct DoorTable {
  std::array<DoorEntry, kDoorCount> entries;

  // Door `number`, counted from 1.
  DoorEntry& door(int number) { return entries[static_cast<size_t>(number - 1)]; }
  const DoorEntry& door(int number) const {
    return entries[static_cast<size_t>(number - 1)];
  }
};

// Fills matchText and displayName of all 100 doors from doors.cfg, after a
// UTF-8 byte-order mark at the very start (reader.byteOrderMarkSkipped()
// tells). Never stops the run because of the file's length: missing lines
// leave doors empty.
void loadDoorTable(TextReader& reader, DoorTable& table);

}  // namespace quenlark
