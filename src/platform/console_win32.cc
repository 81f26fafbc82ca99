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

// A Windows program's standard handles are never taken by files it opens.
void openClosedStandardStreams() {}

void writeUnbuffered(StandardStream stream, std::string_view bytes) {
  HANDLE handle = GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE
                                                                 : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, kLargestWrite));
    DWORD put = 0;
    if (!WriteFile(handle, next, chunk, &put, nullptr) || put == 0) return;
    next += put;
    left -= put;
  }
}

bool standardInputIsConsole() { return isConsole(STD_INPUT_HANDLE); }
bool standardOutputIsConsole() { return isConsole(STD_OUTPUT_HANDLE); }
bool standardErrorIsConsole() { return isConsole(STD_ERROR_HANDLE); }

bool inForegroundOfConsole() { return true; }

bool errorStreamIsStandardOutput() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return true;
  if (output == error) return true;
  // `>log 2>&1` gives two handles of one file: the same volume and index.
  BY_HANDLE_FILE_INFORMATION outputInfo, errorInfo;
  if (GetFileType(output) == FILE_TYPE_DISK && GetFileType(error) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(output, &outputInfo) &&
      GetFileInformationByHandle(error, &errorInfo)) {
    return outputInfo.dwVolumeSerialNumber == errorInfo.dwVolumeSerialNumber &&
           outputInfo.nFileIndexHigh == errorInfo.nFileIndexHigh &&
           outputInfo.nFileIndexLow == errorInfo.nFileIndexLow;
  }
  // Otherwise a separate line is worth it only where someone will see it: a
  // console, or a file of its own. A pipe or NUL taking both gets it once.
  return !isConsole(STD_ERROR_HANDLE) && GetFileType(error) != FILE_TYPE_DISK;
}

void writeErrorLine(std::string_view text) { writeErrorLine({}, text); }

void writeErrorLine(std::string_view prefix, std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  std::string line;
  line.reserve(prefix.size() + text.size() + 2);
  line.append(prefix);
  line.append(text);
  line += "\r\n";
  writeUnbuffered(StandardStream::kError, line);
}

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

}  // namespace quenlark
