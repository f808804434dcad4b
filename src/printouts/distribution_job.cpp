#include "printouts/distribution_job.h"

#include <array>
#include <cmath>
#include <optional>

#include "base/cp437.h"
#include "base/format_amount.h"
#include "base/number_text.h"
#include "books/booking_kinds.h"
#include "books/month_journal.h"

namespace printouts {
using namespace base::literals;

namespace {

constexpr std::string_view kTitle =
    "Aufteilung der Betriebsausgaben für:     "_cp;
constexpr std::string_view kRangeOpening = "(Für Kostenstellen "_cp;
constexpr std::string_view kRangeMiddle = " bis ";
constexpr std::string_view kRangeClosing = ")";
constexpr std::string_view kPageLabel = "Seite ";
constexpr std::string_view kPagePicture = "####";
constexpr std::string_view kReceiptLabel = "Beleg";
constexpr std::string_view kCarryOverHead = "ÜBERTRAG;"_cp;
constexpr std::string_view kCarryOverFoot = "ÜBERTRAG"_cp;
constexpr std::string_view kClosingSequence = "\x1b[6w";
// What a PDF of the printout calls itself, before the month's name.
constexpr std::string_view kDocumentTitle = "Verteiler der Betriebsausgaben ";
constexpr int kClosingSequences = 4;

constexpr int kCentresPerBlock = 8;
constexpr int kPageLines = 60;
constexpr int kLinesAfterHeader = 8;
constexpr int kLinesAfterCarryOver = 9;
constexpr int kEmptyLinesAfterFoot = 7;
constexpr int kReceiptColumn = 4;
constexpr int kLabelColumn = 3;
constexpr int kFootRuleColumn = 10;

int headingColumn(int place) { return 15 * place + 1; }
/// An amount text ends in column 15 × place + 9.
int amountColumn(int place, int length) { return 15 * place + 10 - length; }

struct Block {
  int first = 1;
  int last = 0;
  int size() const { return last - first + 1; }
  int place(int centre) const { return centre - first + 1; }
  bool holds(int number) const {
    return number >= first && number < first + kCentresPerBlock;
  }
};

using CentreSums = std::array<double, books::kMaxCentres + 1>;

/// The cost centre a booking counts for in `block`, if any.
std::optional<int> countingCentre(const books::JournalRecord &booking,
                                  const Block &block) {
  std::optional<int> centre =
      books::distributedCentreOf(booking, books::kMaxCentres);
  if (!centre || !block.holds(*centre)) return std::nullopt;
  return centre;
}

/// One block of pages: header, booking lines, page feet, end.
class BlockPrinter {
 public:
  BlockPrinter(printer::Printer &printer, const books::CostCentreTable &table,
               const Block &block, std::string_view monthName, double firstPage,
               CentreSums &sums)
      : printer_(printer),
        table_(table),
        block_(block),
        layout_(distributionLayout(block.size(), monthName)),
        sums_(sums),
        pageNumber_(firstPage) {}

  void printBooking(const books::JournalRecord &booking) {
    if (headerDue_) printHeader();
    printer_.tabTo(kReceiptColumn);
    printer_.printText(booking.receiptNo);
    if (std::optional<int> centre = countingCentre(booking, block_)) {
      base::AmountText amount = base::formatAmount(booking.amount);
      printer_.tabTo(amountColumn(block_.place(*centre), amount.length));
      printer_.printLine(amount.text);
      sums_[*centre] += booking.amount;
    }
    // A booking that does not count leaves its line open; the next tabTo
    // ends it.
    if (++lineCount_ == kPageLines) printFoot();
  }

  void printEnd() {
    printRule('-', kLabelColumn);
    printSums();
    printRule('*', kLabelColumn);
    for (int i = 0; i < kPageLines + 1 - lineCount_; ++i) printer_.printLine();
  }

 private:
  void printHeader() {
    for (int i = 0; i < 3; ++i) printer_.printLine();
    printer_.tabTo(layout_.titleColumn);
    printer_.printLine(layout_.title);
    printer_.tabTo(layout_.titleColumn + 2);
    printer_.printText(
        std::string(kRangeOpening) + base::numberItem(block_.first) +
        std::string(kRangeMiddle) + base::numberItem(block_.last));
    printer_.printLine(kRangeClosing);
    printer_.tabTo(layout_.width - 9);
    printer_.printText(std::string(kPageLabel) +
                       base::formatPicture(pageNumber_, kPagePicture));
    printer_.printLine();
    printer_.printLine();
    printHeadings();
    printRule('-', kLabelColumn);
    printer_.printLine();
    headerDue_ = false;
    lineCount_ = kLinesAfterHeader;
    if (carryOverDue_) {
      printer_.tabTo(kLabelColumn);
      printer_.printLine(kCarryOverHead);
      printSums();
      lineCount_ = kLinesAfterCarryOver;
    }
  }

  // The rows are not ended explicitly: the move to the first place of the
  // next row ends the previous one, so an empty heading line of a block of
  // one cost centre shares its print line with the next.
  void printHeadings() {
    printer_.tabTo(kLabelColumn);
    printer_.printText(kReceiptLabel);
    for (int line = 0; line < books::kHeadingLines; ++line) {
      for (int centre = block_.first; centre <= block_.last; ++centre) {
        printer_.tabTo(headingColumn(block_.place(centre)));
        printer_.printText(table_.centre(centre).headingLine[line]);
      }
    }
  }

  void printFoot() {
    if (printer_.column() > 1) printer_.printLine();
    printRule('-', kFootRuleColumn);
    printer_.tabTo(kLabelColumn);
    printer_.printLine(kCarryOverFoot);
    printSums();
    printRule('*', kLabelColumn);
    headerDue_ = true;
    carryOverDue_ = true;
    pageNumber_ += 1;
    for (int i = 0; i < kEmptyLinesAfterFoot; ++i) printer_.printLine();
  }

  void printSums() {
    for (int centre = block_.first; centre <= block_.last; ++centre) {
      base::AmountText sum = base::formatAmount(sums_[centre]);
      printer_.tabTo(amountColumn(block_.place(centre), sum.length));
      printer_.printText(sum.text);
    }
  }

  // The rule is one character at every column from `from` to the width;
  // the width never reaches the printer's 135 columns, so one tabTo and one
  // run of characters send the same bytes.
  void printRule(char mark, int from) {
    printer_.tabTo(from);
    printer_.printText(std::string(layout_.width - from + 1, mark));
  }

  printer::Printer &printer_;
  const books::CostCentreTable &table_;
  Block block_;
  DistributionLayout layout_;
  CentreSums &sums_;
  double pageNumber_;
  int lineCount_ = 0;
  bool headerDue_ = true;
  bool carryOverDue_ = false;
};

void printBlock(ui::RunState &state, books::MonthJournal &journal,
                long lastBooking, const Block &block,
                std::string_view monthName, double firstPage,
                CentreSums &sums) {
  BlockPrinter printer(state.printer, state.centres, block, monthName,
                       firstPage, sums);
  books::JournalRecord booking;
  for (long r = books::kFirstBookingRecord; r <= lastBooking; ++r) {
    journal.readBooking(r, booking);
    printer.printBooking(booking);
  }
  printer.printEnd();
}

}  // namespace

DistributionLayout distributionLayout(int centresInBlock,
                                      std::string_view monthName) {
  DistributionLayout layout;
  layout.title = std::string(kTitle) + std::string(monthName);
  int length = static_cast<int>(layout.title.size());
  int column = static_cast<int>(std::floor(centresInBlock * 7.5 + 10)) -
               static_cast<int>(std::floor(length * 0.5));
  layout.titleColumn = column < 3 ? 3 : column;
  int tableWidth = centresInBlock * 15 + 10;
  layout.width = length > tableWidth ? length : tableWidth;
  return layout;
}

DistributionOutcome printDistributionJob(ui::RunState &state,
                                         std::string_view monthName,
                                         double firstPage) {
  state.printer.setJobTitle(std::string(kDocumentTitle) +
                            std::string(monthName));
  books::MonthJournal journal =
      books::MonthJournal::openForReading(state.diskette, monthName);
  long lastBooking = journal.lastBooking();
  if (lastBooking < books::kFirstBookingRecord) {
    state.diskette.closeAllFiles();
    return DistributionOutcome::kNoBookings;
  }
  // The sums run on from block 1 into block 2, which adds to and prints
  // only cost centres 9 to 16.
  CentreSums sums{};
  int count = state.centres.centreCount;
  printBlock(state, journal, lastBooking,
             Block{1, count < kCentresPerBlock ? count : kCentresPerBlock},
             monthName, firstPage, sums);
  if (count > kCentresPerBlock) {
    printBlock(state, journal, lastBooking, Block{kCentresPerBlock + 1, count},
               monthName, firstPage, sums);
  }
  state.diskette.closeAllFiles();
  state.printer.printLine();
  for (int i = 0; i < kClosingSequences; ++i) {
    state.printer.printText(kClosingSequence);
  }
  // A printer that fails on the last lines fails the printout, not what
  // the dialogue does next.
  state.printer.flush();
  return DistributionOutcome::kPrinted;
}

}  // namespace printouts
