// Tests of the usage texts: counts as digits, the two-digit exponent form
// from 10,000,000 on (with its rounding carry), and the 7-byte field.
#include "bulletin/usage_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace quenlark {
namespace {

struct CountCase {
  std::uint64_t count;
  std::string usageText;  // exactly 7 bytes
};

// The field each count shows in; the count text is the same bytes with a
// blank in front and without the trailing blanks.
const CountCase kCountCases[] = {
    {0, "0      "},
    {1, "1      "},
    {1234, "1234   "},
    {999'999, "999999 "},
    {9'999'999, "9999999"},
    {10'000'000, "1E+07  "},
    {10'000'005, "1E+07  "},
    {10'499'999, "1E+07  "},
    {10'500'000, "1.1E+07"},
    {12'345'678, "1.2E+07"},
    {14'999'999, "1.5E+07"},
    {15'000'000, "1.5E+07"},
    {16'777'216, "1.7E+07"},
    {19'499'999, "1.9E+07"},
    {19'500'000, "2E+07  "},
    {95'000'000, "9.5E+07"},
    {99'499'999, "9.9E+07"},
    {99'500'000, "1E+08  "},
    {99'960'000, "1E+08  "},
    {99'999'999, "1E+08  "},
    {100'000'000, "1E+08  "},
    {123'456'789, "1.2E+08"},
    {999'999'999, "1E+09  "},
    {1'000'000'000, "1E+09  "},
    {9'950'000'000, "1E+10  "},
    {45'600'000'000, "4.6E+10"},
    {10'000'000'000'000'000'000u, "1E+19  "},
    {std::numeric_limits<std::uint64_t>::max(), "1.8E+19"},  // 18,446,744,073,709,551,615
};

std::string trimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(UsageText, CountTextIsABlankThenTheCount) {
  for (const CountCase& row : kCountCases) {
    SCOPED_TRACE("count " + std::to_string(row.count));
    std::string expected = " ";
    expected += trimmedRight(row.usageText);
    EXPECT_EQ(countText(row.count), expected);
  }
}

TEST(UsageText, DoorWithMatchTextShowsItsCountInSevenBytes) {
  for (const CountCase& row : kCountCases) {
    SCOPED_TRACE("count " + std::to_string(row.count));
    DoorTable table;
    table.door(5).matchText = "CHESS";
    DoorCounts counts;
    counts.door(5) = row.count;
    EXPECT_EQ(buildUsageTexts(table, counts).door(5), row.usageText);
  }
}

TEST(UsageText, EveryDoorOfTheTableGetsItsText) {
  struct DoorCase {
    int number;
    std::string matchText;
    std::uint64_t count;
    std::string usageText;
  };
  const DoorCase cases[] = {
      {1, "TRADEWARS", 17, "17     "},
      {2, "", 0, "       "},   // no door: blanks
      {3, "", 42, "       "},  // blanks even with a count
      {4, "X", 0, "0      "},  // a one-byte door shows its count
      {5, "X", 3, "3      "},
      {6, " ", 0, "0      "},  // a blank is a text, not empty
      {50, "LORD", 16'777'216, "1.7E+07"},
      {99, "BRE", 9'999'999, "9999999"},
      {100, "LAST DOOR", 10'000'000, "1E+07  "},
  };
  DoorTable table;
  DoorCounts counts;
  for (const DoorCase& row : cases) {
    table.door(row.number).matchText = row.matchText;
    counts.door(row.number) = row.count;
  }
  const UsageTexts texts = buildUsageTexts(table, counts);

  for (const DoorCase& row : cases) {
    SCOPED_TRACE("door " + std::to_string(row.number));
    EXPECT_EQ(texts.door(row.number), row.usageText);
  }
  for (int number = 1; number <= kDoorCount; ++number) {
    SCOPED_TRACE("door " + std::to_string(number));
    EXPECT_EQ(texts.door(number).size(), kUsageTextWidth);
  }
  // The doors left empty are blanks too.
  EXPECT_EQ(texts.door(7), "       ");
  EXPECT_EQ(texts.door(98), "       ");
}

TEST(UsageText, EveryCountTextFitsTheField) {
  // Walk the magnitudes and the values around each rounding edge: the text
  // never needs cutting, so the field holds all of it.
  for (std::uint64_t power = 1; power <= 10'000'000'000'000'000'000u / 10; power *= 10) {
    for (std::uint64_t count :
         {power - 1, power, power + 1, power * 5 - 1, power * 5, power * 10 - 1}) {
      SCOPED_TRACE("count " + std::to_string(count));
      std::string text = countText(count);
      ASSERT_GE(text.size(), 2u);
      EXPECT_EQ(text[0], ' ');
      EXPECT_LE(text.size() - 1, kUsageTextWidth);
    }
  }
}

}  // namespace
}  // namespace quenlark
