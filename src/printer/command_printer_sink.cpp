#include "printer/command_printer_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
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

// Of what the command says on standard error only the end is kept: the
// reason for a failure comes last, and a command that talks without end
// must not fill the memory.
constexpr std::size_t kErrorTailBytes = 2048;
constexpr int kErrorLines = 4;
constexpr std::size_t kErrorLineBytes = 300;

// The failures told at the end of the screen program: the last ones say
// what is wrong now, and a printer tried all afternoon must not fill the
// memory.
constexpr std::size_t kKeptFailures = 3;

constexpr std::string_view kTitleVariable = "KASSABUCH_TITLE=";

// How long the end of a job waits at a time for the command to finish
// writing its standard error; a process it left behind may hold the pipe
// open for ever, and the job is over once the command itself has ended.
constexpr int kReapPollMilliseconds = 20;
// How long a command has to end after SIGTERM before SIGKILL follows.
constexpr int kTermGraceMilliseconds = 2000;

bool setNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The last lines of the command's standard error, for a person: without
// blank lines, control bytes (a command's terminal codes would reach the
// user's terminal) as "?", each line cut to a sensible length.
std::string lastLines(std::string_view tail, bool cut) {
  if (cut) {
    // The first line is only the end of one.
    std::size_t end = tail.find('\n');
    tail.remove_prefix(end == std::string_view::npos ? tail.size() : end + 1);
  }
  std::vector<std::string> lines;
  while (!tail.empty()) {
    std::size_t end = tail.find('\n');
    std::string_view line = tail.substr(0, end);
    tail.remove_prefix(end == std::string_view::npos ? tail.size() : end + 1);
    std::string clean;
    for (char c : line.substr(0, kErrorLineBytes)) {
      auto b = static_cast<unsigned char>(c);
      clean += b == '\t' ? ' ' : (b < 32 || b == 127) ? '?' : c;
    }
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    if (clean.find_first_not_of(' ') != std::string::npos) {
      lines.push_back(std::move(clean));
    }
  }
  std::size_t first =
      lines.size() > kErrorLines ? lines.size() - kErrorLines : 0;
  std::string out;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
}

// The program's environment for a command, with the job's title in place
// of any KASSABUCH_TITLE the program was given; `title` is the whole entry
// and must outlive the result.
std::vector<char*> commandEnvironment(std::string& title) {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(kTitleVariable)) {
      entries.push_back(*entry);
    }
  }
  entries.push_back(title.data());
  entries.push_back(nullptr);
  return entries;
}

}  // namespace

CommandPrinterSink::CommandPrinterSink(std::string command, StopCheck stopCheck)
    : command_(std::move(command)), stopCheck_(std::move(stopCheck)) {}

void CommandPrinterSink::checkStop() {
  if (!stopCheck_) return;
  try {
    stopCheck_();
  } catch (const std::exception&) {
    // The program ends: the command must not go on printing, nor hold the
    // drive's program waiting for it.
    endCommand();
    throw;
  }
}

void CommandPrinterSink::endCommand() noexcept {
  // The job is broken off: nothing of it goes to a later run.
  jobOpen_ = false;
  gathered_.clear();
  // Its own process group: the shell and what it started. Signalled before
  // its input closes, so that it never reads the end of a job cut short.
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
  }
  if (pipe_ >= 0) ::close(std::exchange(pipe_, -1));
  if (errors_ >= 0) ::close(std::exchange(errors_, -1));
  if (pid_ <= 0) return;
  int waited = 0;
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (waited >= kTermGraceMilliseconds) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::poll(nullptr, 0, kReapPollMilliseconds);
    waited += kReapPollMilliseconds;
  }
  // The rest of the group, when the shell went first.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
}

CommandPrinterSink::~CommandPrinterSink() {
  if (pipe_ >= 0) ::close(pipe_);
  if (errors_ >= 0) ::close(errors_);
  if (pid_ > 0) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void CommandPrinterSink::write(std::string_view bytes) {
  if (!jobOpen_) {
    // A program that is stopping starts no printout.
    checkStop();
    jobOpen_ = true;
  }
  gathered_.append(bytes);
  if (pid_ < 0 && (!title_.empty() || gathered_.size() >= kGatherLimit)) {
    // Untitled only when this many bytes come before any title: the
    // job's label, for the usual name, comes only with its end.
    startJob(title_.empty() ? "kassabuch" : title_);
  }
  if (gathered_.size() >= kGatherLimit) drain();
}

void CommandPrinterSink::setJobTitle(std::string_view title) { title_ = title; }

// Standard error is read while the job is written, so that a command
// that says much before it reads on never waits for the program, nor the
// program for it.
void CommandPrinterSink::drain() {
  SigpipeHeld held;
  std::string_view bytes = gathered_;
  while (!bytes.empty()) {
    pollfd ends[2] = {{pipe_, POLLOUT, 0}, {errors_, POLLIN, 0}};
    int count = errors_ >= 0 ? 2 : 1;
    // In slices, so that a signal that came between two waits is seen too.
    int ready = ::poll(ends, count, stopCheck_ ? kReapPollMilliseconds : -1);
    if (ready <= 0) {
      if (ready < 0 && errno != EINTR) failJob(errno);
      checkStop();
      continue;
    }
    if (count == 2 && ends[1].revents != 0) readErrors();
    if (ends[0].revents == 0) continue;
    ssize_t written = ::write(pipe_, bytes.data(), bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written < 0) {
      if (errno == EPIPE) held.raised();
      failJob(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  gathered_.clear();
}

void CommandPrinterSink::failJob(int error) {
  // The job is over: the command is reaped, and the next byte starts a new
  // run of it.
  gathered_.clear();
  jobOpen_ = false;
  finishJob();
  noteFailure();
  notReady("printer command " + command_ + ": " + std::strerror(error));
}

void CommandPrinterSink::endJob(std::string_view label) {
  std::string title = std::exchange(title_, {});
  if (!jobOpen_) return;
  // Over either way.
  jobOpen_ = false;
  if (pid_ < 0) {
    startJob(title.empty() ? untitledJobTitle(label) : title);
  }
  drain();
  int status = finishJob();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    noteFailure();
    notReady("printer command " + command_ + " failed");
  }
  failureOutput_.clear();
}

void CommandPrinterSink::noteFailure() {
  failureOutput_ = lastLines(errorTail_, errorTailCut_);
  if (failureOutput_.empty()) return;
  // A printer that stays off says the same at every try.
  if (!failuresSaid_.empty() && failuresSaid_.back() == failureOutput_) return;
  if (failuresSaid_.size() == kKeptFailures) {
    failuresSaid_.erase(failuresSaid_.begin());
  }
  failuresSaid_.push_back(failureOutput_);
}

void CommandPrinterSink::cannotStart(const std::string& what) {
  // The bytes gathered for the run are lost with it, as a failing write
  // loses them.
  gathered_.clear();
  jobOpen_ = false;
  failureOutput_.clear();
  notReady(what);
}

void CommandPrinterSink::readErrors() {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(errors_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The end of the pipe, or nothing more for now (EAGAIN).
      if (n == 0 || errno != EAGAIN) {
        ::close(errors_);
        errors_ = -1;
      }
      return;
    }
    errorTail_.append(buffer, static_cast<std::size_t>(n));
    if (errorTail_.size() > 2 * kErrorTailBytes) {
      errorTail_.erase(0, errorTail_.size() - kErrorTailBytes);
      errorTailCut_ = true;
    }
  }
}

void CommandPrinterSink::startJob(std::string_view title) {
  checkStop();
  int ends[2];
  int errorEnds[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    cannotStart(std::string("pipe: ") + std::strerror(errno));
  }
  if (::pipe2(errorEnds, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    cannotStart(std::string("pipe: ") + std::strerror(error));
  }
  // Only the program's ends wait for nobody; the command's ends block as
  // any standard input and error do.
  if (!setNonBlocking(ends[1]) || !setNonBlocking(errorEnds[0])) {
    int error = errno;
    for (int fd : {ends[0], ends[1], errorEnds[0], errorEnds[1]}) ::close(fd);
    cannotStart(std::string("pipe: ") + std::strerror(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the command's standard input and error;
  // the program's ends and every other descriptor stay closed for it.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  // What the command says ("request id is ...") would land in the middle
  // of the full-screen display; its standard error is kept to tell why a
  // job failed.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (stopCheck_) {
    // A group of its own, to be ended whole; terminal signals reach only
    // the program, which ends the command itself.
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
  // The title is outside text: it reaches the command as a value only.
  std::string titleEntry =
      std::string(kTitleVariable) + base::cp437ToUtf8(title);
  std::vector<char*> environment = commandEnvironment(titleEntry);
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes,
                            const_cast<char* const*>(argv), environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  ::close(errorEnds[1]);
  if (error != 0) {
    ::close(ends[1]);
    ::close(errorEnds[0]);
    cannotStart("cannot start " + command_ + ": " + std::strerror(error));
  }
  pipe_ = ends[1];
  errors_ = errorEnds[0];
  errorTail_.clear();
  errorTailCut_ = false;
  pid_ = pid;
}

int CommandPrinterSink::finishJob() {
  // The closed input hands the command a whole job, which a print spooler
  // submits at once; a job that a stop broke off must be ended before.
  checkStop();
  ::close(pipe_);
  pipe_ = -1;
  int status = 0;
  bool reaped = false;
  while (errors_ >= 0 && !reaped) {
    checkStop();
    pollfd end = {errors_, POLLIN, 0};
    if (::poll(&end, 1, kReapPollMilliseconds) > 0) readErrors();
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped = true;
      // What the command wrote before it ended is in the pipe already.
      if (errors_ >= 0) readErrors();
    } else if (done < 0 && errno != EINTR) {
      status = -1;
      reaped = true;
    }
  }
  if (errors_ >= 0) {
    ::close(errors_);
    errors_ = -1;
  }
  while (!reaped && stopCheck_) {
    checkStop();
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      if (done < 0) status = -1;
      reaped = true;
    } else {
      ::poll(nullptr, 0, kReapPollMilliseconds);
    }
  }
  while (!reaped && ::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  pid_ = -1;
  return status;
}

}  // namespace printer
