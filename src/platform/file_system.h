// The file system as the run sees it: open a file for reading and read it in
// large blocks; open a bulletin for writing and replace it whole; tell whether
// two paths name one file. Every failure throws RunStopped with the board's
// message, the operation and the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bulletin_room.h"
#include "platform/byte_source.h"
#include "platform/run_stopped.h"

namespace quenlark {

// Device and inode: what makes two paths the same file.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// How a file open for reading changed since it was opened, as far as its
// size, its modification time and what its path names now can tell.
enum class InputChange {
  kNone,
  kGrew,       // longer (a board appending): read up to its size at the open
  kShrank,     // shorter: cut while it was read
  kRewritten,  // the same size, modified: written over while it was read
  kReplaced,   // its path names another file now, or none (the log rotated)
};

// A file open for reading, closed when the object goes.
class InputFile : public ByteSource {
 public:
  // `path` as it stands. With `nameFolder`, a failed open's message also
  // names the working folder, which a bare setting-file name is read from:
  // "File not found (reading quenlark.cfg in /srv/bbs)". Opened without
  // waiting and without taking a terminal; only a regular file, or a FIFO
  // for a run that is not root, is read: a device or a socket (and a FIFO
  // as root) is refused before a byte of it is read.
  static InputFile open(const std::string& path, bool nameFolder = false);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile() override;

  // Reads up to `capacity` bytes into `buffer`; returns 0 at the end of the
  // file, which for a regular file is its size when it was opened. A refused
  // read, or the break key during a blocked read, throws.
  size_t readBlock(char* buffer, size_t capacity) override;
  // A regular file's size when it was opened.
  std::optional<std::uint64_t> sizeHint() const override { return size_; }
  // A regular file's size when it was opened, for reads at offsets; none
  // for anything else.
  std::optional<std::uint64_t> sizeForReadsAt() override;
  // pread(2): up to `capacity` bytes from `offset`, from any thread. A
  // refused read throws as readBlock() does.
  size_t readAt(std::uint64_t offset, char* buffer, size_t capacity) override;
  void close();

  // Device and inode of the open file.
  std::optional<FileIdentity> identity() const;
  // For a regular file: how it changed since it was opened. kNone for
  // anything else.
  InputChange changeSinceOpen() const;

 private:
  InputFile(int descriptor, std::string path);
  // POSIX: the input of a root run; an open regular file or FIFO taken on.
  static InputFile openAsRoot(const std::string& path, const std::string& folder);
  static InputFile opened(int descriptor, const std::string& path);
  int descriptor_;
  std::string path_;
  bool waits_ = false;  // a FIFO: each read waits in poll(2) for its writer
  std::optional<std::uint64_t> size_;
  std::uint64_t modified_ = 0;  // a regular file's modification time at the open
  std::uint64_t consumed_ = 0;  // the bytes readBlock() has given
};

// A bulletin open for writing. Its bytes are held until prepare(), which
// makes them ready without changing the old bulletin, and commit(), which
// puts them in place whole: as a new file renamed over the old one when the
// new file can keep everything the old one has (owner, group, mode, ACL and
// extended attributes, a single link, a folder the run may write), else by
// rewriting the old file itself. A missing bulletin is created as any new
// file would be; a device or a FIFO is written as it stands, by prepare().
// Both bulletins are prepared before either is committed, so a failure on
// the second leaves the first as it was.
class OutputFile {
 public:
  static OutputFile open(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  // Without commit(): nothing is changed, the new file is removed.
  ~OutputFile();

  // Held in memory; written by prepare().
  void write(std::string_view bytes);
  // Everything that can fail for want of room or rights, short of changing
  // the old bulletin: the new file written and synced, or, for a rewrite in
  // place, the old file opened and room for the new bytes made. A refused
  // or short write throws ("Disk full", ...), the old bulletin as it was.
  void prepare();
  // Puts the prepared bytes in place (prepare() first, if not yet) and
  // closes the file. It never stops for the break key: once it begins, the
  // bulletin is put in place or the failure that kept it out is thrown.
  void commit();
  // Whether `other` replaces the same file: only the later one's bytes
  // would remain there.
  bool sameTarget(const OutputFile& other) const;

 private:
  // How commit() puts the bytes in place: as they come (a device, a FIFO),
  // over the old bytes, as a new file, or as a new file renamed over the old.
  enum class Placement { kStream, kInPlace, kNewFile, kReplace };

  OutputFile(int descriptor, std::string path, std::string targetPath,
             std::string temporaryPath);
  void flush(bool breakable);
  void prepareInPlace(bool breakable);
  void rewriteInPlace();
  void discard() noexcept;

  int descriptor_;
  std::string path_;           // as configured, for messages
  std::string targetPath_;     // the file replaced (a symbolic link followed)
  std::string temporaryPath_;  // a named new file, removed unless committed
  std::string buffer_;
  Placement placement_ = Placement::kStream;
  bool prepared_ = false;
  int folder_ = -1;  // POSIX: the open folder that holds the bulletin
  // POSIX: the old bulletin's mode, set again on its replacement once the
  // bytes are in (a write by a user other than root clears set-user-id).
  int keptMode_ = -1;
  // POSIX, rewriting in place: the old size, while new bytes written past
  // it make the room the file system could not reserve (cut back unless
  // committed); -1 otherwise.
  std::int64_t grownFrom_ = -1;
  // POSIX: the signals held from the naming of a new file until it is in
  // place or removed.
  bool holdsSignals_ = false;
  // POSIX: the old bulletin as the walk found it, which rewriting in place
  // must meet again.
  std::optional<FileIdentity> judged_;
};

// What OutputFile::open(path) would meet, looked at without writing anything:
// the stop it would end the run with (none when it would go through), and
// how an existing file would be written. Only what can be seen
// beforehand: a full disk or a failing drive cannot.
struct OutputForecast {
  std::optional<RunStopped> failure;
  bool inPlace = false;  // the old file rewritten, not replaced by a new one
  bool stream = false;   // a device or a FIFO, written as it stands
  // POSIX, rewritten in place: what the old file's blocks hold, and whether
  // its file system reserves room (none where that is not known).
  std::optional<OldFileBlocks> oldBlocks;
  std::optional<bool> reservesRoom;
};
OutputForecast forecastOutputFile(const std::string& path);

// Device and inode of an existing file (symbolic links followed), or none.
std::optional<FileIdentity> identifyFile(const std::string& path);

}  // namespace quenlark
