// For the scan's tests: every path a line can take, by name, so each case is
// run through each of them.
#pragma once

#include <string>
#include <vector>

#include "analysis/line_batch_matcher.h"

namespace quenlark {

struct NamedScanPath {
  std::string name;
  const BatchKernel* kernel;  // nullptr: the byte-wise path for every line
};

// The batch path with each kernel this processor has, then the byte-wise path.
inline std::vector<NamedScanPath> everyScanPath() {
  std::vector<NamedScanPath> paths;
  for (const BatchKernel& kernel : batchKernels()) {
    paths.push_back({std::string("batch path, ") + kernel.name, &kernel});
  }
  paths.push_back({"byte-wise path", nullptr});
  return paths;
}

}  // namespace quenlark
