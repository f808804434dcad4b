// A command that starts a printer command must end it before the program
// ends. The printer command runs in a process group of its own, so that
// it can be ended with everything it started, and so a signal meant for
// the program (kill, Ctrl-C at the terminal, a closed terminal) does not
// reach it: left to the default action, SIGTERM ended the program and
// left `lp` waiting to submit the job once the scheduler woke, and a
// script that tried again printed twice.
//
// While a StopSignals lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT only note
// that they came; throwIfStopSignalled, the stop check that the printer
// sinks call between two waits for their command, turns the note into a
// StopSignal, which the sink answers by ending the command and its group
// before the exception goes on. The command then ends with exit status
// 128 + the signal, as the screen program does.
#pragma once

#include <signal.h>

#include <exception>

namespace app {

/// The program was asked to stop by `signal()`.
class StopSignal : public std::exception {
 public:
  explicit StopSignal(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "stopped by a signal"; }

 private:
  int signal_;
};

/// Notes the stop signals instead of ending the program, from its making
/// to its end, where their earlier actions come back. One at a time.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kCount = 4;
  struct sigaction previous_[kCount];
};

/// Throws StopSignal when a stop signal came while a StopSignals lived;
/// returns otherwise.
void throwIfStopSignalled();

}  // namespace app
