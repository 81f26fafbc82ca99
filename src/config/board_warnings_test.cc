// The warnings' texts, and the door table's own warnings.
#include "config/board_warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "config/door_table.h"
#include "platform/conventions.h"
#include "platform/run_stopped.h"
#include "text/memory_byte_source.h"
#include "text/text_reader.h"

namespace quenlark {
namespace {

using Kind = BoardWarning::Kind;

// Builds an expected warning with the unused fields at their defaults, so a case names only what
// its kind carries. For kUtf16 the count holds the code width, 16 or 32; for kLinesPastLimit it
// holds how many lines follow the 100th. For kDoorTextRepeated, firstDoor is the lowest door with
// the same text.
BoardWarning warning(Kind kind, std::string file, int door = 0, std::string text = "",
                     int firstDoor = 0, std::uint64_t count = 0) {
  return {kind, std::move(file), door, std::move(text), firstDoor, count};
}

TEST(BoardWarnings, EachKindReadsAsItsLine) {
  struct Case {
    BoardWarning warning;
    std::string text;
  };
  // The second case has a file name that ends with a blank, and its text puts that name in quotes,
  // where the plain names have none. A tab in a door text is expected as the visible escape \x09.
  // Counts 1 and 7 cover the singular and the plural wording.
  const Case cases[] = {
      {warning(Kind::kLfLineEnds, "doors.cfg"),
       "doors.cfg: its lines end with LF alone, so it reads as one line: save it with CR "
       "LF line ends"},
      {warning(Kind::kLfLineEnds, "logs/CALLER.LOG "),
       "\"logs/CALLER.LOG \": its lines end with LF alone, so it reads as one line: save "
       "it with CR LF line ends"},
      {warning(Kind::kUtf16, "quenlark.cfg", 0, "", 0, 16),
       "quenlark.cfg: saved as UTF-16 (\"Unicode\"): save it as plain text (ANSI), " +
           std::string(kPlainTextAdvice)},
      {warning(Kind::kUtf16, "doors.cfg", 0, "", 0, 32),
       "doors.cfg: saved as UTF-32 (\"Unicode\"): save it as plain text (ANSI), " +
           std::string(kPlainTextAdvice)},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 2, "LORD "),
       "doors.cfg line 2 (door 2): the text \"LORD \" ends with a blank, so it counts "
       "only lines that hold the blank too: remove the blank"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 3, "\tLORD"),
       "doors.cfg line 3 (door 3): the text \"\\x09LORD\" begins with a blank, so it "
       "counts only lines that hold the blank too: remove the blank"},
      {warning(Kind::kDoorTextBlank, "doors.cfg", 4, " "),
       "doors.cfg line 4 (door 4): the text \" \" begins and ends with a blank, so it "
       "counts only lines that hold the blank too: remove the blank"},
      {warning(Kind::kDoorTextOneByte, "doors.cfg", 5, "C"),
       "doors.cfg line 5 (door 5): the text \"C\" is one character, so it counts no "
       "line: give the door a text of two characters or more"},
      {warning(Kind::kDoorTextRepeated, "doors.cfg", 6, "CHESS", 1),
       "doors.cfg line 6 (door 6): the text \"CHESS\" is door 1's too, so both count "
       "the same lines: remove one of them"},
      {warning(Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 1),
       "doors.cfg: 1 line past the 100th, so no door is read from it: keep to 100 "
       "lines"},
      {warning(Kind::kLinesPastLimit, "doors.cfg", 0, "", 0, 7),
       "doors.cfg: 7 lines past the 100th, so no door is read from them: keep to 100 "
       "lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(warningText(c.warning), c.text);
  }
}

TEST(BoardWarnings, TheDoorTableWarnsDoorByDoor) {
  DoorTable doors;
  // Door 2 is empty and draws no warning. Door 4, a lone blank, is both one character and
  // blank-ended, so it draws two. Door 7 is LORD without the blank of door 5, so it is no repeat.
  // Door 8 names door 1 rather than door 6: a repeat points at the first door with that text.
  const char* texts[] = {"CHESS", "",     "C",     " ",    "LORD ",
                         "CHESS", "LORD", "CHESS", "LORD "};
  // The texts go straight into matchText without a load, so displayName stays empty and the
  // expected warnings rest on matchText alone.
  for (int number = 1; number <= 9; ++number)
    doors.door(number).matchText = texts[number - 1];
  BoardWarnings warnings;
  addDoorTableWarnings(doors, warnings);
  // The order counts: warnings go by door number, and within a door the length comes before the
  // blank and the blank before the repeat, as doors 4 and 9 show.
  const BoardWarnings expected = {
      warning(Kind::kDoorTextOneByte, "doors.cfg", 3, "C"),
      warning(Kind::kDoorTextOneByte, "doors.cfg", 4, " "),
      warning(Kind::kDoorTextBlank, "doors.cfg", 4, " "),
      warning(Kind::kDoorTextBlank, "doors.cfg", 5, "LORD "),
      warning(Kind::kDoorTextRepeated, "doors.cfg", 6, "CHESS", 1),
      warning(Kind::kDoorTextRepeated, "doors.cfg", 8, "CHESS", 1),
      warning(Kind::kDoorTextBlank, "doors.cfg", 9, "LORD "),
      warning(Kind::kDoorTextRepeated, "doors.cfg", 9, "LORD ", 5),
  };
  EXPECT_EQ(warnings, expected);

  // A default table holds 100 equal, empty texts, which must not be reported as repeats of each
  // other.
  BoardWarnings none;
  addDoorTableWarnings(DoorTable{}, none);
  EXPECT_TRUE(none.empty());
}

using namespace std::string_literals;

// Block seams: one byte at a time, a few, and all at once.
constexpr size_t kBlockSizes[] = {1, 3, 256 * 1024};

// Widens each byte to two, low byte first, so T and CR become 54 00 0D 00. The s suffix is needed:
// a plain "\0" literal would append nothing, as it ends at its first NUL. No mark is added;
// callers put FF FE in front where a case wants one.
std::string utf16le(std::string_view text) {
  std::string wide;
  for (char c : text) wide += std::string(1, c) + "\0"s;
  return wide;
}
std::string utf16be(std::string_view text) {
  std::string wide;
  for (char c : text) wide += "\0"s + c;
  return wide;
}
std::string utf32le(std::string_view text) {
  std::string wide;
  for (char c : text) wide += std::string(1, c) + "\0\0\0"s;
  return wide;
}

TEST(BoardWarnings, QuenlarkCfgAsLoaded) {
  const std::string kFile = "quenlark.cfg";
  // NUL bytes are dropped on reading, so the UTF-16 and UTF-32 cases still load as five lines and
  // reach the warnings. An LF after the fifth line is past what the loader reads and gives no
  // warning; in the case where ansi itself ends with LF, the fifth line holds the LF and does.
  const struct {
    const char* name;
    std::string bytes;
    BoardWarnings warnings;
  } cases[] = {
      {"five CR LF lines", "T\r\nR\r\nlog\r\nmono\r\nansi\r\n", {}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBFT\r\nR\r\nlog\r\nmono\r\nansi\r\n", {}},
      {"an LF inside the fourth line",
       "T\r\nR\r\nlog\r\nmo\nno\r\nansi\r\n",
       {warning(Kind::kLfLineEnds, kFile)}},
      {"LF line ends after five lines: never read",
       "T\r\nR\r\nlog\r\nmono\r\nansi\r\nsix\nseven\n",
       {}},
      {"LF line ends from the fifth line",
       "T\r\nR\r\nlog\r\nmono\r\nansi\nsix\n",
       {warning(Kind::kLfLineEnds, kFile)}},
      {"UTF-16 with its mark",
       "\xFF\xFE"s + utf16le("T\r\nR\r\nlog\r\nmono\r\nansi\r\n"),
       {warning(Kind::kUtf16, kFile, 0, "", 0, 16)}},
      {"UTF-16 big-endian without a mark",
       utf16be("T\r\nR\r\nlog\r\nmono\r\nansi\r\n"),
       {warning(Kind::kUtf16, kFile, 0, "", 0, 16)}},
      {"UTF-32 without a mark",
       utf32le("T\r\nR\r\nlog\r\nmono\r\nansi\r\n"),
       {warning(Kind::kUtf16, kFile, 0, "", 0, 32)}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, kFile, blockSize);
      // The load has to come first: the warnings are drawn from the configuration and from what
      // the reader met on the way.
      Configuration configuration = loadConfiguration(reader);
      BoardWarnings warnings;
      addConfigurationWarnings(configuration, reader, warnings);
      EXPECT_EQ(warnings, c.warnings);
    }
  }
}

// A quenlark.cfg in UTF-16 whose load stopped the run still says why.
TEST(BoardWarnings, EncodingOfAStoppedLoad) {
  std::string bytes = "\xFF\xFE"s + utf16le("T\r\n");
  MemoryByteSource source(bytes);
  TextReader reader(source, "quenlark.cfg");
  EXPECT_THROW(loadConfiguration(reader), RunStopped);
  BoardWarnings warnings;
  // The throw leaves no Configuration to pass on, so this call takes the reader alone, which can
  // still tell the encoding after the stop.
  addEncodingWarning(reader, warnings);
  EXPECT_EQ(warnings, BoardWarnings{warning(Kind::kUtf16, "quenlark.cfg", 0, "", 0, 16)});
}

std::string numberedLines(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += "DOOR" + std::to_string(n) + "\r\n";
  return bytes;
}

TEST(BoardWarnings, DoorsCfgAsLoaded) {
  const std::string kFile = "doors.cfg";
  const struct {
    const char* name;
    std::string bytes;
    BoardWarnings warnings;
  } cases[] = {
      {"an empty file", "", {}},
      {"three good doors and a gap", "CHESS\r\n\r\nLORD\r\nBRE", {}},
      {"exactly 100 lines", numberedLines(100), {}},
      {"100 lines, then Ctrl-Z and more", numberedLines(100) + "\x1A" + "X\r\n", {}},
      {"an empty 101st line",
       numberedLines(100) + "\r\n",
       {warning(Kind::kLinesPastLimit, kFile, 0, "", 0, 1)}},
      {"103 lines, the last without a line end",
       numberedLines(102) + "LAST",
       {warning(Kind::kLinesPastLimit, kFile, 0, "", 0, 3)}},
      {"LF line ends", "CHESS\nTRADEWARS\nLORD\n", {warning(Kind::kLfLineEnds, kFile)}},
      {"an LF in door 2 and a trailing blank in door 3",
       "CHESS\r\nA\nB\r\nLORD \r\n",
       {warning(Kind::kLfLineEnds, kFile),
        warning(Kind::kDoorTextBlank, kFile, 3, "LORD ")}},
      {"the door table's warnings",
       "CHESS\r\nC\r\nCHESS\r\n",
       {warning(Kind::kDoorTextOneByte, kFile, 2, "C"),
        warning(Kind::kDoorTextRepeated, kFile, 3, "CHESS", 1)}},
      {"UTF-16: the encoding alone",
       "\xFF\xFE"s + utf16le("CHESS\r\nL\r\nL\r\n" + numberedLines(100)),
       {warning(Kind::kUtf16, kFile, 0, "", 0, 16)}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, kFile, blockSize);
      DoorTable doors;
      loadDoorTable(reader, doors);
      BoardWarnings warnings;
      // The loader stops after 100 lines, so a count such as 3 for 103 lines comes from this call
      // reading on in the same reader.
      addDoorFileWarnings(doors, reader, warnings);
      EXPECT_EQ(warnings, c.warnings);
    }
  }
}

// Joins the remaining lines, each closed by a bar, so that empty lines and moved line breaks show
// in a comparison.
std::string allLines(TextReader& reader) {
  std::string lines;
  while (!atEndOfText(reader)) lines += readTextLine(reader) + "|";
  return lines;
}

TEST(BoardWarnings, CallerLogStart) {
  const std::string kLog = "logs/CALLERS.LOG";
  // Only the first line is judged: an LF in the second is not reported, nor one behind a Ctrl-Z,
  // where the text has ended. A NUL does not end the text, so an LF after it counts.
  const struct {
    const char* name;
    std::string bytes;
    bool warned;
  } cases[] = {
      {"empty", "", false},
      {"CR LF lines", "a\r\nb\r\n", false},
      {"CR lines", "a\rb\r", false},
      {"LF lines", "a\nb\nc\n", true},
      {"one line, no line end", "abc", false},
      {"an LF in the first line", "a\nb\r\nc\r\n", true},
      {"an LF in the second line only", "a\r\nb\nc\r\n", false},
      {"an LF after a Ctrl-Z", "ab\x1A\nc\n", false},
      {"an LF after a NUL", "a\0\nb\n"s, true},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, kLog, blockSize);
      BoardWarnings warnings;
      addCallerLogWarnings(reader, warnings);
      // A buffer smaller than the first line shows only its start.
      BoardWarnings want;
      // The LF must lie inside the first block to be seen. In the text a LF b it is at index 1, so
      // block size 3 warns and block size 1 does not.
      if (c.warned && c.bytes.find('\n') < blockSize)
        want.push_back(warning(Kind::kLfLineEnds, kLog));
      EXPECT_EQ(warnings, want);
      // What the scan reads next is still the whole log, from its first line.
      MemoryByteSource again(c.bytes);
      TextReader untouched(again, kLog, blockSize);
      EXPECT_EQ(allLines(reader), allLines(untouched));
    }
  }
}

TEST(BoardWarnings, UnicodeTextIsToldByItsMarkOrItsNuls) {
  struct Case {
    std::string head;
    int width;
  };
  // FF FE opens both the UTF-16 and the UTF-32 little-endian mark, so the longer FF FE 00 00 must
  // win. Without a mark the NULs must keep a strict pattern: the text whose last two letters have
  // no NUL between them gives 0, as do four NULs with no letters at all.
  const Case cases[] = {
      {"\xFF\xFET\0e\0"s, 16},
      {"\xFE\xFF\0T\0e"s, 16},
      {"\xFF\xFE\0\0T\0\0\0"s, 32},
      {"\0\0\xFE\xFF\0\0\0T"s, 32},
      {"T\0e\0s\0t\0\r\0\n\0"s, 16},
      {"\0T\0e\0s\0t"s, 16},
      {"T\0\0\0e\0\0\0"s, 32},
      {"T\0e\0s\0t\0\r"s, 16},  // an odd byte at the end of the sample
      {"Test BBS\r\n"s, 0},
      {"T\0e\0st"s, 0},
      {"\0\0\0\0"s, 0},
      {"\xEF\xBB\xBFTest"s, 0},
      {"T"s, 0},
      {""s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.head));
    EXPECT_EQ(unicodeWidth(c.head), c.width);
  }
}

}  // namespace
}  // namespace quenlark
