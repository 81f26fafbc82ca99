// Each vector operation of the SSSE3 kernel on its own, where this processor
// has SSSE3.
#include <gtest/gtest.h>
#include <tmmintrin.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "analysis/x86_target.h"

QUENLARK_TARGET_BEGIN(QUENLARK_SSSE3_TARGET)
#include "analysis/vector_ops_ssse3.h"
#include "analysis/vector_ops_testing.h"
namespace quenlark {
namespace {
void expectEachSsse3Operation() { VectorOpsTesting<Ssse3Vectors>::expectEachOperation(); }
}  // namespace
}  // namespace quenlark
QUENLARK_TARGET_END

namespace quenlark {
namespace {

TEST(VectorOps, Ssse3) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "this processor has no SSSE3";
  expectEachSsse3Operation();
}

}  // namespace
}  // namespace quenlark
