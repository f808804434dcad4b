/*
 * Takes the operator through the fields of one booking and leaves the accepted answers in the
 * draft. askFields calls one function per field in a fixed order, and later fields build on
 * earlier ones: the VAT amount is computed from the amount and key just accepted, and the cost
 * centre is asked only when the kind turns out to be an expenditure. The draft outlives a pass, so
 * what it holds serves as the default when the operator only presses Enter.
 */
#include "entry/entry_fields.h"

#include <string>

#include "base/cp437.h"
#include "base/number_text.h"
#include "books/amount_input.h"
#include "books/vat.h"
#include "entry/entry_screen.h"
#include "entry/vat_legend.h"
#include "ui/error_frame.h"

namespace entry {
using namespace base::literals;

namespace {

constexpr std::string_view kKindMessage = " Einnahme/Ausgabe (E/A) ";
constexpr std::string_view kCentreMessage = "Stelle nicht angelegt";
// With its four trailing blanks the label is 19 characters long, so a key appended to it from
// column 1 begins in column 20, which is kAnswerColumn.
constexpr std::string_view kExpenditureLabel = "Art der Ausgabe    ";

constexpr int kVatKeyMessageColumn = 40;
constexpr int kFrameMessageColumn = 48;

std::string blanks(int count) { return std::string(count, ' '); }

std::string readAt(screen::Console &console, int row, int column) {
  console.setCursor(row, column);
  return console.readLine();
}

/// `width` blanks at the answer's place, then the value.
void showAnswer(screen::Console &console, int row, int width,
                std::string_view value) {
  // The blanks go first, or a shorter value would leave the end of a longer typed answer standing
  // behind it.
  console.writeAt(row, kAnswerColumn, blanks(width));
  console.writeAt(row, kAnswerColumn, value);
}

// The frame stays up until the caller removes it with ui::clearErrorFrame, so the message can
// still be read while the next answer is typed.
void showFrameMessage(screen::Console &console, int column,
                      std::string_view message) {
  ui::showErrorFrame(console);
  console.writeAt(ui::kErrorFrameMessageRow, column, message);
}

/// False when the operator ends the dialogue. An empty answer keeps the
/// date unchecked, so the first booking of a run may carry an empty one.
bool askDate(const FieldContext &f) {
  for (;;) {
    std::string answer = readAt(f.console, kDateRow, kAnswerColumn);
    if (answer.empty()) {
      f.console.writeAt(kDateRow, kAnswerColumn, f.draft.date);
      return true;
    }
    if (answer == "E" || answer == "e") return false;
    double day = base::numberValue(answer);
    // Only the number value is tested; the draft keeps the answer as typed.
    if (day >= 1 && day <= 31) {
      f.draft.date = answer;
      return true;
    }
    f.console.writeAt(kDateRow, kAnswerColumn, blanks(11));
  }
}

void askReceipt(const FieldContext &f) {
  std::string answer = readAt(f.console, kReceiptRow, kAnswerColumn);
  if (!answer.empty()) f.draft.receipt = answer;
  showAnswer(f.console, kReceiptRow, 28, f.draft.receipt);
}

// Returns only when the draft's text has a readable value other than zero. An empty answer is
// replaced by the kept text and takes the same check; after a stored booking that text is empty
// too, so Enter alone just brings the question again.
void askAmount(const FieldContext &f) {
  for (;;) {
    std::string answer = readAt(f.console, kAmountRow, kAnswerColumn);
    if (answer.empty()) {
      answer = f.draft.amountText;
      f.console.writeAt(kAmountRow, kAnswerColumn, answer);
    }
    std::optional<double> value = books::amountValue(answer);
    if (!answer.empty() && value && *value != 0) {
      f.draft.amountText = answer;
      showAnswer(f.console, kAmountRow, 21, answer);
      return;
    }
    f.console.writeAt(kAmountRow, kAnswerColumn, blanks(14));
  }
}

void askVatKey(const FieldContext &f) {
  std::string answer = readAt(f.console, kVatKeyRow, kAnswerColumn);
  if (answer.empty()) {
    f.console.writeAt(kVatKeyRow, kAnswerColumn, f.draft.vatKey);
  } else {
    f.draft.vatKey = answer;
  }
  // A key kept from the draft passes through this test as well. Inside the loop an empty answer
  // replaces the refused key instead of keeping it.
  while (!books::isVatKey(f.draft.vatKey)) {
    showFrameMessage(f.console, kVatKeyMessageColumn, vatKeyMessage(f.rates));
    f.draft.vatKey = readAt(f.console, kVatKeyRow, kAnswerColumn);
    showAnswer(f.console, kVatKeyRow, 26, f.draft.vatKey);
    ui::clearErrorFrame(f.console);
  }
  showAnswer(f.console, kVatKeyRow, 17, f.draft.vatKey);
}

void showVatAmount(screen::Console &console, double vat) {
  console.writeAt(kAmountRow, kVatAmountColumn, blanks(20));
  console.writeAt(kAmountRow, kVatAmountColumn, base::numberText(vat));
}

/// The computed VAT, offered for correction. A hand-typed amount is
/// refused (erased and asked again) only where the amount field would
/// refuse it too: both a point and a comma, or out of the file's range.
void askVatAmount(const FieldContext &f) {
  // Counts passes, including those the operator does not confirm afterwards. runJournalEntry sets
  // it to 0, so the test for 1 below holds only in the first pass of a run.
  ++f.keyCount;
  // Dereferencing is allowed because askAmount has just left a text that amountValue can read;
  // asking the VAT first would break this.
  double vat = books::computeVat(*books::amountValue(f.draft.amountText),
                                 f.draft.vatKey, f.rates);
  if (f.keyCount == 1 && f.draft.vatByHand) {
    // The single-precision amount of a booking that was not stored: back
    // to whole cents, or the record would carry 12.350000381...
    vat = books::roundToCents(f.draft.handVat);
  }
  f.console.writeAt(kAmountRow, kVatAmountColumn, base::numberText(vat));
  for (;;) {
    std::string answer = readAt(f.console, kAmountRow, kVatAmountColumn + 1);
    if (answer.empty()) break;
    if (std::optional<double> typed = books::amountValue(answer)) {
      vat = books::roundToCents(*typed);
      f.draft.handVat = static_cast<float>(vat);
      // While this is set, bookingOf stores a blank in place of the VAT key, since the amount was
      // not computed from it.
      f.draft.vatByHand = true;
      break;
    }
    showVatAmount(f.console, vat);
  }
  showVatAmount(f.console, vat);
  f.draft.vatAmount = vat;
}

void askKind(const FieldContext &f) {
  std::string answer = readAt(f.console, kKindRow, kAnswerColumn);
  if (!answer.empty()) f.draft.kind = answer;
  // The comparison is exact: a small "a" brings up the message. Only "E" or "A" leaves the loop,
  // and askAllocationKey relies on that when it looks for "A".
  while (f.draft.kind != "E" && f.draft.kind != "A") {
    showFrameMessage(f.console, kFrameMessageColumn, kKindMessage);
    f.draft.kind = readAt(f.console, kKindRow, kAnswerColumn);
    showAnswer(f.console, kKindRow, 27, f.draft.kind);
    ui::clearErrorFrame(f.console);
  }
  showAnswer(f.console, kKindRow, 16, f.draft.kind);
}

// The draft's former text is not offered, so after an unconfirmed pass it must be typed again.
void askText(const FieldContext &f) {
  std::string answer;
  while (answer.empty()) answer = readAt(f.console, kTextRow, kAnswerColumn);
  f.draft.text = answer;
  showAnswer(f.console, kTextRow, 38, answer);
}

void askAssignment(const FieldContext &f) {
  std::string answer = readAt(f.console, kAssignmentRow, kAnswerColumn);
  if (answer.empty()) return;
  f.draft.assignment = answer;
  showAnswer(f.console, kAssignmentRow, 21, answer);
}

/// Asked for an expenditure only; a receipt keeps whatever key it has.
/// Without cost centres every answer becomes "*".
void askAllocationKey(const FieldContext &f) {
  if (f.draft.kind != "A") {
    f.console.writeAt(kAllocationRow, 1, blanks(31));
    return;
  }
  f.console.writeAt(kAllocationRow, 1,
                    std::string(kExpenditureLabel) + f.draft.allocationKey);
  for (;;) {
    std::string answer = readAt(f.console, kAllocationRow, kAnswerColumn);
    if (!answer.empty()) f.draft.allocationKey = answer;
    showAnswer(f.console, kAllocationRow, 18, f.draft.allocationKey);
    // With no centres the first answer ends the loop, because isCentreAnswer would refuse
    // everything for a count of 0.
    if (f.centreCount == 0 ||
        isCentreAnswer(f.draft.allocationKey, f.centreCount)) {
      break;
    }
    showFrameMessage(f.console, kFrameMessageColumn, kCentreMessage);
  }
  ui::clearErrorFrame(f.console);
  if (f.centreCount == 0) f.draft.allocationKey = "*";
}

}  // namespace

// For "1.5" the whole answer is 1.5 but its first two characters give 1, so it is refused at once.
// A fraction such as ".5" agrees with its own start, yet equals no k in the loop.
bool isCentreAnswer(std::string_view answer, int centreCount) {
  double value = base::numberValue(answer);
  if (base::numberValue(answer.substr(0, 2)) != value) return false;
  for (int k = 1; k <= centreCount; ++k) {
    if (value == k) return true;
  }
  return false;
}

FieldsOutcome askFields(const FieldContext &f) {
  // The label of the previous expenditure must go before the new kind is known; clearAfterStoring
  // stops at the assignment row and leaves this one alone.
  f.console.writeAt(kAllocationRow, 1, blanks(30));
  // An ending "E" leaves the draft untouched by this pass, as the date is the first field and is
  // stored only when accepted.
  if (!askDate(f)) return FieldsOutcome::kEndOfEntry;
  askReceipt(f);
  askAmount(f);
  askVatKey(f);
  askVatAmount(f);
  askKind(f);
  askText(f);
  askAssignment(f);
  askAllocationKey(f);
  return FieldsOutcome::kComplete;
}

}  // namespace entry
