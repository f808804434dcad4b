// How a step of app/ that can fail ends: done, or the exit status the
// program ends with, the message for standard error and, where a system
// call failed, its errno. Outcome<T> is a value or the Status that says
// why there is none.
//
// This is the one error style of app/: every function here that can fail
// returns a Status or an Outcome, and only the edges turn one into an exit
// status (main() and the commands' entry functions, through tell()). The
// layers below throw DeviceError instead; app/ catches it where a command
// or the screens end (withAccess, runScreens in main.cpp) and makes a
// Status of it. app/ throws nothing for its own failures because nearly
// all of them are answers the user is told with an exit status of their
// own (wrong use, a wrong password, no report), which the caller one step
// up chooses, often rewording the message on the way. A value that only
// may be missing (no such month file, no line of input) stays an
// std::optional; code that breaks its own promise (a print job that asks
// for a key) is a std::logic_error for main() to report.
//
// Both types are [[nodiscard]], and the build makes ignoring such a result
// an error in app/ and its tests (-Werror=unused-result), so a dropped
// failure does not build.
#pragma once

#include <string.h>

#include <cassert>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "base/translation.h"

namespace app {

// The exit statuses of the program (the README's table).
inline constexpr int kExitDone = 0;
/// An unexpected failure, a message says which; what a failed system call
/// gives unless its caller knows better.
inline constexpr int kExitFailure = 1;
/// Wrong use or unusable settings; nothing was touched.
inline constexpr int kExitWrongUse = 2;
inline constexpr int kExitWrongPassword = 3;
/// No report: no such month, nothing to report, a drive or file failure.
inline constexpr int kExitNoReport = 5;
/// Another program holds the drive directory.
inline constexpr int kExitDriveHeld = 6;

class [[nodiscard]] Status {
 public:
  /// Done: exit status 0, nothing to tell.
  Status() = default;

  /// Ends the program with `exitStatus` after `message`.
  /// Requires: exitStatus != 0.
  static Status failure(int exitStatus, std::string message) {
    assert(exitStatus != kExitDone);
    Status status;
    status.exitStatus_ = exitStatus;
    status.message_ = std::move(message);
    return status;
  }
  /// Ends with `exitStatus` and nothing more to say: what the screens
  /// ended with, the findings `check` has already listed.
  static Status exitWith(int exitStatus) {
    Status status;
    status.exitStatus_ = exitStatus;
    return status;
  }
  /// kExitWrongUse; tell() adds where help is.
  static Status wrongUse(std::string message) {
    Status status = failure(kExitWrongUse, std::move(message));
    status.pointsToHelp_ = true;
    return status;
  }
  /// A system call failed with `errorNumber`: kExitFailure, and the
  /// message is the system's text for it ("No such file or directory").
  static Status systemError(int errorNumber) {
    Status status = failure(kExitFailure, ::strerror(errorNumber));
    status.errorNumber_ = errorNumber;
    return status;
  }

  bool ok() const { return exitStatus_ == kExitDone; }
  int exitStatus() const { return exitStatus_; }
  /// Empty for a silent status.
  const std::string& message() const { return message_; }
  /// The errno of a systemError, else 0.
  int errorNumber() const { return errorNumber_; }
  /// Whether the message is followed by where help is.
  bool pointsToHelp() const { return pointsToHelp_; }

 private:
  int exitStatus_ = kExitDone;
  std::string message_;
  int errorNumber_ = 0;
  bool pointsToHelp_ = false;
};

template <typename T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}
  /// Requires: !failure.ok().
  Outcome(Status failure) : status_(std::move(failure)) {
    assert(!status_.ok());
  }

  bool ok() const { return value_.has_value(); }
  /// Done when there is a value.
  const Status& status() const { return status_; }

  /// Requires: ok().
  T& operator*() {
    assert(ok());
    return *value_;
  }
  const T& operator*() const {
    assert(ok());
    return *value_;
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

 private:
  std::optional<T> value_;
  Status status_;
};

/// Writes `status` on `err` as "kassabuch: MESSAGE", after wrong use with
/// a second line that says where help is; nothing for a silent status.
/// Returns its exit status, for the edges that end with it.
[[nodiscard]] inline int tell(std::ostream& err, const Status& status) {
  if (!status.message().empty()) {
    err << "kassabuch: " << status.message();
    if (status.pointsToHelp()) {
      err << '\n' << base::tr("Try 'kassabuch --help' for more information.");
    }
    err << '\n';
  }
  return status.exitStatus();
}

}  // namespace app
