// The status lines of a run, one table: where each line stands on the 80x25
// screen, its PC text colour, and its text.
#pragma once

#include <string_view>

#include "build_version.h"

namespace quenlark {

// Status lines 1 to 11, in the order of the table.
enum class StatusLine {
  kIdentification1,
  kIdentification2,
  kIdentification3,
  kAnalyzing,
  kStartLabel,
  kStartDate,
  kReadingLabel,
  kEndDate,
  kCreatingMono,
  kCreatingAnsi,
  kFinished,
};
inline constexpr int kStatusLineCount = 11;

struct StatusLinePlace {
  int row, column;  // counted from 1
  // PC text colours: foreground 0 to 31 (16 up blinking), background 0 to 7.
  int foreground, background;
  // Empty for the two dates, whose text the scan gives.
  std::string_view text;
};

inline constexpr StatusLinePlace kStatusLines[kStatusLineCount] = {
    {1, 22, 15, 0, "Quenlark " QUENLARK_SHORT_VERSION " - Door Usage Bulletin Maker"},
    {3, 22, 15, 0, "Door usage screens for BBS callers"},
    {5, 18, 10, 0, "Reads the caller log; writes MONO and ANSI screens"},
    {13, 30, 28, 0, "Analyzing CALLER.LOG File."},
    {9, 29, 11, 0, "Log Start Date Is: "},
    {9, 48, 14, 0, ""},
    {10, 29, 11, 0, "Reading Data From:  "},
    {10, 48, 14, 0, ""},
    {17, 33, 7, 0, "Creating MONO Screen."},
    {18, 33, 9, 0, "Creating ANSI Screen."},
    {13, 30, 12, 0, "         Finished!          "},
};

constexpr int statusLineIndex(StatusLine line) { return static_cast<int>(line); }
constexpr const StatusLinePlace& statusLinePlace(StatusLine line) {
  return kStatusLines[statusLineIndex(line)];
}

// The identification lines end at columns 63, 63 and 67 at most.
static_assert(kStatusLines[0].text.size() <= 42);
static_assert(kStatusLines[1].text.size() <= 42);
static_assert(kStatusLines[2].text.size() <= 50);
// "Finished!" covers the line it replaces on row 13.
static_assert(kStatusLines[10].row == kStatusLines[3].row &&
              kStatusLines[10].text.size() >= kStatusLines[3].text.size());

}  // namespace quenlark
