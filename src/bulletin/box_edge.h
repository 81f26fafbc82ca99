// The rule character and the box edges both bulletins draw around the column
// headings, as single bytes of code page 437.
#pragma once

#include <string>

namespace quenlark {

inline constexpr char kRule = '\xC4';

// A box edge and its CR LF: the left corner, 35 rules, the junction, 35
// rules, the right corner.
inline void appendBoxEdge(std::string& out, char left, char middle, char right) {
  out += left;
  out.append(35, kRule);
  out += middle;
  out.append(35, kRule);
  out += right;
  out += "\r\n";
}

}  // namespace quenlark
