// The line batch kernel on x86-64 with AVX2 (and POPCNT, which every AVX2
// processor has): the kernel template over the AVX2 vector operations, built
// for AVX2 here only, so the rest of the program runs on any x86-64.
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/line_batch_kernel_x86.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/x86_target.h"

QUENLARK_TARGET_BEGIN(QUENLARK_AVX2_TARGET)
#include "analysis/line_batch_kernel.h"
#include "analysis/vector_ops_avx2.h"

namespace quenlark {

const BatchKernel kAvx2Kernel = {"avx2", LineBatchKernel<Avx2Vectors>::scanLines,
                                 LineBatchKernel<Avx2Vectors>::scanText};

}  // namespace quenlark

QUENLARK_TARGET_END
