/*
 * Lists a month's bookings on the console, with run() leading from the month question over the
 * headings and the records to the end block. The totals and the line counter are shared by the
 * steps: listBooking advances both, changePage prints the totals as the carry-over and resets only
 * the counter, and the end block prints the same totals as column sums and balance. Rows are built
 * from left to right by tabs, so the steps depend on where the cursor was left.
 */
#include "listing/journal_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_text.h"
#include "books/journal_totals.h"
#include "books/month_journal.h"
#include "ui/message_box.h"
#include "ui/month_prompt.h"
#include "ui/screen_colours.h"

namespace listing {
using namespace base::literals;

namespace {

// One leading blank more than kPageTitle: from column 25 the letters start at column 27 here and
// at 26 on later pages.
constexpr std::string_view kFirstTitle = "  K A S S A J O U R N A L ";
constexpr std::string_view kPageTitle = " K A S S A J O U R N A L ";
constexpr std::string_view kReceiptsLabel = "Einnahmen";
constexpr std::string_view kExpendituresLabel = "Ausgaben";
constexpr std::string_view kCarryOverLabel = "Übertrag"_cp;
constexpr std::string_view kColumnTotalsLabel = "Einzelsummen (inkl)";
constexpr std::string_view kBalanceLabel = "SALDO";
constexpr std::string_view kNextPagePrompt = "Weiter mit Eingabetaste";
constexpr std::string_view kLastPagePrompt = "Weiter mit Eingabetaste ";
// Eleven characters, so amounts that fit, starting at columns 31, 43, 56 and 68, end at 41, 53, 66
// and 78, clear of the next column and within the 79 of the rule.
constexpr std::string_view kAmountPicture = "########.##";

struct ColumnTitle {
  int column;
  std::string_view text;
};
constexpr std::array<ColumnTitle, 6> kColumnTitles = {{{1, "DATUM"},
                                                       {9, "BELEG"},
                                                       {16, "TEXT"},
                                                       {38, "MWST"},
                                                       {47, "ENTGELD"},
                                                       {64, "VST"}}};
constexpr int kLastTitleColumn = 72;
// The first page's last title carries a blank, so its bar reaches column 79.
constexpr std::string_view kFirstPageLastTitle = "ENTGELD ";
constexpr std::string_view kLaterPageLastTitle = "ENTGELD";

constexpr int kTitleColumn = 25;
constexpr int kReceiptsLabelColumn = 41;
constexpr int kExpendituresLabelColumn = 65;
constexpr int kReceiptNoColumn = 9;
constexpr int kTextColumn = 16;
constexpr int kReceiptVatColumn = 31;
constexpr int kReceiptAmountColumn = 43;
constexpr int kExpenseVatColumn = 56;
constexpr int kExpenseAmountColumn = 68;
constexpr int kPromptRow = 24;
constexpr int kRuleLength = 79;
// From column 16 this ends at column 53, the last column of the balance, which starts at 43.
constexpr int kBalanceRuleLength = 38;

// The line counter starts so that a page is full at 15: 8 bookings on the
// first page (rows 7 to 14), 10 on every later one (rows 10 to 19).
constexpr int kFirstPageCounter = 7;
constexpr int kLaterPageCounter = 5;
constexpr int kFullPage = 15;

// Keeps references into the run state and must not outlive it; showJournal makes one for a single
// listing and drops it.
class ScreenListing {
 public:
  explicit ScreenListing(ui::RunState &state)
      : state_(state), console_(state.console) {}

  void run() {
    totals_ = books::JournalTotals{};
    console_.clearScreen();
    ui::setColor(console_, ui::kTitleColor);
    console_.writeLineAt(1, kTitleColumn, kFirstTitle);
    ui::setColor(console_, ui::kTextColor);
    if (!ui::askMonth(state_)) return;
    auto journal =
        books::MonthJournal::openForReading(state_.diskette, state_.monthName);
    drawHeadings(3, kFirstPageLastTitle);
    // With labels on row 3, titles on 4 and the rule on 5, this blank line is row 6 and the first
    // booking lands on row 7.
    console_.writeLine();
    long last = journal.lastBooking();
    if (last < books::kFirstBookingRecord) {
      // Closed here because this way out never reaches writeEndBlock, which closes the files after
      // a full listing.
      state_.diskette.closeAllFiles();
      ui::showNoEntriesNotice(state_);
      return;
    }
    lineCounter_ = kFirstPageCounter;
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      listBooking(r, journal.readBooking(r));
    }
    writeEndBlock();
  }

 private:
  // The two labels on `row`, the column titles on the blue bar below them
  // and the rule under the titles.
  void drawHeadings(int row, std::string_view lastTitle) {
    ui::setColor(console_, ui::kTitleColor);
    console_.writeLineAt(row, kReceiptsLabelColumn, kReceiptsLabel);
    console_.writeLineAt(row, kExpendituresLabelColumn, kExpendituresLabel);
    ui::setColor(console_, ui::kHighlightColor);
    console_.setCursor(row + 1, 1);
    for (const ColumnTitle &title : kColumnTitles) {
      console_.tabTo(title.column);
      console_.writeText(title.text);
    }
    console_.tabTo(kLastTitleColumn);
    console_.writeLine(lastTitle);
    console_.writeLine(std::string(kRuleLength, '-'));
    ui::setColor(console_, ui::kTextColor);
  }

  void writeAmount(int column, double amount) {
    console_.tabTo(column);
    console_.writeText(base::formatPicture(amount, kAmountPicture));
  }

  // Continues the row the caller has begun with a label, so the label must end before column 31:
  // "Übertrag" from column 16 ends at 23.
  void writeTotals() {
    writeAmount(kReceiptVatColumn, totals_.incomeVat);
    writeAmount(kReceiptAmountColumn, totals_.incomeGross);
    writeAmount(kExpenseVatColumn, totals_.expenseVat);
    writeAmount(kExpenseAmountColumn, totals_.expenseGross);
    console_.writeLine();
  }

  void listBooking(long recordNumber, const books::JournalRecord &booking) {
    ui::setColor(console_, ui::kTextColor);
    console_.writeText(booking.date);
    console_.tabTo(kReceiptNoColumn);
    console_.writeText(booking.receiptNo);
    console_.tabTo(kTextColumn);
    console_.writeText(booking.text);
    // A receipt fills the left pair of amount columns and leaves the right pair empty; whatever
    // isReceipt rejects goes to the right pair.
    if (books::isReceipt(booking)) {
      writeAmount(kReceiptVatColumn, booking.vatAmount);
      writeAmount(kReceiptAmountColumn, booking.amount);
    } else {
      writeAmount(kExpenseVatColumn, booking.vatAmount);
      writeAmount(kExpenseAmountColumn, booking.amount);
    }
    console_.writeLine();
    // Added before the page can turn, so that the carry-over includes the last booking above it.
    totals_.add(recordNumber, booking);
    // The page turns as soon as it is full, not when another booking comes: a month of exactly 8
    // bookings shows its end block on a second page, below the carry-over.
    if (++lineCounter_ == kFullPage) changePage();
  }

  void changePage() {
    ui::setColor(console_, ui::kTextColor);
    console_.writeLine(std::string(kRuleLength, '-'));
    console_.writeText(kCarryOverLabel);
    // No booking is added between this line and the one at the next page's head, so both show
    // equal sums, counted from the start of the month.
    writeTotals();
    console_.writeLine(std::string(kRuleLength, '-'));
    console_.writeText(std::string(1, screen::kBell));
    console_.setCursor(kPromptRow, 1);
    // Holds the full page until the line is entered; what was typed is ignored.
    console_.readLine(kNextPagePrompt);
    console_.writeText(std::string(1, screen::kClearScreenByte));
    ui::setColor(console_, ui::kTitleColor);
    console_.writeLineAt(1, kTitleColumn, kPageTitle);
    // One row lower than on the first page: the rule falls on row 6, the carry-over on row 8
    // between two blank lines, and the bookings start at row 10.
    drawHeadings(4, kLaterPageLastTitle);
    console_.writeLine();
    console_.tabTo(kTextColumn);
    console_.writeText(kCarryOverLabel);
    writeTotals();
    console_.writeLine();
    lineCounter_ = kLaterPageCounter;
  }

  void writeEndBlock() {
    ui::setColor(console_, ui::kTextColor);
    console_.writeLine();
    console_.writeLine(std::string(kRuleLength, '-'));
    console_.writeText(kColumnTotalsLabel);
    writeTotals();
    console_.writeLine(std::string(kRuleLength, '_'));
    console_.writeLine();
    console_.tabTo(kTextColumn);
    console_.writeText(kBalanceLabel);
    writeAmount(kReceiptAmountColumn, totals_.balance());
    console_.writeLine();
    console_.tabTo(kTextColumn);
    console_.writeLine(std::string(kBalanceRuleLength, '='));
    console_.setCursor(kPromptRow, 1);
    console_.readLine(kLastPagePrompt);
    ui::setColor(console_, ui::kTextColor);
    state_.diskette.closeAllFiles();
  }

  ui::RunState &state_;
  screen::Console &console_;
  books::JournalTotals totals_;
  // Counts towards kFullPage and is no screen row; run() sets it before the first booking.
  int lineCounter_ = 0;
};

}  // namespace

void showJournal(ui::RunState &state) { ScreenListing(state).run(); }

}  // namespace listing
