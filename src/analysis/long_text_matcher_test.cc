// Tests of the long-text matcher against a plain search, texts fed in
// pieces of every size, texts that overlap themselves included.
#include "analysis/long_text_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace quenlark {
namespace {

// The targets found in `line` fed in pieces of `piece` bytes (0: all at
// once), sorted.
std::vector<int> found(const LongTextMatcher& matcher, const std::string& line,
                       size_t piece) {
  LongTextMatcher::Line state;
  matcher.startLine(state);
  std::vector<int> targets;
  auto onTarget = [&](int target) { targets.push_back(target); };
  if (piece == 0) piece = line.size() + 1;
  for (size_t at = 0; at < line.size(); at += piece) {
    matcher.feed(state, std::string_view(line).substr(at, piece), onTarget);
  }
  std::sort(targets.begin(), targets.end());
  return targets;
}

TEST(LongTextMatcher, FindsEachTextOnceWhereverItStands) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::string line;
    std::vector<int> targets;  // target t for texts[t - 1]
  };
  const Case cases[] = {
      {"a text that overlaps itself", {"aabaabaaa"}, "aabaabaabaabaaa", {1}},
      {"one byte short", {"aabaabaaa"}, "aabaabaa", {}},
      {"the last byte differs", {"abcabd"}, "abcabcabcabe", {}},
      {"twice in a line counts once", {"xyxy"}, "xyxyxyxy", {1}},
      {"two texts", {"needle", "hay"}, "hay needle", {1, 2}},
      {"a text inside another", {"haystack", "st"}, "a haystack", {1, 2}},
      {"high bytes and NUL",
       {std::string("\xff\x00\xff", 3)},
       std::string("\xff\xff\x00\xff", 4),
       {1}},
  };
  for (const Case& row : cases) {
    std::vector<DoorMatcher::Pattern> patterns;
    for (const std::string& text : row.texts) {
      patterns.push_back({text, static_cast<int>(patterns.size()) + 1});
    }
    LongTextMatcher matcher(patterns);
    for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
      SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(found(matcher, row.line, piece), row.targets);
    }
  }
}

// Texts over two or three letters, so they overlap themselves and each
// other, against std::string::find, fed in random pieces.
TEST(LongTextMatcher, AgreesWithPlainSearchOnRandomTexts) {
  std::mt19937 random(8086);
  for (int round = 0; round < 300; ++round) {
    const std::string alphabet = round % 2 ? "ab" : "abc";
    auto randomText = [&](size_t length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      return text;
    };
    std::deque<std::string> texts;
    std::vector<DoorMatcher::Pattern> patterns;
    for (size_t i = 0, count = 1 + random() % (round % 3 == 0 ? 30 : 6); i < count; ++i) {
      patterns.push_back(
          {texts.emplace_back(randomText(1 + random() % 12)), static_cast<int>(i)});
    }
    std::string line = randomText(random() % 400);
    std::vector<int> expected;
    for (const DoorMatcher::Pattern& pattern : patterns) {
      if (line.find(pattern.text) != std::string::npos)
        expected.push_back(pattern.target);
    }
    LongTextMatcher matcher(patterns);
    const size_t piece = 1 + random() % 20;
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(found(matcher, line, piece), expected);
  }
}

// Texts that all match at once for a long while, each a prefix of the
// others but for its last byte: every one whose run of 'a' the line holds
// before its 'b' is found, and only those (one automaton over all of them,
// where a matcher per text would run each of them over every byte).
TEST(LongTextMatcher, FindsTextsThatAllMatchAtOnce) {
  std::deque<std::string> texts;
  std::vector<DoorMatcher::Pattern> patterns;
  for (int i = 0; i < 100; ++i) {
    patterns.push_back({texts.emplace_back(std::string(100 + 13 * i, 'a') + "b"), i});
  }
  LongTextMatcher matcher(patterns);
  for (size_t run : {size_t{99}, size_t{100}, size_t{740}, size_t{1387}, size_t{5000}}) {
    SCOPED_TRACE(std::to_string(run) + " bytes of a");
    const std::string line = std::string(run, 'a') + "b" + std::string(3000, 'a');
    std::vector<int> expected;
    for (const DoorMatcher::Pattern& pattern : patterns) {
      if (line.find(pattern.text) != std::string::npos)
        expected.push_back(pattern.target);
    }
    EXPECT_EQ(found(matcher, line, 777), expected);
  }
}

// The longest door text, whole and with one byte changed near each end and
// in its middle.
TEST(LongTextMatcher, FindsATextOfTheLongestLine) {
  std::string text(32'767, 'a');
  for (size_t i = 0; i < text.size(); i += 97) text[i] = 'b';
  LongTextMatcher matcher({{text, 7}});
  EXPECT_EQ(found(matcher, "x" + text + "y", 4096), std::vector<int>{7});
  for (size_t at : {size_t{0}, size_t{1}, text.size() / 2, text.size() - 1}) {
    std::string line = text;
    line[at] = 'c';
    SCOPED_TRACE(at);
    EXPECT_EQ(found(matcher, line + line, 1000), std::vector<int>{});
  }
}

TEST(LongTextMatcher, SkippedTargetsAreNotLookedFor) {
  const std::vector<std::string> texts = {"abcabd", "bcab", "cabd"};
  std::vector<DoorMatcher::Pattern> patterns;
  for (size_t t = 0; t < texts.size(); ++t)
    patterns.push_back({texts[t], static_cast<int>(t + 1)});
  LongTextMatcher matcher(patterns);
  TargetBits skipped;
  skipped.set(2);
  LongTextMatcher::Line state;
  matcher.startLine(state, skipped);
  std::vector<int> targets;
  matcher.feed(state, "xabcabdx", [&](int target) { targets.push_back(target); });
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<int>{1, 3}));
  // A fresh line with no skip finds it again.
  matcher.startLine(state);
  targets.clear();
  matcher.feed(state, "xabcabdx", [&](int target) { targets.push_back(target); });
  EXPECT_EQ(targets.size(), 3u);
}

}  // namespace
}  // namespace quenlark
