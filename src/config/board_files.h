// The names of the board's two setting files, in the board folder.
#pragma once

namespace quenlark {

inline constexpr const char* kConfigurationFile = "quenlark.cfg";
inline constexpr const char* kDoorFile = "doors.cfg";

}  // namespace quenlark
