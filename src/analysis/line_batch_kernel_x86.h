// The line batch kernels built for x86-64, each in a file of its own built
// for its instruction set; line_batch_kernel_x86.cc chooses among them at run
// time.
#pragma once

#include "analysis/line_batch_matcher.h"

namespace quenlark {

extern const BatchKernel kAvx512Kernel;
extern const BatchKernel kAvx2Kernel;
extern const BatchKernel kSsse3Kernel;

}  // namespace quenlark
