// Building the long texts' border tables.
#include "analysis/long_text_matcher.h"

#include <stdexcept>

namespace quenlark {

LongTextMatcher::LongTextMatcher(const std::vector<DoorMatcher::Pattern>& patterns) {
  for (const DoorMatcher::Pattern& pattern : patterns) {
    if (pattern.text.empty()) continue;
    if (pattern.text.size() >= kFound) throw std::length_error("door text too long");
    Text text{pattern.text, pattern.target,
              std::vector<std::uint16_t>(pattern.text.size())};
    std::uint16_t border = 0;
    for (size_t i = 1; i < text.bytes.size(); ++i) {
      while (border != 0 && text.bytes[i] != text.bytes[border])
        border = text.border[border - 1];
      if (text.bytes[i] == text.bytes[border]) ++border;
      text.border[i] = border;
    }
    texts_.push_back(std::move(text));
  }
}

}  // namespace quenlark
