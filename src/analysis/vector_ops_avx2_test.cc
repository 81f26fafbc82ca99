// Each vector operation of the AVX2 kernel on its own, where this processor
// has AVX2.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "analysis/x86_target.h"

QUENLARK_TARGET_BEGIN(QUENLARK_AVX2_TARGET)
#include "analysis/vector_ops_avx2.h"
#include "analysis/vector_ops_testing.h"
namespace quenlark {
namespace {
void expectEachAvx2Operation() { VectorOpsTesting<Avx2Vectors>::expectEachOperation(); }
}  // namespace
}  // namespace quenlark
QUENLARK_TARGET_END

namespace quenlark {
namespace {

TEST(VectorOps, Avx2) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
  expectEachAvx2Operation();
}

}  // namespace
}  // namespace quenlark
