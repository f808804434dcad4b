// The printer as a command ("|lp -o raw"): each print job runs the command
// once, through /bin/sh, with the job's bytes on its standard input (in
// large pieces, all of them by the end of the job). A
// command that cannot be started, that stops reading, or that exits with a
// status other than 0 is a printer that is not ready (27); SIGPIPE never
// reaches the program. The command's standard output goes to /dev/null, as
// it would land on the full-screen display; the last lines of its standard
// error are kept as the failure output of a job that failed.
//
// The command runs with KASSABUCH_TITLE in its environment (and only in
// its environment): the printout's title in UTF-8 ("Kassajournal MÄRZ"),
// else "kassabuch" and the job's label, so that a setting such as
// `|lp -t "$KASSABUCH_TITLE"` names the job; the title is never part of the
// command line. The dialogues send their first byte before the month, and
// so the title, is known: the command starts once the job has its title,
// or at the job's end, or when more bytes are gathered than a pipe should
// wait with.
//
// While the program waits for a command (to take bytes, or to end), and
// before it starts one or closes its input at the end of a job, it calls
// the stop check given: when that throws (the program was asked to stop
// by a signal), the command is ended first (SIGTERM to it and what it
// started, SIGKILL when it stays) and the exception goes on; a job broken
// off so never reaches its command whole. With a stop
// check the command runs in a process group of its own, so that it is
// ended with everything it started.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_sink.h"

namespace printer {

/// Throws to stop the program; returns when it goes on.
using StopCheck = std::function<void()>;

class CommandPrinterSink : public PrinterSink {
 public:
  /// `command` is the setting's text after the "|".
  explicit CommandPrinterSink(std::string command, StopCheck stopCheck = {});
  ~CommandPrinterSink() override;

  void write(std::string_view bytes) override;
  void endJob(std::string_view label) override;
  void setJobTitle(std::string_view title) override;
  std::string failureOutput() const override { return failureOutput_; }
  std::vector<std::string> failuresSaid() const override {
    return failuresSaid_;
  }

 private:
  /// Runs the command for the open job, titled `title` (code page 437).
  void startJob(std::string_view title);
  /// Keeps what the command said about the job that failed, its standard
  /// error's last lines, as the failure output and among failuresSaid.
  void noteFailure();
  /// Ends the job that could not run its command, and throws 27.
  [[noreturn]] void cannotStart(const std::string& what);
  /// Hands the gathered bytes to the command.
  void drain();
  /// Ends the job that broke off with `error` and throws 27.
  [[noreturn]] void failJob(int error);
  /// Takes what the command has written on its standard error so far.
  void readErrors();
  /// Closes the command's input and waits for it; its wait status.
  int finishJob();
  /// The stop check, between two waits for the command.
  void checkStop();
  /// Ends the running command and all it started, and reaps it.
  void endCommand() noexcept;

  std::string command_;
  StopCheck stopCheck_;
  int pipe_ = -1;    // the write end of the command's standard input
  int errors_ = -1;  // the read end of its standard error
  int pid_ = -1;
  bool jobOpen_ = false;  // bytes of a job were taken, run or not
  std::string title_;     // of the open job, code page 437
  std::string gathered_;
  std::string errorTail_;  // the end of the job's standard error
  bool errorTailCut_ = false;
  std::string failureOutput_;
  std::vector<std::string> failuresSaid_;
};

}  // namespace printer
