// The vector operations of the line batch kernel on x86-64 with SSSE3 (the
// 128-bit PSHUFB): 16 bytes at a time. Include only inside a region built
// for SSSE3 (see line_batch_kernel_ssse3.cc).
#pragma once

#include <tmmintrin.h>

#include <cstdint>

namespace quenlark {

struct Ssse3Vectors {
  static constexpr int kWidth = 16;
  using Vector = __m128i;

  // kWidth bytes from `at`, which need not be aligned.
  static Vector load(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  // A nibble table: its 16 entries.
  static Vector loadTable(const std::uint8_t* table) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  }
  static void store(std::uint8_t* at, Vector bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
  }
  static Vector broadcast(std::uint8_t byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
  }
  // 0xFF where the bytes are equal, else 0.
  static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector bitAnd(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector bitOr(Vector a, Vector b) { return _mm_or_si128(a, b); }
  // The bits of `a` that `b` has not.
  static Vector bitAndNot(Vector a, Vector b) { return _mm_andnot_si128(b, a); }
  static Vector lowNibbles(Vector bytes) {
    return _mm_and_si128(bytes, _mm_set1_epi8(0x0F));
  }
  static Vector highNibbles(Vector bytes) {
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
  }
  // Byte i: the entry of `table` that nibble i (0 to 15) names.
  static Vector lookup(Vector table, Vector nibbles) {
    return _mm_shuffle_epi8(table, nibbles);
  }
  // Bit i: the top bit of byte i of the 64 bytes, in order.
  static std::uint64_t mask(const Vector (&bytes)[64 / kWidth]) {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(bytes[part]))}
              << (16 * part);
    }
    return bits;
  }
};

}  // namespace quenlark
