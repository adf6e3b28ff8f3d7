// One timed scan pass of the processor over a prepared store (start-up not
// timed), and what a user would check after it: how many messages were left
// in Pending and filed into In over the store's first `accounts` accounts.
// A log line with an error or a failure ends the benchmark with that line.
#pragma once

#include <stdexcept>
#include <string>

#include "agentrun/processor.h"
#include "bench/agentrun/bench_support.h"
#include "platform/system/files.h"

namespace kxbench {

struct PassOutcome {
  double seconds = 0;
  size_t left = 0, filed = 0;
  size_t logLinesWith(const std::string& text) const {
    size_t n = 0;
    for (const auto& line : log)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> log;
};

inline PassOutcome timedPass(const Store& s, int accounts) {
  agentrun::Processor p(s.program);
  if (!p.startUp("", nullptr)) throw std::runtime_error("processor start-up failed: " + p.log().line(0));
  PassOutcome out;
  Stopwatch w;
  p.AgentsMain();
  out.seconds = w.seconds();
  for (int a = 0; a < accounts; ++a) {
    out.left += sys::listFiles(s.pendingFolder(accountId(a)), "*.eml").size();
    out.filed += sys::listFiles(s.inFolder(accountId(a)), "*.eml").size();
  }
  for (const auto& line : p.log().lines()) {
    if (line.find(" -- Error-") != std::string::npos || line.find("FAILED") != std::string::npos)
      throw std::runtime_error("the pass reported: " + line);
    out.log.push_back(line);
  }
  p.shutDown();
  return out;
}

}  // namespace kxbench
