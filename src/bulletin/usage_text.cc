// Counts turned into the usage texts the bulletins show.
#include "bulletin/usage_text.h"

namespace quenlark {

std::string countText(std::uint64_t count) {
  constexpr std::uint64_t kExponentFrom = 10'000'000;
  std::string text = " ";
  if (count < kExponentFrom) return text += std::to_string(count);
  // Keep the first three digits; the third rounds the second (carry included).
  int exponent = 0;
  std::uint64_t leading = count;
  // Division drops the digits past the third, so only the third decides the rounding: 19,500,000
  // becomes 195 with exponent 5, then 20 with exponent 7, shown as 2E+07.
  while (leading >= 1000) {
    leading /= 10;
    ++exponent;
  }
  exponent += 2;
  std::uint64_t twoDigits = leading / 10 + (leading % 10 >= 5 ? 1 : 0);
  // 99,500,000 leaves 995, which rounds up to 100; a third digit would break the form, so it
  // becomes 10 with exponent 8.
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
  // Counts reaching this point have exponents from 7 to 19, so two digits hold them.
  text += static_cast<char>('0' + exponent / 10);
  text += static_cast<char>('0' + exponent % 10);
  return text;
}

UsageTexts buildUsageTexts(const DoorTable& doors, const DoorCounts& counts) {
  UsageTexts texts;
  for (int number = 1; number <= kDoorCount; ++number) {
    std::string& text = texts.door(number);
    if (doors.door(number).matchText.empty()) {
      text.assign(kUsageTextWidth, ' ');
      continue;
    }
    text = countText(counts.door(number)).substr(1, kUsageTextWidth);
    text.resize(kUsageTextWidth, ' ');
  }
  return texts;
}

}  // namespace quenlark
