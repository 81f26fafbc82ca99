// The count of LFs kept as text over a processor's vector operations `V`,
// for the whole lines a batch consumed: 64 bytes at a time, an LF that no CR
// stands right before. Included by each processor's kernel file, inside its
// region built for that instruction set.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace quenlark {

template <typename V>
struct LfLineEndsKernel {
  static constexpr int kParts = 64 / V::kWidth;

  // The LFs of `bytes` with no CR right before them (`bytes` begins a line,
  // and is followed in memory by at least 64 readable bytes). That is the
  // count the reader keeps as text unless some LF has a CR right after it,
  // where the CR may be text: then `lfBeforeCr` is set, and the count is
  // not to be used.
  static std::uint64_t count(std::string_view bytes, bool& lfBeforeCr) {
    const typename V::Vector cr = V::broadcast(13), lf = V::broadcast(10);
    std::uint64_t total = 0, crBefore = 0, lfBefore = 0, crAfterLf = 0;
    for (size_t stride = 0; stride < bytes.size(); stride += 64) {
      typename V::Vector isCr[kParts], isLf[kParts];
      for (int part = 0; part < kParts; ++part) {
        const typename V::Vector b = V::load(bytes.data() + stride + V::kWidth * part);
        isCr[part] = V::equal(b, cr);
        isLf[part] = V::equal(b, lf);
      }
      std::uint64_t crBits = V::mask(isCr), lfBits = V::mask(isLf);
      if (bytes.size() - stride < 64) {
        const std::uint64_t inside = (std::uint64_t{1} << (bytes.size() - stride)) - 1;
        crBits &= inside;
        lfBits &= inside;
      }
      total +=
          static_cast<std::uint64_t>(std::popcount(lfBits & ~(crBits << 1 | crBefore)));
      crAfterLf |= (lfBits << 1 | lfBefore) & crBits;
      crBefore = crBits >> 63;
      lfBefore = lfBits >> 63;
    }
    lfBeforeCr = crAfterLf != 0;
    return total;
  }
};

}  // namespace quenlark
