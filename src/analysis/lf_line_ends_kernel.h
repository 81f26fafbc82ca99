// Whether whole lines a batch consumed hold an LF that no CR stands right
// before, over a processor's vector operations `V`: the test the scan makes
// of every buffer, so it costs a few operations in 32 or 64 bytes and no
// mask per stride. Included by each processor's kernel file, inside its
// region built for that instruction set.
#pragma once

#include <string_view>

namespace quenlark {

template <typename V>
struct LfLineEndsKernel {
  static constexpr int kParts = 64 / V::kWidth;

  // True when some LF of `bytes` has no CR right before it (the first byte
  // of `bytes` has none); false means the reader keeps no LF of them as
  // text. Reads only the bytes of `bytes`.
  static bool anyLoneLf(std::string_view bytes) {
    const char* data = bytes.data();
    const size_t size = bytes.size();
    if (size == 0) return false;
    if (data[0] == '\n') return true;
    // Each byte from the second on, beside the byte before it (loaded one
    // byte back): an LF whose neighbour is no CR.
    const typename V::Vector cr = V::broadcast(13), lf = V::broadcast(10),
                             zero = V::broadcast(0);
    typename V::Vector found[kParts];
    for (int part = 0; part < kParts; ++part) found[part] = zero;
    size_t at = 1;
    for (; at + 64 <= size; at += 64) {
      for (int part = 0; part < kParts; ++part) {
        const char* here = data + at + V::kWidth * part;
        const typename V::Vector isLf = V::equal(V::load(here), lf);
        const typename V::Vector afterCr = V::equal(V::load(here - 1), cr);
        found[part] = V::bitOr(found[part], V::bitAnd(isLf, V::equal(afterCr, zero)));
      }
    }
    if (V::mask(found) != 0) return true;
    for (; at < size; ++at) {
      if (data[at] == '\n' && data[at - 1] != '\r') return true;
    }
    return false;
  }
};

}  // namespace quenlark
