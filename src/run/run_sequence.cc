// The run sequence: each step in its order, one open file at a time, every
// failure ending in the fatal report.
#include "run/run_sequence.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "analysis/caller_log_scan.h"
#include "bulletin/ansi_bulletin.h"
#include "bulletin/mono_bulletin.h"
#include "bulletin/usage_text.h"
#include "config/board_files.h"
#include "config/setting_refusal.h"
#include "platform/console.h"
#include "platform/debug_setting.h"
#include "platform/file_messages.h"
#include "platform/folders.h"
#include "platform/held_signals.h"
#include "platform/keyboard.h"
#include "platform/out_of_memory.h"
#include "platform/processors.h"
#include "platform/run_stopped.h"
#include "run/failure_origin.h"
#include "run/input_guard.h"
#include "run/root_rule.h"
#include "run/run_context.h"
#include "run/setting_files.h"
#include "run/stop_run.h"
#include "screen/status_screen.h"

namespace quenlark {

namespace {

// Status lines 5 to 8 during the scan, and the break key between lines.
class ScanStatus : public ScanProgress {
 public:
  explicit ScanStatus(StatusScreen& screen) : screen_(screen) {}
  void showReadingLines(std::string_view endDate, std::uint64_t count) override {
    screen_.showReadingRow(endDate, count);
    checkBreakKey();
  }
  void showReadingBatch(std::span<const ReadingLines> batch) override {
    screen_.showReadingRows(batch);
    checkBreakKey();
  }
  void lookForBreak() override { checkBreakKey(); }
  void showStartDate(std::string_view startDate) override {
    screen_.showStatus(StatusLine::kStartLabel);
    screen_.showStatus(StatusLine::kStartDate, startDate);
  }

 private:
  StatusScreen& screen_;
};

// `settingFile`: a bare name in the working folder, which a failure names.
TextReader& openForReading(RunContext& context, const std::string& path,
                           std::optional<TextReader>& reader, bool settingFile = false) {
  context.inputFile.emplace(settingFile ? openSettingFile(path) : InputFile::open(path));
  if (auto identity = context.inputFile->identity()) context.inputs.push_back(*identity);
  return reader.emplace(*context.inputFile, path);
}

// Opens a bulletin, unless its path names a file this run reads.
void openBulletin(RunContext& context, std::optional<OutputFile>& bulletin,
                  const std::string& path) {
  refuseBulletinOverInput(path, context.inputs);
  bulletin.emplace(OutputFile::open(path));
}

// The bulletin's bytes made ready beside the old one, which stays as it is.
void prepareBulletin(OutputFile& bulletin, const std::string& bytes) {
  bulletin.write(bytes);
  checkBreakKey();
  bulletin.prepare();
}

// Both bulletins put in place, the MONO one and at once the ANSI one. No
// signal and no break comes between them: from here on the run finishes,
// unless putting one in place fails.
void commitBulletins(RunContext& context, const ConfiguredPath& mono,
                     const ConfiguredPath& ansi) {
  HeldSignals held;
  // Both paths name one file: it ends up holding the ANSI bulletin.
  const bool oneFile = context.ansiBulletin->sameTarget(*context.monoBulletin);
  if (!oneFile) withOrigin(mono, [&] { context.monoBulletin->commit(); });
  context.monoBulletin.reset();
  try {
    withOrigin(ansi, [&] { context.ansiBulletin->commit(); });
  } catch (const RunStopped& stop) {
    if (oneFile || stop.kind != RunStopped::Kind::kFailure) throw;
    RunStopped halfDone = stop;
    halfDone.message +=
        ": the MONO bulletin is new, but the ANSI bulletin is yesterday's";
    throw halfDone;
  }
  context.ansiBulletin.reset();
}

StopReportPlaces stopReportPlaces(bool quiet) {
  StopReportPlaces places;
  bool output = standardOutputIsConsole();
  places.keyboard = standardInputIsConsole() && inForegroundOfConsole();
  places.waitForKey = !quiet && places.keyboard && output;
  places.errorStream = quiet || (!output && !errorStreamIsStandardOutput());
  return places;
}

// Where a quiet run's status screen and transcript go: nowhere.
class SilentSink : public ConsoleSink {
 public:
  void write(std::string_view) override {}
};

// 3. The settings.
void readSettings(RunContext& context) {
  std::optional<TextReader> reader;
  TextReader& configurationFile =
      openForReading(context, kConfigurationFile, reader, true);
  try {
    context.configuration = loadConfiguration(configurationFile);
  } catch (const RunStopped&) {
    // A file saved as UTF-16 or UTF-32 is refused as that, not as short.
    refuseUnicodeSettingFile(configurationFile);
    throw;
  }
  refuseUnicodeSettingFile(configurationFile);
  addConfigurationWarnings(context.configuration, configurationFile, context.warnings);
  context.inputFile.reset();
  checkBreakKey();
}

// 4. The door list.
void readDoorList(RunContext& context) {
  std::optional<TextReader> reader;
  TextReader& doorFile = openForReading(context, kDoorFile, reader, true);
  loadDoorTable(doorFile, context.doors);
  refuseUnicodeSettingFile(doorFile);
  refuseLfDoorFile(context.doors, doorFile);
  addDoorFileWarnings(context.doors, doorFile, context.warnings,
                      isRegularFile(kDoorFile));
  context.inputFile.reset();
  checkBreakKey();
}

// 5. Who we are, and what comes next.
void showIdentification(StatusScreen& screen) {
  screen.showStatus(StatusLine::kIdentification1);
  screen.showStatus(StatusLine::kIdentification2);
  screen.showStatus(StatusLine::kIdentification3);
  screen.showStatus(StatusLine::kAnalyzing);
  checkBreakKey();
}

// The caller log as it stands after the scan. One cut short or written over
// while it was read gives counts that no reading of it gives: the run stops
// before a bulletin changes. One rotated away was read whole, as it was at
// the start; one that only grew was read up to its size at the start.
void judgeLogChange(const InputFile& log, const std::string& path,
                    BoardWarnings& warnings) {
  std::string what;
  switch (log.changeSinceOpen()) {
    case InputChange::kShrank:
      what = "it shrank while it was read";
      break;
    case InputChange::kRewritten:
      what = "it was written over while it was read";
      break;
    case InputChange::kReplaced: {
      BoardWarning replaced;
      replaced.kind = BoardWarning::Kind::kLogReplaced;
      replaced.file = path;
      warnings.push_back(replaced);
      return;
    }
    case InputChange::kNone:
    case InputChange::kGrew:
      return;
  }
  throw RunStopped::failure(
      describeFileFailure("Path/File access error", FileOperation::kRead, path) + ": " +
      what + ", so its counts would be wrong; both bulletins are left as they were");
}

// 6. The caller log, read to its end.
void scanLog(RunContext& context, StatusScreen& screen) {
  ScanStatus scanStatus(screen);
  std::optional<TextReader> reader;
  const Configuration& settings = context.configuration;
  withOrigin({3, "the caller log", settings.callerLogPath}, [&] {
    TextReader& callerLog = openForReading(context, settings.callerLogPath, reader);
    ScanSettings scan;
    scan.workers = std::min(usableProcessorCount(), kMostScanWorkers);
    // QUENLARK_LF_COUNT=off: the LF line ends go uncounted (the batch kernel
    // still tests for them), to measure what the count adds.
    scan.countLfLineEnds = debugSetting("QUENLARK_LF_COUNT") != "off";
    ScanReport report = scanCallerLog(callerLog, context.doors, context.counts,
                                      context.period, scanStatus, scan);
    addCallerLogWarnings(settings.callerLogPath, report.lines,
                         !context.period.startDate.empty(), report.lfLineEnds.count,
                         report.lfLineEnds.firstLine, context.warnings);
    judgeLogChange(*context.inputFile, settings.callerLogPath, context.warnings);
  });
  // The last dates shown go out now: opening a bulletin may take long.
  screen.flush();
  reader.reset();
  context.inputFile.reset();
  checkBreakKey();
}

// 7-13. The MONO bulletin, then the ANSI one, each opened and made ready
// (written beside the old one, or room made for it) in the order of the
// status lines; then both put in place, so that a run that fails on either
// leaves both as they were.
void writeBulletins(RunContext& context, StatusScreen& screen) {
  const Configuration& settings = context.configuration;
  const ConfiguredPath mono{4, "the MONO bulletin", settings.monoBulletinPath};
  withOrigin(mono, [&] {
    openBulletin(context, context.monoBulletin, settings.monoBulletinPath);
  });
  checkBreakKey();
  const UsageTexts usageTexts = buildUsageTexts(context.doors, context.counts);
  const BulletinContent content{context.configuration.title, context.doors, usageTexts,
                                context.period, context.creditLine};
  screen.showStatus(StatusLine::kCreatingMono);
  std::string bulletin;
  writeMonoBulletin(bulletin, content);
  withOrigin(mono, [&] { prepareBulletin(*context.monoBulletin, bulletin); });
  checkBreakKey();

  const ConfiguredPath ansi{5, "the ANSI bulletin", settings.ansiBulletinPath};
  withOrigin(ansi, [&] {
    openBulletin(context, context.ansiBulletin, settings.ansiBulletinPath);
  });
  checkBreakKey();
  screen.showStatus(StatusLine::kCreatingAnsi);
  bulletin.clear();
  writeAnsiBulletin(bulletin, content);
  withOrigin(ansi, [&] { prepareBulletin(*context.ansiBulletin, bulletin); });
  // The last moment both old bulletins can still stay as they were.
  checkBreakKey();
  commitBulletins(context, mono, ansi);
}

void runSteps(RunContext& context, StatusScreen& screen) {
  // 1-2. A clear screen; the report period starts empty.
  screen.clearScreen();
  context.period = ReportPeriod{};
  checkBreakKey();
  // As root, nothing is read that another user could change.
  refuseSteeredSettings();
  readSettings(context);
  readDoorList(context);
  // As root, the caller log and the bulletins' paths judged the same way.
  refuseSteeredBoard(context.configuration);
  showIdentification(screen);
  scanLog(context, screen);
  writeBulletins(context, screen);
  // 14. Done: both bulletins are in place, so a break now stops nothing.
  screen.showStatus(StatusLine::kFinished);
}

// What each warning line starts with. Kept whole as one constant and handed
// over by pointer and length: copied into a line here, the optimizer would
// store it as a 16-byte piece "quenlark: warnin" and the rest.
constexpr std::string_view kWarningPrefix = "quenlark: warning: ";

// The warnings, on the error stream unless that is the terminal that shows
// the status screen (or the very file the transcript goes to).
void writeWarnings(const RunContext& context, bool quiet) {
  if (context.warnings.empty()) return;
  if (!quiet && errorStreamIsStandardOutput()) return;
  if (!quiet && standardOutputIsConsole() && standardErrorIsConsole()) return;
  // Each names the board folder, as a failure does: one crontab may run
  // several boards, and mails their lines together.
  std::string folder = workingFolder();
  std::string board = folder.empty() ? "" : " (in " + reportedPath(folder) + ")";
  for (const BoardWarning& warning : context.warnings)
    writeErrorLine(kWarningPrefix, warningText(warning) + board);
}

int stopRunAndClose(RunContext& context, StatusScreen& screen, const RunStopped& stop,
                    bool quiet) {
  // What the screen holds goes out before anything else is written.
  screen.flush();
  // Close first: an unfinished bulletin's new file goes now.
  context.inputFile.reset();
  context.monoBulletin.reset();
  context.ansiBulletin.reset();
  writeWarnings(context, quiet);
  int status = stopRun(screen, stop, stopReportPlaces(quiet));
  // The screen's "*Break*" went nowhere: the error stream says it instead.
  if (quiet && stop.kind != RunStopped::Kind::kFailure) {
    writeErrorLine("quenlark: " + stop.message);
  }
  return status;
}

// The status screen of the run, for a report that ends the process at once:
// the lines it holds go out first, as they would in any stop.
StatusScreen* shownScreen = nullptr;
void flushShownScreen() {
  if (shownScreen != nullptr) shownScreen->flush();
}

int runWithStatusScreen(bool quiet) {
  ConsoleWriter output;
  SilentSink silent;
  std::unique_ptr<StatusScreen> opened =
      openStatusScreen(quiet ? static_cast<ConsoleSink&>(silent) : output,
                       !quiet && standardOutputIsConsole(), monotonicMilliseconds);
  StatusScreen& screen = *opened;
  shownScreen = &screen;
  setOutOfMemoryReport({!quiet, stopReportPlaces(quiet).errorStream, flushShownScreen});
  struct Forget {
    bool quiet;
    ~Forget() {
      setOutOfMemoryReport({!quiet, stopReportPlaces(quiet).errorStream});
      shownScreen = nullptr;
    }
  } forget{quiet};
  RunContext context;
  int status = kExitFinished;
  try {
    runSteps(context, screen);
  } catch (const RunStopped& stop) {
    bool terminated = stop.kind == RunStopped::Kind::kBreak && terminationRequested();
    status = stopRunAndClose(context, screen,
                             terminated ? RunStopped::terminated() : stop, quiet);
  } catch (const std::bad_alloc&) {
    status = stopRunAndClose(context, screen, RunStopped::outOfMemory(), quiet);
  }
  screen.finish();
  if (status == kExitFinished) writeWarnings(context, quiet);
  return status;
}

}  // namespace

int runSequence(bool quiet) {
  // Where memory runs out too soon or too badly for the stop report, its
  // one line goes where that report would have put it: on the screen, and
  // on standard error where a failure's message goes too.
  setOutOfMemoryReport({!quiet, stopReportPlaces(quiet).errorStream});
  watchBreakKey();
  try {
    return runWithStatusScreen(quiet);
  } catch (const std::bad_alloc&) {
    // Not even the status screen could be set up: the report alone.
    reportOutOfMemory();
    return kExitFailed;
  }
}

}  // namespace quenlark
