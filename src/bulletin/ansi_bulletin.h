// The ANSI bulletin: the same door rows as the MONO one, each field in its
// colour and each row at its absolute screen row (5 to 54).
#pragma once

#include <string>
#include <string_view>

#include "bulletin/bulletin_content.h"

namespace quenlark {

// The colour sequence (after ESC) of door `number`'s name: a cycle of seven
// that skips one step, bright red, between doors 80 and 81.
std::string_view doorNameColour(int number);

// Appends the whole bulletin, every line ending in CR LF, to `out`.
void writeAnsiBulletin(std::string& out, const BulletinContent& content);

}  // namespace quenlark
