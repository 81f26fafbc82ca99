// Where a path a run opens came from, in the message of a failure with it:
// "File not found (reading logs/CALLERS.LOG, the caller log named on line 3
// of quenlark.cfg, in /srv/bbs)", and after it a hint where one helps.
#pragma once

#include <string>
#include <string_view>

#include "platform/run_stopped.h"

namespace quenlark {

// A path of quenlark.cfg: its line and what it names ("the caller log").
struct ConfiguredPath {
  int line;
  std::string_view what;
  const std::string& path;
};

// `message`, a failure's text from the file operations, with the path's
// origin added inside its parenthesis ("reading PATH" or "writing PATH"),
// the working folder named when the path is relative; then, for a path not
// found or a bulletin refused, a few words on why and what to do.
std::string locatedFailure(const std::string& message, const ConfiguredPath& origin);

// Runs `step`; a failure it stops the run with is stopped again with the
// located message. The break key and a root refusal pass as they are.
template <typename Step>
auto withOrigin(const ConfiguredPath& origin, Step&& step) {
  try {
    return step();
  } catch (const RunStopped& stop) {
    if (stop.kind != RunStopped::Kind::kFailure || stop.rootRunRefused) throw;
    RunStopped located = stop;
    located.message = locatedFailure(stop.message, origin);
    throw located;
  }
}

}  // namespace quenlark
