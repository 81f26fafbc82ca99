// The part of the file system layer every system shares: a bulletin's
// bytes gathered whole in memory before any of them is written.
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

// The whole bulletin is held, so putting it in place is one step however
// it was written.
void OutputFile::write(std::string_view bytes) { buffer_.append(bytes); }

}  // namespace quenlark
