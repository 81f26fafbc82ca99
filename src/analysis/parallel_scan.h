// The parallel scan of one log: chunks read at offsets by worker threads,
// each scanned by the one-thread scan's own loop, the results merged in the
// log's order into the same outcome, progress and all.
#pragma once

#include "analysis/caller_log_scan.h"
#include "analysis/line_outcome.h"
#include "analysis/line_scan.h"
#include "text/text_reader.h"

namespace quenlark {

// Scans `log` in parallel when the settings allow it (two workers or more),
// nothing of it has been consumed, its source can be read at offsets and it has
// settings.parallelFrom bytes or more; then marks the reader ended, adds to
// `report` and returns true. Otherwise returns false, having read nothing. A failure of a
// worker (a refused read) is thrown here, as the one-thread scan would throw it; the
// break key, seen through `progress`, stops every worker before it leaves.
bool scanInParallel(TextReader& log, ScanMatchers& matchers, LineOutcome& outcome,
                    ScanProgress& progress, const ScanSettings& settings,
                    ScanReport& report);

}  // namespace quenlark
