// The line batch kernels an x86-64 processor can run, chosen at run time:
// AVX-512 where it has AVX-512 F and BW, AVX2 where it has AVX2, SSSE3 where
// it has SSSE3 and POPCNT; none before that (every line then takes the
// byte-wise path).
#include "analysis/line_batch_kernel_x86.h"

namespace quenlark {

std::span<const BatchKernel> batchKernels() {
  static const BatchKernel kAll[] = {kAvx512Kernel, kAvx2Kernel, kSsse3Kernel};
  __builtin_cpu_init();
  const bool popcnt = __builtin_cpu_supports("popcnt");
  if (!popcnt) return {};
  // Each processor with AVX-512 BW has AVX2, and each with AVX2 has SSSE3.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    return kAll;
  if (__builtin_cpu_supports("avx2")) return std::span(kAll).subspan(1);
  if (__builtin_cpu_supports("ssse3")) return std::span(kAll).subspan(2);
  return {};
}

}  // namespace quenlark
