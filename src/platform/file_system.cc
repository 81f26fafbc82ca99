// The part of the file system layer every system shares: a bulletin's
// bytes gathered in a buffer, so the system sees few large writes.
#include "platform/file_system.h"

#include <utility>

namespace quenlark {

OutputFile::OutputFile(int descriptor, std::string path, std::string targetPath,
                       std::string temporaryPath)
    : descriptor_(descriptor),
      path_(std::move(path)),
      targetPath_(std::move(targetPath)),
      temporaryPath_(std::move(temporaryPath)) {
  buffer_.reserve(1 << 16);
}

void OutputFile::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > buffer_.capacity()) flush();
  if (bytes.size() >= buffer_.capacity()) {
    buffer_.assign(bytes);
    flush();
    return;
  }
  buffer_.append(bytes);
}

}  // namespace quenlark
