// Counts turned into usage texts, the only number-to-text conversion.
#include "analysis/usage_text.h"

namespace quenlark {

// Turns each door's use count into text of one fixed width. buildUsageTexts takes countText's
// result, drops its leading blank and pads the rest to kUsageTextWidth. Doors without a match text
// get blanks, and their count is not read.
std::string countText(std::uint64_t count) {
  constexpr std::uint64_t kExponentFrom = 10'000'000;
  std::string text = " ";
  if (count < kExponentFrom) return text += std::to_string(count);
  // Keep the first three digits; the third rounds the second (carry included).
  int exponent = 0;
  std::uint64_t leading = count;
  while (leading >= 1000) {
    leading /= 10;
    ++exponent;
  }
  exponent += 2;
  std::uint64_t twoDigits = leading / 10 + (leading % 10 >= 5 ? 1 : 0);
  // Rounding can carry: 99,500,000 leaves 995, which rounds to 100, so it becomes 10 with exponent
  // 8, "1E+08". The code below can write only two digits.
  if (twoDigits == 100) {
    twoDigits = 10;
    ++exponent;
  }
  text += static_cast<char>('0' + twoDigits / 10);
  if (twoDigits % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + twoDigits % 10);
  }
  text += "E+";
  text += static_cast<char>('0' + exponent / 10);
  text += static_cast<char>('0' + exponent % 10);
  return text;
}

void buildUsageTexts(DoorTable& table) {
  for (DoorEntry& entry : table.entries) {
    if (entry.matchText.empty()) {
      entry.usageText.assign(kUsageTextWidth, ' ');
      continue;
    }
    entry.usageText = countText(entry.useCount).substr(1, kUsageTextWidth);
    entry.usageText.resize(kUsageTextWidth, ' ');
  }
}

}  // namespace quenlark
