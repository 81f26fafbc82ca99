// Tests of the redirected transcript: which status lines reach the stream,
// byte for byte.
#include "screen/transcript_writer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quenlark
