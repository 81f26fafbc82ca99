// The run sequence: each step in its order, one open file at a time, every
// failure ending in the fatal report.
#include "run/run_sequence.h"

#include <algorithm>
#include <new>
#include <string>

#include "analysis/caller_log_scan.h"
#include "analysis/usage_text.h"
#include "bulletin/ansi_bulletin.h"
#include "bulletin/mono_bulletin.h"
#include "config/board_files.h"
#include "platform/console.h"
#include "platform/file_messages.h"
#include "platform/keyboard.h"
#include "platform/processors.h"
#include "platform/root_guard.h"
#include "platform/run_stopped.h"
#include "run/run_context.h"
#include "run/stop_run.h"
#include "screen/status_screen.h"

namespace quenlark {

namespace {

// Status lines 5 to 8 during the scan, and the break key between lines.
class ScanStatus : public ScanProgress {
 public:
  explicit ScanStatus(StatusScreen& screen) : screen_(screen) {}
  void showStartDate(std::string_view startDate) override {
    screen_.showStatus(StatusLine::kStartLabel);
    screen_.showStatus(StatusLine::kStartDate, startDate);
  }
  void showReadingLine(std::string_view endDate) override {
    showReadingLines(endDate, 1);
  }
  void showReadingLines(std::string_view endDate, std::uint64_t count) override {
    screen_.showReadingRow(endDate, count);
    checkBreakKey();
  }
  void stillScanning() override { checkBreakKey(); }

 private:
  StatusScreen& screen_;
};

// `settingFile`: a bare name in the working folder, which a failure names.
TextReader& openForReading(RunContext& context, const std::string& path,
                           std::optional<TextReader>& reader, bool settingFile = false) {
  context.inputFile.emplace(InputFile::open(path, settingFile));
  if (auto identity = context.inputFile->identity()) context.inputs.push_back(*identity);
  return reader.emplace(*context.inputFile, path);
}

// Opens a bulletin, unless its path names a file this run reads.
void openBulletin(RunContext& context, const std::string& path) {
  if (auto identity = identifyFile(path)) {
    for (const FileIdentity& input : context.inputs) {
      if (input == *identity) {
        throw RunStopped::failure(
            describeFileFailure("Bulletin would overwrite an input file",
                                FileOperation::kOpenForWriting, path));
      }
    }
  }
  context.outputFile.emplace(OutputFile::open(path));
}

void writeAndClose(RunContext& context, const std::string& bytes) {
  context.outputFile->write(bytes);
  checkBreakKey();
  context.outputFile->commit();
  context.outputFile.reset();
}

StopReportPlaces stopReportPlaces() {
  StopReportPlaces places;
  bool output = standardOutputIsConsole();
  places.keyboard = standardInputIsConsole() && inForegroundOfConsole();
  places.waitForKey = places.keyboard && output;
  places.errorStream = !output && !errorStreamIsStandardOutput();
  return places;
}

void runSteps(RunContext& context, StatusScreen& screen) {
  std::optional<TextReader> reader;

  // 1-2. A clear screen; the report period starts empty.
  screen.clearScreen();
  context.period = ReportPeriod{};
  checkBreakKey();

  // 3. The settings.
  context.configuration =
      loadConfiguration(openForReading(context, kConfigurationFile, reader, true));
  context.inputFile.reset();
  checkBreakKey();

  // 4. The door list.
  loadDoorTable(openForReading(context, kDoorFile, reader, true), context.doors);
  context.inputFile.reset();
  checkBreakKey();
  refuseSteeredRootRun(
      {kConfigurationFile, kDoorFile},
      {context.configuration.monoBulletinPath, context.configuration.ansiBulletinPath});

  // 5. Who we are, and what comes next.
  screen.showStatus(StatusLine::kIdentification1);
  screen.showStatus(StatusLine::kIdentification2);
  screen.showStatus(StatusLine::kIdentification3);
  screen.showStatus(StatusLine::kAnalyzing);
  checkBreakKey();

  // 6. The caller log, read to its end.
  ScanStatus scanStatus(screen);
  ScanRoute route;
  route.workers = std::min(usableProcessorCount(), kMostScanWorkers);
  scanCallerLog(openForReading(context, context.configuration.callerLogPath, reader),
                context.doors, context.period, scanStatus, route);
  reader.reset();
  context.inputFile.reset();
  checkBreakKey();

  // 7-10. The MONO bulletin.
  openBulletin(context, context.configuration.monoBulletinPath);
  checkBreakKey();
  buildUsageTexts(context.doors);
  screen.showStatus(StatusLine::kCreatingMono);
  std::string bulletin;
  writeMonoBulletin(bulletin, context.configuration, context.doors, context.period,
                    context.creditLine);
  writeAndClose(context, bulletin);
  checkBreakKey();

  // 11-13. The ANSI bulletin.
  openBulletin(context, context.configuration.ansiBulletinPath);
  checkBreakKey();
  screen.showStatus(StatusLine::kCreatingAnsi);
  bulletin.clear();
  writeAnsiBulletin(bulletin, context.configuration, context.doors, context.period,
                    context.creditLine);
  writeAndClose(context, bulletin);
  checkBreakKey();

  // 14. Done.
  screen.showStatus(StatusLine::kFinished);
}

int stopRunAndClose(RunContext& context, StatusScreen& screen, const RunStopped& stop) {
  // Close first: an unfinished bulletin's new file goes now.
  context.inputFile.reset();
  context.outputFile.reset();
  return stopRun(screen, stop, stopReportPlaces());
}

int runWithStatusScreen() {
  ConsoleWriter output;
  StatusScreen screen(output, standardOutputIsConsole(), monotonicMilliseconds);
  RunContext context;
  int status = kExitFinished;
  try {
    runSteps(context, screen);
  } catch (const RunStopped& stop) {
    bool terminated = stop.kind == RunStopped::Kind::kBreak && terminationRequested();
    status =
        stopRunAndClose(context, screen, terminated ? RunStopped::terminated() : stop);
  } catch (const std::bad_alloc&) {
    status = stopRunAndClose(context, screen, RunStopped::outOfMemory());
  }
  screen.finish();
  return status;
}

}  // namespace

int runSequence() {
  watchBreakKey();
  try {
    return runWithStatusScreen();
  } catch (const std::bad_alloc&) {
    // Not even the status screen could be set up: the report alone.
    ConsoleWriter().write("\r\nOut of memory\r\n");
    return kExitFailed;
  }
}

}  // namespace quenlark
