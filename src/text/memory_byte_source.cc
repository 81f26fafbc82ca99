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

}  // namespace quenlark
