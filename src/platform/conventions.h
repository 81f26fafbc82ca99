// What differs between the systems in the program's own text output: how a
// line ends, and whether "/?" asks for help.
#pragma once

#include <string_view>

namespace quenlark {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr bool kSlashHelp = true;
#else
inline constexpr std::string_view kLineEnd = "\n";
inline constexpr bool kSlashHelp = false;
#endif

}  // namespace quenlark
