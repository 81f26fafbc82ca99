// Tests of the board's warnings: each setting file and caller-log start, and
// the warnings (kind, line and text) found in it.
#include "config/board_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/door_table.h"
#include "platform/conventions.h"
#include "platform/run_stopped.h"
#include "text/byte_source.h"
#include "text/text_reader.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

constexpr size_t kBlockSizes[] = {1, 3, 256 * 1024};

struct Expected {
  WarningKind kind;
  std::uint64_t line;
  std::string text;
};

void expectWarnings(const BoardWarnings& got, const std::vector<Expected>& want,
                    std::string_view file) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("warning " + std::to_string(i));
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].file, file);
    EXPECT_EQ(got[i].line, want[i].line);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(warningLine(got[i]), "quenlark: warning: " + want[i].text);
  }
}

// The advice after "save it as plain text (ANSI)" on this system.
std::string plainTextAdvice(std::string_view encoding) {
  if (kMendEncodingInEditor) return ", in Notepad with \"Save as\" and the encoding ANSI";
  return ", for instance with iconv -f " + std::string(encoding) + " -t CP437";
}

std::string wideText(std::string_view file, std::string_view encoding) {
  return std::string(file) + ": it is saved as " + std::string(encoding) +
         " (\"Unicode\"), so no line reads as written: save it as plain text (ANSI)" +
         plainTextAdvice(encoding);
}

// "T\r\n" as UTF-16 little-endian, and so on.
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

TEST(TextEncoding, TellsWideTextsByTheirFirstBytes) {
  const struct {
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"", TextEncoding::kSingleByte},
      {"T", TextEncoding::kSingleByte},
      {"T\0"s, TextEncoding::kSingleByte},
      {"Night", TextEncoding::kSingleByte},
      {"\xEF\xBB\xBFNi", TextEncoding::kSingleByte},
      {"\xFF\xFE", TextEncoding::kUtf16},
      {"\xFE\xFF", TextEncoding::kUtf16},
      {"\xFF\xFEN\0"s, TextEncoding::kUtf16},
      {"\xFF\xFE\0\0"s, TextEncoding::kUtf32},
      {"\0\0\xFE\xFF"s, TextEncoding::kUtf32},
      {"N\0i\0"s, TextEncoding::kUtf16},
      {"\0N\0i"s, TextEncoding::kUtf16},
      {"N\0\0\0"s, TextEncoding::kUtf32},
      {"\0\0\0N"s, TextEncoding::kUtf32},
      // A NUL or two among text bytes is no encoding: the reader drops them.
      {"N\0ig"s, TextEncoding::kSingleByte},
      {"\0\0\0\0"s, TextEncoding::kSingleByte},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes");
    EXPECT_EQ(textEncodingOf(c.bytes), c.encoding);
  }
}

TEST(BoardWarnings, QuenlarkCfg) {
  const std::string kLf =
      "quenlark.cfg: its lines end with LF alone, so it reads as one line: save it "
      "with CR LF line ends";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Expected> warnings;
  } cases[] = {
      {"five CR LF lines", "T\r\nR\r\nlog\r\nmono\r\nansi\r\n", {}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBFT\r\nR\r\nlog\r\nmono\r\nansi\r\n", {}},
      {"an LF inside the fourth line",
       "T\r\nR\r\nlog\r\nmo\nno\r\nansi\r\n",
       {{WarningKind::kLfLineEnds, 0, kLf}}},
      {"LF line ends after three lines",
       "T\r\nR\r\nlog\r\nmono\r\nansi\nsix\n",
       {{WarningKind::kLfLineEnds, 0, kLf}}},
      {"UTF-16 with its mark",
       "\xFF\xFE"s + utf16le("T\r\nR\r\nlog\r\nmono\r\nansi\r\n"),
       {{WarningKind::kWideEncoding, 0, wideText("quenlark.cfg", "UTF-16")}}},
      {"UTF-16 big-endian without a mark",
       utf16be("T\r\nR\r\nlog\r\nmono\r\nansi\r\n"),
       {{WarningKind::kWideEncoding, 0, wideText("quenlark.cfg", "UTF-16")}}},
      {"UTF-32",
       utf32le("T\r\nR\r\nlog\r\nmono\r\nansi\r\n"),
       {{WarningKind::kWideEncoding, 0, wideText("quenlark.cfg", "UTF-32")}}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, "quenlark.cfg", blockSize);
      Configuration configuration = loadConfiguration(reader);
      BoardWarnings warnings;
      warnAboutConfiguration(configuration, reader, warnings);
      expectWarnings(warnings, c.warnings, "quenlark.cfg");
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
  warnAboutSettingFileEncoding(reader, warnings);
  expectWarnings(warnings,
                 {{WarningKind::kWideEncoding, 0, wideText("quenlark.cfg", "UTF-16")}},
                 "quenlark.cfg");
}

std::string numberedLines(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += "DOOR" + std::to_string(n) + "\r\n";
  return bytes;
}

TEST(BoardWarnings, DoorsCfg) {
  const std::string kLf =
      "doors.cfg: its lines end with LF alone, so it reads as one line: save it with "
      "CR LF line ends";
  const std::string kPast =
      "doors.cfg: it goes on past line 100, and no door is read from there: keep to "
      "100 lines";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Expected> warnings;
  } cases[] = {
      {"an empty file", "", {}},
      {"three good doors and a gap", "CHESS\r\n\r\nLORD\r\nBRE", {}},
      {"exactly 100 lines", numberedLines(100), {}},
      // Past line 100 the file is looked at, not read: an empty line counts.
      {"100 lines and an empty 101st",
       numberedLines(100) + "\r\n",
       {{WarningKind::kLinesPastLimit, 101, kPast}}},
      {"100 lines, then Ctrl-Z and more", numberedLines(100) + "\x1A" + "X\r\n", {}},
      {"101 lines", numberedLines(101), {{WarningKind::kLinesPastLimit, 101, kPast}}},
      {"LF line ends", "CHESS\nTRADEWARS\nLORD\n", {{WarningKind::kLfLineEnds, 0, kLf}}},
      {"a trailing blank",
       "CHESS\r\nLORD \r\n",
       {{WarningKind::kBlankAtEnd, 2,
         "doors.cfg line 2: the text \"LORD \" ends with a blank, so it counts only "
         "lines "
         "that hold the blank too: remove the blank"}}},
      {"a leading tab",
       "\tLORD\r\n",
       {{WarningKind::kBlankAtEnd, 1,
         "doors.cfg line 1: the text \"\\x09LORD\" begins with a blank, so it counts "
         "only "
         "lines that hold the blank too: remove the blank"}}},
      {"blanks at both ends",
       " LORD \r\n",
       {{WarningKind::kBlankAtEnd, 1,
         "doors.cfg line 1: the text \" LORD \" begins and ends with a blank, so it "
         "counts only lines that hold the blank too: remove the blank"}}},
      {"one character, a blank one too",
       "CHESS\r\nX\r\n \r\n",
       {{WarningKind::kOneCharacter, 2,
         "doors.cfg line 2: the text \"X\" is one character, so it counts no line: give "
         "the door a text of two characters or more"},
        {WarningKind::kOneCharacter, 3,
         "doors.cfg line 3: the text \" \" is one character, so it counts no line: give "
         "the door a text of two characters or more"}}},
      {"the same text three times",
       "CHESS\r\nLORD\r\nCHESS\r\nCHESS\r\n",
       {{WarningKind::kSameText, 3,
         "doors.cfg line 3: the text \"CHESS\" is the same as line 1's, so both doors "
         "count the same lines: remove one of them"},
        {WarningKind::kSameText, 4,
         "doors.cfg line 4: the text \"CHESS\" is the same as line 1's, so both doors "
         "count the same lines: remove one of them"}}},
      {"one character twice: no same-text warning",
       "X\r\nX\r\n",
       {{WarningKind::kOneCharacter, 1,
         "doors.cfg line 1: the text \"X\" is one character, so it counts no line: give "
         "the door a text of two characters or more"},
        {WarningKind::kOneCharacter, 2,
         "doors.cfg line 2: the text \"X\" is one character, so it counts no line: give "
         "the door a text of two characters or more"}}},
      {"a high byte shown as \\xNN",
       "\xB3WAR \r\n",
       {{WarningKind::kBlankAtEnd, 1,
         "doors.cfg line 1: the text \"\\xB3WAR \" ends with a blank, so it counts only "
         "lines that hold the blank too: remove the blank"}}},
      {"UTF-16: the encoding alone",
       "\xFF\xFE"s + utf16le("CHESS\r\nLORD\r\nLORD\r\n"),
       {{WarningKind::kWideEncoding, 0, wideText("doors.cfg", "UTF-16")}}},
      {"a trailing blank and more than 100 lines",
       "CHESS \r\n" + numberedLines(100),
       {{WarningKind::kBlankAtEnd, 1,
         "doors.cfg line 1: the text \"CHESS \" ends with a blank, so it counts only "
         "lines that hold the blank too: remove the blank"},
        {WarningKind::kLinesPastLimit, 101, kPast}}},
  };
  for (const auto& c : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + " / blockSize " + std::to_string(blockSize));
      MemoryByteSource source(c.bytes);
      TextReader reader(source, "doors.cfg", blockSize);
      DoorTable doors;
      loadDoorTable(reader, doors);
      BoardWarnings warnings;
      warnAboutDoorTable(doors, reader, warnings);
      expectWarnings(warnings, c.warnings, "doors.cfg");
    }
  }
}

std::string allLines(TextReader& reader) {
  std::string lines;
  while (!atEndOfText(reader)) lines += readTextLine(reader) + "|";
  return lines;
}

TEST(BoardWarnings, CallerLogStart) {
  const std::string kLf =
      "logs/CALLERS.LOG: its lines end with LF alone, so it reads as one line: convert "
      "it to CR LF line ends";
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
      TextReader reader(source, "logs/CALLERS.LOG", blockSize);
      BoardWarnings warnings;
      warnAboutCallerLog(reader, warnings);
      // Blocks smaller than the first line see only its start.
      bool warned = c.warned && c.bytes.find('\n') < blockSize;
      std::vector<Expected> want;
      if (warned) want.push_back({WarningKind::kLfLineEnds, 1, kLf});
      expectWarnings(warnings, want, "logs/CALLERS.LOG");
      // What the scan reads next is still the whole log, from its first line.
      MemoryByteSource again(c.bytes);
      TextReader untouched(again, "logs/CALLERS.LOG", blockSize);
      EXPECT_EQ(allLines(reader), allLines(untouched));
    }
  }
}

}  // namespace
}  // namespace quenlark
