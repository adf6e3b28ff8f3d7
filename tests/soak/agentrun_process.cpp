/*
 * Starts agentrun as a child process and tracks it by its pid and a pidfd until it is reaped.
 * start() forks; the child sets the program, profile and offscreen-platform variables, sends its
 * stdout and stderr to output.txt and execs the binary. endedByItself() polls without blocking,
 * and kill() sends SIGKILL and waits. Each of the two clears pid_ and closes the pidfd, so a later
 * call, or the destructor, does nothing.
 */
#include "tests/soak/agentrun_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace soak {

std::string binDir() {
  const char* dir = std::getenv("KARVIX_BIN_DIR");
  if (!dir || !*dir) throw std::runtime_error("KARVIX_BIN_DIR is not set");
  return dir;
}

AgentrunProcess::AgentrunProcess(std::string programFolder, std::string profileFolder)
    : programFolder_(std::move(programFolder)), profileFolder_(std::move(profileFolder)) {}

AgentrunProcess::~AgentrunProcess() {
  if (pid_ > 0) kill();
}

void AgentrunProcess::start() {
  if (pid_ > 0) throw std::runtime_error("agentrun is already running");
  const std::string bin = binDir() + "/agentrun";
  // The folder is joined with no separator, so programFolder_ must end in '/'.
  const std::string output = programFolder_ + "output.txt";
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setenv("KARVIX_PROGRAM_DIR", programFolder_.c_str(), 1);
    ::setenv("KARVIX_PROFILE_DIR", profileFolder_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // If the file cannot be opened, the child keeps the parent's stdout and stderr. If execl
    // fails, the child exits with 127.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = pid;
  // The pidfd is opened after the fork, in the parent. If it throws, pid_ is already set, so the
  // destructor still kills and reaps the child.
  pidfd_ = openPidfd(pid);
}

int openPidfd(pid_t pid) {
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
  return fd;
}

bool AgentrunProcess::endedByItself(std::string& why) {
  if (pid_ <= 0) return false;
  int status = 0;
  // Returns false both while the child runs (0) and on a waitpid error.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  pid_ = -1;
  ::close(pidfd_);
  pidfd_ = -1;
  // A status that is not a normal exit is reported by its terminating signal number.
  why = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                          : "signal " + std::to_string(WTERMSIG(status));
  return true;
}

void AgentrunProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  ::close(pidfd_);
  pidfd_ = -1;
}

}  // namespace soak
