// The part of the file system layer every system shares: a bulletin's
// bytes gathered in a buffer, so the system sees few large writes.
#include "platform/file_system.h"

namespace quenlark {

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
