/*
 * Prints cash journals into a memory sink and checks them in three ways: whole against golden
 * files, sheet by sheet for page structure, and line by line for single amounts. The dialogue
 * tests queue the printer, month and page answers before starting the print, while the job tests
 * call the printing step directly, without keys. Further cases make the diskette or the printer
 * fail and check how far the program got, through the error context, the unread keys and the count
 * of diskette operations. The totals behind the end block are also tested alone, without any
 * printing.
 */
#include "printouts/journal_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "books/journal_totals.h"
#include "printer/printer.h"
#include "printouts/condensed_print.h"
#include "printouts/journal_print_job.h"
#include "support/dialogue_rig.h"
#include "support/failing_printer_sink.h"
#include "support/golden_file.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/printer_text.h"
#include "support/scripted_backend.h"
#include "ui/error_trap.h"

namespace {
using namespace base::literals;

// The printed lines, split at CR LF.
std::vector<std::string> linesOf(const std::string &bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // A rest after the last CR LF is added only if it has bytes, so a printout that ends in CR LF
  // gives as many entries as it has line ends.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

bool startsWith(const std::string &text, std::string_view prefix) {
  // With a start position of 0, `rfind` can match at the very beginning only and does not search
  // the rest of the text.
  return text.rfind(prefix, 0) == 0;
}

const std::string kRule = std::string(9, ' ') + std::string(122, '-');
const std::string kStarRule = std::string(9, ' ') + std::string(122, '*');
// Converted to CP437, where Ü is one byte, the label is 9 + 8 = 17 bytes long. The end block check
// uses that length to cut off the label and compare the amounts behind it.
const std::string kCarryOverLabel =
    std::string(9, ' ') + base::utf8ToCp437("ÜBERTRAG").value();

class JournalPrintTest : public testing::Test, protected support::DialogueRig {
 protected:
  void printMarch(int count, bool withCarryOver, std::string_view page = "12") {
    // Replaces the month file and queues a fresh set of answers, so it can be called again within
    // one test. The sink is not cleared here; a caller that loops has to do that first. The
    // default page 12 is the number the sheet test counts up from.
    diskette.setFile("MÄRZ", fixture::cycleMonthFile(count, withCarryOver));
    backend.line("").line("3").line(page);
    printouts::printJournal(state);
  }
};

struct GoldenCase {
  int bookings;
  bool withCarryOver;
  const char *golden;
};

class JournalPrintGolden : public JournalPrintTest,
                           public testing::WithParamInterface<GoldenCase> {};

TEST_P(JournalPrintGolden, BytesMatchTheExpectedPrintout) {
  printMarch(GetParam().bookings, GetParam().withCarryOver);
  EXPECT_TRUE(support::matchesGolden(GetParam().golden,
                                     support::printerText(sink.bytes())));
  EXPECT_EQ("Kassajournal MÄRZ"_cp, sink.title());
  // The context stays set after a successful print; this function does not put it back.
  EXPECT_EQ(ui::ErrorContext::kJournalPrint, state.errorContext);
  EXPECT_EQ(0, diskette.openFileCount());
  EXPECT_EQ(135, printer.width());
  // No key may be left over: a remaining one would mean that a prompt was skipped.
  EXPECT_EQ(0u, backend.keysLeft());
}

// 9: the carry-over booking stays in the totals and the balance but not
// in the net turnover.
INSTANTIATE_TEST_SUITE_P(
    Months, JournalPrintGolden,
    testing::Values(GoldenCase{1, false, "journal_print_1.txt"},
                    GoldenCase{8, false, "journal_print_8.txt"},
                    GoldenCase{9, true, "journal_print_9.txt"},
                    GoldenCase{18, false, "journal_print_18.txt"}));

// Splits a printout into its sheets and checks each sheet's structure.
class Sheets {
 public:
  explicit Sheets(const std::string &bytes) : lines_(linesOf(bytes)) {}
  const std::vector<std::string> &lines() const { return lines_; }
  // Line numbers count from 1, as on paper. `at` throws for 0 as well as for a number past the
  // end, so a printout that is too short fails the test and does not read outside the vector.
  const std::string &line(std::size_t number) const {
    return lines_.at(number - 1);
  }
  /// Booking lines between two line numbers (from 1, inclusive).
  int bookingsBetween(std::size_t first, std::size_t last) const {
    int count = 0;
    for (std::size_t n = first; n <= last; ++n) {
      // Every booking of the fixture begins with a date digit.
      count += line(n).size() > 9 &&
               std::isdigit(static_cast<unsigned char>(line(n)[9]));
    }
    return count;
  }

 private:
  std::vector<std::string> lines_;
};

// `perSheet` lists the sheets that have a header. The flag is true when the last of them is full,
// as with 52 or 52 + 51 = 103 bookings, so that the end block moves to a further sheet.
struct SheetCase {
  int bookings;
  std::vector<int> perSheet;
  bool endBlockOnOwnSheet;
};

class JournalPrintSheets : public JournalPrintTest,
                           public testing::WithParamInterface<SheetCase> {};

TEST_P(JournalPrintSheets, SeventyTwoLinesPerSheetAndEveryCarryOverRepeated) {
  printMarch(GetParam().bookings, true);
  Sheets sheets(sink.bytes());
  const std::vector<int> &perSheet = GetParam().perSheet;
  // Counts the sheets that end in a carry-over foot. When the end block shares the last sheet,
  // that sheet has no foot and is left out.
  std::size_t fullSheets =
      GetParam().endBlockOnOwnSheet ? perSheet.size() : perSheet.size() - 1;
  for (std::size_t s = 0; s < perSheet.size(); ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    std::size_t top = s * 72;
    // The page number has three places, so the two-digit numbers used here have one blank before
    // them.
    EXPECT_EQ(std::string(114, ' ') + "Seite" + (s + 12 < 100 ? " " : "") +
                  std::to_string(s + 12),
              sheets.line(top + 5));
    EXPECT_EQ(kRule, sheets.line(top + 11));
    std::size_t firstBooking = top + 12;
    if (s > 0) {
      // The carry-over line under the header repeats the previous foot.
      EXPECT_EQ(sheets.line(top - 72 + 65), sheets.line(top + 12));
      firstBooking = top + 13;
    }
    if (s < fullSheets) {
      EXPECT_EQ(perSheet[s], sheets.bookingsBetween(firstBooking, top + 63));
      EXPECT_EQ(kRule, sheets.line(top + 64));
      EXPECT_TRUE(startsWith(sheets.line(top + 65), kCarryOverLabel));
      EXPECT_EQ(kStarRule, sheets.line(top + 66));
      for (std::size_t n = top + 67; n <= top + 72; ++n) {
        EXPECT_EQ("", sheets.line(n));
      }
    } else {
      // The range is just as long as the expected count, so a single line in it that is not a
      // booking fails the check.
      EXPECT_EQ(perSheet[s], sheets.bookingsBetween(
                                 firstBooking, firstBooking + perSheet[s] - 1));
    }
  }
  // The end block: 8 lines and the form feed, right after the last
  // booking or at the top of a sheet without a header.
  std::size_t end = sheets.lines().size() - 8;
  if (GetParam().endBlockOnOwnSheet) {
    EXPECT_EQ(perSheet.size() * 72 + 1, end);
  }
  // `end` is the number of the block's first line, counted back from the last one, which is line
  // `end + 8` and holds the form feed alone.
  EXPECT_EQ(kRule, sheets.line(end));
  EXPECT_EQ(kStarRule, sheets.line(end + 5));
  EXPECT_EQ("\x0C", sheets.line(end + 8));
  EXPECT_TRUE(sink.bytes().ends_with("\x0C\r\n"));
  // Sheets follow one another by empty lines; the form feed comes once, at the very end.
  EXPECT_EQ(1, std::count(sink.bytes().begin(), sink.bytes().end(), '\x0C'));
  if (GetParam().endBlockOnOwnSheet) {
    // With no booking left, the totals are the last carry-over's.
    std::string foot = sheets.line(end - 8);
    EXPECT_EQ(foot.substr(kCarryOverLabel.size()),
              sheets.line(end + 1).substr(kCarryOverLabel.size()));
  }
}

// 52: the first sheet is full and the end block begins the second one;
// 53: the second sheet has one booking; 104: 52, 51 and one.
INSTANTIATE_TEST_SUITE_P(Months, JournalPrintSheets,
                         testing::Values(SheetCase{52, {52}, true},
                                         SheetCase{53, {52, 1}, false},
                                         SheetCase{103, {52, 51}, true},
                                         SheetCase{104, {52, 51, 1}, false}));

TEST_F(JournalPrintTest, PageNumberAnswerSetsTheFirstSheet) {
  struct Case {
    const char *answer;
    const char *seite;
  };
  // An empty answer and one that is no number both give page 0, and 3.6 is rounded to 4. 1234 is
  // too long for the three places and is printed in full behind a "%".
  for (Case c : {Case{"", "Seite  0"}, Case{"7", "Seite  7"},
                 Case{"12", "Seite 12"}, Case{"3.6", "Seite  4"},
                 Case{"x", "Seite  0"}, Case{"1234", "Seite%1234"}}) {
    SCOPED_TRACE(c.answer);
    // The cases share one printer and sink. Without this, entry 4, the fifth line, would still be
    // that of the first printout.
    sink.clear();
    printMarch(1, false, c.answer);
    EXPECT_EQ(std::string(114, ' ') + c.seite, linesOf(sink.bytes()).at(4));
  }
}

TEST_F(JournalPrintTest, NoBookingsPrintsOnlyCondensedPrint) {
  for (bool writeProtected : {false, true}) {
    SCOPED_TRACE(writeProtected);
    diskette.files.clear();
    diskette.writeProtected = writeProtected;
    // Needed for the second round: the printer passes on at once just the first bytes of a job and
    // holds later ones, so without a job end the next condensed byte would not reach the sink. It
    // comes before `clear`, as ending a job may itself send held bytes.
    printer.endJob("journal");  // as the menu ends the dialogue's job
    sink.clear();
    backend.line("").line("3").line("1");
    printouts::printJournal(state);
    EXPECT_EQ("<SI>", support::printerText(sink.bytes()));
    EXPECT_EQ("NOCH KEINE BEWEGUNGEN ERFASST",
              console.screen().rowText(15).substr(22, 29));
    EXPECT_EQ(0, diskette.openFileCount());
  }
}

TEST_F(JournalPrintTest, EmptyMonthAnswerReturnsAfterCondensedPrint) {
  backend.line("").line("");
  printouts::printJournal(state);
  EXPECT_EQ("<SI>", support::printerText(sink.bytes()));
  EXPECT_EQ(0, diskette.operationCount());
  // The journal context is set once a month has been chosen, so an empty answer leaves the start
  // context in place.
  EXPECT_EQ(ui::kStartContext, state.errorContext);
}

TEST_F(JournalPrintTest, WriteProtectedDiskIsPrinted) {
  std::string file = fixture::cycleMonthFile(2, false);
  diskette.setFile("MÄRZ", file);
  diskette.writeProtected = true;
  backend.line("").line("3").line("1");
  printouts::printJournal(state);
  // 11 header lines, 2 bookings, the 8 lines of the end block and the form feed line make 22.
  EXPECT_EQ(22u, linesOf(sink.bytes()).size());
  EXPECT_EQ(file, diskette.file("MÄRZ"));
}

TEST_F(JournalPrintTest, FailedOpenLeavesTheJournalPrintContextForTheTrap) {
  diskette.setFile("MÄRZ", fixture::cycleMonthFile(1, false));
  backend.line("").line("3").line("1");
  // Makes the first diskette operation fail, after the condensed byte has gone out and the context
  // has been set.
  diskette.failAt(1, base::kBadFileName);
  try {
    printouts::printJournal(state);
    FAIL() << "the failure reached no one";
  } catch (const base::DeviceError &error) {
    EXPECT_EQ(base::kBadFileName, error.code());
  }
  EXPECT_EQ(ui::ErrorContext::kJournalPrint, state.errorContext);
  EXPECT_EQ("<SI>", support::printerText(sink.bytes()));
}

// The printer holds what it prints, but not the first byte of a job: a
// printer that is off is noticed at the condensed byte, before the month.
TEST(PrintJournal, SwitchedOffPrinterFailsBeforeTheMonthIsAsked) {
  support::ScriptedBackend backend;
  screen::Console console(backend);
  support::FailingPrinterSink sink(0);
  printer::Printer printer(sink);
  support::MemoryDiskette diskette;
  ui::RunState state(console, printer, diskette);
  diskette.setFile("MÄRZ", fixture::cycleMonthFile(1, false));
  backend.line("").line("3").line("1");
  try {
    printouts::printJournal(state);
    ADD_FAILURE() << "the printer failure was lost";
  } catch (const base::DeviceError &error) {
    EXPECT_EQ(base::kPrinterNotReady, error.code());
    EXPECT_EQ(ui::TrapOutcome::kEndOfWork, ui::handleTrap(state, error));
  }
  // "3" and "1" with an Enter each; the empty printer answer has been read.
  EXPECT_EQ(4u, backend.keysLeft());  // the month and page answers
  EXPECT_EQ("DRUCKER NICHT EINGESCHALTET ???",
            console.screen().rowText(15).substr(23, 31));
  EXPECT_EQ(0, diskette.operationCount());
}

TEST(PrintJournalJob, PrinterFailureInTheMiddleReachesTheTrap) {
  support::ScriptedBackend backend;
  screen::Console console(backend);
  // Unlike the sink with 0 above, this one lets the job get under way before it fails, so the
  // error has to come up through the printing of the month itself.
  support::FailingPrinterSink sink(5000);
  printer::Printer printer(sink);
  support::MemoryDiskette diskette;
  ui::RunState state(console, printer, diskette);
  diskette.setFile("MÄRZ", fixture::cycleMonthFile(53, false));
  try {
    printouts::printJournalJob(state, "MÄRZ"_cp, 1);
    FAIL() << "the printer failure was lost";
  } catch (const base::DeviceError &error) {
    EXPECT_EQ(base::kPrinterNotReady, error.code());
  }
}

TEST_F(JournalPrintTest, NegativeBalanceEndsInColumn73) {
  diskette.setFile("MÄRZ",
                   fixture::monthFile({fixture::record(fixture::kCycle[3])}));
  backend.line("").line("3").line("1");
  printouts::printJournal(state);
  std::vector<std::string> lines = linesOf(sink.bytes());
  // Entry 16 is the fifth line of the end block: 11 header lines and one booking come before the
  // block. The amount ends at 54 + 5 + 5 + 9 = 73.
  EXPECT_EQ(std::string(54, ' ') + "SALDO" + std::string(5, ' ') + "-4.500,--",
            lines.at(16));
  EXPECT_EQ(73u, lines.at(16).size());
}

// What went wrong: the booking that carries a continued month's balance
// over to the fresh diskette was added into the net turnover, so the cash
// was reported as revenue a second time. It counts everywhere else.
TEST(CarryOverBooking, IsLeftOutOfTheNetTurnoverOnly) {
  struct Case {
    long record;
    const char *kind;
    const char *text;
    const char *receiptNo;
    double netTurnover;
  };
  // The first case has all three marks of a carry-over: record 2, the full text and the receipt
  // number. Each of the others changes one of them, and the 5000 then counts as turnover.
  for (Case c : {Case{2, "E", "übertrag - Disk", "übern", 0},
                 Case{3, "E", "übertrag - Disk", "übern", 5000},
                 Case{2, "E", "übertrag", "übern", 5000},
                 Case{2, "E", "übertrag - Disk", "12", 5000}}) {
    SCOPED_TRACE(c.record);
    books::JournalRecord booking;
    booking.kind = c.kind;
    booking.text = base::utf8ToCp437(c.text).value();
    booking.receiptNo = base::utf8ToCp437(c.receiptNo).value();
    booking.amount = 5000;
    books::JournalTotals totals;
    totals.add(c.record, booking);
    EXPECT_DOUBLE_EQ(c.netTurnover, totals.netTurnover());
    EXPECT_DOUBLE_EQ(5000, totals.incomeGross);
    EXPECT_DOUBLE_EQ(5000, totals.balance());
  }
}

TEST(JournalTotals, AnyKindButEIsAnExpenditure) {
  books::JournalTotals totals;
  books::JournalRecord booking;
  booking.amount = 12;
  booking.vatAmount = 2;
  // "E" adds 12 and 2 to the income once; the three other kinds, the blank among them, add up to
  // 36 and 6 on the expense side.
  for (const char *kind : {"E", "A", "X", " "}) {
    booking.kind = kind;
    totals.add(5, booking);
  }
  EXPECT_DOUBLE_EQ(12, totals.incomeGross);
  EXPECT_DOUBLE_EQ(2, totals.incomeVat);
  EXPECT_DOUBLE_EQ(36, totals.expenseGross);
  EXPECT_DOUBLE_EQ(6, totals.expenseVat);
}

TEST(PrintJournalJob, PrintsAMonthWithoutAnyScreen) {
  support::ScriptedBackend backend;  // no keys: a prompt would fail
  screen::Console console(backend);
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  support::MemoryDiskette diskette;
  ui::RunState state(console, printer, diskette);
  diskette.setFile("MÄRZ", fixture::cycleMonthFile(1, false));
  // The job does not send the condensed byte itself. It has to go out first, or the stream would
  // lack the <SI> that the dialogue's golden file begins with.
  printouts::startCondensedPrint(printer);
  EXPECT_TRUE(printouts::printJournalJob(state, "MÄRZ"_cp, 12));
  EXPECT_TRUE(support::matchesGolden("journal_print_1.txt",
                                     support::printerText(sink.bytes())));
  // Nothing was shown on the screen, neither a prompt nor a notice; for a month without a file the
  // job reports this by returning false.
  EXPECT_EQ(0, backend.presented);
  EXPECT_FALSE(printouts::printJournalJob(state, "APRIL", 1));
}

}  // namespace
