// What differs between the systems in the program's own text output: how a
// line ends, whether "/?" asks for help, and the advice that names a tool.
#pragma once

#include <string_view>

namespace quenlark {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr bool kSlashHelp = true;
// A setting file saved as UTF-16 or UTF-32 is mended in the editor that
// saved it (Notepad's "Save as" encoding) rather than with iconv.
inline constexpr bool kMendEncodingInEditor = true;
#else
inline constexpr std::string_view kLineEnd = "\n";
inline constexpr bool kSlashHelp = false;
inline constexpr bool kMendEncodingInEditor = false;
#endif

}  // namespace quenlark
