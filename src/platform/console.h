// The text console: whether standard input and output are the console, and a
// buffered writer to standard output that never lets a closed pipe, a full
// disk or a vanished terminal stop the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenlark {

bool standardInputIsConsole();
bool standardOutputIsConsole();

// Milliseconds from an arbitrary start, for pacing screen updates.
std::int64_t monotonicMilliseconds();

// Standard output, buffered. Write failures are ignored: the console only
// shows progress, and the bulletins decide how a run ends.
class ConsoleWriter {
 public:
  ConsoleWriter();
  ~ConsoleWriter();
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  void write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kCapacity) flush();
    buffer_.append(bytes);
  }
  void flush();

 private:
  static constexpr std::size_t kCapacity = 1 << 20;
  std::string buffer_;
  bool broken_ = false;
};

}  // namespace quenlark
