// The out-of-memory report that needs no memory: made where the run's own
// report of a stop cannot be (memory ran out before the status screen was
// set up, or so badly that no exception could be made), and by
// std::terminate where an allocation failed with nowhere to go.
#pragma once

#include <string_view>

namespace quenlark {

// Where the report goes. Until the command line is read and the run sets its
// own: on standard error alone, which is right whatever the command line
// says (--quiet or not).
struct OutOfMemoryReport {
  // "\r\nOut of memory\r\n" on standard output, as the status screen ends a
  // run a failure stopped.
  bool onScreen = false;
  // "quenlark: Out of memory" and the system's line end on standard error.
  bool onErrorStream = true;
  // Called first, where set: hands out what the status screen holds, so the
  // report comes after every line shown, as a stop's report does.
  void (*before)() = nullptr;
};
void setOutOfMemoryReport(OutOfMemoryReport report);

// Writes the report where it was set to go; allocates nothing, and ignores
// a failed write.
void reportOutOfMemory();

// Makes std::terminate, where no exception is active or it is a
// std::bad_alloc (under a tight address-space limit even the exception may
// not be made, and a runtime without its reserve for exceptions terminates
// at the first failed allocation), make the report and end the process with
// `status` at once, where it would abort. Any other exception goes on to the
// handler there was before. Called first thing, before any allocation.
void reportOutOfMemoryOnTerminate(int status);

}  // namespace quenlark
