// Tests of the text-line reader: every byte rule of a line end, NULs, Ctrl-Z
// and long lines, each case read through many different block seams.
#include "text/text_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/run_stopped.h"
#include "text/memory_byte_source.h"
#include "text/stop_message_testing.h"

namespace quenlark {
namespace {

using namespace std::string_literals;

const std::string kNul = "\0"s;
const std::string kCtrlZ = "\x1A";
const std::string kPastEnd = "Input past end of file (reading doors.cfg)";
const std::string kLfHint =
    "; its lines end with LF alone, save it with CR LF line ends)";

// Where the bytes are split: the source's block limit and the reader's own
// block size. Tiny blocks put a seam between every CR and the byte after it.
struct Seams {
  size_t blockLimit;
  size_t blockSize;
};

std::vector<Seams> allSeams() {
  std::vector<Seams> seams;
  for (size_t blockLimit :
       {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 20}) {
    for (size_t blockSize = 1; blockSize <= 8; ++blockSize) {
      seams.push_back({blockLimit, blockSize});
    }
    seams.push_back({blockLimit, 256 * 1024});
  }
  return seams;
}

std::string seamsName(const Seams& seams) {
  return "blockLimit " + std::to_string(seams.blockLimit) + ", blockSize " +
         std::to_string(seams.blockSize);
}

// `count` bytes of text with a NUL after every 1000th byte: the NULs are
// dropped and do not count towards the line's length.
std::string textWithNuls(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<char>('A' + i % 26));
    if (i % 1000 == 999) bytes += kNul;
  }
  return bytes;
}

std::string textWithoutNuls(size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
  return bytes;
}

// A file and the lines read from it; reading one more line must then stop
// the run with "Input past end of file".
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

const std::vector<LineCase>& lineCases() {
  static const std::vector<LineCase> cases = {
      {"empty file", "", {}},
      {"CR ends a line", "AB\rCD\r", {"AB", "CD"}},
      {"CR LF ends a line", "AB\r\nCD\r\n", {"AB", "CD"}},
      {"CR LF at the end leaves no empty line", "AB\r\n", {"AB"}},
      {"CR at the end leaves no empty line", "AB\r", {"AB"}},
      {"last line without a line end", "AB\r\nCD", {"AB", "CD"}},
      {"LF alone is text", "AB\nCD\r\n", {"AB\nCD"}},
      {"LF-only file is one line", "A\nB\nC\n", {"A\nB\nC\n"}},
      {"CR after a stored LF is text", "AB\n\rCD\r\n", {"AB\n\rCD"}},
      {"LF CR LF is all text", "A\n\r\nB\r", {"A\n\r\nB"}},
      {"LF CR CR: the second CR ends the line", "A\n\r\rB", {"A\n\r", "B"}},
      {"LF LF CR LF is all text", "\n\n\r\n", {"\n\n\r\n"}},
      {"LF then CR at the start of the file", "\n\r", {"\n\r"}},
      {"LF of a CR LF is not stored, so a CR after it ends a line",
       "A\r\n\rB\r",
       {"A", "", "B"}},
      {"LF NUL CR: the NUL stands between, the CR ends the line",
       "A\n"s + kNul + "\rB\r\n",
       {"A\n", "B"}},
      {"CR NUL LF: the LF starts the next line", "A\r"s + kNul + "\nB\r\n", {"A", "\nB"}},
      {"CR NUL LF at the end: one more line of the LF",
       "A\r"s + kNul + "\n",
       {"A", "\n"}},
      {"CR CR LF is an empty line", "A\r\r\nB\r\n", {"A", "", "B"}},
      {"CR LF LF: the second LF starts the next line", "A\r\n\nB\r", {"A", "\nB"}},
      {"CR alone is one empty line", "\r", {""}},
      {"CR LF alone is one empty line", "\r\n", {""}},
      {"CR CR is two empty lines", "\r\r", {"", ""}},
      {"NULs anywhere are dropped",
       kNul + "A" + kNul + "B" + kNul + "\r\n" + kNul + "C" + kNul + kNul + "D",
       {"AB", "CD"}},
      {"NUL between the CR and the LF of a line end",
       "AB\r"s + kNul + "\n" + kNul,
       {"AB", "\n"}},
      {"NUL after the last line end is one more empty line", "A\r\n"s + kNul, {"A", ""}},
      {"file of NULs only is one empty line", kNul + kNul + kNul, {""}},
      {"Ctrl-Z mid-line ends the line and the file",
       "AB" + kCtrlZ + "CD\r\nEF\r\n",
       {"AB"}},
      {"Ctrl-Z at a line start ends the file", "AB\r\n" + kCtrlZ + "CD\r\nEF", {"AB"}},
      {"Ctrl-Z as the first byte", kCtrlZ + "AB\r\n", {}},
      {"Ctrl-Z between CR and LF", "AB\r" + kCtrlZ + "\nCD", {"AB"}},
      {"Ctrl-Z after a NUL at a line start", "AB\r\n" + kNul + kCtrlZ + "CD", {"AB", ""}},
      {"Ctrl-Z after a stored LF", "A\n" + kCtrlZ + "\rB", {"A\n"}},
      {"Ctrl-Z after a Ctrl-Z", "A" + kCtrlZ + kCtrlZ + "B", {"A"}},
      {"other control bytes and high bytes are text",
       "\t\x1B[0m\xFF\xB3\x7F\x01\x19\x1B\r\n",
       {"\t\x1B[0m\xFF\xB3\x7F\x01\x19\x1B"}},
      {"line over 255 bytes is read whole",
       std::string(300, 'x') + "\r\n" + std::string(256, 'y'),
       {std::string(300, 'x'), std::string(256, 'y')}},
      {"line of exactly 32,767 bytes",
       textWithoutNuls(32767) + "\r\nnext\r\n",
       {textWithoutNuls(32767), "next"}},
      {"line of 32,767 bytes and NULs",
       textWithNuls(32767) + "\r" + kNul,
       {textWithoutNuls(32767), ""}},
      {"line of 32,767 bytes ended by Ctrl-Z",
       textWithoutNuls(32767) + kCtrlZ + "tail",
       {textWithoutNuls(32767)}},
  };
  return cases;
}

// The message past the end of a case's lines: when a line held an LF, the
// file's line count and how to mend its line ends.
std::string pastEndOf(const LineCase& lineCase) {
  for (const std::string& line : lineCase.lines) {
    if (line.find('\n') == std::string::npos) continue;
    size_t count = lineCase.lines.size();
    return "Input past end of file (reading doors.cfg: " + std::to_string(count) +
           (count == 1 ? " line" : " lines") + kLfHint;
  }
  return kPastEnd;
}

// Reads every case the way doors.cfg is read: the end test before each line.
TEST(TextReader, ReadsLinesWithEndTest) {
  for (const LineCase& lineCase : lineCases()) {
    for (const Seams& seams : allSeams()) {
      SCOPED_TRACE(std::string(lineCase.name) + " / " + seamsName(seams));
      MemoryByteSource source(lineCase.bytes, seams.blockLimit);
      TextReader reader(source, "doors.cfg", seams.blockSize);
      for (size_t i = 0; i < lineCase.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_FALSE(atEndOfText(reader));
        ASSERT_FALSE(atEndOfText(reader));  // the end test consumes nothing
        EXPECT_EQ(readTextLine(reader), lineCase.lines[i]);
        EXPECT_EQ(reader.lineNumber(), i + 1);
      }
      EXPECT_TRUE(atEndOfText(reader));
      EXPECT_TRUE(atEndOfText(reader));
      EXPECT_EQ(stopMessage([&] { readTextLine(reader); }), pastEndOf(lineCase));
      // Once ended, the file stays ended.
      EXPECT_TRUE(atEndOfText(reader));
      EXPECT_EQ(stopMessage([&] { readTextLine(reader); }), pastEndOf(lineCase));
      EXPECT_EQ(reader.lineNumber(), lineCase.lines.size());
    }
  }
}

// Reads every case the way quenlark.cfg is read: lines only, no end test.
TEST(TextReader, ReadsLinesWithoutEndTest) {
  for (const LineCase& lineCase : lineCases()) {
    for (const Seams& seams : allSeams()) {
      SCOPED_TRACE(std::string(lineCase.name) + " / " + seamsName(seams));
      MemoryByteSource source(lineCase.bytes, seams.blockLimit);
      TextReader reader(source, "doors.cfg", seams.blockSize);
      for (size_t i = 0; i < lineCase.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(readTextLine(reader), lineCase.lines[i]);
      }
      EXPECT_EQ(stopMessage([&] { readTextLine(reader); }), pastEndOf(lineCase));
      EXPECT_EQ(stopMessage([&] { readTextLine(reader); }), pastEndOf(lineCase));
    }
  }
}

// The pieces of a line, put together, are the line; the line number is the
// current line's while its pieces are read.
TEST(TextReader, PiecesMakeUpTheLine) {
  for (const LineCase& lineCase : lineCases()) {
    for (const Seams& seams : allSeams()) {
      SCOPED_TRACE(std::string(lineCase.name) + " / " + seamsName(seams));
      MemoryByteSource source(lineCase.bytes, seams.blockLimit);
      TextReader reader(source, "doors.cfg", seams.blockSize);
      for (size_t i = 0; i < lineCase.lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_FALSE(atEndOfText(reader));
        std::string line;
        for (;;) {
          TextReader::Piece piece = reader.readLinePiece();
          EXPECT_EQ(reader.lineNumber(), i + 1);
          EXPECT_EQ(piece.bytes.find('\0'), std::string_view::npos);
          line.append(piece.bytes);
          if (piece.endsLine) break;
          ASSERT_LE(line.size(), lineCase.bytes.size()) << "the line never ends";
        }
        EXPECT_EQ(line, lineCase.lines[i]);
      }
      EXPECT_TRUE(atEndOfText(reader));
    }
  }
}

// A line the reader cannot hold stops the run, naming the file and the line.
struct OverlongCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> linesBefore;
  std::string message;
};

TEST(TextReader, RefusesLinesOver32767Bytes) {
  const std::string tooLong = textWithoutNuls(32768);
  const std::vector<OverlongCase> cases = {
      {"32,768 bytes and CR LF",
       tooLong + "\r\n",
       {},
       "Line longer than 32,767 bytes (reading doors.cfg, line 1)"},
      {"32,768 bytes without a line end, third line",
       "a\r\nb\r" + tooLong,
       {"a", "b"},
       "Line longer than 32,767 bytes (reading doors.cfg, line 3)"},
      {"32,767 bytes and a stored LF",
       "a\r" + textWithoutNuls(32767) + "\n\r",
       {"a"},
       "Line longer than 32,767 bytes (reading doors.cfg, line 2)"},
      {"32,768 bytes with NULs between",
       "a\r\r" + textWithNuls(32768) + "\r",
       {"a", ""},
       "Line longer than 32,767 bytes (reading doors.cfg, line 3)"},
      {"32,768 bytes ended by Ctrl-Z",
       tooLong + kCtrlZ,
       {},
       "Line longer than 32,767 bytes (reading doors.cfg, line 1)"},
      {"100,000 bytes",
       std::string(100000, 'z') + "\r\n",
       {},
       "Line longer than 32,767 bytes (reading doors.cfg, line 1)"},
  };
  for (const OverlongCase& overlong : cases) {
    for (const Seams& seams : allSeams()) {
      SCOPED_TRACE(std::string(overlong.name) + " / " + seamsName(seams));
      MemoryByteSource source(overlong.bytes, seams.blockLimit);
      TextReader reader(source, "doors.cfg", seams.blockSize);
      for (const std::string& line : overlong.linesBefore) {
        EXPECT_EQ(readTextLine(reader), line);
      }
      EXPECT_FALSE(atEndOfText(reader));
      EXPECT_EQ(stopMessage([&] { readTextLine(reader); }), overlong.message);
    }
  }
}

// The file's name in a message is shown safely: control bytes escaped, and
// quoted when a blank begins or ends it.
TEST(TextReader, NamesTheFileSafelyInMessages) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quenlark.cfg", "Input past end of file (reading quenlark.cfg)"},
      {"C:\\BBS\\CALLER.LOG", "Input past end of file (reading C:\\BBS\\CALLER.LOG)"},
      {"log\x1B[2J\r", "Input past end of file (reading log\\x1B[2J\\x0D)"},
      {"CALLER.LOG ", "Input past end of file (reading \"CALLER.LOG \")"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    MemoryByteSource source("");
    TextReader reader(source, name);
    EXPECT_EQ(reader.name(), name);
    EXPECT_EQ(stopMessage([&] { readTextLine(reader); }), message);
  }
}

// A UTF-8 byte-order mark is skipped only whole and only at the very start,
// however the first bytes come in.
TEST(TextReader, SkipsAByteOrderMarkAtTheStart) {
  const std::string kMark = "\xEF\xBB\xBF";
  struct MarkCase {
    const char* name;
    std::string bytes;
    bool skipped;
    std::vector<std::string> lines;
  };
  const std::vector<MarkCase> cases = {
      {"a mark before the first line",
       kMark + "CHESS\r\nTW2002\r\n",
       true,
       {"CHESS", "TW2002"}},
      {"a mark alone", kMark, true, {}},
      {"a mark and a line end", kMark + "\r\nA\r\n", true, {"", "A"}},
      {"a mark before a Ctrl-Z", kMark + kCtrlZ + "A\r\n", true, {}},
      {"two marks: the second is text", kMark + kMark + "A", true, {kMark + "A"}},
      {"no mark", "CHESS\r\n", false, {"CHESS"}},
      {"an empty file", "", false, {}},
      {"one byte", "A", false, {"A"}},
      {"two bytes of a mark", "\xEF\xBB", false, {"\xEF\xBB"}},
      {"two bytes of a mark and a line",
       "\xEF\xBB"
       "A\r\n",
       false,
       {"\xEF\xBB"
        "A"}},
      {"a NUL inside the mark",
       "\xEF"s + kNul +
           "\xBB\xBF"
           "A",
       false,
       {kMark + "A"}},
      {"a mark on the second line is text",
       "A\r\n" + kMark + "B",
       false,
       {"A", kMark + "B"}},
      {"a line end right away", "\r\nA", false, {"", "A"}},
  };
  for (const MarkCase& markCase : cases) {
    for (const Seams& seams : allSeams()) {
      SCOPED_TRACE(std::string(markCase.name) + " / " + seamsName(seams));
      MemoryByteSource source(markCase.bytes, seams.blockLimit);
      TextReader reader(source, "doors.cfg", seams.blockSize);
      EXPECT_EQ(reader.skipByteOrderMark(), markCase.skipped);
      EXPECT_EQ(reader.byteOrderMarkSkipped(), markCase.skipped);
      for (const std::string& line : markCase.lines) {
        ASSERT_FALSE(atEndOfText(reader));
        EXPECT_EQ(readTextLine(reader), line);
      }
      EXPECT_TRUE(atEndOfText(reader));
    }
  }
}

// Counts the blocks handed out, to see that the reader asks for big ones.
class CountingByteSource : public ByteSource {
 public:
  explicit CountingByteSource(std::string_view bytes) : inner_(bytes) {}
  size_t readBlock(char* buffer, size_t capacity) override {
    ++calls;
    return inner_.readBlock(buffer, capacity);
  }
  size_t calls = 0;

 private:
  MemoryByteSource inner_;
};

TEST(TextReader, ReadsInLargeBlocks) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "Executed door: CHESS\r\n";  // 440,000 bytes
  const std::vector<std::pair<size_t, size_t>> cases = {
      // block size, most calls: one per full block, one short, one at the end
      {4096, 440000 / 4096 + 2},
      {256 * 1024, 3},
  };
  for (const auto& [blockSize, mostCalls] : cases) {
    SCOPED_TRACE("blockSize " + std::to_string(blockSize));
    CountingByteSource source(bytes);
    TextReader reader(source, "CALLER.LOG", blockSize);
    size_t lines = 0;
    while (!atEndOfText(reader)) {
      EXPECT_EQ(readTextLine(reader), "Executed door: CHESS");
      ++lines;
    }
    EXPECT_EQ(lines, 20000u);
    EXPECT_LE(source.calls, mostCalls);
  }
}

}  // namespace
}  // namespace quenlark
