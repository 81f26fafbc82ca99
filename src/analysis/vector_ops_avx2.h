// The vector operations of the line batch kernel on x86-64 with AVX2: 32
// bytes at a time. Include only inside a region built for AVX2 (see
// line_batch_kernel_avx2.cc).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace quenlark {

struct Avx2Vectors {
  static constexpr int kWidth = 32;
  using Vector = __m256i;

  // kWidth bytes from `at`, which need not be aligned.
  static Vector load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  // A nibble table: its 16 entries, repeated for each 16-byte lane.
  static Vector loadTable(const std::uint8_t* table) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table));
  }
  static void store(std::uint8_t* at, Vector bytes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
  }
  static Vector broadcast(std::uint8_t byte) {
    return _mm256_set1_epi8(static_cast<char>(byte));
  }
  // 0xFF where the bytes are equal, else 0.
  static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector bitAnd(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector bitOr(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  // The bits of `a` that `b` has not.
  static Vector bitAndNot(Vector a, Vector b) { return _mm256_andnot_si256(b, a); }
  static Vector lowNibbles(Vector bytes) {
    return _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
  }
  static Vector highNibbles(Vector bytes) {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
  }
  // Byte i: the entry of `table` that nibble i (0 to 15) names.
  static Vector lookup(Vector table, Vector nibbles) {
    return _mm256_shuffle_epi8(table, nibbles);
  }
  // Bit i: the top bit of byte i of the 64 bytes, in order.
  static std::uint64_t mask(const Vector (&bytes)[64 / kWidth]) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes[0]))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes[1]))}
               << 32;
  }
};

}  // namespace quenlark
