// Quenlark: door usage bulletins from a BBS caller log.
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/out_of_memory.h"
#include "platform/processors.h"
#include "program/program.h"
#include "run/exit_status.h"

int main(int argc, char** argv) {
  quenlark::openClosedStandardStreams();
  // Under a tight address-space limit even an exception may not be made: the
  // program then ends with the out-of-memory report, not an abort.
  quenlark::reportOutOfMemoryOnTerminate(quenlark::kExitFailed);
  // The caller log scan's worker threads share the run's memory arena.
  quenlark::shareOneMemoryArena();
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return quenlark::runProgram(arguments);
}
