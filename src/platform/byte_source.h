// Where a text reader gets its bytes: the interface InputFile implements for
// a file, and MemoryByteSource (text/memory_byte_source.h) for bytes in
// memory. It stands here, beside InputFile, so platform needs nothing above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quenlark {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `capacity` bytes into `buffer`; 0 only at the end of the data.
  virtual size_t readBlock(char* buffer, size_t capacity) = 0;
  // How many bytes the source holds from its start, where that is known when
  // it is opened (a regular file's size); only a guide to how much work is
  // to come, as a file may grow or shrink while it is read.
  virtual std::optional<std::uint64_t> sizeHint() const { return std::nullopt; }
};

}  // namespace quenlark
