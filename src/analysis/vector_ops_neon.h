// The vector operations of the line batch kernel on 64-bit ARM with Advanced
// SIMD (NEON), which every AArch64 processor has: 16 bytes at a time.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace quenlark {

struct NeonVectors {
  static constexpr int kWidth = 16;
  using Vector = uint8x16_t;

  // kWidth bytes from `at`, which need not be aligned.
  static Vector load(const char* at) {
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(at));
  }
  // A nibble table: its 16 entries.
  static Vector loadTable(const std::uint8_t* table) { return vld1q_u8(table); }
  static void store(std::uint8_t* at, Vector bytes) { vst1q_u8(at, bytes); }
  static Vector broadcast(std::uint8_t byte) { return vdupq_n_u8(byte); }
  // 0xFF where the bytes are equal, else 0.
  static Vector equal(Vector a, Vector b) { return vceqq_u8(a, b); }
  static Vector bitAnd(Vector a, Vector b) { return vandq_u8(a, b); }
  static Vector bitOr(Vector a, Vector b) { return vorrq_u8(a, b); }
  // The bits of `a` that `b` has not.
  static Vector bitAndNot(Vector a, Vector b) { return vbicq_u8(a, b); }
  static Vector lowNibbles(Vector bytes) { return vandq_u8(bytes, vdupq_n_u8(0x0F)); }
  static Vector highNibbles(Vector bytes) { return vshrq_n_u8(bytes, 4); }
  // Byte i: the entry of `table` that nibble i (0 to 15) names.
  static Vector lookup(Vector table, Vector nibbles) {
    return vqtbl1q_u8(table, nibbles);
  }
  // Bit i: the top bit of byte i of the 64 bytes (each 0x00 or 0xFF), in
  // order: each byte weighted by its bit, then added in pairs.
  static std::uint64_t mask(const Vector (&bytes)[64 / kWidth]) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t s01 = vpaddq_u8(vandq_u8(bytes[0], weights), vandq_u8(bytes[1], weights));
    uint8x16_t s23 = vpaddq_u8(vandq_u8(bytes[2], weights), vandq_u8(bytes[3], weights));
    uint8x16_t s = vpaddq_u8(s01, s23);
    s = vpaddq_u8(s, s);
    return vgetq_lane_u64(vreinterpretq_u64_u8(s), 0);
  }
};

}  // namespace quenlark
