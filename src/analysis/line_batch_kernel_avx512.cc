// The line batch kernel on x86-64 with AVX-512 F and BW (and POPCNT, which every AVX-512
// processor has): the kernel template over the AVX-512 vector operations, built
// for AVX-512 here only, so the rest of the program runs on any x86-64.
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/line_batch_kernel_x86.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/x86_target.h"

QUENLARK_TARGET_BEGIN(QUENLARK_AVX512_TARGET)
#include "analysis/line_batch_kernel.h"
#include "analysis/vector_ops_avx512.h"

namespace quenlark {

const BatchKernel kAvx512Kernel = {"avx512", LineBatchKernel<Avx512Vectors>::scanLines,
                                   LineBatchKernel<Avx512Vectors>::scanText};

}  // namespace quenlark

QUENLARK_TARGET_END
