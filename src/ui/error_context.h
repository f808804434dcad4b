// Which planned failure the error trap expects: a dialogue sets its context
// in the RunState right before the step whose failure has a planned
// outcome, and it stays set, through the trap and the main menu, until
// another dialogue sets its own. The trap's table (error_trap.cpp) says
// what each context means for each error code; most codes mean the same in
// every context.
#pragma once

namespace ui {

enum class ErrorContext {
  /// Deleting a month journal; also the context a run starts in.
  kMonthDeletion,
  /// Journal entry reads the cost-centre count.
  kEntryCount,
  /// Journal entry reads the short names.
  kEntryShortNames,
  /// Cost-centre setup reads the headings.
  kSetupHeadings,
  /// The diskette continuation reads the full diskette's headings.
  kContinuationHeadings,
  /// The printed distribution, from loading its cost centres to its end.
  kDistribution,
  /// Short-name entry reads the short names.
  kSetupShortNames,
  /// The printed journal, from opening the month journal to its end.
  kJournalPrint,
};

/// The context before any dialogue has set one.
inline constexpr ErrorContext kStartContext = ErrorContext::kMonthDeletion;

}  // namespace ui
