// What differs between the systems in the program's own text output: how a
// line ends, whether "/?" asks for help, and how to save a text file plainly.
#pragma once

#include <string_view>

namespace quenlark {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr bool kSlashHelp = true;
// Said after "save it as plain text (ANSI)" of a file saved as UTF-16.
inline constexpr std::string_view kPlainTextAdvice =
    "in Notepad: \"Save as\", with the encoding \"ANSI\"";
#else
inline constexpr std::string_view kLineEnd = "\n";
inline constexpr bool kSlashHelp = false;
inline constexpr std::string_view kPlainTextAdvice =
    "for instance with iconv -f UTF-16 -t CP437";
#endif

}  // namespace quenlark
