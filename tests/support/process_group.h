// For tests of what a printer command leaves behind: its process group
// must be gone once the program has ended it.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace support {

// While it lives, what the children of this process leave behind is this
// process's to reap, not init's: a test sees at once whether a process of
// theirs has ended, however late init would have reaped it.
class ChildSubreaper {
 public:
  ChildSubreaper() { ok_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~ChildSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  ChildSubreaper(const ChildSubreaper&) = delete;
  ChildSubreaper& operator=(const ChildSubreaper&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Whether every process of the group has ended within `patience`; what
// has ended is reaped. Requires: a ChildSubreaper while the group's shell
// ended, so that what it started was left to this process.
inline bool groupEnded(pid_t group, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    while (::waitpid(-group, nullptr, WNOHANG) > 0) {
    }
    if (::killpg(group, 0) != 0) return errno == ESRCH;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(1000);
  }
}

// groupEnded, and a group that did not end is killed, so that a failing
// test leaves no process behind.
inline bool groupEndedOrKilled(pid_t group,
                               std::chrono::milliseconds patience) {
  if (groupEnded(group, patience)) return true;
  ::killpg(group, SIGKILL);
  groupEnded(group, std::chrono::seconds(1));
  return false;
}

}  // namespace support
