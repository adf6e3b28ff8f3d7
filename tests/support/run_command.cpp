/*
 * Runs a shell command through popen, collecting its standard output until end of stream, and
 * quotes text for the shell.
 */
#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace kxtest {

CommandResult runCommand(const std::string& commandLine) {
  CommandResult r;
  FILE* p = ::popen(commandLine.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  // Each quote closes the quoted run, adds an escaped quote and reopens the run, so it's becomes
  // 'it'\''s'.
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace kxtest
