// Tests of the caller log scan: the date window, the phrase and door rules,
// the progress calls, long lines and block seams, and a naive model of the
// whole scan run on many random logs.
#include "analysis/caller_log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/scan_paths_testing.h"
#include "text/memory_byte_source.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

const std::string kFixedC = "Executed door: C:\\WELKAN\\MESST.BAT";
const std::string kFixedD = "Executed door: D:\\WELKAN\\MESST.BAT";

// Where the log's bytes are cut: the reader's block size and the most the
// source hands out at once.
struct Seams {
  size_t blockSize;
  size_t blockLimit;
};
const Seams kSeams[] = {
    {256 * 1024, 1 << 20}, {1, 1 << 20}, {2, 1 << 20},   {3, 1},     {7, 1 << 20},
    {64, 1 << 20},         {64, 5},      {100, 1 << 20}, {4096, 61},
};
// The parallel scan cuts the log into chunks of its own: its paths meet
// three of the reader's seams, the whole block, the smallest blocks and
// reads, and a small block with smaller reads.
const std::vector<Seams>& seamsFor(const NamedScanPath& path) {
  static const std::vector<Seams> all(std::begin(kSeams), std::end(kSeams));
  static const std::vector<Seams> some = {kSeams[0], kSeams[3], kSeams[6]};
  return path.workers > 1 ? some : all;
}
std::string seamsName(const Seams& seams) {
  return "blockSize " + std::to_string(seams.blockSize) + ", blockLimit " +
         std::to_string(seams.blockLimit);
}

const std::vector<NamedScanPath> kPaths = everyScanPath();

Outcome scan(const std::string& log, const Doors& doors, Seams seams,
             const NamedScanPath& path, ScanReport* taken = nullptr) {
  return scanLog(log, doors, path.settings(log.size(), seams.blockSize), seams.blockSize,
                 seams.blockLimit, taken);
}

// Counts of all 100 doors: 0 but for those named.
std::array<std::uint64_t, kDoorCount> countsOf(
    const std::vector<std::pair<int, std::uint64_t>>& named) {
  std::array<std::uint64_t, kDoorCount> counts{};
  for (const auto& [number, count] : named) counts[number - 1] = count;
  return counts;
}

TEST(CallerLogScan, DateTextIsTheEightBytesBeforeTheLastSeven) {
  struct Case {
    std::string line;
    std::string date;
  };
  const Case cases[] = {
      {"logged off at", "logged o"},     // 13 bytes: its own first 8
      {"Xlogged off at", "Xlogged "},    // 14
      {"logged off at12", "logged o"},   // 15: the whole line
      {"logged off at123", "ogged of"},  // 16: the window moves
      {"abcdefghijklmnopqrst", "fghijklm"},
      {"Fred Smith logged off at 06-12-93 22:45h", "06-12-93"},
      {"Fred Smith logged off at 06-12-93 22:45h  ", "-12-93 2"},  // blanks count
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(dateText(row.line), row.date);
  }
}

TEST(CallerLogScan, PeriodComesFromThePhraseLines) {
  struct Case {
    const char* name;
    std::string log;
    std::string startDate;
    std::string endDate;
  };
  const Case cases[] = {
      {"the phrase alone", "logged off at", "logged o", "logged o"},
      {"a line of 14 bytes", "Xlogged off at\r\n", "Xlogged ", "Xlogged "},
      {"date from the end", "Fred Smith logged off at 06-12-93 22:45h\r\n", "06-12-93",
       "06-12-93"},
      {"phrase at the start", "logged off at; next 07-01-93 ..done\r\n", "07-01-93",
       "07-01-93"},
      {"phrase in the middle", "Fred logged off at the end: 07-02-93 22:45h", "07-02-93",
       "07-02-93"},
      {"trailing blanks shift the window", "Fred logged off at 06-12-93 22:45h  \r\n",
       "-12-93 2", "-12-93 2"},
      {"capital first letter", "Fred Logged off at 06-12-93 22:45h\r\n", "", ""},
      {"capitals", "FRED LOGGED OFF AT 06-12-93 22:45h\r\n", "", ""},
      {"two blanks after logged", "Fred logged  off at 06-12-93 22:45h\r\n", "", ""},
      {"two blanks after off", "Fred logged off  at 06-12-93 22:45h\r\n", "", ""},
      {"the phrase cut short", "Fred logged off a\r\n", "", ""},
      {"the phrase broken by a line end", "Fred logged off\r\n at 06-12-93 22:45h\r\n",
       "", ""},
      {"an LF inside the phrase", "Fred logged off\n at 06-12-93 22:45h\r\n", "", ""},
      {"a NUL inside the phrase is dropped", "Fred logged\0 off at 06-12-93 22:45h\r\n"s,
       "06-12-93", "06-12-93"},
      {"a NUL in the window is dropped", "Fred logged off at 06-12\0-93 22:45h\r\n"s,
       "06-12-93", "06-12-93"},
      {"first and last phrase lines",
       "Amy logged off at 01-02-93 08:15h\r\nBob logged on\r\n"
       "Cy logged off at 01-03-93 09:15h\r\nDee logged off at 01-04-93 10:15h\r\nEd "
       "read\r\n",
       "01-02-93", "01-04-93"},
      {"LF alone ends no line: one long line",
       "Amy logged off at 01-02-93 08:15h\nCy logged off at 01-03-93 09:15h\n",
       "1-03-93 ", "1-03-93 "},
      {"the phrase after a Ctrl-Z is unread",
       "Amy logged off at 01-02-93 08:15h\r\n\x1a"
       "Cy logged off at 01-03-93 09:15h\r\n",
       "01-02-93", "01-02-93"},
      {"an empty log", "", "", ""},
  };
  for (const Case& row : cases) {
    for (const NamedScanPath& path : kPaths) {
      for (const Seams& seams : seamsFor(path)) {
        SCOPED_TRACE(std::string(row.name) + ", " + path.name + ", " + seamsName(seams));
        Outcome outcome = scan(row.log, {}, seams, path);
        EXPECT_EQ(outcome.startDate, row.startDate);
        EXPECT_EQ(outcome.endDate, row.endDate);
      }
    }
  }
}

TEST(CallerLogScan, DoorsCountTheLinesThatHoldTheirText) {
  struct Case {
    const char* name;
    Doors doors;
    std::string log;
    std::vector<std::pair<int, std::uint64_t>> counts;  // all others 0
  };
  const Case cases[] = {
      {"two doors on one line",
       {{3, "CHESS"}, {7, "LORD"}},
       "ran CHESS, then LORD\r\nidle\r\n",
       {{3, 1}, {7, 1}}},
      {"a text twice in a line counts once",
       {{3, "CHESS"}},
       "CHESS CHESS\r\nCHESSCHESS\r\nnone\r\n",
       {{3, 2}}},
      {"one-byte doors count nothing",
       {{2, "a"}, {4, " "}, {5, "b"}},
       "aaa a\r\n a b \r\nb\r\n",
       {}},
      {"duplicate texts both count",
       {{5, "LORD"}, {9, "LORD"}, {10, "LORDS"}},
       "LORD\r\nx\r\nLORD LORDS\r\n",
       {{5, 2}, {9, 2}, {10, 1}}},
      {"case matters", {{3, "CHESS"}}, "chess\r\nChess\r\nCHESs\r\n", {}},
      {"blanks are part of the text",
       {{3, " CHESS "}},
       "CHESS\r\n CHESS\r\nran CHESS \r\n",
       {{3, 1}}},
      {"door 1 also counts the fixed texts",
       {{1, "TW2002"}, {2, "D:\\WELKAN"}, {3, "CHESS"}},
       kFixedC + "\r\n" + kFixedD + "\r\nTW2002 " + kFixedC + " " + kFixedD +
           "\r\nexecuted door: C:\\WELKAN\\MESST.BAT\r\n"
           "Executed door: E:\\WELKAN\\MESST.BAT\r\nExecuted door: "
           "C:\\WELKAN\\MESST.BA\r\n"
           "TW2002\r\n",
       {{1, 4}, {2, 2}}},
      {"a two-byte door 1 counts the fixed texts",
       {{1, "TW"}},
       "xx " + kFixedD + " yy\r\nTW\r\nT W\r\n",
       {{1, 2}}},
      {"a one-byte door 1 counts nothing",
       {{1, "E"}, {2, "WELKAN"}},
       kFixedC + "\r\n" + kFixedD + "\r\nE\r\n",
       {{2, 2}}},
      {"an empty door 1 counts nothing",
       {{1, ""}, {2, "MESST"}},
       kFixedC + "\r\n" + kFixedD + "\r\n",
       {{2, 2}}},
      {"lines after a Ctrl-Z are unread",
       {{3, "CHESS"}, {4, "LORD"}},
       "CHESS\r\n\x1a"
       "CHESS\r\nLORD\r\n",
       {{3, 1}}},
      {"a Ctrl-Z ends the line it stands in",
       {{3, "CHESS"}, {4, "LORD"}},
       "LORD CHE\x1aSS\r\nCHESS\r\n",
       {{4, 1}}},
      {"a last line without a line end", {{3, "CHESS"}}, "x\r\nCHESS", {{3, 1}}},
      {"a last line ended by a lone CR", {{3, "CHESS"}}, "x\r\nCHESS\r", {{3, 1}}},
      {"empty lines", {{3, "CHESS"}}, "\r\n\r\r\n\r\nCHESS\r\n\r\n", {{3, 1}}},
      {"a text across a line end is not found",
       {{3, "CHESS"}, {4, "LORD"}},
       "CHE\r\nSS\r\nLO\rRD\r\n",
       {}},
      {"an LF alone is text",
       {{3, "ab\ncd"}, {4, "abcd"}},
       "ab\ncd\r\nab\rcd\r\n",
       {{3, 1}}},
      {"a CR right after an LF is text", {{3, "x\n\ry"}}, "x\n\ry\r\n", {{3, 1}}},
      {"a NUL dropped joins the bytes",
       {{3, "CHESS"}},
       "CH\0ESS\r\nC\0\0HESS\r\n"s,
       {{3, 2}}},
      {"a door text may hold the phrase",
       {{3, "off at"}},
       "Bo logged off at 01-01-93 10:00h\r\n",
       {{3, 1}}},
      {"door 100 counts", {{100, "LAST"}}, "LAST\r\nLAST\r\n", {{100, 2}}},
  };
  for (const Case& row : cases) {
    for (const NamedScanPath& path : kPaths) {
      for (const Seams& seams : seamsFor(path)) {
        SCOPED_TRACE(std::string(row.name) + ", " + path.name + ", " + seamsName(seams));
        Outcome outcome = scan(row.log, row.doors, seams, path);
        EXPECT_EQ(outcome.counts, countsOf(row.counts));
      }
    }
  }
}

TEST(CallerLogScan, ShowsStartDateOnceAndEveryLine) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"an empty log", "", {}},
      {"a Ctrl-Z first",
       "\x1a"
       "Amy logged off at 01-02-93 08:15h\r\n",
       {}},
      {"one empty line", "\r\n", {"read "}},
      {"a NUL alone is an empty line", "\0"s, {"read "}},
      {"two lone CRs are two lines", "\r\r", {"read ", "read "}},
      {"no phrase", "a\r\nb\r\nc", {"read ", "read ", "read "}},
      {"one phrase line",
       "Amy logged off at 01-02-93 08:15h",
       {"start 01-02-93", "read 01-02-93"}},
      {"the end date moves, the start date stays",
       "hello\r\nAmy logged off at 01-02-93 08:15h\r\nbye\r\n"
       "Cy logged off at 01-03-93 09:15h\r\n\r\nDee logged off at 01-04-93 10:15h\r\nx",
       {"read ", "start 01-02-93", "read 01-02-93", "read 01-02-93", "read 01-03-93",
        "read 01-03-93", "read 01-04-93", "read 01-04-93"}},
      {"a phrase line first",
       "Amy logged off at 01-02-93 08:15h\r\nbye\r\n",
       {"start 01-02-93", "read 01-02-93", "read 01-02-93"}},
  };
  for (const Case& row : cases) {
    for (const NamedScanPath& path : kPaths) {
      for (const Seams& seams : seamsFor(path)) {
        SCOPED_TRACE(std::string(row.name) + ", " + path.name + ", " + seamsName(seams));
        EXPECT_EQ(scan(row.log, {{3, "CHESS"}}, seams, path).events, row.events);
      }
    }
  }
}

// A line of `length` bytes: `head` at its start, `middle` in its middle and
// `tail` at its very end, LF-separated caller text between them.
std::string longLine(size_t length, const std::string& head, const std::string& middle,
                     const std::string& tail) {
  const std::string filler = "caller data, no line end\n";
  std::string line;
  line.reserve(length);
  auto fillTo = [&](size_t size) {
    while (line.size() < size) line += filler[line.size() % filler.size()];
  };
  line += head;
  fillTo(length / 2);
  line += middle;
  fillTo(length - tail.size());
  line += tail;
  return line;
}

TEST(CallerLogScan, LongLinesAreScannedWhole) {
  struct Case {
    size_t length;
    std::string head, middle, tail;
    std::string startDate;
  };
  const Case cases[] = {
      {32'767, "logged off at CHESS ", "TRADEWARS", "03-15-94 xxLORD", "03-15-94"},
      {32'768, "logged off at CHESS ", "TRADEWARS", "03-15-94 xxLORD", "03-15-94"},
      {40'000, "logged off at CHESS ", "TRADEWARS", "03-15-94 xxLORD", "03-15-94"},
      {40'000, "TRADEWARS ", "LORD logged off at", "04-01-95, CHESS", "04-01-95"},
      {40'000, "LORD", "CHESS", "TRADEWARS ==logged off at", "==logged"},
      {5'000'000, "logged off at CHESS ", "TRADEWARS", "03-15-94 xxLORD", "03-15-94"},
      {5'000'000, "TRADEWARS ", "LORD logged off at", "04-01-95, CHESS", "04-01-95"},
      {5'000'000, "LORD", "CHESS", "TRADEWARS ==logged off at", "==logged"},
  };
  const Doors doors = {
      {1, "CHESS"}, {2, "TRADEWARS"}, {3, "LORD"}, {4, "no line end\ncaller"}};
  const Seams seams[] = {{256 * 1024, 1 << 20}, {4096, 1000}, {1000, 1 << 20}};
  for (const Case& row : cases) {
    std::string line = longLine(row.length, row.head, row.middle, row.tail);
    ASSERT_EQ(line.size(), row.length);
    std::string log =
        "first\r\n" + line + "\r\nBo logged off at 05-05-95, 10:00\r\nCHESS";
    for (const NamedScanPath& path : kPaths) {
      for (const Seams& cut : seams) {
        SCOPED_TRACE(std::to_string(row.length) + " bytes, tail " + row.tail + ", " +
                     path.name + ", " + seamsName(cut));
        Outcome outcome = scan(log, doors, cut, path);
        EXPECT_EQ(outcome.counts, countsOf({{1, 2}, {2, 1}, {3, 1}, {4, 1}}));
        EXPECT_EQ(outcome.startDate, row.startDate);
        EXPECT_EQ(outcome.endDate, "05-05-95");
        std::vector<std::string> events = {"read ", "start " + row.startDate,
                                           "read " + row.startDate, "read 05-05-95",
                                           "read 05-05-95"};
        EXPECT_EQ(outcome.events, events);
      }
    }
  }
}

// Door texts too long for the door automaton, up to the longest line, on
// every path: whole, split by a NUL, and one byte off in the middle or at
// either end.
TEST(CallerLogScan, LongDoorTextsAreFound) {
  auto textOf = [](size_t length, char first) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(first + i % 23);
    return text;
  };
  const std::string texts[] = {textOf(65, 'A'), textOf(300, 'a'), textOf(32'767, '!')};
  Doors doors;
  for (int i = 0; i < 3; ++i) doors.push_back({2 + i, texts[i]});
  std::string log;
  std::uint64_t expected[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::string& text = texts[i];
    log += "x " + text + "\r\n" + text + "\r\n";  // whole, twice
    std::string split = text;
    split.insert(text.size() / 3, 1, '\0');
    log += split + "\r\n";
    expected[i] = 3;
    for (size_t at : {size_t{0}, text.size() / 2, text.size() - 1}) {
      std::string off = text;
      off[at] = '~';
      log += off + "\r\n";
    }
  }
  log += "Bo logged off at 05-05-95, 10:00\r\n";
  for (const NamedScanPath& path : kPaths) {
    for (const Seams& seams : {kSeams[0], Seams{4096, 1 << 20}, Seams{100, 1 << 20}}) {
      SCOPED_TRACE(path.name + ", " + seamsName(seams));
      Outcome outcome = scan(log, doors, seams, path);
      EXPECT_EQ(outcome.counts,
                countsOf({{2, expected[0]}, {3, expected[1]}, {4, expected[2]}}));
      EXPECT_EQ(outcome.endDate, "05-05-95");
    }
  }
}

// A door text, the phrase and the date at every place across the reader's
// block seams, whole or split by NUL bytes (which are dropped).
TEST(CallerLogScan, TextsAcrossBlockSeamsAndNulsAreFound) {
  struct Case {
    const char* name;
    std::string text;  // as it stands in the log
    std::uint64_t count;
  };
  const Case cases[] = {
      {"whole", "CHESS", 1},
      {"NUL inside", "CHE\0SS"s, 1},
      {"NULs at both ends and inside", "\0C\0H\0\0ESS\0"s, 1},
      {"LF inside", "CHE\nSS", 0},
      {"CR inside", "CHE\rSS", 0},
  };
  const std::string phraseLine = "Bo logged\0 off at 05-05-95\0, 10:00"s;
  for (const NamedScanPath& path : kPaths) {
    for (size_t blockSize : {size_t{4}, size_t{7}, size_t{64}, size_t{200}}) {
      // The parallel scan's chunk seams sweep the texts at one block size
      // (ParallelScan.EverySeamCaseAtEveryChunkSeam takes them further).
      if (path.workers > 1 && blockSize != 7) continue;
      for (const Case& row : cases) {
        for (size_t offset = 0; offset <= 2 * blockSize + 8 && offset <= 300; ++offset) {
          for (const std::string& before :
               {std::string(offset, '.'), "ab\r\n" + std::string(offset, '.')}) {
            SCOPED_TRACE(std::string(row.name) + ", " + path.name + ", block " +
                         std::to_string(blockSize) + ", offset " +
                         std::to_string(offset) + ", lines before " +
                         std::to_string(before.size() > offset));
            std::string log = before + row.text + "\r\n" + std::string(offset % 5, '-') +
                              phraseLine + "\r\n";
            Outcome outcome =
                scan(log, {{3, "CHESS"}, {4, "05-05-95"}}, {blockSize, 1 << 20}, path);
            EXPECT_EQ(outcome.counts, countsOf({{3, row.count}, {4, 1}}));
            EXPECT_EQ(outcome.startDate, "05-05-95");
            EXPECT_EQ(outcome.endDate, "05-05-95");
          }
        }
      }
    }
  }
}

// A line longer than the reader's block is read in pieces; long pieces go
// through the batch kernel, and a text may stand across two of them. Every
// text at every place around the first two seams, on every path.
TEST(CallerLogScan, TextsAcrossThePiecesOfALongLineAreFound) {
  const std::string long100(100, 'L');
  const Doors doors = {{1, "CHESS"},
                       {2, "Executed door: LORD2 at the BBS, node 2"},
                       {3, long100},
                       {4, "KK"}};
  struct Text {
    std::string bytes;
    int door;  // 0: the phrase
  };
  const Text texts[] = {{"CHESS", 1},
                        {"Executed door: LORD2 at the BBS, node 2", 2},
                        {long100, 3},
                        {"KK", 4},
                        {"logged off at", 0}};
  for (size_t blockSize : {size_t{256}, size_t{300}, size_t{1024}}) {
    for (const Text& text : texts) {
      for (size_t seam : {blockSize, 2 * blockSize}) {
        for (size_t at = seam - std::min(seam, text.bytes.size() + 3); at <= seam + 3;
             ++at) {
          std::string line = std::string(at, '.') + text.bytes;
          line += std::string(3 * blockSize - line.size() % blockSize, '-');
          line += "\n05-05-95, 10:00";  // its date, if the phrase stands in it
          const std::string log = line + "\r\nnext line\r\n";
          for (const NamedScanPath& path : kPaths) {
            if (path.workers > 1 && blockSize != 300) continue;  // as above
            SCOPED_TRACE(text.bytes + " at " + std::to_string(at) + ", block " +
                         std::to_string(blockSize) + ", " + path.name);
            Outcome outcome = scan(log, doors, {blockSize, 1 << 20}, path);
            EXPECT_EQ(outcome.counts,
                      text.door == 0 ? countsOf({}) : countsOf({{text.door, 1}}));
            EXPECT_EQ(outcome.endDate, text.door == 0 ? "05-05-95" : "");
          }
        }
      }
    }
  }
}

// A block that ends right at a line end, then a shorter last block: the
// reader's buffer still holds the earlier block's bytes (line ends, door
// texts) past the new data, and none of them may count.
TEST(CallerLogScan, ALastShortBlockEndsWhereItsDataEnds) {
  struct Case {
    const char* name;
    std::string last;  // the bytes of the last block
    std::uint64_t chess;
    std::uint64_t lines;
  };
  const Case cases[] = {
      {"two bytes", "xy", 0, 1},
      {"a door text", "CHESS", 1, 1},
      {"a door text cut short", "CHES", 0, 1},
      {"a line end", "xy\r\n", 0, 1},
      {"two lines", "\r\nab", 0, 2},
  };
  for (size_t blockSize : {size_t{16}, size_t{64}, size_t{100}, size_t{4096}}) {
    // Full lines that fill the first block exactly.
    std::string first;
    while (first.size() + 13 <= blockSize) first += "ab CHESS\r\r\n";
    first += std::string(blockSize - first.size() - 2, '.') + "\r\n";
    ASSERT_EQ(first.size(), blockSize);
    // Each "ab CHESS\r\r\n" is two lines, one with CHESS; the dots one more.
    auto firstLines =
        static_cast<std::uint64_t>(std::count(first.begin(), first.end(), '\r'));
    std::uint64_t firstChess = firstLines / 2;
    for (const Case& row : cases) {
      for (const NamedScanPath& path : kPaths) {
        SCOPED_TRACE(std::string(row.name) + ", " + path.name + ", block " +
                     std::to_string(blockSize));
        Outcome outcome =
            scan(first + row.last, {{3, "CHESS"}}, {blockSize, 1 << 20}, path);
        EXPECT_EQ(outcome.counts, countsOf({{3, firstChess + row.chess}}));
        EXPECT_EQ(outcome.events.size(), firstLines + row.lines);
      }
    }
  }
}

// The scan's rules written as plainly as possible: the reader's byte rules
// byte by byte, then every door tested with find.
std::vector<std::string> naiveLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  bool ended = false;
  while (!ended && at < bytes.size() && bytes[at] != '\x1a') {
    std::string line;
    bool lastStoredLf = false;
    while (at < bytes.size()) {
      char byte = bytes[at++];
      if (byte == '\0') {
        lastStoredLf = false;  // a NUL stands between an LF and a CR
      } else if (byte == '\x1a') {
        ended = true;
        break;
      } else if (byte == '\r' && !lastStoredLf) {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      } else {
        line += byte;
        lastStoredLf = byte == '\n';
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// The lines of `log` (CR LF line ends alone) that hold `text`.
std::uint64_t naiveScanCount(const std::string& log, const std::string& text) {
  std::uint64_t count = 0;
  for (const std::string& line : naiveLines(log))
    count += line.find(text) != std::string::npos;
  return count;
}

Outcome naiveScan(const std::string& log,
                  const std::array<std::string, kDoorCount>& texts) {
  Outcome outcome;
  auto holds = [](const std::string& line, const std::string& text) {
    return line.find(text) != std::string::npos;
  };
  for (const std::string& line : naiveLines(log)) {
    ++outcome.lines;
    // Each LF a line holds is one the board meant to end a line.
    outcome.lfLineEnds.add(
        static_cast<std::uint64_t>(std::count(line.begin(), line.end(), '\n')),
        outcome.lines);
    if (holds(line, "logged off at")) {
      std::string last15 = line.size() > 15 ? line.substr(line.size() - 15) : line;
      std::string date = last15.substr(0, 8);
      if (outcome.startDate.empty()) {
        outcome.startDate = date;
        outcome.events.push_back("start " + date);
      }
      outcome.endDate = date;
    }
    outcome.events.push_back("read " + outcome.endDate);
    for (int number = 1; number <= kDoorCount; ++number) {
      const std::string& text = texts[number - 1];
      if (text.size() < 2) continue;
      bool found = holds(line, text);
      if (number == 1) found = found || holds(line, kFixedC) || holds(line, kFixedD);
      if (found) ++outcome.counts[number - 1];
    }
  }
  return outcome;
}

// A byte source that says it holds `claimed` bytes (nullopt: says nothing),
// whatever it holds.
class ClaimingSource : public MemoryByteSource {
 public:
  ClaimingSource(std::string_view bytes, std::optional<std::uint64_t> claimed)
      : MemoryByteSource(bytes), claimed_(claimed) {}
  std::optional<std::uint64_t> sizeHint() const override { return claimed_; }

 private:
  std::optional<std::uint64_t> claimed_;
};

// The fingerprints are chosen once, as carefully as the log's size repays;
// a log of unknown size is planned quickly and again as it proves long, and
// every plan counts the same.
TEST(CallerLogScan, PlansAsCarefullyAsTheLogRepays) {
  std::string log;
  for (int call = 0; log.size() < (17u << 20); ++call) {
    log += "14:04:12 Executed door: D:\\DOORS\\LORD2\\START.BAT\r\n";
    log += "14:20:44 Returned from door after " + std::to_string(call % 60) + " min\r\n";
    log += "Fred logged off at 06-12-93 22:45h\r\n";
    if (call % 7 == 0) log += "14:05:00 Executed door: D:\\DOORS\\LORD\\START.BAT\r\n";
  }
  const std::uint64_t lord2 = naiveScanCount(log, "LORD2");
  const std::uint64_t lord = naiveScanCount(log, "LORD");
  struct Case {
    std::optional<std::uint64_t> claimed;
    int plans;
    size_t places;
  };
  const Case cases[] = {
      {log.size(), 1, 4096},
      {1 << 20, 1, kLeastSamplePlaces},
      {std::uint64_t{1} << 30, 1, kFullSamplePlaces},
      {std::nullopt, 2, 4096},  // quickly first, again past 16 MiB
  };
  for (const NamedScanPath& path : kPaths) {
    // The parallel scan plans once, by the log's size (ParallelScan tests).
    if (path.kernel == nullptr || path.workers > 1) continue;
    for (const Case& row : cases) {
      SCOPED_TRACE(path.name + ", claimed " +
                   (row.claimed ? std::to_string(*row.claimed) : std::string("nothing")));
      DoorTable table;
      table.door(2).matchText = "LORD2";
      table.door(3).matchText = "LORD";
      ClaimingSource source(log, row.claimed);
      TextReader reader(source, "CALLER.LOG");
      ReportPeriod period;
      RecordingProgress progress;
      ScanSettings settings;
      settings.kernel = path.kernel;
      DoorCounts counts;
      const ScanReport report =
          scanCallerLog(reader, table, counts, period, progress, settings);
      EXPECT_EQ(report.plans, row.plans);
      EXPECT_EQ(report.samplePlaces, row.places);
      EXPECT_EQ(counts.door(2), lord2);
      EXPECT_EQ(counts.door(3), lord);
      EXPECT_EQ(period.endDate, "06-12-93");
    }
  }
}

// Texts whose fingerprints pass nearly every place of a log of 'a' (runs of
// 'a' among them, which no plan can keep out): the kernel leaves that part
// to the automaton, and the counts are exact on both sides of the switch
// wherever it falls against the buffer's end and the kernel's windows; as
// lines, and inside one long line.
TEST(CallerLogScan, DenseCandidatesGoByteWiseWithExactCounts) {
  std::array<std::string, kDoorCount> texts;
  Doors doors;
  for (int i = 0; i < 40; ++i) {
    texts[i + 1] = std::string(4 + i, 'a') + "b";
    doors.push_back({i + 2, texts[i + 1]});
  }
  texts[49] = "LORD";
  texts[50] = "CHESS";
  texts[51] = std::string(5, 'a');
  texts[52] = std::string(9, 'a');
  doors.push_back({50, texts[49]});
  doors.push_back({51, texts[50]});
  doors.push_back({52, texts[51]});
  doors.push_back({53, texts[52]});
  std::mt19937 random(26);
  const Seams seams[] = {{256 * 1024, 1 << 20}, {16 * 1024, 1 << 20}, {5000, 7000}};
  for (const bool asLines : {true, false}) {
    for (const size_t prefixLines : {0, 1, 37, 200, 3001}) {
      std::string log;
      const std::string lineEnd = asLines ? "\r\n" : "\n";
      for (size_t i = 0; i < prefixLines; ++i) {
        log += "Executed door: LORD" + std::string(i % 5, ' ') + lineEnd;
        log += "Fred logged off at 06-12-93 22:45h" + lineEnd;
      }
      const size_t denseEnd = log.size() + 60'000 + prefixLines * 7;
      while (log.size() < denseEnd) {
        log += std::string(20 + random() % 300, 'a');
        if (random() % 3 == 0) log += "b";
        if (random() % 50 == 0) log += "CHESS";
        log += random() % 4 == 0 ? lineEnd : "";
      }
      log += lineEnd;
      // Longer than the stretch left to the automaton, so the kernel takes
      // the lines again after it.
      for (size_t i = 0; i < 6000; ++i) {
        log += "Executed door: CHESS" + lineEnd;
        log += "Jo logged off at 07-01-94 10:15h" + lineEnd;
      }
      log += "aaaaab LORD\r\n";
      const Outcome expected = naiveScan(log, texts);
      for (const NamedScanPath& path : kPaths) {
        for (const Seams& cut : seams) {
          SCOPED_TRACE(std::string(asLines ? "lines" : "one line") + ", " +
                       std::to_string(prefixLines) + " lines before, " + path.name +
                       ", " + seamsName(cut));
          ScanReport report;
          Outcome outcome = scan(log, doors, cut, path, &report);
          EXPECT_EQ(outcome.counts, expected.counts);
          EXPECT_EQ(outcome.startDate, expected.startDate);
          EXPECT_EQ(outcome.endDate, expected.endDate);
          EXPECT_EQ(outcome.events, expected.events);
          EXPECT_EQ(outcome.lines, expected.lines);
          EXPECT_EQ(outcome.lfLineEnds, expected.lfLineEnds);
          // Each chunk of the parallel scan meets the dense part on its own.
          if (path.kernel != nullptr && path.workers == 1 && cut.blockSize > 5000) {
            EXPECT_GE(report.paths.denseStretches, 1u);
            if (asLines) {
              EXPECT_GT(report.paths.batchLines, 2 * prefixLines + 1000);
            }
          }
        }
      }
    }
  }
}

// Inside a long line the kernel stops at the first window that is too
// dense; a text that stands across that place, its fingerprint on either
// side of it, is still found. The first buffer is plain text, so the line's
// second piece starts where the log's second buffer does.
// Every LF the reader keeps as text is counted, exactly, with the line that
// holds the first, on every path and at every seam: a board that turned to
// LF line ends part way, or only in its last lines, shows as many as it has.
TEST(CallerLogScan, CountsEveryLineThatEndsWithLfAlone) {
  std::string crLf, lfTail;
  for (int n = 0; n < 3000; ++n) crLf += "Fred logged off at 06-12-93 22:45h\r\n";
  for (int n = 0; n < 5; ++n) lfTail += "Ann logged off at 06-13-93 08:00h\n";
  const struct {
    const char* name;
    std::string log;
    std::uint64_t lines;
    LfLineEnds lfLineEnds;
  } cases[] = {
      {"CR LF lines", crLf, 3000, {}},
      {"CR lines and CR LF CR", "a\rb\r\n\rc\r", 4, {}},
      {"LF lines", "a\nb\nc\n", 1, {3, 1}},
      {"CR LF, then LF from line 3001 on", crLf + lfTail, 3001, {5, 3001}},
      {"LF in the last line only", crLf + "x\ny", 3001, {1, 3001}},
      {"an LF alone in the middle", crLf + "x\ny\r\n" + crLf, 6001, {1, 3001}},
      {"LF CR line ends: a CR after a kept LF is text", "a\n\rb\n\r", 1, {2, 1}},
      {"an LF after a CR kept as text", "a\r\nb\n\r\nc\r\n", 2, {2, 2}},
      {"an LF after a NUL after a CR", "a\r\0\nb\r\n"s, 2, {1, 2}},
      {"LFs after a Ctrl-Z are never read", "a\r\nb\x1a\nc\nd\n", 2, {}},
      {"an empty log", "", 0, {}},
  };
  for (const auto& row : cases) {
    for (const NamedScanPath& path : kPaths) {
      for (const Seams& seams : seamsFor(path)) {
        SCOPED_TRACE(std::string(row.name) + ", " + path.name + ", " + seamsName(seams));
        Outcome outcome = scan(row.log, {{2, "Fred"}}, seams, path);
        EXPECT_EQ(outcome.lines, row.lines);
        EXPECT_EQ(outcome.lfLineEnds, row.lfLineEnds);
      }
    }
  }
}

TEST(CallerLogScan, ATextAcrossTheSwitchToTheAutomatonIsFound) {
  const std::string text = "QZ1234567X";
  // The second door holds the text's first five windows, which steers its
  // fingerprint to its last ones, past the switch.
  const Doors doors = {{2, text}, {3, "aaaaa"}, {4, text.substr(0, 8)}};
  std::string plain;
  while (plain.size() < 256 * 1024) plain += "xyz ";
  for (const NamedScanPath& path : kPaths) {
    for (size_t before = 1; before < text.size(); ++before) {
      SCOPED_TRACE(path.name + ", " + std::to_string(before) +
                   " bytes before the switch");
      const std::string log = plain + std::string(kDenseWindow - before, 'a') + text +
                              std::string(20000, 'a') + "\r\n";
      ScanReport report;
      Outcome outcome = scan(log, doors, {256 * 1024, 1 << 20}, path, &report);
      EXPECT_EQ(outcome.counts, countsOf({{2, 1}, {3, 1}, {4, 1}}));
      if (path.kernel != nullptr && path.workers == 1) {
        EXPECT_EQ(report.paths.denseStretches, 1u);
      }
    }
  }
}

// Random logs of every byte-level feature: CR, LF, CR LF, LF CR, NUL, Ctrl-Z,
// door texts (whole and split by NULs), the phrase and its near misses, the
// fixed door 1 texts, long runs; door texts from small alphabets so they
// overlap and share prefixes.
//
// The rounds are checked in parts, each a test of its own, so a sharded run
// (under an emulator, the longest test by far) spreads them over the
// processors. Each part makes the logs of the rounds before its own too, to
// go on with the one random sequence, and scans only its own.
constexpr int kRandomLogRounds = 240;
constexpr int kRandomLogParts = 24;

class CallerLogScanRandomLogs : public testing::TestWithParam<int> {};

TEST_P(CallerLogScanRandomLogs, AgreeWithANaiveModel) {
  const int firstRound = GetParam() * kRandomLogRounds / kRandomLogParts;
  const int endRound = (GetParam() + 1) * kRandomLogRounds / kRandomLogParts;
  RandomLogs logs(19930612);
  auto pick = [&](size_t count) { return logs.pick(count); };
  const std::string alphabets[] = {"ab", "abc", "ab \n", "logd fat"};
  for (int round = 0; round < endRound; ++round) {
    const std::string& alphabet = alphabets[round % 4];
    auto randomText = [&](size_t length) { return logs.text(alphabet, length); };
    std::array<std::string, kDoorCount> texts;
    std::vector<std::string> used;
    size_t doorCount = 1 + pick(20);
    for (size_t i = 0; i < doorCount; ++i) {
      std::string text;
      switch (pick(6)) {
        case 0:
          text = randomText(pick(2));
          break;  // empty or one byte
        case 1:
          text = used.empty() ? "ab" : used[pick(used.size())];
          break;  // a duplicate
        case 2:
          text = used.empty() ? "ba" : used[pick(used.size())] + randomText(1 + pick(2));
          break;
        case 3:
          text = "off at";
          break;
        default:
          text = randomText(2 + pick(5));
          break;
      }
      texts[pick(kDoorCount)] = text;
      used.push_back(text);
    }
    if (pick(3) == 0) texts[0] = randomText(2 + pick(3));

    // Every third log is long and has few NULs and LF CRs, so most of it is
    // scanned many lines at a time.
    const bool fewStops = round % 3 == 2;
    const std::string log =
        logs.log(alphabet, used, pick(fewStops ? 3000 : 400), fewStops);
    if (round < firstRound) continue;
    Outcome expected = naiveScan(log, texts);
    Doors doors;
    for (int number = 1; number <= kDoorCount; ++number)
      doors.push_back({number, texts[number - 1]});
    for (const NamedScanPath& path : kPaths) {
      for (const Seams& seams : seamsFor(path)) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + path.name + ", " +
                     seamsName(seams));
        Outcome outcome = scan(log, doors, seams, path);
        ASSERT_EQ(outcome.counts, expected.counts);
        ASSERT_EQ(outcome.startDate, expected.startDate);
        ASSERT_EQ(outcome.endDate, expected.endDate);
        ASSERT_EQ(outcome.events, expected.events);
        ASSERT_EQ(outcome.lines, expected.lines);
        ASSERT_EQ(outcome.lfLineEnds, expected.lfLineEnds);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, CallerLogScanRandomLogs,
                         testing::Range(0, kRandomLogParts));

}  // namespace
}  // namespace quenlark
