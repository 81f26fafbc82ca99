// The parallel scan. Chunk k covers nominally [k C, (k + 1) C) and really
// from its start (chunk_source.h) to the next chunk's. Its worker scans its
// bytes alone: the first line, which began in an earlier chunk, is streamed
// as a head piece; whole lines go through the one-thread scan's loop; the
// last line, which runs on into the next chunk, is kept as a tail piece. The
// merge, on the calling thread, takes the chunks in order: a line made of
// pieces from several chunks gets the union of their targets, the texts
// across each seam (found in the bytes on either side of it, as many as the
// longest text has each way, and at least 15), and its date from its last 15
// bytes.
// Each chunk hands its date changes over in bounded batches; a worker whose
// batch is not yet taken waits, so memory stays bounded however often the
// date changes.
#include "analysis/parallel_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/chunk_source.h"

namespace quenlark {

namespace {

// Date changes a chunk holds before it hands them over.
constexpr size_t kChangeBatch = 1024;
// The date changes handed over that a slot holds before its worker waits for
// the merge to take them: enough that a worker goes on with its chunk while
// the merge is still on the chunks before, few enough that all the slots
// together keep a few megabytes.
constexpr size_t kMostHeldChanges = 16 * 1024;
// How often the merge looks for the break key while it waits.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);
// The first bytes of the log, as the one-thread scan's first buffer, choose
// the batch kernel's fingerprints.
constexpr size_t kSampleBytes = 256 * 1024;

// The address space the parallel scan wants free once its workers have
// their memory: for the calling thread, and for each worker. The C library
// grows its arena a megabyte at a time where it cannot extend the heap.
constexpr size_t kRoomForTheScan = size_t{2} << 20;
constexpr size_t kRoomForEachWorker = size_t{1} << 20;

// Whether that much can be had now (and at once given back).
bool roomToWork(size_t workers) {
  const size_t bytes = kRoomForTheScan + kRoomForEachWorker * workers;
  std::unique_ptr<char[]> room(new (std::nothrow) char[bytes]);
  return room != nullptr;
}

// Door texts this long make the matchers (shared) take most of the run's
// memory, and each worker keeps the longest text's length of a line's bytes
// several times over: fewer workers keep the whole run within 16 MiB.
constexpr size_t kLongTextForFewerWorkers = 4096;
constexpr unsigned kWorkersWithLongTexts = 4;

unsigned mostWorkersFor(const ScanMatchers& matchers) {
  return matchers.longestText() >= kLongTextForFewerWorkers ? kWorkersWithLongTexts
                                                            : kMostScanWorkers;
}

// A phrase line whose date differs from the chunk's phrase line before it:
// `linesBefore` lines without a new date come first.
struct DateChange {
  std::uint64_t linesBefore;
  std::array<char, 8> date;
  std::uint8_t length;
  std::string_view view() const { return std::string_view(date.data(), length); }
};

// Bytes of one line that lie in one chunk: the targets found wholly in them,
// their first and last `reach` bytes (NULs dropped), and how many there are.
struct LinePiece {
  TargetBits found;
  std::string head;
  std::string tail;
  std::uint64_t length = 0;
};

// What a chunk gives the merge; guarded by the scan's mutex. A slot serves
// the chunks k, k + ahead, k + 2 ahead, ... in turn, and goes through these
// states for each:
//   free      all fields as made; a worker may take the chunk once the
//             merge is within `ahead` chunks of it;
//   scanning  a worker took it and has set nothing yet;
//   head      (chunks after the first, unless their bytes belong to the
//             chunk before) the worker set `head` and `headReady`: the
//             merge joins it to the line open before it;
//   changes   the worker added a batch to `changes`, set `changesReady`
//             and scans on; the merge takes all the batches held, clears
//             `changesReady` and notifies the slot's batchTaken_, on which a
//             worker with its next batch full waits while the slot holds
//             kMostHeldChanges or more (any number of times);
//   done      the worker handed over its last batch (which the merge may
//             not have taken yet), set the rest or `failure`, then `done`,
//             and never touches the slot again;
// then the merge moves the slot's contents out, makes it free, counts the
// chunk in merged_ and wakes the workers for the chunk `ahead` further on.
struct ChunkSlot {
  bool headReady = false;  // `head` is set (chunks after the first)
  bool headEnded = false;  // a line end or a Ctrl-Z ended it in this chunk
  LinePiece head;
  std::vector<DateChange> changes;  // batches handed over, not yet taken
  bool changesReady = false;
  bool done = false;
  // Once done:
  std::array<std::uint64_t, kTargetCount> linesWith{};
  std::uint64_t linesAfter = 0;  // lines after the last date change
  bool hasTail = false;
  LinePiece tail;
  bool ctrlZ = false;
  RouteCounts paths;
  LfLineEnds lfLineEnds;         // by the chunk's own line numbers, its head line 1
  std::uint64_t linesBegun = 0;  // the lines the chunk's reader began
  std::exception_ptr failure;
};

class ParallelScan;

// The outcome a worker's loop reports to: door counts and date changes kept
// for the merge.
class ChunkOutcome {
 public:
  ChunkOutcome(ParallelScan& scan, ChunkSlot& slot) : scan_(scan), slot_(slot) {}

  void plainLines(std::uint64_t count) { pendingLines_ += count; }
  void lineEnded(std::string_view line, bool withPhrase);
  void streamedLine(const TargetBits& found, std::string_view lastBytes, bool ranOut);
  void showProgress() {}

  // Whatever is left, once the chunk is scanned.
  std::vector<DateChange>& changes() { return changes_; }
  std::array<std::uint64_t, kTargetCount>& linesWith() { return linesWith_; }
  std::uint64_t pendingLines() const { return pendingLines_; }
  bool hasTail() const { return hasTail_; }
  LinePiece& tail() { return tail_; }

 private:
  ParallelScan& scan_;
  ChunkSlot& slot_;
  std::vector<DateChange> changes_;
  std::array<std::uint64_t, kTargetCount> linesWith_{};
  std::uint64_t pendingLines_ = 0;
  bool hasDate_ = false;
  std::array<char, 8> lastDate_{};
  std::uint8_t lastLength_ = 0;
  bool hasTail_ = false;
  LinePiece tail_;
};

class ParallelScan {
 public:
  ParallelScan(ByteSource& log, std::uint64_t size, const std::string& name,
               ScanMatchers& matchers, const ScanSettings& settings)
      : log_(log),
        size_(size),
        name_(name),
        matchers_(matchers),
        settings_(settings),
        chunkBytes_(std::max<std::uint64_t>(settings.chunkBytes, 1)),
        chunkCount_((size + chunkBytes_ - 1) / chunkBytes_),
        workerCount_(static_cast<unsigned>(std::min<std::uint64_t>(
            std::min(settings.workers, mostWorkersFor(matchers)), chunkCount_))),
        ahead_(workerCount_ + 2),
        slots_(ahead_),
        batchTaken_(ahead_),
        // Each side of a seam: the longest text's length, and at least the
        // date's 15 bytes.
        reach_(std::max(kDateTailLength, matchers.longestText())) {}

  ~ParallelScan() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    workerWake_.notify_all();
    for (std::condition_variable& taken : batchTaken_) taken.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // Starts the workers and waits until each has its memory or has gone
  // without it; returns how many have it. Where the system gives fewer
  // threads or less memory than asked (a `ulimit -v` or `-u`), those that
  // have their memory do the work; none has taken a chunk before then, so
  // with none the log is still unread.
  size_t start(ScanProgress& progress) {
    try {
      workers_.reserve(workerCount_);
      for (unsigned i = 0; i < workerCount_ && i < settings_.threadsGiven; ++i) {
        const bool withMemory = i < settings_.workersWithMemory;
        workers_.emplace_back([this, withMemory] { work(withMemory); });
        std::lock_guard<std::mutex> lock(mutex_);
        ++startedWorkers_;
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    std::unique_lock<std::mutex> lock(mutex_);
    waitFor(lock, progress, [&] { return settledWorkers_ == startedWorkers_; });
    // The threads' stacks are in place: the scan needs room besides them to
    // go on in (the workers' lines, the merge's batches), or it would stop
    // half way for lack of memory where one thread finishes. Without it the
    // workers stop, having given the merge nothing yet.
    if (readyWorkers_ > 0 && !roomToWork(readyWorkers_)) return 0;
    return readyWorkers_;
  }

  // Merges the chunks in order into `outcome`; returns their route counts,
  // and the lines read and their LFs kept as text in `report`.
  RouteCounts merge(LineOutcome& outcome, ScanProgress& progress, ScanReport& report);

  // For ChunkOutcome: hands a full batch of date changes to the merge,
  // waiting while the one before is not yet taken.
  void handOver(ChunkSlot& slot, std::vector<DateChange>& changes);

  std::uint64_t chunkCount() const { return chunkCount_; }

 private:
  // A worker's memory, got before it takes a chunk and kept for its chunks.
  struct WorkerMemory {
    std::unique_ptr<char[]> buffer;
    LineScanState state;
  };
  void work(bool withMemory);
  // The memory, or none when the system refuses it; then or once it has it,
  // the worker counts as settled.
  std::optional<WorkerMemory> getMemory(bool withMemory);
  void takeChunks(WorkerMemory& memory);
  void scanChunk(std::uint64_t index, ChunkSlot& slot, WorkerMemory& memory);
  void publishHead(ChunkSlot& slot, LinePiece&& head, bool ended);
  // `linesBegun`: the lines the chunk's reader began.
  void publishDone(ChunkSlot& slot, ChunkOutcome* outcome, const LineScanState* state,
                   bool ctrlZ, std::uint64_t linesBegun = 0);
  ChunkSlot& slotOf(std::uint64_t index) { return slots_[index % ahead_]; }
  // No buffer much larger than the chunk: tests split logs into chunks of a
  // few bytes.
  size_t blockSize() const {
    return static_cast<size_t>(std::min<std::uint64_t>(
        settings_.workerBlockSize, std::max<std::uint64_t>(chunkBytes_, 64)));
  }
  std::condition_variable& batchTakenOf(const ChunkSlot& slot) {
    return batchTaken_[static_cast<size_t>(&slot - slots_.data())];
  }

  // The merge's line that runs on across chunks.
  struct OpenLine {
    bool open = false;
    TargetBits found;
    std::string tail;
  };
  void joinPiece(OpenLine& line, const LinePiece& piece);
  void endOpenLine(OpenLine& line, LineOutcome& outcome);

  // The merge's three steps for each chunk, under `lock` (each may let it go
  // meanwhile): join the chunk's first line piece to the line open before
  // it; take the chunk's batches of date changes as they come; once the
  // chunk is done, free its slot and add its counts, keeping its last line
  // open for the next chunk (false: a Ctrl-Z ended the log in it).
  struct MergeState {
    OpenLine line;
    std::array<std::uint64_t, kTargetCount> linesWith{};
    RouteCounts paths;
    LfLineEnds lfLineEnds;
    // The lines of the log before the current chunk's first (its head line,
    // which may be the one open from the chunk before), and whether the
    // last chunk merged ends inside a line.
    std::uint64_t linesBefore = 0;
    bool inLine = false;
  };
  void takeHead(ChunkSlot& slot, std::unique_lock<std::mutex>& lock, MergeState& state,
                LineOutcome& outcome, ScanProgress& progress);
  void takeChanges(ChunkSlot& slot, std::unique_lock<std::mutex>& lock,
                   LineOutcome& outcome, ScanProgress& progress);
  bool takeDone(ChunkSlot& slot, std::unique_lock<std::mutex>& lock, MergeState& state,
                LineOutcome& outcome);
  // Waits (under `lock`) until `ready`, looking for the break key meanwhile.
  template <typename Ready>
  void waitFor(std::unique_lock<std::mutex>& lock, ScanProgress& progress, Ready ready);

  ByteSource& log_;
  std::uint64_t size_;
  const std::string& name_;
  ScanMatchers& matchers_;
  const ScanSettings& settings_;
  std::uint64_t chunkBytes_;
  std::uint64_t chunkCount_;
  unsigned workerCount_;
  std::uint64_t ahead_;  // chunks taken ahead of the merge, at most

  std::mutex mutex_;
  // A worker waits on workerWake_ for a chunk to take, on its slot's
  // batchTaken_ for the merge to take its batch of date changes (so taking a
  // batch wakes the one worker that waits for it); the merge on mergeWake_.
  std::condition_variable workerWake_;
  std::condition_variable mergeWake_;
  std::atomic<bool> stop_{false};
  std::uint64_t nextChunk_ = 0;
  std::uint64_t merged_ = 0;  // the chunks the merge is done with
  // Workers started, those that have their memory or went without it, and
  // those that have it.
  size_t startedWorkers_ = 0;
  size_t settledWorkers_ = 0;
  size_t readyWorkers_ = 0;
  std::vector<ChunkSlot> slots_;
  std::vector<std::condition_variable> batchTaken_;  // one for each slot
  std::vector<std::thread> workers_;
  size_t reach_;
};

void ChunkOutcome::lineEnded(std::string_view line, bool withPhrase) {
  if (withPhrase) {
    std::string_view date = dateText(line);
    std::string_view last(lastDate_.data(), lastLength_);
    // Only a date unlike the one before in this chunk can move the end date.
    if (!hasDate_ || !sameDate(date, last)) {
      DateChange change{pendingLines_, {}, static_cast<std::uint8_t>(date.size())};
      std::memcpy(change.date.data(), date.data(), date.size());
      changes_.push_back(change);
      pendingLines_ = 0;
      lastDate_ = change.date;
      lastLength_ = change.length;
      hasDate_ = true;
      if (changes_.size() >= kChangeBatch) scan_.handOver(slot_, changes_);
      return;  // the merge counts the line with its change
    }
  }
  ++pendingLines_;
}

void ChunkOutcome::streamedLine(const TargetBits& found, std::string_view lastBytes,
                                bool ranOut) {
  if (ranOut) {
    // The chunk's last line, which the next chunk goes on with.
    hasTail_ = true;
    tail_.found = found;
    tail_.tail.assign(lastBytes);
    return;
  }
  found.forEach([&](int target) { ++linesWith_[target]; });
  lineEnded(lastBytes, found.has(kPhraseTarget));
}

void ParallelScan::handOver(ChunkSlot& slot, std::vector<DateChange>& changes) {
  std::unique_lock<std::mutex> lock(mutex_);
  batchTakenOf(slot).wait(
      lock, [&] { return stop_.load() || slot.changes.size() < kMostHeldChanges; });
  if (stop_.load()) {
    changes.clear();
    return;
  }
  if (slot.changes.empty()) {
    slot.changes.swap(changes);
  } else {
    // Room for all the slot may hold at once, so it never grows by doubling.
    slot.changes.reserve(kMostHeldChanges + kChangeBatch);
    slot.changes.insert(slot.changes.end(), changes.begin(), changes.end());
  }
  slot.changesReady = true;
  changes.clear();
  lock.unlock();
  mergeWake_.notify_one();
}

void ParallelScan::work(bool withMemory) {
  std::optional<WorkerMemory> memory = getMemory(withMemory);
  if (memory) takeChunks(*memory);
}

std::optional<ParallelScan::WorkerMemory> ParallelScan::getMemory(bool withMemory) {
  std::optional<WorkerMemory> memory;
  try {
    if (!withMemory) throw std::bad_alloc();
    // The reader's buffer, and a chunk's line state once (the thread's first
    // allocations, which give it the C library's arena for the thread): a
    // worker that cannot get them goes before it takes a chunk.
    memory.emplace(
        WorkerMemory{TextReader::makeBuffer(blockSize()), LineScanState(reach_)});
  } catch (const std::bad_alloc&) {
    memory.reset();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++settledWorkers_;
    if (memory) ++readyWorkers_;
  }
  mergeWake_.notify_all();
  return memory;
}

void ParallelScan::takeChunks(WorkerMemory& memory) {
  for (;;) {
    std::uint64_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workerWake_.wait(lock, [&] {
        return stop_.load() || nextChunk_ >= chunkCount_ || nextChunk_ < merged_ + ahead_;
      });
      if (stop_.load() || nextChunk_ >= chunkCount_) return;
      index = nextChunk_++;
    }
    ChunkSlot& slot = slotOf(index);
    try {
      scanChunk(index, slot, memory);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.failure = std::current_exception();
      slot.done = true;
    }
    mergeWake_.notify_all();
  }
}

void ParallelScan::scanChunk(std::uint64_t index, ChunkSlot& slot, WorkerMemory& memory) {
  const std::uint64_t nominalStart = index * chunkBytes_;
  const std::uint64_t nominalEnd = std::min(size_, nominalStart + chunkBytes_);
  std::uint64_t start = 0;
  if (index > 0) {
    std::optional<std::uint64_t> found =
        chunkStart(log_, nominalStart, nominalEnd, size_);
    if (!found) {
      // Its bytes belong to the chunk before, which scans on through them.
      publishDone(slot, nullptr, nullptr, false);
      return;
    }
    start = *found;
  }
  ChunkByteSource source(log_, start, nominalEnd, stop_);
  // (A chunk that ran out of memory may have lost the buffer with it.)
  if (!memory.buffer) memory.buffer = TextReader::makeBuffer(blockSize());
  TextReader reader(source, name_, blockSize(), std::move(memory.buffer));
  // The buffer goes back to the worker however the chunk ends.
  struct GiveBack {
    TextReader& reader;
    WorkerMemory& memory;
    ~GiveBack() { memory.buffer = reader.takeBuffer(); }
  } giveBack{reader, memory};
  LineScanState& state = memory.state;
  state.startAgain();
  state.countLf = settings_.countLfLineEnds;
  ChunkOutcome outcome(*this, slot);
  if (index > 0) {
    reader.continueLine();
    LinePiece head;
    state.tail.clear();
    streamLine(reader, matchers_, state, head.found, nullptr, &head.head, reach_);
    head.tail.assign(state.tail.view());
    head.length = state.tail.total();
    bool ended = !reader.lineRanOut();
    publishHead(slot, std::move(head), ended);
    if (!ended) {
      // The whole chunk lies inside one line.
      publishDone(slot, &outcome, &state, false, reader.lineNumber());
      return;
    }
  }
  // The fingerprints were chosen before the workers started.
  scanLines(reader, matchers_, outcome, state, nullptr, [](std::string_view) {});
  if (outcome.hasTail()) outcome.tail().length = state.tail.total();
  publishDone(slot, &outcome, &state, reader.endedByCtrlZ(), reader.lineNumber());
}

void ParallelScan::publishHead(ChunkSlot& slot, LinePiece&& head, bool ended) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.head = std::move(head);
    slot.headEnded = ended;
    slot.headReady = true;
  }
  mergeWake_.notify_all();
}

void ParallelScan::publishDone(ChunkSlot& slot, ChunkOutcome* outcome,
                               const LineScanState* state, bool ctrlZ,
                               std::uint64_t linesBegun) {
  if (outcome != nullptr && !outcome->changes().empty())
    handOver(slot, outcome->changes());
  std::lock_guard<std::mutex> lock(mutex_);
  if (outcome != nullptr) {
    slot.linesWith = outcome->linesWith();
    for (size_t target = 0; target < slot.linesWith.size(); ++target) {
      slot.linesWith[target] += state->result.linesWith[target];
    }
    slot.linesAfter = outcome->pendingLines();
    slot.hasTail = outcome->hasTail();
    if (slot.hasTail) slot.tail = std::move(outcome->tail());
    slot.paths = state->route;
    slot.lfLineEnds = state->lfLineEnds;
    slot.linesBegun = linesBegun;
  }
  slot.ctrlZ = ctrlZ;
  slot.done = true;
}

template <typename Ready>
void ParallelScan::waitFor(std::unique_lock<std::mutex>& lock, ScanProgress& progress,
                           Ready ready) {
  while (!mergeWake_.wait_for(lock, kWaitSlice, ready)) {
    lock.unlock();
    progress.lookForBreak();
    lock.lock();
  }
}

void ParallelScan::joinPiece(OpenLine& line, const LinePiece& piece) {
  // The texts across the seam, from the line's last bytes before it and the
  // piece's first after it; the padding lets the batch kernel read on.
  std::string window = line.tail;
  window += piece.head;
  size_t length = window.size();
  window.resize(length + TextReader::kReadPadding, '\0');
  matchers_.findIn(std::string_view(window.data(), length), line.found);
  line.open = true;
  line.found.low |= piece.found.low;
  line.found.high |= piece.found.high;
  if (piece.length <= piece.head.size()) {
    // The piece is all in its head: the line's last bytes run on into it.
    window.resize(length);
    line.tail = window.size() > reach_ ? window.substr(window.size() - reach_) : window;
  } else {
    line.tail = piece.tail;
  }
}

void ParallelScan::endOpenLine(OpenLine& line, LineOutcome& outcome) {
  if (!line.open) return;
  outcome.countDoors(line.found);
  outcome.lineEnded(line.tail, line.found.has(kPhraseTarget));
  line = OpenLine{};
}

void ParallelScan::takeHead(ChunkSlot& slot, std::unique_lock<std::mutex>& lock,
                            MergeState& state, LineOutcome& outcome,
                            ScanProgress& progress) {
  waitFor(lock, progress, [&] { return slot.headReady || slot.done; });
  if (!slot.headReady) return;
  LinePiece head = std::move(slot.head);
  bool ended = slot.headEnded;
  lock.unlock();
  joinPiece(state.line, head);
  if (ended) endOpenLine(state.line, outcome);
  lock.lock();
}

void ParallelScan::takeChanges(ChunkSlot& slot, std::unique_lock<std::mutex>& lock,
                               LineOutcome& outcome, ScanProgress& progress) {
  for (;;) {
    waitFor(lock, progress, [&] { return slot.changesReady || slot.done; });
    if (!slot.changesReady) return;
    std::vector<DateChange> changes;
    changes.swap(slot.changes);
    slot.changesReady = false;
    lock.unlock();
    batchTakenOf(slot).notify_one();
    outcome.dateChanges(changes);
    outcome.showProgress();
    lock.lock();
  }
}

bool ParallelScan::takeDone(ChunkSlot& slot, std::unique_lock<std::mutex>& lock,
                            MergeState& state, LineOutcome& outcome) {
  if (slot.failure) std::rethrow_exception(slot.failure);
  ChunkSlot finished = std::move(slot);
  slot = ChunkSlot{};
  ++merged_;
  lock.unlock();
  workerWake_.notify_all();

  outcome.plainLines(finished.linesAfter);
  for (size_t target = 0; target < state.linesWith.size(); ++target) {
    state.linesWith[target] += finished.linesWith[target];
  }
  state.paths += finished.paths;
  // The chunk's line n is the log's line linesBefore + n; its last line,
  // when it runs on, is the next chunk's first.
  state.lfLineEnds.add(finished.lfLineEnds.count,
                       state.linesBefore + finished.lfLineEnds.firstLine);
  const bool runsOn = finished.hasTail || (finished.headReady && !finished.headEnded);
  state.linesBefore += finished.linesBegun - (runsOn && finished.linesBegun > 0 ? 1 : 0);
  if (finished.linesBegun > 0) state.inLine = runsOn;
  if (finished.ctrlZ) return false;
  if (finished.hasTail) {
    // The chunk's last line goes on into the next chunk.
    state.line.open = true;
    state.line.found = finished.tail.found;
    state.line.tail = finished.tail.tail;
  }
  outcome.showProgress();
  return true;
}

RouteCounts ParallelScan::merge(LineOutcome& outcome, ScanProgress& progress,
                                ScanReport& report) {
  MergeState state;
  for (std::uint64_t index = 0; index < chunkCount_; ++index) {
    ChunkSlot& slot = slotOf(index);
    std::unique_lock<std::mutex> lock(mutex_);
    if (index > 0) takeHead(slot, lock, state, outcome, progress);
    takeChanges(slot, lock, outcome, progress);
    if (!takeDone(slot, lock, state, outcome)) break;
  }
  // The log's last line, when no line end closed it.
  endOpenLine(state.line, outcome);
  outcome.showProgress();
  outcome.countDoors(state.linesWith);
  report.lfLineEnds = state.lfLineEnds;
  report.lines = state.linesBefore + (state.inLine ? 1 : 0);
  return state.paths;
}

// Whether the phrase lines of `sample` (followed in memory by the reader's
// padding) change the date more often than once in kBytesPerDateChange
// bytes; as the batch path finds them, and so never without a kernel.
bool datesChangeDensely(const ScanMatchers& matchers, std::string_view sample) {
  const LineBatchMatcher* batch = matchers.batch();
  if (batch == nullptr) return false;
  BatchResult result;
  batch->scanLines(sample, result);
  size_t changes = 0;
  std::string_view last;
  for (const ListedLine& line : result.listed) {
    std::string_view date = dateText(sample.substr(line.start, line.end - line.start));
    if (changes == 0 || !sameDate(date, last)) ++changes;
    last = date;
  }
  return changes * kBytesPerDateChange > sample.size();
}

}  // namespace

bool scanInParallel(TextReader& log, ScanMatchers& matchers, LineOutcome& outcome,
                    ScanProgress& progress, const ScanSettings& settings,
                    ScanReport& report) {
  if (settings.workers < 2) return false;
  ByteSource* source = log.sourceIfNothingConsumed();
  if (source == nullptr) return false;
  std::optional<std::uint64_t> size = source->sizeForReadsAt();
  if (!size || *size < settings.parallelFrom || *size == 0) return false;
  ScanSettings chunked = settings;

  // The fingerprints are chosen by the log's first bytes, as the one-thread
  // scan chooses them by its first buffer.
  {
    std::string sample(static_cast<size_t>(std::min<std::uint64_t>(*size, kSampleBytes)) +
                           TextReader::kReadPadding,
                       '\0');
    size_t length = 0;
    while (length + TextReader::kReadPadding < sample.size()) {
      size_t got = source->readAt(length, sample.data() + length,
                                  sample.size() - TextReader::kReadPadding - length);
      if (got == 0) break;
      length += got;
    }
    report.samplePlaces = samplePlacesFor(*size);
    matchers.planBatch(std::string_view(sample.data(), length), settings.kernel,
                       report.samplePlaces);
    ++report.plans;
    if (settings.smallChunksForDenseDates &&
        datesChangeDensely(matchers, std::string_view(sample.data(), length))) {
      chunked.chunkBytes = std::min(chunked.chunkBytes, kDenseDateChunkBytes);
    }
  }

  ParallelScan scan(*source, *size, log.name(), matchers, chunked);
  // No worker at all, or none with its memory: the log, of which nothing is
  // consumed, is read in order after all.
  if (scan.start(progress) == 0) return false;
  report.paths += scan.merge(outcome, progress, report);
  report.chunks += scan.chunkCount();
  log.markEnded();
  return true;
}

}  // namespace quenlark
