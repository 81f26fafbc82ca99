// The parallel caller log scan as the run shows and writes it: the same
// board scanned with 1, 2, 3 and 8 workers gives the same redirected
// transcript, the same terminal screen, the same counts and dates and the
// same two bulletins, byte for byte, on random logs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/caller_log_scan.h"
#include "analysis/door_counts.h"
#include "analysis/scan_paths_testing.h"
#include "bulletin/ansi_bulletin.h"
#include "bulletin/bulletin_content.h"
#include "bulletin/mono_bulletin.h"
#include "bulletin/usage_text.h"
#include "config/credit_line.h"
#include "screen/status_screen.h"
#include "text/memory_byte_source.h"
#include "text/text_reader.h"

namespace quenlark {
namespace {

// Random door tables and caller logs are scanned in memory with different worker counts, and
// everything a user could see of each scan is compared. The one-worker run of a round is the
// reference for the others. A run gets its own sinks, screens, reader, counts and period, so only
// the log and the door table are shared, both read-only. One scan feeds both screens through the
// progress object; the bulletins are then made from the counts and dates it left.
class StringSink : public ConsoleSink {
 public:
  void write(std::string_view piece) override { bytes.append(piece); }
  std::string bytes;
};

// A clock that never moves: the terminal's reading row is painted only
// before another status line and at the end, so its bytes do not hang on
// timing.
std::int64_t frozenClock() { return 0; }

// The scan's progress on two screens at once, as the run shows it on one.
class BothScreens : public ScanProgress {
 public:
  // Keeps bare pointers, so both screens must outlive the scan that reports here.
  BothScreens(StatusScreen& plain, StatusScreen& drawn) : screens_{&plain, &drawn} {}
  void showReadingLines(std::string_view endDate, std::uint64_t count) override {
    for (StatusScreen* screen : screens_) screen->showReadingRow(endDate, count);
  }
  void showStartDate(std::string_view startDate) override {
    for (StatusScreen* screen : screens_) {
      screen->showStatus(StatusLine::kStartLabel);
      screen->showStatus(StatusLine::kStartDate, startDate);
    }
  }

 private:
  StatusScreen* screens_[2];
};

struct RunBytes {
  std::string transcript, terminal, mono, ansi;
  DoorCounts counts;
  ReportPeriod period;
};

RunBytes runWith(const std::string& log, const DoorTable& doors, unsigned workers,
                 std::uint64_t chunkBytes) {
  StringSink redirected, terminal;
  std::unique_ptr<StatusScreen> plain = openStatusScreen(redirected, false, frozenClock);
  std::unique_ptr<StatusScreen> drawn = openStatusScreen(terminal, true, frozenClock);
  BothScreens progress(*plain, *drawn);
  for (StatusScreen* screen : {plain.get(), drawn.get()}) {
    screen->clearScreen();
    screen->showStatus(StatusLine::kAnalyzing);
  }
  MemoryByteSource source(log, 4096);
  TextReader reader(source, "CALLER.LOG", 4096);
  RunBytes run;
  ScanSettings settings;
  settings.workers = workers;
  settings.parallelFrom = 0;
  settings.chunkBytes = chunkBytes;
  settings.workerBlockSize = 4096;
  const ScanReport report =
      scanCallerLog(reader, doors, run.counts, run.period, progress, settings);
  EXPECT_EQ(report.chunks > 0, workers > 1);
  for (StatusScreen* screen : {plain.get(), drawn.get()}) {
    screen->showStatus(StatusLine::kFinished);
    screen->finish();
  }
  run.transcript = redirected.bytes;
  run.terminal = terminal.bytes;
  const UsageTexts usageTexts = buildUsageTexts(doors, run.counts);
  const BulletinContent content{"Random BBS", doors, usageTexts, run.period, kCreditLine};
  writeMonoBulletin(run.mono, content);
  writeAnsiBulletin(run.ansi, content);
  return run;
}

TEST(ScanToBulletins, OneTwoThreeAndEightWorkersWriteTheSameBytes) {
  RandomLogs logs(19941209);
  auto pick = [&](size_t count) { return logs.pick(count); };
  const std::string alphabet = "ab \nlogdf";
  for (int round = 0; round < 40; ++round) {
    DoorTable doors;
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i) {
      std::string text = logs.text(alphabet, 2 + pick(5));
      doors.door(1 + static_cast<int>(pick(kDoorCount))).matchText = text;
      texts.push_back(text);
    }
    for (DoorEntry& door : doors.entries) {
      door.displayName = door.matchText.substr(0, 29);
      door.displayName.resize(29, ' ');
    }
    const std::string log =
        logs.log(alphabet, texts, 500 + pick(3000), round % 2 == 1, 3000);
    const RunBytes one = runWith(log, doors, 1, 0);
    const std::uint64_t chunkBytes = 1 + pick(900);
    for (unsigned workers : {2u, 3u, 8u}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(workers) +
                   " workers, chunks of " + std::to_string(chunkBytes));
      const RunBytes many = runWith(log, doors, workers, chunkBytes);
      EXPECT_EQ(many.counts.perDoor, one.counts.perDoor);
      EXPECT_EQ(many.period.startDate, one.period.startDate);
      EXPECT_EQ(many.period.endDate, one.period.endDate);
      EXPECT_EQ(many.transcript, one.transcript);
      EXPECT_EQ(many.terminal, one.terminal);
      EXPECT_EQ(many.mono, one.mono);
      EXPECT_EQ(many.ansi, one.ansi);
    }
  }
}

}  // namespace
}  // namespace quenlark
