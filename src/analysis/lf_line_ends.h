// The caller log's lines that end with LF alone: an LF the reader keeps as
// text, where a board that changed its line ends meant a line to end. The
// scan counts them as it reads every byte anyway.
#pragma once

#include <cstdint>
#include <string_view>

namespace quenlark {

// The LFs kept as text, and the line (numbered as the run reads lines, from
// 1) that holds the first; 0 when there is none.
struct LfLineEnds {
  std::uint64_t count = 0;
  std::uint64_t firstLine = 0;
  // `count` more, the first of them on `line`; the earliest first line stays.
  void add(std::uint64_t more, std::uint64_t line) {
    if (more == 0) return;
    if (count == 0) firstLine = line;
    count += more;
  }
  bool operator==(const LfLineEnds&) const = default;
};

// In `wholeLines`, bytes of whole lines as the batch path consumes them (from
// a line's start, no NUL, no Ctrl-Z): the LFs the reader keeps as text (an
// LF that completes a CR LF line end is not one; an LF right after a CR kept
// as text is), and how many lines end before the first of them. Byte by
// byte: for the buffers in which the kernel found an LF with no CR before
// it, which a log written with CR LF has none of.
struct LoneLfSpan {
  std::uint64_t count = 0;
  std::uint64_t linesBeforeFirst = 0;
};
LoneLfSpan loneLfInLines(std::string_view wholeLines);

}  // namespace quenlark
