// Tests of the door automaton, in its full-table form and in its failure-link
// form, against a plain search of every pattern at every place.
#include "analysis/door_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quenlark {
namespace {

using Patterns = std::vector<DoorMatcher::Pattern>;

// The two forms of the automaton; a limit of 0 allows no full table.
struct Form {
  const char* name;
  size_t denseLimit;
  bool dense;
};
const Form kForms[] = {
    {"full table", DoorMatcher::kDefaultDenseLimit, true},
    {"failure links", 0, false},
};

// For each byte of `text`, the targets of the patterns that end there, in
// ascending order, by comparing every pattern at every place.
std::vector<std::vector<int>> naiveEnds(const Patterns& patterns,
                                        const std::string& text) {
  std::vector<std::vector<int>> ends(text.size());
  for (size_t end = 1; end <= text.size(); ++end) {
    std::vector<int>& here = ends[end - 1];
    for (const DoorMatcher::Pattern& pattern : patterns) {
      size_t length = pattern.text.size();
      if (length <= end && text.compare(end - length, length, pattern.text) == 0) {
        here.push_back(pattern.target);
      }
    }
    std::sort(here.begin(), here.end());
    here.erase(std::unique(here.begin(), here.end()), here.end());
  }
  return ends;
}

// Feeds `text` from the start state cut at `cuts` (ascending offsets) and
// returns the targets reported during each piece, sorted.
std::vector<std::vector<int>> reportsByPiece(const DoorMatcher& matcher,
                                             const std::string& text,
                                             const std::vector<size_t>& cuts) {
  std::vector<std::vector<int>> pieces;
  DoorMatcher::State state = DoorMatcher::kStart;
  size_t from = 0;
  for (size_t cut : cuts) {
    std::vector<int> reported;
    state = matcher.feed(state, std::string_view(text).substr(from, cut - from),
                         [&](int target) { reported.push_back(target); });
    std::sort(reported.begin(), reported.end());
    pieces.push_back(reported);
    from = cut;
  }
  return pieces;
}

// What reportsByPiece should give: every piece's ends, merged.
std::vector<std::vector<int>> expectedByPiece(const std::vector<std::vector<int>>& ends,
                                              const std::vector<size_t>& cuts) {
  std::vector<std::vector<int>> pieces;
  size_t from = 0;
  for (size_t cut : cuts) {
    std::vector<int> expected;
    for (size_t i = from; i < cut; ++i)
      expected.insert(expected.end(), ends[i].begin(), ends[i].end());
    std::sort(expected.begin(), expected.end());
    pieces.push_back(expected);
    from = cut;
  }
  return pieces;
}

// `size` bytes that end no pattern but those at `marks` (byte offsets).
std::vector<std::vector<int>> endsAt(
    size_t size, const std::vector<std::pair<size_t, std::vector<int>>>& marks) {
  std::vector<std::vector<int>> ends(size);
  for (const auto& [offset, targets] : marks) ends[offset] = targets;
  return ends;
}

std::vector<size_t> everyByte(size_t size) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i <= size; ++i) cuts.push_back(i);
  return cuts;
}

TEST(DoorMatcher, ReportsEachPatternWhereItEnds) {
  struct Case {
    const char* name;
    Patterns patterns;
    std::string text;
    std::vector<std::vector<int>> ends;  // per byte of text
  };
  const Case cases[] = {
      {"overlapping suffixes",
       {{"he", 1}, {"she", 2}, {"his", 3}, {"hers", 4}},
       "ushers",
       {{}, {}, {}, {1, 2}, {}, {4}}},
      {"a pattern inside another",
       {{"CHESS", 3}, {"HESS", 7}, {"SS", 9}},
       "xCHESSy",
       {{}, {}, {}, {}, {}, {3, 7, 9}, {}}},
      {"a text twice", {{"ab", 5}}, "abab", {{}, {5}, {}, {5}}},
      {"self-overlapping", {{"aa", 1}}, "aaaa", {{}, {1}, {1}, {1}}},
      {"two patterns, one target",
       {{"ab", 1}, {"cd", 1}, {"abcd", 1}},
       "abcd",
       {{}, {1}, {}, {1}}},
      {"case matters", {{"Logged", 2}}, "logged LOGGED Logged", endsAt(20, {{19, {2}}})},
      {"the lowest and highest targets",
       {{"x", 0}, {"xy", 63}, {"y", 64}, {"xyz", 127}},
       "xyz",
       {{0}, {63, 64}, {127}}},
      {"high bytes and NUL",
       {{std::string_view("\xff\x00", 2), 11}, {"\x80", 12}},
       std::string("\x80\xff\x00\xff", 4),
       {{12}, {}, {11}, {}}},
      {"no patterns", {}, "anything", endsAt(8, {})},
      {"nothing matches", {{"zz", 1}}, "zyzyz", endsAt(5, {})},
  };
  for (const Form& form : kForms) {
    for (const Case& row : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + row.name);
      const std::vector<std::vector<int>>& ends = row.ends;
      ASSERT_EQ(ends.size(), row.text.size());
      ASSERT_EQ(naiveEnds(row.patterns, row.text), ends);  // the table itself is right
      DoorMatcher matcher(row.patterns, form.denseLimit);
      EXPECT_EQ(matcher.isDense(), form.dense);
      EXPECT_EQ(reportsByPiece(matcher, row.text, everyByte(row.text.size())), ends);
      // All at once: the same reports.
      EXPECT_EQ(reportsByPiece(matcher, row.text, {row.text.size()}),
                expectedByPiece(ends, {row.text.size()}));
    }
  }
}

TEST(DoorMatcher, ATextSplitOverPiecesIsFound) {
  Patterns patterns = {{"Executed door: C:\\WELKAN\\MESST.BAT", 1}, {"logged off at", 0}};
  std::string text =
      "12:01 Executed door: C:\\WELKAN\\MESST.BAT, then logged off at 12:30";
  std::vector<std::vector<int>> ends = naiveEnds(patterns, text);
  for (const Form& form : kForms) {
    DoorMatcher matcher(patterns, form.denseLimit);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(std::string(form.name) + ", cut at " + std::to_string(cut));
      std::vector<size_t> cuts = {cut, text.size()};
      EXPECT_EQ(reportsByPiece(matcher, text, cuts), expectedByPiece(ends, cuts));
    }
  }
}

// Random patterns and texts over small alphabets, so that patterns overlap,
// share prefixes and suffixes and hide inside each other, fed in random
// pieces (empty ones included).
TEST(DoorMatcher, AgreesWithPlainSearchOnRandomTexts) {
  const std::string alphabets[] = {"ab", "abc", std::string("a\0\xff", 3), "abcdefgh"};
  std::mt19937 random(20240601);
  for (int round = 0; round < 400; ++round) {
    const std::string& alphabet = alphabets[round % 4];
    auto randomText = [&](size_t length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
      return text;
    };
    Patterns patterns;
    std::deque<std::string> texts;  // the bytes the patterns name
    size_t patternCount = 1 + random() % 30;
    for (size_t i = 0; i < patternCount; ++i) {
      int target = static_cast<int>(random() % 128);
      if (!patterns.empty() && random() % 4 == 0) {
        patterns.push_back(
            {patterns[random() % patterns.size()].text, target});  // same text
      } else {
        patterns.push_back({texts.emplace_back(randomText(1 + random() % 6)), target});
      }
    }
    std::string text = randomText(random() % 300);
    std::vector<size_t> cuts;
    for (size_t at = 0; at < text.size();) {
      at = std::min(text.size(), at + random() % 12);
      cuts.push_back(at);
    }
    cuts.push_back(text.size());
    std::vector<std::vector<int>> ends = naiveEnds(patterns, text);

    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(form.name) + ", round " + std::to_string(round));
      DoorMatcher matcher(patterns, form.denseLimit);
      ASSERT_EQ(matcher.isDense(), form.dense);
      ASSERT_EQ(reportsByPiece(matcher, text, cuts), expectedByPiece(ends, cuts));
      ASSERT_EQ(reportsByPiece(matcher, text, everyByte(text.size())), ends);
    }
  }
}

// All 128 targets at once, many patterns of real door names, in both forms.
TEST(DoorMatcher, KeepsAllTargetsApart) {
  Patterns patterns;
  std::deque<std::string> texts;  // the bytes the patterns name
  for (int target = 0; target < 128; ++target) {
    patterns.push_back(
        {texts.emplace_back("DOOR" + std::to_string(target) + "."), target});
  }
  std::string text;
  for (int target = 127; target >= 0; target -= 3)
    text += "DOOR" + std::to_string(target) + ".";
  std::vector<std::vector<int>> ends = naiveEnds(patterns, text);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    DoorMatcher matcher(patterns, form.denseLimit);
    EXPECT_EQ(reportsByPiece(matcher, text, everyByte(text.size())), ends);
    std::vector<int> reported = reportsByPiece(matcher, text, {text.size()})[0];
    std::vector<int> expected;
    for (int target = 127; target >= 0; target -= 3) expected.push_back(target);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reported, expected);
  }
}

}  // namespace
}  // namespace quenlark
