// The terminal back end: shows the screen::VirtualScreen through ncursesw and
// reads the keyboard. Code page 437 cells are sent in the locale's
// character set, each as itself or as the stand-in that glyphs.h chooses
// (the Linux console's fonts lack the half blocks of the box lines). The
// 16 PC colours show where the terminal has 16; where it has 8, the bright
// half is the dark one in bold; without colours, or with a non-empty
// NO_COLOR in the environment, only the bold remains. Blinking foregrounds
// blink. Cells whose foreground equals their background reach the terminal
// as blanks, so hidden input (the password) never stands in the terminal's
// buffer. The screen sits at the top left; a terminal smaller than 80 × 25
// shows a notice until it is made larger. The terminal is put into
// application keypad mode; the number pad's keys arrive as the characters
// printed on them in either mode. A control sequence is read to its end,
// so a key the terminal description does not list types nothing. Only the
// sources of this folder include ncurses.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT do not kill the program: the next key
// read, screen update or pause throws TerminalSignal, so the program unwinds,
// closes its files and restores the terminal on the way out. The
// terminal's modes are restored by the destructor on every path.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "screen/console_backend.h"
#include "screen/key_decoder.h"

namespace terminal {

/// The program was asked to stop by a signal; exit with 128 + signal().
class TerminalSignal : public std::exception {
 public:
  explicit TerminalSignal(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "stopped by a signal"; }

 private:
  int signal_;
};

/// Throws TerminalSignal when a stop signal came since the back end was
/// made; for waits outside the back end (a print command) that must end
/// the program as a key read would.
void throwIfStopRequested();

struct CursesOptions {
  /// Microseconds one pause count lasts; 0 makes pauses instant.
  long pauseCountUs = 500;
};

class CursesBackend : public screen::ConsoleBackend {
 public:
  /// Takes over the terminal on standard input and output. Requires: the
  /// locale set up by useTerminalLocale. Throws std::runtime_error when the
  /// terminal cannot be used (an unknown TERM; terminalProblem tells first).
  explicit CursesBackend(CursesOptions options);
  ~CursesBackend() override;
  CursesBackend(const CursesBackend&) = delete;
  CursesBackend& operator=(const CursesBackend&) = delete;

  std::optional<std::string> nextKey(bool wait) override;
  void present(const screen::VirtualScreen& screen) override;
  void bell() override;
  base::LocalTime now() override;
  void pause(int count) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace terminal
