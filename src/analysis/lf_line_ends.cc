// The byte-by-byte count of the LFs kept as text in whole lines.
#include "analysis/lf_line_ends.h"

namespace quenlark {

LoneLfSpan loneLfInLines(std::string_view wholeLines) {
  LoneLfSpan span;
  std::uint64_t lineEnds = 0;
  // A CR right after an LF kept as text is text too; an LF right after a
  // line-ending CR completes that line end.
  bool afterKeptLf = false, afterEndingCr = false;
  for (char c : wholeLines) {
    if (c == '\n' && !afterEndingCr) {
      if (span.count == 0) span.linesBeforeFirst = lineEnds;
      ++span.count;
      afterKeptLf = true;
      continue;
    }
    bool endingCr = c == '\r' && !afterKeptLf;
    if (endingCr) ++lineEnds;
    afterEndingCr = endingCr;
    afterKeptLf = false;
  }
  return span;
}

}  // namespace quenlark
