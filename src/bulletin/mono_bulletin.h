// The MONO bulletin: code page 437 text with box drawing, the doors two to a
// row under a header with the board's title and the report period.
#pragma once

#include <string>
#include <string_view>

#include "bulletin/bulletin_content.h"

namespace quenlark {

// Appends the whole bulletin, every line ending in CR LF, to `out`.
void writeMonoBulletin(std::string& out, const BulletinContent& content);

}  // namespace quenlark
