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

  // The size of the data when it can also be read at any offset with
  // readAt(), by several threads at once (a regular file); none when it can
  // only be read in order (a FIFO, a device).
  virtual std::optional<std::uint64_t> sizeForReadsAt() { return std::nullopt; }
  // Up to `capacity` bytes from `offset` into `buffer`, not moving the
  // position readBlock() reads from; 0 only at or past the end of the data.
  // Only where sizeForReadsAt() gives a size.
  virtual size_t readAt(std::uint64_t /*offset*/, char* /*buffer*/, size_t /*capacity*/) {
    return 0;
  }
};

}  // namespace quenlark
