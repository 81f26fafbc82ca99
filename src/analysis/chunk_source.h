// The chunks of a log read at offsets: where each one starts, and a byte
// source over it that ends where the next one starts. A chunk other than the
// first starts at the first place at or after its nominal start whose byte
// before is neither a CR nor an LF: there the line reader's state is known
// without any byte before it (inside a line, after a byte that is no LF), so
// the chunk's bytes read alone as they read in the whole log.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/byte_source.h"

namespace quenlark {

// Where the chunk nominally [nominalStart, nominalEnd) of a log of `size`
// bytes starts (nominalStart > 0): the first place p in that range with byte
// p - 1 neither CR nor LF; none when there is no such place, and the chunk
// is empty (its bytes belong to the chunk before).
std::optional<std::uint64_t> chunkStart(ByteSource& log, std::uint64_t nominalStart,
                                        std::uint64_t nominalEnd, std::uint64_t size);

// The bytes of a chunk that starts at `start` (from chunkStart, or 0): up to
// the next chunk's start, that is the first place at or after `nominalEnd`
// whose byte before is neither CR nor LF, or the end of the log. Once `stop`
// is set it ends at once.
class ChunkByteSource : public ByteSource {
 public:
  ChunkByteSource(ByteSource& log, std::uint64_t start, std::uint64_t nominalEnd,
                  const std::atomic<bool>& stop)
      : log_(log), position_(start), nominalEnd_(nominalEnd), stop_(stop) {}
  size_t readBlock(char* buffer, size_t capacity) override;
  // Where the chunk's bytes end, once readBlock() gave 0.
  std::uint64_t position() const { return position_; }

 private:
  ByteSource& log_;
  std::uint64_t position_;
  std::uint64_t nominalEnd_;
  const std::atomic<bool>& stop_;
  char lastByte_ = 0;  // the byte before position_
  bool ended_ = false;
};

}  // namespace quenlark
