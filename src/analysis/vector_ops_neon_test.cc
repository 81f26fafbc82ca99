// Each vector operation of the 64-bit ARM kernel (NEON) on its own.
#include "analysis/vector_ops_neon.h"

#include <arm_neon.h>
#include <gtest/gtest.h>

#include "analysis/vector_ops_testing.h"

namespace quenlark {
namespace {

TEST(VectorOps, Neon) { VectorOpsTesting<NeonVectors>::expectEachOperation(); }

}  // namespace
}  // namespace quenlark
