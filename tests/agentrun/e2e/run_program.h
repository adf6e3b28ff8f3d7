// Runs the build's programs (KARVIX_BIN_DIR) as an operator would, on the
// offscreen platform: the exit code and what they printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace agentrun::testing {

struct ProgramResult {
  int code = -1;
  std::string output;  // standard output and error together
};

inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& environment = "") {
  std::string cmd = environment + " QT_QPA_PLATFORM=offscreen '" + std::string(std::getenv("KARVIX_BIN_DIR")) +
                    "/" + program + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  ProgramResult r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// "agentrun <argument>" with `programDir` as its program folder.
inline int runAgentrun(const std::string& argument, const std::string& programDir) {
  return runProgram("agentrun", {argument}, "KARVIX_PROGRAM_DIR='" + programDir + "'").code;
}

}  // namespace agentrun::testing
