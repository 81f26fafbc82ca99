// The line batch kernel for 64-bit ARM: Advanced SIMD (NEON), which every
// AArch64 processor has, so no run-time check is needed.
#include <arm_neon.h>

#include "analysis/line_batch_matcher.h"

namespace quenlark {

namespace {

inline uint8x16_t fingerprintByte(const LineBatchMatcher::Tables& tables, int j,
                                  uint8x16_t bytes) {
  // The tables repeat per 16-byte lane; one lane is the whole table here.
  uint8x16_t low = vqtbl1q_u8(vld1q_u8(tables.low[j]), vandq_u8(bytes, vdupq_n_u8(0x0F)));
  uint8x16_t high = vqtbl1q_u8(vld1q_u8(tables.high[j]), vshrq_n_u8(bytes, 4));
  return vandq_u8(low, high);
}

// Bit i of the result is the top bit of byte i of the four vectors (each
// byte 0x00 or 0xFF), bytes 0 to 63 in order.
inline std::uint64_t byteMask(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2,
                              uint8x16_t m3) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t s01 = vpaddq_u8(vandq_u8(m0, weights), vandq_u8(m1, weights));
  uint8x16_t s23 = vpaddq_u8(vandq_u8(m2, weights), vandq_u8(m3, weights));
  uint8x16_t s = vpaddq_u8(s01, s23);
  s = vpaddq_u8(s, s);
  return vgetq_lane_u64(vreinterpretq_u64_u8(s), 0);
}

inline LineBatchMatcher::StrideBits kernelStride(const LineBatchMatcher::Tables& tables,
                                                 const char* stride,
                                                 std::uint8_t* buckets) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(stride);
  const uint8x16_t cr = vdupq_n_u8(13);
  const uint8x16_t lf = vdupq_n_u8(10);
  const uint8x16_t ctrlZ = vdupq_n_u8(26);
  uint8x16_t isCr[4], isSpecial[4], empty[4];
  for (int lane = 0; lane < 4; ++lane) {
    const std::uint8_t* here = at + 16 * lane;
    uint8x16_t b0 = vld1q_u8(here);
    uint8x16_t b1 = vld1q_u8(here + 1);
    uint8x16_t b2 = vld1q_u8(here + 2);
    uint8x16_t b3 = vld1q_u8(here + 3);
    uint8x16_t hit = vandq_u8(
        vandq_u8(fingerprintByte(tables, 0, b0), fingerprintByte(tables, 1, b1)),
        vandq_u8(fingerprintByte(tables, 2, b2), fingerprintByte(tables, 3, b3)));
    vst1q_u8(buckets + 16 * lane, hit);
    empty[lane] = vceqzq_u8(hit);
    isCr[lane] = vceqq_u8(b0, cr);
    uint8x16_t stop = vorrq_u8(vceqzq_u8(b0), vceqq_u8(b0, ctrlZ));
    isSpecial[lane] = vorrq_u8(stop, vandq_u8(vceqq_u8(b0, lf), vceqq_u8(b1, cr)));
  }
  return {byteMask(isCr[0], isCr[1], isCr[2], isCr[3]),
          byteMask(isSpecial[0], isSpecial[1], isSpecial[2], isSpecial[3]),
          ~byteMask(empty[0], empty[1], empty[2], empty[3])};
}

}  // namespace

}  // namespace quenlark

#define QUENLARK_KERNEL_TARGET
#include "analysis/line_batch_walk.h"

namespace quenlark {

std::span<const BatchKernel> batchKernels() {
  static const BatchKernel kNeon[] = {
      {"neon", LineBatchWalk::scanLines, LineBatchWalk::scanText}};
  return kNeon;
}

}  // namespace quenlark
