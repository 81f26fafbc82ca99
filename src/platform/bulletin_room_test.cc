// Room for a bulletin rewritten in place without a reservation.
#include "platform/bulletin_room.h"

#include <gtest/gtest.h>

namespace quenlark {
namespace {

using Room = RoomWithoutReserve;

TEST(BulletinRoom, TheOldFilesBlocksDecide) {
  // A 1000-byte bulletin in one 1024-byte block (two 512-byte sectors).
  const OldFileBlocks oneBlock{1000, 1024, 1024, 1000};
  // A 5000-byte one in five 4096-byte blocks' worth of sectors, the last
  // with room for 3192 more bytes; ext2 counts an indirect block in too.
  const OldFileBlocks withIndirect{5000, 12288, 4096, 5000};
  struct Case {
    const char* name;
    OldFileBlocks old;
    std::uint64_t newSize;
    std::uint64_t room;
    Room expected;
  };
  const Case cases[] = {
      {"smaller", oneBlock, 900, 1024, Room::kFits},
      {"the old size", oneBlock, 1000, 1024, Room::kFits},
      {"the old size rounded up to its block", oneBlock, 1024, 1024, Room::kFits},
      {"one byte past the held block", oneBlock, 1025, 1024, Room::kGrow},
      {"much larger", oneBlock, 100000, 1024, Room::kGrow},
      {"no further than the size's last block", withIndirect, 8192, 8192, Room::kFits},
      {"past it, though more sectors are counted", withIndirect, 8193, 8192, Room::kGrow},
      {"an empty old file", {0, 0, 4096, 0}, 10, 0, Room::kGrow},
      {"a hole before the old end", {9000, 4096, 4096, 4096}, 5000, 4096, Room::kCannot},
      {"within the blocks before the hole",
       {9000, 4096, 4096, 4096},
       4096,
       4096,
       Room::kFits},
      {"blocks not told (a file system that reports none)",
       {1000, 0, 4096, {}},
       10,
       0,
       Room::kCannot},
      {"no hole to be told", {1000, 1024, 1024, {}}, 1024, 1024, Room::kFits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(roomHeld(c.old), c.room);
    EXPECT_EQ(roomWithoutReserve(c.old, c.newSize), c.expected);
  }
}

}  // namespace
}  // namespace quenlark
