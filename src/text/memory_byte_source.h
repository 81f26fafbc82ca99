// MemoryByteSource: a ByteSource (platform/byte_source.h, which InputFile
// implements for a file) over bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/byte_source.h"

namespace quenlark {

// A byte source over bytes in memory, handed out in blocks of at most
// `blockLimit` bytes (small blocks test the reader's seams).
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes, size_t blockLimit = 1 << 20)
      : all_(bytes), bytes_(bytes), blockLimit_(blockLimit), size_(bytes.size()) {}
  size_t readBlock(char* buffer, size_t capacity) override;
  std::optional<std::uint64_t> sizeHint() const override { return size_; }
  std::optional<std::uint64_t> sizeForReadsAt() override { return all_.size(); }
  size_t readAt(std::uint64_t offset, char* buffer, size_t capacity) override;

 private:
  std::string_view all_;
  std::string_view bytes_;
  size_t blockLimit_;
  std::uint64_t size_;
};

}  // namespace quenlark
