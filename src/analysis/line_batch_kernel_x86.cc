// The line batch kernel for x86-64 processors with AVX2 (and POPCNT, which
// they all have), chosen at run time.
#include <immintrin.h>

#include "analysis/line_batch_matcher.h"

namespace quenlark {

namespace {

__attribute__((target("avx2"))) inline __m256i fingerprintByte(
    const LineBatchMatcher::Tables& tables, int j, __m256i bytes) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i low = _mm256_shuffle_epi8(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.low[j])),
      _mm256_and_si256(bytes, nibble));
  __m256i high = _mm256_shuffle_epi8(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(tables.high[j])),
      _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
  return _mm256_and_si256(low, high);
}

// Bit i set where byte i of `bytes` is 0xFF.
__attribute__((target("avx2"))) inline std::uint64_t mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

__attribute__((target("avx2"))) inline LineBatchMatcher::StrideBits kernelStride(
    const LineBatchMatcher::Tables& tables, const char* stride, std::uint8_t* buckets) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cr = _mm256_set1_epi8(13);
  const __m256i lf = _mm256_set1_epi8(10);
  const __m256i ctrlZ = _mm256_set1_epi8(26);
  LineBatchMatcher::StrideBits bits{0, 0, 0};
  for (int half = 0; half < 2; ++half) {
    const char* at = stride + 32 * half;
    __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    __m256i hit =
        _mm256_and_si256(fingerprintByte(tables, 0, b0), fingerprintByte(tables, 1, b1));
#pragma GCC unroll 2
    for (int j = 2; j < LineBatchMatcher::kFingerprintLength; ++j) {
      __m256i bj = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
      hit = _mm256_and_si256(hit, fingerprintByte(tables, j, bj));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(buckets + 32 * half), hit);
    auto none =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hit, zero)));
    const __m256i isCr = _mm256_cmpeq_epi8(b0, cr);
    __m256i special =
        _mm256_or_si256(_mm256_cmpeq_epi8(b0, zero), _mm256_cmpeq_epi8(b0, ctrlZ));
    special = _mm256_or_si256(
        special, _mm256_and_si256(_mm256_cmpeq_epi8(b0, lf), _mm256_cmpeq_epi8(b1, cr)));
    const int shift = 32 * half;
    bits.cr |= mask(isCr) << shift;
    bits.special |= mask(special) << shift;
    bits.candidates |= static_cast<std::uint64_t>(~none) << shift;
  }
  return bits;
}

}  // namespace

}  // namespace quenlark

#define QUENLARK_KERNEL_TARGET __attribute__((target("avx2,popcnt")))
#include "analysis/line_batch_walk.h"

namespace quenlark {

std::span<const BatchKernel> batchKernels() {
  static const BatchKernel kAvx2[] = {
      {"avx2", LineBatchWalk::scanLines, LineBatchWalk::scanText}};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return kAvx2;
  return {};
}

}  // namespace quenlark
