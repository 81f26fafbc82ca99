// The caller log scan: a large log that can be read at offsets goes to the
// parallel scan; anything else is read in order on this thread, whole lines
// in the reader's buffer through the line batch matcher and a line that
// crosses the buffer's end or holds a NUL or a Ctrl-Z streamed through the
// door automaton piece by piece, so a line of any length is matched whole
// while only its last 15 bytes are kept.
#include "analysis/caller_log_scan.h"

#include "analysis/line_outcome.h"
#include "analysis/line_scan.h"
#include "analysis/parallel_scan.h"

namespace quenlark {

void scanCallerLog(TextReader& log, DoorTable& table, ReportPeriod& period,
                   ScanProgress& progress) {
  ScanRoute route;
  scanCallerLog(log, table, period, progress, route);
}

void scanCallerLog(TextReader& log, DoorTable& table, ReportPeriod& period,
                   ScanProgress& progress, ScanRoute& route) {
  ScanMatchers matchers(table);
  LineOutcome outcome(table, period, progress);
  if (scanInParallel(log, matchers, outcome, progress, route)) return;
  LineScanState state(kDateTailLength);
  scanLines(log, matchers, route.kernel, outcome, state);
  outcome.showProgress();
  outcome.countDoors(state.result.linesWith);
  route.batchLines += state.route.batchLines;
  route.byteWiseLines += state.route.byteWiseLines;
  route.batchPieces += state.route.batchPieces;
}

}  // namespace quenlark
