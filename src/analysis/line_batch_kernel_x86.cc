// The line batch kernels an x86-64 processor can run, chosen at run time:
// AVX2 where it has AVX2, SSSE3 where it has SSSE3 and POPCNT; none before
// that (every line then takes the byte-wise path).
#include "analysis/line_batch_kernel_x86.h"

namespace quenlark {

std::span<const BatchKernel> batchKernels() {
  static const BatchKernel kBoth[] = {kAvx2Kernel, kSsse3Kernel};
  __builtin_cpu_init();
  const bool popcnt = __builtin_cpu_supports("popcnt");
  if (popcnt && __builtin_cpu_supports("avx2")) return kBoth;
  if (popcnt && __builtin_cpu_supports("ssse3")) return std::span(kBoth).subspan(1);
  return {};
}

}  // namespace quenlark
