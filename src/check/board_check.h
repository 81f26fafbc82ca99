// quenlark --check: the board in the working folder read as a run reads it,
// and reported on standard output, with no file written.
#pragma once

#include "check/board_report.h"

namespace quenlark {

// Reads quenlark.cfg, doors.cfg and the caller log with the run's loaders and
// scan, and looks at where the bulletins would go. A failure a run would stop
// at is kept in `failure`, and the reading stops there as a run would.
BoardReading readBoard();

// The check: reads the board, writes the report to standard output and
// returns the exit status (0: no finding; 1: a finding or a failure).
int runBoardCheck();

}  // namespace quenlark
