// The keyboard on the Windows console: Ctrl+Break and Ctrl+C through the
// console control handler, and the key wait read from the console input.
#include <windows.h>

#include <atomic>

#include "platform/keyboard.h"

namespace quenlark {

namespace {

// The control handler runs on a thread of its own, made by the system.
std::atomic<unsigned> breakPresses{0};

BOOL WINAPI onControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    breakPresses.fetch_add(1);
    return TRUE;
  }
  return FALSE;  // closing the window, logging off: the default ending
}

HANDLE consoleInput() { return GetStdHandle(STD_INPUT_HANDLE); }

// Shift, Ctrl, Alt and the lock keys alone are not "a key".
bool isModifierOnly(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

void watchBreakKey() {
  // A program started with Ctrl+C turned off (a new process group) gets it
  // back, so an event run by hand can still be stopped.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

bool breakKeyPressed() { return breakPresses.load() != 0; }

bool terminationRequested() { return false; }

void discardTypedKeys() { FlushConsoleInputBuffer(consoleInput()); }

void pauseBriefly() { Sleep(300); }

void waitForKeyPress() {
  HANDLE input = consoleInput();
  DWORD saved;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved))
    return;
  // Keys one at a time, not echoed; Ctrl+C arrives as a key too.
  SetConsoleMode(input,
                 saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT |
                                             ENABLE_PROCESSED_INPUT));
  // Any key ends the wait; so does Ctrl+Break, which reaches only the handler.
  const unsigned pressesBefore = breakPresses.load();
  for (;;) {
    DWORD ready = WaitForSingleObject(input, 100);
    if (breakPresses.load() != pressesBefore) break;
    if (ready == WAIT_TIMEOUT) continue;
    if (ready != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputA(input, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isModifierOnly(record.Event.KeyEvent)) {
      break;
    }
  }
  SetConsoleMode(input, saved);
}

}  // namespace quenlark
