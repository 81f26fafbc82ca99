// quenlark --check: the board in the working folder read as a run reads it,
// and reported on standard output, with no file written.
#pragma once

#include "check/board_report.h"

namespace quenlark {

// Reads quenlark.cfg, doors.cfg and the caller log with the run's loaders,
// scan and matchers, and looks at where the bulletins would go as a run's
// open does. Every input is read that can be: a failure a run would stop at
// is kept in `failures`, and the reading goes on with what does not depend
// on it.
BoardReading readBoard();

// The check: reads the board, writes the report to standard output (with
// `quiet`, only failures and findings), and the first failure also to
// standard error as a run does; returns the exit status (0: no failure and
// no finding; 1 otherwise).
int runBoardCheck(bool quiet = false);

}  // namespace quenlark
