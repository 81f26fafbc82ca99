// Tests of the two setting-file loaders: quenlark.cfg into the Configuration
// and doors.cfg into the 100 door slots.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/door_table.h"
#include "platform/run_stopped.h"
#include "text/memory_byte_source.h"
#include "text/stop_message_testing.h"
#include "text/text_reader.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NUL: from a plain "\0" literal the string would be empty and the NUL
// cases would test nothing.
const std::string kNul = "\0"s;
const std::string kCtrlZ = "\x1A";

// Block seams for every case: one byte at a time, a few, and all at once.
constexpr size_t kBlockSizes[] = {1, 2, 3, 5, 256 * 1024};

// ---- quenlark.cfg ----

struct ConfigurationCase {
  const char* name;
  std::string bytes;
  Configuration expected;
  std::string stop;            // the message of a stopped load, or empty
  std::string nextLine;        // for a load that finished: the line after the fifth
  bool byteOrderMark = false;  // a mark was skipped before the first line
};

const std::string kMark = "\xEF\xBB\xBF";
// The tail of the message that readTextLine gives at the end of a text whose lines held an LF. It
// follows a line count, as in "1 line", and takes the place of readSetting's note on the missing
// line.
const std::string kLfHint =
    "; its lines end with LF alone, save it with CR LF line ends)";

TEST(LoadConfiguration, ReadsTheFirstFiveLines) {
  const std::string kLong(32767, 'p');
  const std::vector<ConfigurationCase> cases = {
      {"five lines and no final line end",
       "Night Owl BBS\r\nreserved\r\nC:\\BBS\\CALLER.LOG\r\nMONO.BBS\r\nANSI.BBS",
       {"Night Owl BBS", "reserved", "C:\\BBS\\CALLER.LOG", "MONO.BBS", "ANSI.BBS"},
       "",
       ""},
      {"five lines with CR LF",
       "T\r\nR\r\nlog\r\nmono\r\nansi\r\n",
       {"T", "R", "log", "mono", "ansi"},
       "",
       ""},
      {"extra lines are not read",
       "T\r\nR\r\nlog\r\nmono\r\nansi\r\nsixth\r\nseventh\r\n",
       {"T", "R", "log", "mono", "ansi"},
       "",
       "sixth"},
      {"CR LF CR LF after the fourth line leaves the ANSI path empty",
       "T\r\nR\r\nlog\r\nmono\r\n\r\n",
       {"T", "R", "log", "mono", ""},
       "",
       ""},
      {"blanks, commas, quotes and tabs are kept",
       " T, \"x\"\t\r\n\r\n  log  \r\n\tmono\r\n'ansi' \r\n",
       {" T, \"x\"\t", "", "  log  ", "\tmono", "'ansi' "},
       "",
       ""},
      {"lines end at a CR alone too",
       "T\rR\rlog\rmono\ransi\r",
       {"T", "R", "log", "mono", "ansi"},
       "",
       ""},
      {"NULs are absent from the values",
       kNul + "T" + kNul + "\r\nR\r\n" + kNul + "log\r\nmo" + kNul + "no\r\nansi" + kNul,
       {"T", "R", "log", "mono", "ansi"},
       "",
       ""},
      {"a line of 32,767 bytes is kept whole",
       "T\r\nR\r\n" + kLong + "\r\nmono\r\nansi\r\n",
       {"T", "R", kLong, "mono", "ansi"},
       "",
       ""},
      {"four lines and a final CR LF",
       "T\r\nR\r\nlog\r\nmono\r\n",
       {},
       "Input past end of file (reading quenlark.cfg: it has 4 lines; line 5 names the "
       "ANSI bulletin)",
       ""},
      {"four lines ended by Ctrl-Z before the fifth",
       "T\r\nR\r\nlog\r\nmono\r\n" + kCtrlZ + "ansi\r\n",
       {},
       "Input past end of file (reading quenlark.cfg: it has 4 lines; line 5 names the "
       "ANSI bulletin)",
       ""},
      {"Ctrl-Z in the middle of the fifth line",
       "T\r\nR\r\nlog\r\nmono\r\nan" + kCtrlZ + "si",
       {"T", "R", "log", "mono", "an"},
       "",
       ""},
      {"LF line ends make the whole text the title",
       "T\nR\nlog\nmono\nansi\n",
       {},
       "Input past end of file (reading quenlark.cfg: 1 line" + kLfHint,
       ""},
      {"LF line ends after two CR LF lines",
       "T\r\nR\r\nlog\nmono\nansi\n",
       {},
       "Input past end of file (reading quenlark.cfg: 3 lines" + kLfHint,
       ""},
      {"a byte-order mark at the start is skipped",
       kMark + "T\r\nR\r\nlog\r\nmono\r\nansi\r\n",
       {"T", "R", "log", "mono", "ansi"},
       "",
       "",
       true},
      {"a byte-order mark later is text",
       "T\r\n" + kMark + "R\r\nlog\r\nmono\r\nansi\r\n",
       {"T", kMark + "R", "log", "mono", "ansi"},
       "",
       ""},
      {"a byte-order mark and LF line ends",
       kMark + "T\nR\nlog\nmono\nansi\n",
       {},
       "Input past end of file (reading quenlark.cfg: 1 line" + kLfHint,
       ""},
      {"a byte-order mark alone",
       kMark,
       {},
       "Input past end of file (reading quenlark.cfg: it is empty; line 1 holds the "
       "title)",
       ""},
      {"empty file",
       "",
       {},
       "Input past end of file (reading quenlark.cfg: it is empty; line 1 holds the "
       "title)",
       ""},
      {"one line",
       "T\r\n",
       {},
       "Input past end of file (reading quenlark.cfg: it has 1 line; line 2 is the "
       "reserved line, which must be there)",
       ""},
      {"two lines",
       "T\r\nR",
       {},
       "Input past end of file (reading quenlark.cfg: it has 2 lines; line 3 names the "
       "caller log)",
       ""},
      {"three lines",
       "T\r\nR\r\nlog\r\n",
       {},
       "Input past end of file (reading quenlark.cfg: it has 3 lines; line 4 names the "
       "MONO bulletin)",
       ""},
      {"a line over 32,767 bytes",
       "T\r\nR\r\n" + kLong + "q\r\nmono\r\nansi\r\n",
       {},
       "Line longer than 32,767 bytes (reading quenlark.cfg, line 3)",
       ""},
  };
  for (const ConfigurationCase& configurationCase : cases) {
    // Small blocks put seams inside a CR LF pair and inside the three bytes of the mark; the
    // results must not depend on where a block ends.
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(configurationCase.name) + " / blockSize " +
                   std::to_string(blockSize));
      MemoryByteSource source(configurationCase.bytes);
      TextReader reader(source, "quenlark.cfg", blockSize);
      if (!configurationCase.stop.empty()) {
        EXPECT_EQ(stopMessage([&] { loadConfiguration(reader); }),
                  configurationCase.stop);
        continue;
      }
      Configuration got = loadConfiguration(reader);
      const Configuration& want = configurationCase.expected;
      // Configuration has no equality operator, so the fields are compared one by one, which also
      // names the wrong one in a failure.
      EXPECT_EQ(got.title, want.title);
      EXPECT_EQ(got.reservedLine, want.reservedLine);
      EXPECT_EQ(got.callerLogPath, want.callerLogPath);
      EXPECT_EQ(got.monoBulletinPath, want.monoBulletinPath);
      EXPECT_EQ(got.ansiBulletinPath, want.ansiBulletinPath);
      // Five even when more lines follow: the loader does not read past the ANSI path.
      EXPECT_EQ(reader.lineNumber(), 5u);
      EXPECT_EQ(reader.byteOrderMarkSkipped(), configurationCase.byteOrderMark);
      if (configurationCase.nextLine.empty()) {
        EXPECT_TRUE(atEndOfText(reader));
      } else {
        EXPECT_EQ(readTextLine(reader), configurationCase.nextLine);
      }
    }
  }
}

// The title of an LF-only file holds the whole text, LF bytes included: the
// stop comes at the second line, after the first was read whole.
TEST(LoadConfiguration, LfOnlyFileIsOneLine) {
  MemoryByteSource source("T\nR\nlog\nmono\nansi\n");
  TextReader reader(source, "quenlark.cfg");
  EXPECT_EQ(stopMessage([&] { loadConfiguration(reader); }),
            "Input past end of file (reading quenlark.cfg: 1 line" + kLfHint);
  EXPECT_EQ(reader.lineNumber(), 1u);
}

// ---- doors.cfg ----

// Door lines numbered from 1; every door not named is empty.
using DoorLines = std::map<int, std::string>;

struct DoorCase {
  const char* name;
  std::string bytes;
  DoorLines doors;
  std::string nextLine;        // the first line left unread, or empty
  bool byteOrderMark = false;  // a mark was skipped before the first line
};

std::string numberedLines(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += "DOOR" + std::to_string(n) + "\r\n";
  return bytes;
}

DoorLines numberedDoors(int count) {
  DoorLines doors;
  for (int n = 1; n <= count; ++n) doors[n] = "DOOR" + std::to_string(n);
  return doors;
}

// Works out the expected display name apart from the loader, with 29 written out, so a change of
// kDisplayNameWidth makes the tests fail. The cut comes first, which keeps 29 - name.size() from
// wrapping below zero: CHESS has 5 bytes and gets 24 blanks, a 40-byte text is cut to 29 and gets
// none.
std::string paddedName(const std::string& matchText) {
  std::string name = matchText.substr(0, 29);
  return name + std::string(29 - name.size(), ' ');
}

TEST(LoadDoorTable, FillsTheHundredSlots) {
  const std::string kForty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  const std::string kLong(32767, 'd');
  const std::vector<DoorCase> cases = {
      {"empty file", "", {}, ""},
      {"three lines",
       "CHESS\r\nTRADEWARS\r\nLORD\r\n",
       {{1, "CHESS"}, {2, "TRADEWARS"}, {3, "LORD"}},
       ""},
      {"three lines, the last without a line end",
       "CHESS\r\nTRADEWARS\r\nLORD",
       {{1, "CHESS"}, {2, "TRADEWARS"}, {3, "LORD"}},
       ""},
      {"exactly 100 lines", numberedLines(100), numberedDoors(100), ""},
      {"150 lines: lines 101 to 150 are never read", numberedLines(150),
       numberedDoors(100), "DOOR101"},
      {"a blank second line leaves a gap",
       "CHESS\r\n\r\nLORD\r\n",
       {{1, "CHESS"}, {3, "LORD"}},
       ""},
      {"CR CR LF after the first line",
       "CHESS\r\r\nLORD\r\n",
       {{1, "CHESS"}, {3, "LORD"}},
       ""},
      {"a 40-byte line", kForty + "\r\n", {{1, kForty}}, ""},
      {"exactly 29 bytes",
       kForty.substr(0, 29) + "\r\n",
       {{1, kForty.substr(0, 29)}},
       ""},
      {"trailing and leading blanks are kept",
       " CHESS   \r\nLORD \r\n",
       {{1, " CHESS   "}, {2, "LORD "}},
       ""},
      {"a line of blanks is a door", "   \r\n", {{1, "   "}}, ""},
      {"LF line ends make one door of the whole file",
       "CHESS\nTRADEWARS\nLORD\nBRE\n",
       {{1, "CHESS\nTRADEWARS\nLORD\nBRE\n"}},
       ""},
      {"LF line ends over 29 bytes",
       "CHESS\nTRADEWARS\nLORD\nBARRENREALMS\nX\n",
       {{1, "CHESS\nTRADEWARS\nLORD\nBARRENREALMS\nX\n"}},
       ""},
      {"Ctrl-Z after the tenth line", numberedLines(10) + kCtrlZ + numberedLines(20),
       numberedDoors(10), ""},
      {"Ctrl-Z in the middle of a line",
       "CHESS\r\nLO" + kCtrlZ + "RD\r\nBRE\r\n",
       {{1, "CHESS"}, {2, "LO"}},
       ""},
      {"NULs are absent",
       kNul + "CH" + kNul + "ESS\r\n" + kNul + "\r\nLORD" + kNul,
       {{1, "CHESS"}, {3, "LORD"}},
       ""},
      {"a NUL at a line start is dropped",
       "CHESS\r\n" + kNul + "LORD",
       {{1, "CHESS"}, {2, "LORD"}},
       ""},
      {"a line of 32,767 bytes",
       "A\r\n" + kLong + "\r\nB",
       {{1, "A"}, {2, kLong}, {3, "B"}},
       ""},
      {"high bytes and control bytes are text",
       "\xB3\xDB\x1B[1mBOX\t\r\n",
       {{1, "\xB3\xDB\x1B[1mBOX\t"}},
       ""},
      {"a byte-order mark at the start is not part of door 1",
       kMark + "CHESS\r\nLORD\r\n",
       {{1, "CHESS"}, {2, "LORD"}},
       "",
       true},
      {"a byte-order mark and a blank first line",
       kMark + "\r\nLORD\r\n",
       {{2, "LORD"}},
       "",
       true},
      {"a byte-order mark alone", kMark, {}, "", true},
      {"a byte-order mark on line 2 is text",
       "CHESS\r\n" + kMark + "LORD\r\n",
       {{1, "CHESS"}, {2, kMark + "LORD"}},
       ""},
  };
  for (const DoorCase& doorCase : cases) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(doorCase.name) + " / blockSize " +
                   std::to_string(blockSize));
      MemoryByteSource source(doorCase.bytes);
      TextReader reader(source, "doors.cfg", blockSize);
      DoorTable table;
      loadDoorTable(reader, table);
      EXPECT_EQ(reader.byteOrderMarkSkipped(), doorCase.byteOrderMark);
      // Walks the whole table, not just the named doors, so a text that lands in the wrong slot
      // fails twice: where it is and where it is missing.
      for (int n = 1; n <= kDoorCount; ++n) {
        SCOPED_TRACE("door " + std::to_string(n));
        auto named = doorCase.doors.find(n);
        std::string matchText = named == doorCase.doors.end() ? "" : named->second;
        const DoorEntry& door = table.door(n);
        EXPECT_EQ(door.matchText, matchText);
        EXPECT_EQ(door.displayName, paddedName(matchText));
        EXPECT_EQ(door.displayName.size(), 29u);
        // door(n) must return the slot itself, not a copy, and count from 1: door 1 is entries[0].
        EXPECT_EQ(&door, &table.entries[static_cast<size_t>(n - 1)]);
      }
      // For 150 lines the next read must give DOOR101: the loader fills 100 slots and leaves the
      // rest in the reader.
      if (doorCase.nextLine.empty()) {
        EXPECT_TRUE(atEndOfText(reader));
      } else {
        EXPECT_EQ(readTextLine(reader), doorCase.nextLine);
      }
    }
  }
}

// Display names written out byte for byte, blanks counted by hand.
TEST(LoadDoorTable, DisplayNamesAreTwentyNineBytes) {
  MemoryByteSource source(
      "CHESS\r\n\r\n0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd\r\nA\nB\r\n");
  TextReader reader(source, "doors.cfg");
  DoorTable table;
  loadDoorTable(reader, table);
  // Door 3 is cut after S, its 29th byte. In door 4 the LF counts as one byte, so its three bytes
  // get 26 blanks. Door 2 is an empty line and door 100 has no line at all, and both get 29
  // blanks: the fill does not depend on a line being read.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "CHESS                        "},   {2, "                             "},
      {3, "0123456789ABCDEFGHIJKLMNOPQRS"},   {4, "A\nB                          "},
      {100, "                             "},
  };
  for (const auto& [number, displayName] : cases) {
    SCOPED_TRACE("door " + std::to_string(number));
    EXPECT_EQ(table.door(number).displayName, displayName);
  }
}

// doors.cfg of any length never stops the run; only a line too long does.
TEST(LoadDoorTable, StopsOnlyForALineTooLong) {
  // The limit holds with and without a line end: 32,768 bytes closed by CR LF is one too many, and
  // the 40,000 bytes run to the end of the file. The message names the overlong line, not the last
  // good one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A\r\n" + std::string(32768, 'x') + "\r\n",
       "Line longer than 32,767 bytes (reading doors.cfg, line 2)"},
      {std::string(40000, 'x'),
       "Line longer than 32,767 bytes (reading doors.cfg, line 1)"},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(message);
    MemoryByteSource source(bytes);
    TextReader reader(source, "doors.cfg");
    DoorTable table;
    // The stop comes in the loader's first loop, before display names are made, so in the first
    // case door 1 already holds A as its matchText while its displayName is still empty.
    EXPECT_EQ(stopMessage([&] { loadDoorTable(reader, table); }), message);
  }
}

}  // namespace
}  // namespace quenlark
