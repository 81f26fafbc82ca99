// Quenlark: door usage bulletins from a BBS caller log.
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "program/program.h"

int main(int argc, char** argv) {
  quenlark::openClosedStandardStreams();
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return quenlark::runProgram(arguments);
}
