// A reference for the bench only: Hyperscan's literal matcher over the same
// texts the scan looks for (the door texts, "logged off at" and door 1's two
// fixed texts), in stream mode over 256 KiB reads, counting matches and doing
// no line work. Quenlark never links it.
//
//   hyperscan_reference DOORS.CFG LOG   -> prints the number of matches
#include <hs.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Splits the file at CR, and an LF right after a CR goes with it; a lone LF stays inside the text.
// Empty lines still use up one of the 100 places. A file that cannot be opened gives an empty
// list.
std::vector<std::string> doorTexts(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)),
                    std::istreambuf_iterator<char>());
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < bytes.size() && texts.size() < 100) {
    size_t end = bytes.find('\r', start);
    if (end == std::string::npos) end = bytes.size();
    texts.push_back(bytes.substr(start, end - start));
    start = end + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return texts;
}

// Hyperscan calls this at each match, with `context` pointing at main's counter. Returning 0 lets
// the scan go on; any other value would end it early.
int countMatch(unsigned int, unsigned long long, unsigned long long, unsigned int,
               void* context) {
  ++*static_cast<unsigned long long*>(context);
  return 0;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "hyperscan_reference: %s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: hyperscan_reference DOORS.CFG LOG");
  std::vector<std::string> texts;
  for (std::string& text : doorTexts(argv[1])) {
    // Short texts are dropped after the 100-line cut, so they are not replaced by later lines.
    if (text.size() >= 2) texts.push_back(std::move(text));  // as the scan counts them
  }
  texts.push_back("logged off at");
  texts.push_back("Executed door: C:\\WELKAN\\MESST.BAT");
  texts.push_back("Executed door: D:\\WELKAN\\MESST.BAT");

  std::vector<const char*> expressions;
  // With no flags a text matches case-sensitively and every occurrence is reported, so a line
  // holding two of them counts twice.
  std::vector<unsigned int> flags(texts.size(), 0);
  std::vector<unsigned int> ids;
  std::vector<size_t> lengths;
  for (size_t i = 0; i < texts.size(); ++i) {
    // These point into the strings of `texts`, which must not change until the compile is done.
    expressions.push_back(texts[i].data());
    ids.push_back(static_cast<unsigned int>(i));
    lengths.push_back(texts[i].size());
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned int>(texts.size()), HS_MODE_STREAM,
                           nullptr, &database, &error) != HS_SUCCESS) {
    fail(error != nullptr ? error->message : "the texts do not compile");
  }
  // The scratch space is sized for this database and serves one scan at a time.
  hs_scratch_t* scratch = nullptr;
  if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) fail("no scratch space");
  hs_stream_t* stream = nullptr;
  if (hs_open_stream(database, 0, &stream) != HS_SUCCESS) fail("no stream");

  std::FILE* log = std::fopen(argv[2], "rb");
  if (log == nullptr) fail("cannot open the log");
  constexpr size_t kRead = 256 * 1024;
  std::unique_ptr<char[]> buffer(new char[kRead]);
  unsigned long long matches = 0;
  size_t got;
  // The stream keeps its state between reads, so a text cut by a block edge is still found.
  while ((got = std::fread(buffer.get(), 1, kRead, log)) > 0) {
    if (hs_scan_stream(stream, buffer.get(), static_cast<unsigned int>(got), 0, scratch,
                       countMatch, &matches) != HS_SUCCESS) {
      fail("the scan failed");
    }
  }
  // Closing can still report matches that hang on the end of the data, so it takes the callback
  // and comes before the print and the freeing of the scratch.
  hs_close_stream(stream, scratch, countMatch, &matches);
  std::fclose(log);
  std::printf("%llu\n", matches);
  hs_free_scratch(scratch);
  hs_free_database(database);
  return 0;
}
