// The out-of-memory report and the terminate handler that makes it. Its
// texts are composed at compile time, so making the report takes no memory.
#include "platform/out_of_memory.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

#include "platform/console.h"
#include "platform/conventions.h"
#include "platform/run_stopped.h"

namespace quenlark {

namespace {

// The bytes of `parts` one after another, in an array of exactly their size.
template <size_t N>
struct JoinedText {
  std::array<char, N> bytes{};
  constexpr explicit JoinedText(std::initializer_list<std::string_view> parts) {
    size_t at = 0;
    for (std::string_view part : parts) {
      for (char c : part) bytes[at++] = c;
    }
  }
  std::string_view view() const { return std::string_view(bytes.data(), N); }
};

constexpr std::string_view kScreenLineEnd = "\r\n";
constexpr std::string_view kErrorPrefix = "quenlark: ";
constexpr JoinedText<2 * kScreenLineEnd.size() + kOutOfMemoryMessage.size()>
    kScreenReport{kScreenLineEnd, kOutOfMemoryMessage, kScreenLineEnd};
constexpr JoinedText<kErrorPrefix.size() + kOutOfMemoryMessage.size() + kLineEnd.size()>
    kErrorReport{kErrorPrefix, kOutOfMemoryMessage, kLineEnd};

std::atomic<bool> onScreen{false};
std::atomic<bool> onErrorStream{true};
std::atomic<void (*)()> before{nullptr};
int exitStatus = 1;
std::terminate_handler handlerBefore = nullptr;

// Nothing here may allocate: memory is what ran out.
[[noreturn]] void onTerminate() {
  bool outOfMemory = true;
  if (std::exception_ptr active = std::current_exception()) {
    try {
      std::rethrow_exception(active);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      outOfMemory = false;
    }
  }
  if (!outOfMemory) {
    if (handlerBefore != nullptr) handlerBefore();
    std::abort();
  }
  reportOutOfMemory();
  std::_Exit(exitStatus);
}

}  // namespace

void setOutOfMemoryReport(OutOfMemoryReport report) {
  onScreen.store(report.onScreen);
  onErrorStream.store(report.onErrorStream);
  before.store(report.before);
}

void reportOutOfMemory() {
  if (void (*first)() = before.load()) first();
  if (onScreen.load()) writeUnbuffered(StandardStream::kOutput, kScreenReport.view());
  if (onErrorStream.load()) writeUnbuffered(StandardStream::kError, kErrorReport.view());
}

void reportOutOfMemoryOnTerminate(int status) {
  exitStatus = status;
  handlerBefore = std::set_terminate(onTerminate);
}

}  // namespace quenlark
