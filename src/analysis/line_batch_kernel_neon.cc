// The line batch kernel for 64-bit ARM: the kernel template over the
// Advanced SIMD (NEON) vector operations, which every AArch64 processor has,
// so no run-time check is needed.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/line_batch_kernel.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/vector_ops_neon.h"

namespace quenlark {

std::span<const BatchKernel> batchKernels() {
  static const BatchKernel kNeon[] = {{"neon", LineBatchKernel<NeonVectors>::scanLines,
                                       LineBatchKernel<NeonVectors>::scanText}};
  return kNeon;
}

}  // namespace quenlark
