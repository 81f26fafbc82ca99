// The credit line: part of the product, not of the configuration; it closes
// both bulletins.
#pragma once

#include <string_view>

#include "build_version.h"

namespace quenlark {

// At most 69 characters.
inline constexpr std::string_view kCreditLine =
    "Quenlark " QUENLARK_SHORT_VERSION
    " - door usage bulletins for bulletin-board systems";

}  // namespace quenlark
