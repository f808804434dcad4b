/*
 * Turns a device error into a decision by looking up its code and the current error context in a
 * table, then acts on it. A dialogue first asks trapGoesOn; when that returns false the error
 * travels on to handleTrap, which looks it up again, shows the message and names the place to
 * resume. Both read the context from the shared RunState, so it must still be the one set for the
 * failed step. The lookup itself changes nothing, while both callers abandon the open files before
 * using it.
 */
#include "ui/error_trap.h"

#include <array>
#include <optional>

#include "base/cp437.h"
#include "base/number_text.h"
#include "ui/message_box.h"

namespace ui {
using namespace base::literals;
using base::ErrorCode;

namespace {

// An empty context in a row stands for every context; decideTrap tests for it explicitly.
constexpr std::optional<ErrorContext> kAnyContext = std::nullopt;

struct TrapRow {
  int code;
  std::optional<ErrorContext> context;
  TrapDecision decision;
};

// First match wins, as the old trap tested its lines in order.
constexpr std::array kTrapTable = {
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kMonthDeletion,
            {TrapOutcome::kMainMenu, TrapMessage::kNoDistribution}},
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kEntryCount,
            {TrapOutcome::kGoOn, TrapMessage::kNone, true}},
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kEntryShortNames,
            {TrapOutcome::kGoOn, TrapMessage::kNone, true}},
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kSetupHeadings,
            {TrapOutcome::kGoOn, TrapMessage::kNone, true}},
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kContinuationHeadings,
            {TrapOutcome::kGoOn, TrapMessage::kNone}},
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kDistribution,
            {TrapOutcome::kMainMenu, TrapMessage::kNoDistribution}},
    TrapRow{ErrorCode::kPrinterNotReady,
            kAnyContext,
            {TrapOutcome::kEndOfWork, TrapMessage::kPrinterNotReady}},
    TrapRow{ErrorCode::kFileNotFound,
            ErrorContext::kSetupShortNames,
            {TrapOutcome::kGoOn, TrapMessage::kNone}},
    TrapRow{ErrorCode::kBadFileName,
            ErrorContext::kJournalPrint,
            {TrapOutcome::kMainMenu, TrapMessage::kNone}},
    TrapRow{ErrorCode::kDriveNotReady,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kDriveNotReady}},
    TrapRow{ErrorCode::kWriteProtected,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kWriteProtected}},
    TrapRow{ErrorCode::kDamagedMonthFile,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kDamagedMonthFile}},
    TrapRow{ErrorCode::kDamagedCountFile,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kDamagedCountFile}},
    TrapRow{ErrorCode::kDamagedFile,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kDamagedFile}},
    TrapRow{ErrorCode::kDriveInUse,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kDriveInUse}},
    TrapRow{ErrorCode::kDiskFull,
            kAnyContext,
            {TrapOutcome::kMainMenu, TrapMessage::kDiskFull}},
};

// Used for any code and context without a row, and by handleTrap for a misplaced "go on". For
// example, kFileNotFound under kJournalPrint matches no row and ends here.
constexpr TrapDecision kUnexpectedDecision{TrapOutcome::kMainMenu,
                                           TrapMessage::kUnexpected};

constexpr std::string_view kDriveNotReadyText =
    "DISKETTE NICHT RICHTIG IM LAUFWERK";
constexpr std::string_view kPrinterNotReadyText =
    "DRUCKER NICHT EINGESCHALTET ???";
constexpr std::string_view kWriteProtectedText =
    "DATENDISKETTE HAT EINEN SCHREISCHUTZ";
constexpr std::string_view kNoDistributionText = "NOCH KEIN VERTEILER ANGELEGT";
// The damaged-file messages are joined from pieces that carry their own spaces: "DATEI " +
// "AUFZÄHL" + " IST BESCHÄDIGT".
constexpr std::string_view kDamagedFileText = "DATEI ";
// The umlaut needs _cp to become a code page 437 byte; texts without it are plain ASCII, which is
// the same in both.
constexpr std::string_view kIsDamagedText = " IST BESCHÄDIGT"_cp;
constexpr std::string_view kCountFileName = "AUFZÄHL"_cp;
constexpr std::string_view kDriveInUseText =
    "DISKETTE WIRD VON EINEM ANDEREN PROGRAMM BENUTZT";
constexpr std::string_view kDiskFullText = "DATENDISKETTE IST VOLL";
constexpr std::string_view kUnexpectedText = "UNERWARTETER FEHLER NR.";

void showCentred(screen::Console& console, const std::string& text) {
  showCentredMessage(console, text, kLongPause);
}

// Shows nothing and does not pause for kNone. Messages that contain a name or a number vary in
// length and so go through showCentred instead of using a fixed position.
void showTrapMessage(RunState& state, TrapMessage message,
                     const base::DeviceError& error) {
  screen::Console& console = state.console;
  switch (message) {
    case TrapMessage::kNone:
      return;
    case TrapMessage::kDriveNotReady:
      showMessage(console, kDriveNotReadyText, kMessageRow, 23, kShortPause);
      return;
    case TrapMessage::kPrinterNotReady:
      showMessage(console, kPrinterNotReadyText, kMessageRow, 24, kLongPause);
      return;
    case TrapMessage::kWriteProtected:
      showMessage(console, kWriteProtectedText, kMessageRow, 21, kLongPause);
      return;
    case TrapMessage::kNoDistribution:
      showMessage(console, kNoDistributionText, kMessageRow, 24, kLongPause);
      return;
    // The name comes from the run's state, not from the error, so monthName must still hold the
    // month being worked on when the trap runs.
    case TrapMessage::kDamagedMonthFile:
      showCentred(console, std::string(kDamagedFileText) + state.monthName +
                               std::string(kIsDamagedText));
      return;
    case TrapMessage::kDamagedCountFile:
      showCentred(console, std::string(kDamagedFileText) +
                               std::string(kCountFileName) +
                               std::string(kIsDamagedText));
      return;
    case TrapMessage::kDamagedFile:
      showCentred(console, std::string(kDamagedFileText) + error.fileName() +
                               std::string(kIsDamagedText));
      return;
    case TrapMessage::kDriveInUse:
      showCentred(console, std::string(kDriveInUseText));
      return;
    case TrapMessage::kDiskFull:
      showCentred(console, std::string(kDiskFullText));
      return;
    case TrapMessage::kUnexpected:
      // The old trap drew an empty box and stopped there; naming the code
      // tells the user something went wrong and what to report.
      showCentred(console, std::string(kUnexpectedText) +
                               base::numberText(error.code()));
      return;
  }
}

}  // namespace

// Scans the rows from the top, so a row for any context placed above a specific one with the same
// code would hide it.
TrapDecision decideTrap(int code, ErrorContext errorContext) {
  for (const TrapRow& row : kTrapTable) {
    // Both tests are needed: an empty optional never equals a real context, so without the first
    // one the kAnyContext rows would never match.
    if (row.code == code &&
        (row.context == kAnyContext || row.context == errorContext)) {
      return row.decision;
    }
  }
  return kUnexpectedDecision;
}

bool trapGoesOn(RunState& state, const base::DeviceError& error) {
  // Happens even when the answer will be false. The rethrown error then reaches handleTrap, which
  // abandons the files a second time.
  state.diskette.abandonAllFiles();
  TrapDecision decision = decideTrap(error.code(), state.errorContext);
  if (decision.outcome != TrapOutcome::kGoOn) return false;
  // Applied only when work goes on. With kFileNotFound under kEntryCount the count becomes 0 and
  // the caller continues; under kContinuationHeadings the old count stays.
  if (decision.clearsCentreCount) state.centres.centreCount = 0;
  return true;
}

TrapOutcome handleTrap(RunState& state, const base::DeviceError& error) {
  state.diskette.abandonAllFiles();
  TrapDecision decision = decideTrap(error.code(), state.errorContext);
  // The context outlives its step, so a later kFileNotFound can still find, say, kSetupHeadings
  // and be told to go on. No dialogue is waiting to continue here, so the decision becomes the
  // main menu with the error number shown, and the centre count is left alone.
  if (decision.outcome == TrapOutcome::kGoOn) decision = kUnexpectedDecision;
  showTrapMessage(state, decision.message, error);
  return decision.outcome;
}

}  // namespace ui
