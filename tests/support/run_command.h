// Runs a command line through the shell to its end, for tests that drive the
// real programs: its exit code (-1 when it did not exit normally) and what it
// wrote to standard output (add "2>&1" to the command for standard error).
#pragma once

#include <string>

namespace kxtest {

struct CommandResult {
  int code = -1;
  std::string output;
};

CommandResult runCommand(const std::string& commandLine);

// The text in single quotes for the shell, quotes inside kept.
std::string shellQuoted(const std::string& text);

}  // namespace kxtest
