// AgentrunProcess: the real Agent Processor program (KARVIX_BIN_DIR/agentrun)
// started in timer mode on the offscreen platform, with its program folder
// and the profile folder of a soak store. Its output goes to a file in the
// program folder. kill() ends it with SIGKILL and reaps it; the destructor
// does the same for a program still running. pidfd() becomes readable when
// the program ends (for StoreWatch::await).
#pragma once

#include <sys/types.h>

#include <string>

namespace soak {

// The build's program folder (KARVIX_BIN_DIR); throws when it is not set.
std::string binDir();

class AgentrunProcess {
 public:
  AgentrunProcess(std::string programFolder, std::string profileFolder);
  ~AgentrunProcess();
  AgentrunProcess(const AgentrunProcess&) = delete;
  AgentrunProcess& operator=(const AgentrunProcess&) = delete;

  void start();
  bool running() const { return pid_ > 0; }
  int pidfd() const { return pidfd_; }
  // True when the program ended by itself (it must not); the reason in `why`.
  bool endedByItself(std::string& why);
  void kill();  // SIGKILL and wait

 private:
  std::string programFolder_, profileFolder_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

// A descriptor that becomes readable when process `pid` ends; throws when
// the system has none to give.
int openPidfd(pid_t pid);

}  // namespace soak
