// Processors without a line batch kernel: every line takes the byte-wise path.
#include "analysis/line_batch_matcher.h"

namespace quenlark {

std::span<const BatchKernel> batchKernels() { return {}; }

}  // namespace quenlark
