// The text console: whether standard input and output are the console, and a
// buffered writer to standard output that never lets a closed pipe, a full
// disk or a vanished terminal stop the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quenlark {

bool standardInputIsConsole();
bool standardOutputIsConsole();

// Milliseconds from an arbitrary start, for pacing screen updates.
std::int64_t monotonicMilliseconds();

// Standard output. Write failures are ignored, and once one failed nothing
// more is tried: the console only shows progress, and the bulletins decide
// how a run ends. The caller buffers.
class ConsoleWriter {
 public:
  ConsoleWriter();
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  void write(std::string_view bytes);
  // The pieces one after the other (one gathering write where there is one).
  void writePieces(std::span<const std::string_view> pieces);

 private:
  bool broken_ = false;
};

}  // namespace quenlark
