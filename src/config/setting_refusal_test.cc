// Tests of the setting files a run refuses: UTF-16 and UTF-32, with or
// without a mark, and a doors.cfg whose lines end with LF alone.
#include "config/setting_refusal.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "platform/conventions.h"
#include "platform/folders.h"
#include "text/memory_byte_source.h"
#include "text/stop_message_testing.h"
#include "text/text_reader.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

std::string widened(std::string_view text, size_t width, bool bigEndian) {
  std::string wide;
  for (char c : text) {
    std::string unit(width, '\0');
    unit[bigEndian ? width - 1 : 0] = c;
    wide += unit;
  }
  return wide;
}

// "(reading NAME in FOLDER)" as the refusals name the file.
std::string place(const std::string& name) {
  return " (reading " + name + " in " + workingFolder() + ")";
}

std::string advice(int bits) {
  std::string text(kPlainTextAdvice);
  if (size_t at = text.find("UTF-16"); at != std::string::npos)
    text.replace(at, 6, "UTF-" + std::to_string(bits));
  return text;
}

TEST(SettingRefusal, UnicodeSettingFilesStopTheRun) {
  const std::string five = "T\r\nR\r\nlog\r\nmono\r\nansi\r\n";
  const struct {
    const char* name;
    std::string bytes;
    int bits;  // 0: not refused
  } cases[] = {
      {"plain text", five, 0},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + five, 0},
      {"UTF-16 with its mark", "\xFF\xFE"s + widened(five, 2, false), 16},
      {"UTF-16 big-endian with its mark", "\xFE\xFF"s + widened(five, 2, true), 16},
      {"UTF-16 big-endian without a mark", widened(five, 2, true), 16},
      {"UTF-32 with its mark", "\xFF\xFE\0\0"s + widened(five, 4, false), 32},
      {"UTF-32 without a mark", widened(five, 4, false), 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteSource source(c.bytes);
    TextReader reader(source, "quenlark.cfg");
    loadConfiguration(reader);
    if (c.bits == 0) {
      EXPECT_NO_THROW(refuseUnicodeSettingFile(reader));
      continue;
    }
    EXPECT_EQ(stopMessage([&] { refuseUnicodeSettingFile(reader); }),
              "Saved as UTF-" + std::to_string(c.bits) + " (\"Unicode\")" +
                  place("quenlark.cfg") +
                  ", which no board reads: save it as plain text "
                  "(ANSI), " +
                  advice(c.bits) + "; no bulletin was written");
  }
}

// A quenlark.cfg whose load stopped the run (too few lines once its NULs are
// dropped) is refused for its encoding all the same.
TEST(SettingRefusal, AStoppedLoadIsRefusedForItsEncoding) {
  std::string bytes = "\xFF\xFE"s + widened("T\r\n", 2, false);
  MemoryByteSource source(bytes);
  TextReader reader(source, "quenlark.cfg");
  EXPECT_THROW(loadConfiguration(reader), RunStopped);
  EXPECT_TRUE(stopMessage([&] {
                refuseUnicodeSettingFile(reader);
              }).starts_with("Saved as UTF-16 (\"Unicode\")"));
}

std::string doorLine(int number) {
  std::string line = "DOOR";
  line += std::to_string(number);
  line += "\r\n";
  return line;
}

TEST(SettingRefusal, ADoorFileWithLfLineEndsStopsTheRun) {
  const struct {
    const char* name;
    std::string bytes;
    int line;  // 0: not refused
  } cases[] = {
      {"CR LF lines", "CHESS\r\nLORD\r\n", 0},
      {"CR lines and a gap", "CHESS\r\rLORD\r", 0},
      {"LF lines", "CHESS\nLORD\nBRE\n", 1},
      {"LF from line 3 on", "CHESS\r\nLORD\r\nBRE\nTW\n", 3},
      {"an LF alone at the end of line 100",
       [] {
         std::string bytes;
         for (int n = 1; n < 100; ++n) bytes += doorLine(n);
         return bytes + "LAST\n";
       }(),
       100},
      {"LF lines after line 100: never read",
       [] {
         std::string bytes;
         for (int n = 1; n <= 100; ++n) bytes += doorLine(n);
         return bytes + "X\nY\n";
       }(),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteSource source(c.bytes);
    TextReader reader(source, "doors.cfg");
    DoorTable doors;
    loadDoorTable(reader, doors);
    if (c.line == 0) {
      EXPECT_NO_THROW(refuseLfDoorFile(doors, reader));
      continue;
    }
    EXPECT_EQ(stopMessage([&] { refuseLfDoorFile(doors, reader); }),
              "Lines end with LF alone" + place("doors.cfg") + ": line " +
                  std::to_string(c.line) +
                  " and the lines after it read as one door; save the file with CR LF "
                  "line ends; no bulletin was written");
  }
}

}  // namespace
}  // namespace quenlark
