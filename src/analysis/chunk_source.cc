// Chunk starts and chunk byte sources. The chunk before a start scans on to
// it, so a run of CR and LF bytes (a log of empty lines) stays with one
// chunk, however long: an LF's or a CR's meaning hangs on the bytes before.
#include "analysis/chunk_source.h"

#include <algorithm>

namespace quenlark {

namespace {

constexpr char kLf = 10;
constexpr char kCr = 13;
// Past the nominal end the bytes are read in small blocks: the next start is
// nearly always the first of them.
constexpr size_t kLookBlock = 4096;

bool endsNoLineMark(char byte) { return byte != kCr && byte != kLf; }

}  // namespace

std::optional<std::uint64_t> chunkStart(ByteSource& log, std::uint64_t nominalStart,
                                        std::uint64_t nominalEnd, std::uint64_t size) {
  char block[kLookBlock];
  nominalEnd = std::min(nominalEnd, size);
  // Byte `at` is the one before place at + 1.
  std::uint64_t at = nominalStart - 1;
  while (at + 1 < nominalEnd) {
    size_t want =
        static_cast<size_t>(std::min<std::uint64_t>(kLookBlock, nominalEnd - 1 - at));
    size_t got = log.readAt(at, block, want);
    if (got == 0) return std::nullopt;
    for (size_t i = 0; i < got; ++i) {
      if (endsNoLineMark(block[i])) return at + i + 1;
    }
    at += got;
  }
  return std::nullopt;
}

size_t ChunkByteSource::readBlock(char* buffer, size_t capacity) {
  if (ended_ || stop_.load(std::memory_order_relaxed) || capacity == 0) return 0;
  if (position_ < nominalEnd_) {
    size_t want =
        static_cast<size_t>(std::min<std::uint64_t>(capacity, nominalEnd_ - position_));
    size_t got = log_.readAt(position_, buffer, want);
    if (got == 0) {
      ended_ = true;
      return 0;
    }
    lastByte_ = buffer[got - 1];
    position_ += got;
    return got;
  }
  size_t got = log_.readAt(position_, buffer, std::min(capacity, kLookBlock));
  for (size_t i = 0; i < got; ++i) {
    if (endsNoLineMark(i == 0 ? lastByte_ : buffer[i - 1])) {
      ended_ = true;
      position_ += i;
      return i;
    }
  }
  if (got == 0) {
    ended_ = true;
    return 0;
  }
  lastByte_ = buffer[got - 1];
  position_ += got;
  return got;
}

}  // namespace quenlark
