#include "printer/command_printer_sink.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/device_error.h"

extern char** environ;

namespace printer {
namespace {

[[noreturn]] void notReady(const std::string& what) {
  throw base::DeviceError(base::ErrorCode::kPrinterNotReady, what);
}

// Writes to a pipe whose reader has gone with SIGPIPE held back, and takes
// back a SIGPIPE this write raised, so a printer command that stops
// reading is a printer error, never the end of the program. The signal's
// disposition stays as it was for the rest of the program.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly_, &old_);
  }
  ~SigpipeHeld() {
    if (raised_ && !wasPending_) {
      timespec now{0, 0};
      while (sigtimedwait(&pipeOnly_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void raised() { raised_ = true; }

 private:
  sigset_t pipeOnly_;
  sigset_t old_;
  bool wasPending_ = false;
  bool raised_ = false;
};

// A printed journal line is some 130 bytes: a write a few hundred lines.
constexpr std::size_t kGatherLimit = 1 << 16;

}  // namespace

CommandPrinterSink::CommandPrinterSink(std::string command)
    : command_(std::move(command)) {}

CommandPrinterSink::~CommandPrinterSink() {
  if (pipe_ >= 0) ::close(pipe_);
  if (pid_ > 0) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void CommandPrinterSink::write(std::string_view bytes) {
  if (pipe_ < 0) startJob();
  gathered_.append(bytes);
  if (gathered_.size() >= kGatherLimit) drain();
}

void CommandPrinterSink::drain() {
  SigpipeHeld held;
  std::string_view bytes = gathered_;
  while (!bytes.empty()) {
    ssize_t written = ::write(pipe_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      int error = errno;
      if (error == EPIPE) held.raised();
      // The job is over: the command is reaped, and the next byte starts
      // a new run of it.
      gathered_.clear();
      finishJob();
      notReady("printer command " + command_ + ": " + std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  gathered_.clear();
}

void CommandPrinterSink::endJob(std::string_view) {
  if (pipe_ < 0) return;
  drain();
  int status = finishJob();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    notReady("printer command " + command_ + " failed");
  }
}

void CommandPrinterSink::startJob() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    notReady(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the command's standard input; the write
  // end and every other descriptor of the program stay closed for it.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // What the command says ("request id is ...") would land in the middle
  // of the full-screen display.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes,
                            const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (error != 0) {
    ::close(ends[1]);
    notReady("cannot start " + command_ + ": " + std::strerror(error));
  }
  pipe_ = ends[1];
  pid_ = pid;
}

int CommandPrinterSink::finishJob() {
  ::close(pipe_);
  pipe_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  pid_ = -1;
  return status;
}

}  // namespace printer
