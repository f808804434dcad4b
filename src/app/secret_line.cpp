/*
 * Reads one line byte by byte from a descriptor and, on a terminal, keeps it off the screen.
 * readSecretLine saves the modes in variables shared with the signal handler, turns the echo off,
 * reads, then puts modes and handlers back; readSecretText converts the result to UTF-8.
 */
#include "app/secret_line.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace app {
namespace {

// The terminal modes to put back if a signal ends the program while the
// echo is off; written before the echo goes off, read only by the handler.
struct termios savedModes;
volatile sig_atomic_t savedModesFd = -1;

extern "C" void restoreModesAndLeave(int signal) {
  if (savedModesFd >= 0) tcsetattr(savedModesFd, TCSANOW, &savedModes);
  // _exit may be called from a signal handler, where exit may not; SIGINT, signal 2, gives status
  // 130.
  _exit(128 + signal);
}

}  // namespace

std::optional<std::string> readSecretLine(int fd, std::string_view prompt) {
  bool quiet = isatty(fd) && tcgetattr(fd, &savedModes) == 0;
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  constexpr int kSignalCount = 4;
  struct sigaction previous[kSignalCount];
  if (quiet) {
    savedModesFd = fd;
    for (int i = 0; i < kSignalCount; ++i) {
      struct sigaction action = {};
      action.sa_handler = restoreModesAndLeave;
      sigemptyset(&action.sa_mask);
      sigaction(kSignals[i], &action, &previous[i]);
    }
    struct termios silent = savedModes;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &silent);
    std::cerr << prompt << std::flush;
  }
  std::string line;
  bool gotAny = false;
  for (;;) {
    char c;
    // Reading single bytes leaves whatever follows the line end unread in `fd`.
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    gotAny = true;
    if (c == '\n') break;
    line += c;
  }
  if (quiet) {
    // The modes go back before the old handlers do: the other way round, a signal in between could
    // end the program with the echo still off.
    tcsetattr(fd, TCSAFLUSH, &savedModes);
    savedModesFd = -1;
    for (int i = 0; i < kSignalCount; ++i)
      sigaction(kSignals[i], &previous[i], nullptr);
  }
  // A bare line end sets gotAny, so an empty line gives "" and not nullopt.
  if (!gotAny) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> readSecretText(int fd, const LocaleText& text,
                                          std::string_view prompt) {
  std::optional<std::string> line = readSecretLine(fd, prompt);
  if (!line) return line;
  std::optional<std::string> utf8 = text.toUtf8(*line);
  return utf8 ? utf8 : line;
}

}  // namespace app
