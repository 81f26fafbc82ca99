// The vector operations of the line batch kernel on x86-64 with AVX-512 (F
// and BW): the whole 64-byte stride in one register. Include only inside a
// region built for AVX-512 (see line_batch_kernel_avx512.cc).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace quenlark {

struct Avx512Vectors {
  static constexpr int kWidth = 64;
  using Vector = __m512i;

  // kWidth bytes from `at`, which need not be aligned.
  static Vector load(const char* at) { return _mm512_loadu_si512(at); }
  // A nibble table: its 16 entries (the first 16 bytes at `table`), repeated
  // for each 16-byte lane.
  static Vector loadTable(const std::uint8_t* table) {
    // The zero-masked form: GCC 12 warns of the plain one's undefined source.
    return _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  static void store(std::uint8_t* at, Vector bytes) { _mm512_storeu_si512(at, bytes); }
  static Vector broadcast(std::uint8_t byte) {
    return _mm512_set1_epi8(static_cast<char>(byte));
  }
  // 0xFF where the bytes are equal, else 0.
  static Vector equal(Vector a, Vector b) {
    return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b));
  }
  static Vector bitAnd(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  static Vector bitOr(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  // The bits of `a` that `b` has not.
  // (As an AND with the complement: GCC 12's _mm512_andnot_si512 warns of
  // an uninitialized value of its own.)
  static Vector bitAndNot(Vector a, Vector b) {
    return _mm512_and_si512(a, _mm512_xor_si512(b, _mm512_set1_epi32(-1)));
  }
  static Vector lowNibbles(Vector bytes) {
    return _mm512_and_si512(bytes, _mm512_set1_epi8(0x0F));
  }
  static Vector highNibbles(Vector bytes) {
    return _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(0x0F));
  }
  // Byte i: the entry of `table` that nibble i (0 to 15) names.
  static Vector lookup(Vector table, Vector nibbles) {
    return _mm512_shuffle_epi8(table, nibbles);
  }
  // Bit i: the top bit of byte i of the 64 bytes, in order.
  static std::uint64_t mask(const Vector (&bytes)[64 / kWidth]) {
    return static_cast<std::uint64_t>(_mm512_movepi8_mask(bytes[0]));
  }
};

}  // namespace quenlark
