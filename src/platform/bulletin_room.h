// Room for a bulletin rewritten in place where the file system reserves
// none (no fallocate: ext2, NFSv3, some FUSE and SMB mounts): what the old
// file's blocks already hold, and how the new bytes can be given room
// without losing the old ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quenlark {

// What fstat and SEEK_HOLE tell of the old file.
struct OldFileBlocks {
  std::uint64_t size = 0;
  std::uint64_t allocatedBytes = 0;        // st_blocks x 512
  std::uint64_t blockSize = 512;           // st_blksize
  std::optional<std::uint64_t> firstHole;  // none where it cannot be told
};

// The bytes from the start of the old file that lie in blocks it holds: its
// allocated bytes, no further than its first hole and than its size
// rounded up to a whole block.
std::uint64_t roomHeld(const OldFileBlocks& old);

enum class RoomWithoutReserve {
  kFits,    // the new bytes fit in the blocks the old file holds
  kGrow,    // the old bytes all lie in held blocks: the new ones past the
            // old end are written first, and cut back if the disk is full
  kCannot,  // the old file has holes, or its blocks cannot be told
};
RoomWithoutReserve roomWithoutReserve(const OldFileBlocks& old, std::uint64_t newSize);

// Why a bulletin of `newSize` bytes cannot be rewritten in place over `old`
// where nothing is reserved (kCannot), for the message after the path.
std::string noRoomReason(const OldFileBlocks& old, std::uint64_t newSize);

}  // namespace quenlark
