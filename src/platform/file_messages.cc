// Report texts for failed file operations: the part shared by every system.
#include "platform/file_messages.h"

#include "platform/run_stopped.h"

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

namespace {

// The length of the well-formed UTF-8 sequence `bytes` begins with (1 for
// ASCII), or 0 when it begins with none: no overlong forms, no surrogates,
// nothing past U+10FFFF.
size_t utf8SequenceLength(std::string_view bytes) {
  auto byteAt = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  unsigned char lead = byteAt(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (byteAt(k) < low || byteAt(k) > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

void appendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
}

}  // namespace

std::string printablePath(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  while (!path.empty()) {
    size_t length = utf8SequenceLength(path);
    auto lead = static_cast<unsigned char>(path[0]);
    bool control = length == 1 && (lead < 0x20 || lead == 0x7F);
    // U+0080 to U+009F are C1 controls: a terminal acts on them.
    bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(path[1]) <= 0x9F;
    // The bidirectional embeddings and overrides (U+202A to U+202E) and
    // isolates (U+2066 to U+2069) reorder what the terminal shows after
    // them: "txt.exe" can be made to look like "exe.txt".
    bool bidi = false;
    if (length == 3 && lead == 0xE2) {
      auto second = static_cast<unsigned char>(path[1]);
      auto third = static_cast<unsigned char>(path[2]);
      bidi = (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
             (second == 0x81 && third >= 0xA6 && third <= 0xA9);
    }
    if (length == 0) {
      appendEscaped(shown, path.substr(0, 1));
      length = 1;
    } else if (control || c1 || bidi) {
      appendEscaped(shown, path.substr(0, length));
    } else {
      shown.append(path.substr(0, length));
    }
    path.remove_prefix(length);
  }
  return shown;
}

std::string visibleBytes(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
    } else {
      appendEscaped(shown, std::string_view(&c, 1));
    }
  }
  return shown;
}

std::string quotedValue(std::string_view value) {
  return '"' + visibleBytes(value) + '"';
}

std::string reportedPath(std::string_view path) {
  std::string shown = printablePath(path);
  if (!path.empty() && (path.front() == ' ' || path.back() == ' ')) {
    return '"' + shown + '"';
  }
  return shown;
}

std::string describeFileFailure(std::string_view message, FileOperation operation,
                                std::string_view path, std::string_view folder) {
  bool writing =
      operation == FileOperation::kOpenForWriting || operation == FileOperation::kWrite;
  std::string text(message);
  text += writing ? " (writing " : " (reading ";
  text += reportedPath(path);
  if (!folder.empty()) {
    text += " in ";
    text += reportedPath(folder);
  }
  text += ")";
  return text;
}

void checkPathGiven(const std::string& path, FileOperation operation) {
  if (path.empty()) {
    throw RunStopped::failure(
        describeFileFailure("Bad file name or number", operation, path));
  }
  if (path.find('\0') != std::string::npos) {
    throw RunStopped::failure(describeFileFailure("Bad file name", operation, path));
  }
}

}  // namespace quenlark
