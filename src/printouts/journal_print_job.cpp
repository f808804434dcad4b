/*
 * Prints one month's bookings as a paged table with carry-overs, in a single pass over the
 * records. The job function reads one record at a time and hands it to a printout object, which
 * keeps the page number, the line counter and the running totals between calls. A full sheet only
 * marks a header as pending; it is printed when another booking really follows, so a month that
 * ends exactly on a full sheet gets no further header. The end block comes last and draws on the
 * same totals as the carry-overs.
 */
#include "printouts/journal_print_job.h"

#include <array>
#include <string>

#include "base/cp437.h"
#include "base/format_amount.h"
#include "base/number_text.h"
#include "books/journal_totals.h"
#include "books/month_journal.h"

namespace printouts {
using namespace base::literals;

namespace {

constexpr std::string_view kHeading =
    " K a s s a j o u r n a l  f ü r  :   "_cp;
constexpr std::string_view kPageLabel = "Seite";
constexpr std::string_view kPagePicture = "###";
constexpr std::string_view kReceiptsLabel = "Einnahmen";
constexpr std::string_view kExpendituresLabel = "Ausgaben";
constexpr std::string_view kCarryOverLabel = "ÜBERTRAG"_cp;
constexpr std::string_view kNetTurnoverLabel = "(Umsatz ohne MWST :";
constexpr std::string_view kNetTurnoverPicture = "########.## )";
constexpr std::string_view kBalanceLabel = "SALDO";
// What a PDF of the printout calls itself, before the month's name.
constexpr std::string_view kDocumentTitle = "Kassajournal ";

struct ColumnTitle {
  int column;
  std::string_view text;
};
constexpr std::array<ColumnTitle, 10> kColumnTitles = {{{10, "Datum"},
                                                        {19, "Beleg"},
                                                        {26, "Text"},
                                                        {52, "MWSt"},
                                                        {65, "Entgeld"},
                                                        {87, "VST"},
                                                        {99, "Entgeld"},
                                                        {110, "U-Schl."},
                                                        {119, "Kenn."},
                                                        {125, "A-Schl."}}};

constexpr int kHeadingColumn = 40;
constexpr int kPageLabelColumn = 115;
// The label line is printed in double width, so these stand above their
// column pairs at twice the column on paper.
constexpr int kReceiptsLabelColumn = 27;
// Doubled, 45 comes out near column 90 on paper, above the expenditure columns titled at 87 and
// 99.
constexpr int kExpendituresLabelColumn = 45;

constexpr int kLeftColumn = 10;  // date, rules, labels
constexpr int kReceiptNoColumn = 19;
constexpr int kTextColumn = 26;
constexpr int kVatKeyColumn = 112;
constexpr int kAssignmentColumn = 121;
constexpr int kAllocationKeyColumn = 128;
constexpr int kNetTurnoverColumn = 30;
constexpr int kBalanceLabelColumn = 55;
// Amounts end in these columns.
constexpr int kReceiptVatEnd = 57;
constexpr int kReceiptAmountEnd = 73;
constexpr int kExpenseVatEnd = 89;
constexpr int kExpenseAmountEnd = 105;
constexpr int kRuleLength = 122;  // columns 10 to 131

// 11 header lines (12 with the carry-over line), bookings up to line 63,
// then the 9 lines of the page-end block: 72 lines a sheet.
constexpr int kHeaderLines = 11;
// Compared with the line counter, which starts at 11 on the first sheet and at 12 on later ones:
// 63 - 11 = 52 bookings, then 63 - 12 = 51.
constexpr int kFullSheet = 63;
constexpr int kEmptyLinesAfterPageEnd = 6;

class JournalPrintout {
 public:
  JournalPrintout(printer::Printer &printer, std::string_view monthName,
                  double firstPage)
      : printer_(printer), monthName_(monthName), page_(firstPage) {}

  // Prints the fields in rising column order, because a move to a column already passed goes to
  // the next line. A field inserted out of order would break the line and upset the line count.
  void printBooking(long recordNumber, const books::JournalRecord &booking) {
    printer_.tabTo(kLeftColumn);
    printer_.printText(booking.date);
    printer_.tabTo(kReceiptNoColumn);
    printer_.printText(booking.receiptNo);
    printer_.tabTo(kTextColumn);
    printer_.printText(booking.text);
    // Decides which pair of amount columns is filled: a receipt ends its amounts in columns 57 and
    // 73, any other booking in 89 and 105. The other pair stays blank.
    bool receipt = books::isReceipt(booking);
    printAmount(receipt ? kReceiptVatEnd : kExpenseVatEnd, booking.vatAmount);
    printAmount(receipt ? kReceiptAmountEnd : kExpenseAmountEnd,
                booking.amount);
    // Has to stand before the full-sheet check below, so that a carry-over printed after this line
    // already includes this booking.
    totals_.add(recordNumber, booking);
    printer_.tabTo(kVatKeyColumn);
    printer_.printText(booking.vatKey);
    printer_.tabTo(kAssignmentColumn);
    printer_.printText(booking.assignment);
    printer_.tabTo(kAllocationKeyColumn);
    printer_.printLine(booking.allocationKey);
    // Counts the line just ended. On the first sheet the 52nd booking raises the counter from 62
    // to 63 and closes the sheet.
    if (++lineCounter_ == kFullSheet) printCarryOver();
  }

  bool headerPending() const { return headerPending_; }

  // Prints exactly the 11 lines that kHeaderLines counts; a line added or removed here must change
  // that constant too, or the sheets drift against the paper. The running totals are left alone.
  void printPageHeader() {
    for (int i = 0; i < 3; ++i) printer_.printLine();
    printer_.tabTo(kHeadingColumn);
    printer_.printText(kHeading);
    printer_.printText(std::string(1, printer::kDoubleWidth));
    printer_.printText(monthName_);
    printer_.printLine(std::string(1, printer::kCondensed));
    printer_.tabTo(kPageLabelColumn);
    printer_.printText(kPageLabel);
    printer_.printLine(base::formatPicture(page_, kPagePicture));
    printer_.printLine();
    printer_.printText(std::string(1, printer::kDoubleWidth));
    printer_.tabTo(kReceiptsLabelColumn);
    printer_.printText(kReceiptsLabel);
    printer_.tabTo(kExpendituresLabelColumn);
    printer_.printText(kExpendituresLabel);
    printer_.printLine(std::string(1, printer::kCondensed));
    printer_.printLine();
    printer_.printLine();
    for (const ColumnTitle &title : kColumnTitles) {
      printer_.tabTo(title.column);
      printer_.printText(title.text);
    }
    printer_.printLine();
    printRule('-');
    printer_.printLine();
    lineCounter_ = kHeaderLines;
    headerPending_ = false;
    if (carryOver_) {
      // Left open: the first tabTo of the next booking ends the line.
      printCarryOverLine();
      lineCounter_ = kHeaderLines + 1;
    }
  }

  // Closes a full sheet with the totals so far. Rule, carry-over line, second rule and six empty
  // lines make 9, and 63 + 9 = 72, so the next header starts at the top of a sheet without a form
  // feed.
  void printCarryOver() {
    printRule('-');
    printCarryOverLine();
    printer_.printLine();
    printRule('*');
    printer_.printLine();
    page_ += 1;
    headerPending_ = true;
    carryOver_ = true;
    for (int i = 0; i < kEmptyLinesAfterPageEnd; ++i) printer_.printLine();
  }

  // The totals have run on across all sheets, so the figures here cover the whole month and not
  // just the last page.
  void printEndBlock() {
    printRule('-');
    printTotals();  // its first move ends the rule's line
    printer_.printLine();
    printer_.printLine();
    printer_.tabTo(kLeftColumn);
    printer_.printText(kNetTurnoverLabel);
    printer_.tabTo(kNetTurnoverColumn);
    printer_.printLine(
        base::formatPicture(totals_.netTurnover(), kNetTurnoverPicture));
    printer_.tabTo(kBalanceLabelColumn);
    printer_.printText(kBalanceLabel);
    printAmount(kReceiptAmountEnd, totals_.balance());
    printer_.printLine();
    printRule('*');
    printer_.printLine();
    printer_.printLine();
    printer_.printLine();
  }

 private:
  // Sets an amount flush right by counting back from its last column: a text of length 8 that ends
  // in column 73 starts in 73 + 1 - 8 = 66.
  void printAmount(int endColumn, double amount) {
    base::AmountText amountText = base::formatAmount(amount);
    printer_.tabTo(endColumn + 1 - amountText.length);
    printer_.printText(amountText.text);
  }

  void printTotals() {
    printAmount(kReceiptVatEnd, totals_.incomeVat);
    printAmount(kReceiptAmountEnd, totals_.incomeGross);
    printAmount(kExpenseVatEnd, totals_.expenseVat);
    printAmount(kExpenseAmountEnd, totals_.expenseGross);
  }

  void printCarryOverLine() {
    printer_.tabTo(kLeftColumn);
    printer_.printText(kCarryOverLabel);
    printTotals();
  }

  // Without a line end: the caller or the next move ends it.
  void printRule(char character) {
    printer_.tabTo(kLeftColumn);
    printer_.printText(std::string(kRuleLength, character));
  }

  printer::Printer &printer_;
  // Only a view: the text behind it must outlive the printout object.
  std::string_view monthName_;
  double page_;
  int lineCounter_ = 0;
  // True from the start, so that the first booking brings the first header; later only a full
  // sheet sets it again.
  bool headerPending_ = true;
  // Once set it stays set, so every sheet after the first opens with the carry-over line.
  bool carryOver_ = false;
  books::JournalTotals totals_;
};

}  // namespace

bool printJournalJob(ui::RunState &state, std::string_view monthName,
                     double firstPage) {
  state.errorContext = ui::ErrorContext::kJournalPrint;
  state.printer.setJobTitle(std::string(kDocumentTitle) +
                            std::string(monthName));
  auto journal = books::MonthJournal::openForReading(state.diskette, monthName);
  JournalPrintout printout(state.printer, monthName, firstPage);
  long last = journal.lastBooking();
  if (last < books::kFirstBookingRecord) {
    state.diskette.closeAllFiles();
    return false;
  }
  books::JournalRecord booking;
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    if (printout.headerPending()) printout.printPageHeader();
    journal.readBooking(r, booking);
    printout.printBooking(r, booking);
  }
  printout.printEndBlock();
  // Closed before the form feed and the flush, so a printer failure in either finds no file open.
  state.diskette.closeAllFiles();
  state.printer.printLine(std::string(1, printer::kFormFeed));
  // A printer that fails on the last lines fails the printout, not what
  // the dialogue does next.
  state.printer.flush();
  return true;
}

}  // namespace printouts
