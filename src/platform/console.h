// The text console: whether standard input and output are the console, and a
// writer to standard output that never lets a closed pipe, a full disk or a
// vanished terminal stop the run.
#pragma once

#include <cstdint>
#include <string_view>

namespace quenlark {

// Opens /dev/null on each of standard input, output and error that is
// closed, so no file the run opens later takes their place (a bulletin or
// the break key's pipe on descriptor 1 would get the status lines). Called
// first of all.
void openClosedStandardStreams();

// Writes all of `bytes` to standard output or standard error at once,
// allocating nothing and ignoring a failure (the out-of-memory report).
enum class StandardStream { kOutput, kError };
void writeUnbuffered(StandardStream stream, std::string_view bytes);

bool standardInputIsConsole();
bool standardOutputIsConsole();
bool standardErrorIsConsole();

// Whether the run is in the foreground of the terminal on standard input
// (always, where the system has no background jobs). A background job that
// changed the terminal's modes would be stopped by the system.
bool inForegroundOfConsole();

// Whether standard error is the very file standard output is (`>log 2>&1`,
// or one pipe), so a line for both must go to one of them only.
bool errorStreamIsStandardOutput();

// One line to standard error, with the system's line end. Failures are
// ignored, as on standard output.
void writeErrorLine(std::string_view text);
// The same for a line of `prefix` then `text`: the prefix reaches this
// function whole, as the caller's one constant, rather than copied into the
// line where the caller's compiler would split a long literal into pieces.
void writeErrorLine(std::string_view prefix, std::string_view text);

// Milliseconds from an arbitrary start, for pacing screen updates.
std::int64_t monotonicMilliseconds();

// Where the status screen's bytes go: ConsoleWriter in a run, a string in
// the tests.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void write(std::string_view bytes) = 0;
  // Whether the last write() was cut short by the break key, and the rest of
  // its bytes dropped.
  virtual bool lastWriteCut() const { return false; }
};

// Standard output. Write failures are ignored, and once one failed nothing
// more is tried: the console only shows progress, and the bulletins decide
// how a run ends. Each write goes out at once; the caller buffers.
class ConsoleWriter : public ConsoleSink {
 public:
  ConsoleWriter();
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  void write(std::string_view bytes) override;
  bool lastWriteCut() const override { return cut_; }
  // Whether a write failed, so some of what was given never arrived.
  bool broken() const { return broken_; }

 private:
  bool broken_ = false;
  bool cut_ = false;
};

}  // namespace quenlark
