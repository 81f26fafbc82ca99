// Report texts for failed file operations: the part shared by every system.
#include "platform/file_messages.h"

namespace quenlark {

std::string_view defaultFileFailureMessage(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpenForReading:
      return "File not found";
    case FileOperation::kOpenForWriting:
      return "Too many files";
    case FileOperation::kRead:
    case FileOperation::kWrite:
      break;
  }
  return "Device I/O error";
}

std::string printablePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(path.size());
  for (char c : path) {
    unsigned char byte = static_cast<unsigned char>(c);
    // C1 bytes are escaped too: an 8-bit terminal reads 0x9B as a CSI.
    bool control = byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
    if (!control) {
      shown.push_back(c);
      continue;
    }
    shown += "\\x";
    shown.push_back(kHex[byte >> 4]);
    shown.push_back(kHex[byte & 0xF]);
  }
  return shown;
}

std::string describeFileFailure(std::string_view message, FileOperation operation,
                                std::string_view path) {
  bool writing =
      operation == FileOperation::kOpenForWriting || operation == FileOperation::kWrite;
  std::string text(message);
  text += writing ? " (writing " : " (reading ";
  text += printablePath(path);
  text += ")";
  return text;
}

}  // namespace quenlark
