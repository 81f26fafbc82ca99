// Room for a bulletin rewritten in place, from what the old file holds.
#include "platform/bulletin_room.h"

#include <algorithm>

namespace quenlark {

std::uint64_t roomHeld(const OldFileBlocks& old) {
  std::uint64_t block = old.blockSize > 0 ? old.blockSize : 512;
  std::uint64_t room = old.allocatedBytes;
  if (old.firstHole && *old.firstHole < old.size) return std::min(room, *old.firstHole);
  // The last block is held whole, though the file ends inside it.
  return std::min(room, (old.size + block - 1) / block * block);
}

RoomWithoutReserve roomWithoutReserve(const OldFileBlocks& old, std::uint64_t newSize) {
  std::uint64_t room = roomHeld(old);
  if (newSize <= room) return RoomWithoutReserve::kFits;
  // Writing over a hole, or over blocks that cannot be told, may need room
  // the disk has not got, with the old bytes already overwritten.
  if (room >= old.size) return RoomWithoutReserve::kGrow;
  return RoomWithoutReserve::kCannot;
}

std::string noRoomReason(const OldFileBlocks& old, std::uint64_t newSize) {
  std::string why = "this file system reserves no room for a bulletin rewritten in place";
  if (newSize > old.size) {
    return why + ", and the bulletin grew by " + std::to_string(newSize - old.size) +
           " bytes, which the blocks its old file holds cannot take";
  }
  return why + ", and the old file does not hold blocks for all of its " +
         std::to_string(old.size) + " bytes";
}

}  // namespace quenlark
