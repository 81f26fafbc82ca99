// Each vector operation of the AVX-512 kernel on its own, where this
// processor has AVX-512 F and BW.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "analysis/x86_target.h"

QUENLARK_TARGET_BEGIN(QUENLARK_AVX512_TARGET)
#include "analysis/vector_ops_avx512.h"
#include "analysis/vector_ops_testing.h"
namespace quenlark {
namespace {
void expectEachAvx512Operation() {
  VectorOpsTesting<Avx512Vectors>::expectEachOperation();
}
}  // namespace
}  // namespace quenlark
QUENLARK_TARGET_END

namespace quenlark {
namespace {

TEST(VectorOps, Avx512) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw"))
    GTEST_SKIP() << "this processor has no AVX-512 BW";
  expectEachAvx512Operation();
}

}  // namespace
}  // namespace quenlark
