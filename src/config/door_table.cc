// doors.cfg: one door a line, up to 100.
#include "config/door_table.h"

namespace quenlark {

void loadDoorTable(TextReader& reader, DoorTable& table) {
  reader.skipByteOrderMark();
  for (DoorEntry& entry : table.entries) {
    // The end test is made for every slot, so once the file has ended every
    // remaining slot stays empty.
    if (!atEndOfText(reader)) entry.matchText = readTextLine(reader);
  }
  for (DoorEntry& entry : table.entries) {
    entry.displayName = entry.matchText.substr(0, kDisplayNameWidth);
    entry.displayName.resize(kDisplayNameWidth, ' ');
  }
}

}  // namespace quenlark
