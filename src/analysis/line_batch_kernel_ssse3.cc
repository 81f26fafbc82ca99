// The line batch kernel on x86-64 with SSSE3 and POPCNT (the 128-bit
// PSHUFB; every processor with SSE4.2 has both): the kernel template over the
// SSSE3 vector operations, built for them here only.
#include <tmmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/line_batch_kernel_x86.h"
#include "analysis/line_batch_matcher.h"
#include "analysis/x86_target.h"

QUENLARK_TARGET_BEGIN(QUENLARK_SSSE3_TARGET)
#include "analysis/line_batch_kernel.h"
#include "analysis/vector_ops_ssse3.h"

namespace quenlark {

const BatchKernel kSsse3Kernel = {"ssse3", LineBatchKernel<Ssse3Vectors>::scanLines,
                                  LineBatchKernel<Ssse3Vectors>::scanText};

}  // namespace quenlark

QUENLARK_TARGET_END
