// Runs the build's programs (KARVIX_BIN_DIR) as an operator would, on the
// offscreen platform: the exit code and what they printed.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace agentrun::testing {

// `environment`: assignments put before the program ("NAME='value' ...").
inline kxtest::CommandResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                        const std::string& environment = "") {
  std::string cmd = environment + " QT_QPA_PLATFORM=offscreen " +
                    kxtest::shellQuoted(std::string(std::getenv("KARVIX_BIN_DIR")) + "/" + program);
  for (const std::string& a : args) cmd += " " + kxtest::shellQuoted(a);
  return kxtest::runCommand(cmd + " 2>&1");
}

// "agentrun <argument>" with `programDir` as its program folder.
inline int runAgentrun(const std::string& argument, const std::string& programDir) {
  return runProgram("agentrun", {argument}, "KARVIX_PROGRAM_DIR=" + kxtest::shellQuoted(programDir)).code;
}

}  // namespace agentrun::testing
