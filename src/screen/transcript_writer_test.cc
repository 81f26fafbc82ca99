// Tests of the redirected transcript: which status lines reach the stream,
// byte for byte.
#include "screen/transcript_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quenlark {
namespace {

// Stands in for the real console: it joins the bytes of every write and counts the calls, so a
// test can check the content and how it was split into writes.
class StringSink : public ConsoleSink {
 public:
  void write(std::string_view bytes) override {
    bytes_.append(bytes);
    ++writes_;
  }
  std::string bytes_;
  int writes_ = 0;
};

// Each write's size too; the write numbered `cutWrite_` (from 1) is cut
// short by the break key before any of its bytes went.
class SizesSink : public ConsoleSink {
 public:
  void write(std::string_view bytes) override {
    sizes_.push_back(bytes.size());
    cut_ = sizes_.size() == cutWrite_;
    if (!cut_) bytes_.append(bytes);
  }
  bool lastWriteCut() const override { return cut_; }
  std::string bytes_;
  std::vector<size_t> sizes_;
  size_t cutWrite_ = 0;
  bool cut_ = false;
};

using Shown = std::vector<std::pair<StatusLine, std::string>>;

TEST(TranscriptWriter, WritesALineOnlyWhenItsTextChanged) {
  constexpr StatusLine kLabel = StatusLine::kReadingLabel;
  constexpr StatusLine kEnd = StatusLine::kEndDate;
  // `shown` holds the calls in order, and `transcript` is the whole stream they must leave, so a
  // skipped call shows up only as missing bytes.
  struct Case {
    const char* name;
    Shown shown;
    std::string transcript;
  };
  // In the reading label case eight calls leave three lines: the first end date equals the empty
  // text each line starts with, and the repeats of "Reading" and "12-09-94" match what their own
  // lines last wrote.
  const std::vector<Case> cases = {
      {"a line once", {{StatusLine::kAnalyzing, "Analyzing"}}, "Analyzing\r\n"},
      {"the same text again is not written",
       {{StatusLine::kCreatingMono, "M"}, {StatusLine::kCreatingMono, "M"}},
       "M\r\n"},
      {"an empty text is never written: every line starts empty",
       {{kEnd, ""}, {StatusLine::kStartDate, ""}, {kEnd, ""}},
       ""},
      {"the reading label once, the end date at each change",
       {{kLabel, "Reading"},
        {kEnd, ""},
        {kLabel, "Reading"},
        {kEnd, "12-09-94"},
        {kLabel, "Reading"},
        {kEnd, "12-09-94"},
        {kLabel, "Reading"},
        {kEnd, "12-10-94"}},
       "Reading\r\n12-09-94\r\n12-10-94\r\n"},
      {"a date that comes back is a change",
       {{kEnd, "A"}, {kEnd, "B"}, {kEnd, "A"}},
       "A\r\nB\r\nA\r\n"},
      {"lines with the same text are told apart by their number",
       {{StatusLine::kStartDate, "12-09-94"}, {kEnd, "12-09-94"}},
       "12-09-94\r\n12-09-94\r\n"},
      {"the same text comes back after another one on its line",
       {{StatusLine::kAnalyzing, "x"},
        {StatusLine::kFinished, "x"},
        {StatusLine::kAnalyzing, "x"}},
       "x\r\nx\r\n"},
      {"a text is written as it is, escapes and all",
       {{StatusLine::kIdentification1, "a\x1B[2Jb"}},
       "a\x1B[2Jb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink sink;
    // A new writer for each case, because the remembered texts live in it and would suppress lines
    // of the next case.
    TranscriptWriter writer(sink);
    for (const auto& [line, text] : c.shown) writer.showStatus(line, text);
    EXPECT_EQ(sink.bytes_, c.transcript);
  }
}

TEST(TranscriptWriter, EachLineGoesOutInOneWriteAtOnce) {
  // A log file or `tail -f` shows every line as soon as it is shown.
  StringSink sink;
  TranscriptWriter writer(sink);
  writer.showStatus(StatusLine::kIdentification1, "Quenlark");
  // Checked before the next call, so a line held back in a buffer would fail here.
  EXPECT_EQ(sink.bytes_, "Quenlark\r\n");
  writer.showStatus(StatusLine::kStartDate, "12-09-94");
  EXPECT_EQ(sink.bytes_, "Quenlark\r\n12-09-94\r\n");
  // Text and CR LF are joined before the sink sees them; written apart, the two lines would take
  // four writes.
  EXPECT_EQ(sink.writes_, 2);
}

TEST(TranscriptWriter, ReportBytesPassAsTheyAre) {
  StringSink sink;
  TranscriptWriter writer(sink);
  writer.showStatus(StatusLine::kAnalyzing, "Analyzing");
  writer.writeText("\r\n");
  writer.writeText("File not found (reading X)");
  writer.writeText("\r\n");
  // The report does not count as a status line: the line is still known.
  writer.showStatus(StatusLine::kAnalyzing, "Analyzing");
  // The second CR LF comes from writeText, which passes bytes on without touching the remembered
  // texts, so the repeated "Analyzing" adds nothing after the report.
  EXPECT_EQ(sink.bytes_, "Analyzing\r\n\r\nFile not found (reading X)\r\n");
}

// The test's clock, in milliseconds, moved by hand.
std::int64_t testNow = 0;
std::int64_t testClock() { return testNow; }

// "12-09-94"-like dates, a new one for each number.
std::string dateNumber(int n) {
  std::string date = std::to_string(10000000 + n);
  return date.substr(0, 2) + "-" + date.substr(2, 2) + "-" + date.substr(6, 2);
}

TEST(TranscriptWriter, HoldsTheReadingRowUntilTheNextWrite) {
  // The bytes are those of a line for each change; only when they go out
  // differs. Each step: what is shown, and the bytes the sink then has.
  enum class Step { kDate, kStatus, kReport, kFlush, kFinish };
  struct Case {
    const char* name;
    std::vector<std::pair<Step, std::string>> steps;
    std::vector<std::string> after;  // the sink's bytes after each step
  };
  const std::string label = "Reading Data From:  \r\n";
  const std::vector<Case> cases = {
      {"dates wait for the next status line",
       {{Step::kDate, "A"}, {Step::kDate, "B"}, {Step::kStatus, "Creating"}},
       {"", "", label + "A\r\nB\r\nCreating\r\n"}},
      {"the same date again adds nothing",
       {{Step::kDate, "A"}, {Step::kDate, "A"}, {Step::kFlush, ""}},
       {"", "", label + "A\r\n"}},
      {"the fatal report comes after the held dates",
       {{Step::kDate, "A"}, {Step::kReport, "Disk full"}},
       {"", label + "A\r\nDisk full"}},
      {"finish writes what is held",
       {{Step::kDate, "A"}, {Step::kFinish, ""}},
       {"", label + "A\r\n"}},
      {"a status line with the text last written holds on",
       {{Step::kStatus, "Analyzing"}, {Step::kDate, "A"}, {Step::kStatus, "Analyzing"}},
       {"Analyzing\r\n", "Analyzing\r\n", "Analyzing\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink sink;
    TranscriptWriter writer(sink);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const auto& [step, text] = c.steps[i];
      switch (step) {
        case Step::kDate:
          writer.showReadingRow(text);
          break;
        case Step::kStatus:
          writer.showStatus(StatusLine::kAnalyzing, text);
          break;
        case Step::kReport:
          writer.writeText(text);
          break;
        case Step::kFlush:
          writer.flush();
          break;
        case Step::kFinish:
          writer.finish();
          break;
      }
      EXPECT_EQ(sink.bytes_, c.after[i]) << "after step " << i;
    }
  }
}

TEST(TranscriptWriter, WritesAFullBlockOfDatesInAFewWritesOfWholeLines) {
  // A date on every line: a few writes of whole lines, not one a line.
  constexpr int kDates = 20000;  // 10 bytes a line: about three blocks
  SizesSink sink;
  std::string expected = "Reading Data From:  \r\n";
  {
    TranscriptWriter writer(sink);
    for (int n = 0; n < kDates; ++n) {
      writer.showReadingRow(dateNumber(n), 1);
      expected += dateNumber(n) + "\r\n";
    }
    // Three full blocks are out, the rest is held.
    EXPECT_GE(sink.bytes_.size(), 3 * TranscriptWriter::kBlockBytes);
    EXPECT_LT(sink.bytes_.size(), 4 * TranscriptWriter::kBlockBytes);
    EXPECT_EQ(sink.bytes_, expected.substr(0, sink.bytes_.size()));
  }
  // What was held goes out when the writer goes.
  EXPECT_EQ(sink.bytes_, expected);
  EXPECT_LE(sink.sizes_.size(),
            expected.size() / (TranscriptWriter::kWriteBytes - 16) + 4);
  size_t at = 0;
  for (size_t size : sink.sizes_) {
    EXPECT_LE(size, TranscriptWriter::kWriteBytes);
    at += size;
    EXPECT_EQ(expected.substr(at - 2, 2), "\r\n") << "a write ends inside a line";
  }
}

TEST(TranscriptWriter, RowsGivenInBatchesAreWrittenAsOneByOne) {
  // The label once; a date again, in the same batch or the next, not again.
  StringSink sink;
  {
    TranscriptWriter writer(sink);
    const std::vector<ReadingLines> first = {{"", 3}, {"01-02-93", 1}, {"01-02-93", 4}};
    const std::vector<ReadingLines> second = {
        {"01-02-93", 2}, {"01-03-93", 1}, {"01-02-93", 1}};
    writer.showReadingRows(first);
    writer.showReadingRows({});
    writer.showReadingRows(second);
    writer.showStatus(StatusLine::kCreatingMono, "M");
  }
  EXPECT_EQ(sink.bytes_,
            "Reading Data From:  \r\n01-02-93\r\n01-03-93\r\n01-02-93\r\nM\r\n");
}

TEST(TranscriptWriter, AWriteTheBreakKeyCutDropsTheRestOfTheBlock) {
  // As a pipe gives a write of whole lines: all of it or, cut by the break
  // key, none. What follows the cut is dropped; the report comes next.
  SizesSink sink;
  sink.cutWrite_ = 2;
  TranscriptWriter writer(sink);
  std::string expected = "Reading Data From:  \r\n";
  for (int n = 0; n < 2000; ++n) {
    writer.showReadingRow(dateNumber(n), 1);
    expected += dateNumber(n) + "\r\n";
  }
  writer.writeText("*Break*");
  ASSERT_GE(sink.sizes_.size(), 3u);
  // The first write whole, the second cut (nothing of it), then the report.
  EXPECT_EQ(sink.bytes_, expected.substr(0, sink.sizes_[0]) + "*Break*");
}

TEST(TranscriptWriter, AHeldDateGoesOutWhenItsTimeHasCome) {
  testNow = 1000;
  StringSink sink;
  TranscriptWriter writer(sink, testClock);
  const std::string label = "Reading Data From:  \r\n";
  // The first date after a quiet spell goes out at once.
  testNow += TranscriptWriter::kHoldMilliseconds;
  writer.showReadingRow("A");
  EXPECT_EQ(sink.bytes_, label + "A\r\n");
  // The next ones, soon after, are held.
  testNow += 1;
  writer.showReadingRow("B");
  EXPECT_EQ(sink.bytes_, label + "A\r\n");
  // Once the time has passed, the clock is looked at again only after
  // kLinesPerClockLook lines: they all go out together then.
  testNow += TranscriptWriter::kHoldMilliseconds;
  std::string expected = label + "A\r\nB\r\n";
  for (unsigned n = 1; n < TranscriptWriter::kLinesPerClockLook; ++n) {
    writer.showReadingRow(dateNumber(static_cast<int>(n)));
    expected += dateNumber(static_cast<int>(n)) + "\r\n";
    EXPECT_EQ(sink.writes_, 1) << "line " << n;
  }
  writer.showReadingRow("C");
  expected += "C\r\n";
  EXPECT_EQ(sink.bytes_, expected);
  EXPECT_EQ(sink.writes_, 2);
  // A date that finds nothing held, before the time has come, waits.
  testNow += 1;
  writer.showReadingRow("D");
  EXPECT_EQ(sink.bytes_, expected);
  // Lines read with the date unchanged look at the clock: once the time
  // has come, what is held goes out while the scan goes on.
  writer.showReadingRow("D", 5000);
  EXPECT_EQ(sink.bytes_, expected);
  testNow += TranscriptWriter::kHoldMilliseconds;
  writer.showReadingRow("D", 5000);
  expected += "D\r\n";
  EXPECT_EQ(sink.bytes_, expected);
  writer.showReadingRow("E");
  writer.showStatus(StatusLine::kCreatingMono);
  EXPECT_EQ(sink.bytes_, expected + "E\r\nCreating MONO Screen.\r\n");
}

}  // namespace
}  // namespace quenlark
