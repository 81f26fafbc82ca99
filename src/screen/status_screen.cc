// Choosing the status screen's form for standard output.
#include "screen/status_screen.h"

#include "screen/terminal_screen.h"
#include "screen/transcript_writer.h"

namespace quenlark {

std::unique_ptr<StatusScreen> openStatusScreen(ConsoleSink& sink, bool terminal,
                                               Clock clock) {
  if (terminal) return std::make_unique<TerminalScreen>(sink, clock);
  return std::make_unique<TranscriptWriter>(sink, clock);
}

}  // namespace quenlark
