// Bytes in memory as a byte source.
#include "text/memory_byte_source.h"

#include <algorithm>
#include <cstring>

namespace quenlark {

size_t MemoryByteSource::readBlock(char* buffer, size_t capacity) {
  size_t count = std::min({capacity, blockLimit_, bytes_.size()});
  if (count == 0) return 0;
  std::memcpy(buffer, bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

// Blocks of at most blockLimit_ bytes here too, so readers at offsets meet
// short reads.
size_t MemoryByteSource::readAt(std::uint64_t offset, char* buffer, size_t capacity) {
  if (offset >= all_.size()) return 0;
  size_t count =
      std::min({capacity, blockLimit_, all_.size() - static_cast<size_t>(offset)});
  std::memcpy(buffer, all_.data() + offset, count);
  return count;
}

}  // namespace quenlark
