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

#include "platform/byte_source.h"

namespace quenlark {

// Device and inode: what makes two paths the same file.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// A file open for reading, closed when the object goes.
class InputFile : public ByteSource {
 public:
  static InputFile open(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile() override;

  // Reads up to `capacity` bytes into `buffer`; returns 0 at the end of the
  // file. A refused read, or the break key during a blocked read, throws.
  size_t readBlock(char* buffer, size_t capacity) override;
  void close();

  // Device and inode of the open file.
  std::optional<FileIdentity> identity() const;

 private:
  InputFile(int descriptor, std::string path);
  int descriptor_;
  std::string path_;
  bool waits_ = false;  // not a regular file: a read may wait for ever
};

// A bulletin open for writing. A regular file (or a missing one) is written
// to a temporary file beside it and renamed over the old one only by
// commit(), so a stopped run leaves the previous bulletin as it was. Other
// kinds of file (a device, a FIFO) are written in place.
class OutputFile {
 public:
  static OutputFile open(const std::string& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  // Without commit(): the temporary file is removed.
  ~OutputFile();

  // Buffered; a refused or short write throws ("Disk full", ...).
  void write(std::string_view bytes);
  // Flushes, syncs and puts the file in place; closes it.
  void commit();

 private:
  OutputFile(int descriptor, std::string path, std::string targetPath,
             std::string temporaryPath);
  void flush();
  void discard() noexcept;

  int descriptor_;
  std::string path_;           // as configured, for messages
  std::string targetPath_;     // the file replaced (a symbolic link followed)
  std::string temporaryPath_;  // empty when written in place
  std::string buffer_;
};

// Device and inode of an existing file (symbolic links followed), or none.
std::optional<FileIdentity> identifyFile(const std::string& path);

}  // namespace quenlark
