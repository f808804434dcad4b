// The one error trap. Every DeviceError of the program ends here; which
// way work goes on is decided by one table from the error code and the
// error context that the dialogue set beforehand:
//  - go on at the dialogue's planned step (a missing cost-centre file is a
//    normal state), asked by the dialogue around that step with trapGoesOn;
//  - a message in the message box, then the main menu;
//  - the printer message, then the end of work.
// Before deciding, the trap closes all files (sequential output not yet
// closed is dropped, so a broken-off save leaves the old file).
#pragma once

#include <string>

#include "base/device_error.h"
#include "ui/error_context.h"
#include "ui/run_state.h"

namespace ui {

enum class TrapOutcome { kGoOn, kMainMenu, kEndOfWork };

enum class TrapMessage {
  kNone,
  kDriveNotReady,
  kPrinterNotReady,
  kWriteProtected,
  kNoDistribution,
  kDamagedMonthFile,
  kDamagedCountFile,
  kDamagedFile,  // names the file the error names
  kDriveInUse,
  kDiskFull,
  kUnexpected,
};

struct TrapDecision {
  TrapOutcome outcome;
  TrapMessage message;
  /// The cost-centre table shows no cost centres from here on.
  bool clearsCentreCount = false;
  bool operator==(const TrapDecision&) const = default;
};

/// The decision table; pure.
TrapDecision decideTrap(int code, ErrorContext errorContext);

/// For a dialogue at a step with a planned continuation: closes all files
/// and, when the table says "go on" for this code and context, applies it
/// (centreCount := 0 where the table says) and returns true. Otherwise it
/// returns false and the caller rethrows.
bool trapGoesOn(RunState& state, const base::DeviceError& error);

/// A step with a planned continuation: sets the error context, runs `step`
/// and, when it fails with what the trap lets go on here, goes on after it;
/// any other failure goes on to the main loop.
template <typename Step>
void runPlannedStep(RunState& state, ErrorContext errorContext, Step&& step) {
  state.errorContext = errorContext;
  try {
    step();
  } catch (const base::DeviceError& error) {
    if (!trapGoesOn(state, error)) throw;
  }
}

/// For the main loop: closes all files, shows the message with its pause
/// and says where work resumes. A "go on" that reaches here was not at its
/// planned step and counts as unexpected.
TrapOutcome handleTrap(RunState& state, const base::DeviceError& error);

}  // namespace ui
