// The console on Windows: the Win32 console, drawn with virtual-terminal
// sequences, or a redirected standard output.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace quenlark {

namespace {

// A handle is the console when the console will tell its mode; a file, a
// pipe or the NUL device will not.
bool isConsole(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != 0;
}

// Consoles before Windows 10 refuse writes much over 64 KiB at once.
constexpr DWORD kLargestWrite = 32 * 1024;

}  // namespace

bool standardInputIsConsole() { return isConsole(STD_INPUT_HANDLE); }
bool standardOutputIsConsole() { return isConsole(STD_OUTPUT_HANDLE); }

std::int64_t monotonicMilliseconds() {
  return static_cast<std::int64_t>(GetTickCount64());
}

ConsoleWriter::ConsoleWriter() {
  // The status screen speaks ECMA-48. A console too old for that shows the
  // sequences as text, which spoils the look but not the run.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (output != nullptr && output != INVALID_HANDLE_VALUE &&
      GetConsoleMode(output, &mode)) {
    SetConsoleMode(output,
                   mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

void ConsoleWriter::write(std::string_view bytes) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) broken_ = true;
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !broken_) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, kLargestWrite));
    DWORD put = 0;
    if (!WriteFile(output, next, chunk, &put, nullptr) || put == 0) {
      broken_ = true;
      break;
    }
    next += put;
    left -= put;
  }
}

// No gathering write here: the pieces are joined in runs of about 1 MiB.
void ConsoleWriter::writePieces(std::span<const std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) {
    joined.append(piece);
    if (joined.size() >= (1u << 20)) {
      write(joined);
      joined.clear();
    }
  }
  write(joined);
}

}  // namespace quenlark
