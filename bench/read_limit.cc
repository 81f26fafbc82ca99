// A reference for the bench only: the read limit, what it costs to read a
// file once from the page cache on N threads. Each thread takes the next
// 2 MiB stretch of the file and reads it with pread in 128 KiB blocks into a
// buffer of its own, as the parallel scan's workers read their chunks, and
// does nothing with the bytes.
//
//   read_limit FILE THREADS   -> prints the bytes read
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kStretch = std::uint64_t{2} << 20;
constexpr size_t kBlock = 128 * 1024;

std::uint64_t readStretches(int fd, std::uint64_t size,
                            std::atomic<std::uint64_t>& next) {
  std::vector<char> buffer(kBlock);
  std::uint64_t total = 0;
  for (;;) {
    std::uint64_t start = next.fetch_add(kStretch);
    if (start >= size) return total;
    std::uint64_t end = start + kStretch < size ? start + kStretch : size;
    for (std::uint64_t at = start; at < end;) {
      size_t want = end - at < kBlock ? static_cast<size_t>(end - at) : kBlock;
      ssize_t got = pread(fd, buffer.data(), want, static_cast<off_t>(at));
      if (got <= 0) {
        std::perror("read_limit: pread");
        std::exit(1);
      }
      at += static_cast<std::uint64_t>(got);
      total += static_cast<std::uint64_t>(got);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: read_limit FILE THREADS\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  auto size = static_cast<std::uint64_t>(info.st_size);
  int threads = std::atoi(argv[2]);
  std::atomic<std::uint64_t> next{0};
  std::vector<std::uint64_t> totals(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back(
        [&, i] { totals[static_cast<size_t>(i)] = readStretches(fd, size, next); });
  }
  std::uint64_t total = 0;
  for (int i = 0; i < threads; ++i) {
    workers[static_cast<size_t>(i)].join();
    total += totals[static_cast<size_t>(i)];
  }
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return total == size ? 0 : 1;
}
