// For POSIX calls that fill a buffer whose needed size they cannot tell
// beforehand (getcwd, readlinkat, flistxattr, fgetxattr): the call made
// again with a larger buffer until its answer fits.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace quenlark {

// `call(buffer, size)` returns the bytes it put in the buffer, or -1 with
// errno set, ERANGE when the buffer was too small. Made with `first` bytes,
// then four times as many each time, up to 16 MiB. Returns 0 with the
// answer in `out`, or the errno value of the last call.
template <typename Call>
int callWithGrowingBuffer(size_t first, Call&& call, std::string& out) {
  constexpr size_t kLargest = size_t{16} << 20;
  std::string buffer(first, '\0');
  for (;;) {
    ssize_t got = call(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<size_t>(got));
      out = std::move(buffer);
      return 0;
    }
    if (errno != ERANGE || buffer.size() >= kLargest) return errno;
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace quenlark
