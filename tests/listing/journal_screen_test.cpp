/*
 * Runs the month listing on scripted keys against a diskette in memory and compares the screens it
 * leaves at its Enter prompts with golden files, single rows and cell colours. A test puts a month
 * file on the diskette, queues "3" for March and the Enters, then calls the listing once; the
 * capturing backend gathers the pages on the way and the test reads them afterwards. File and keys
 * must be in place before that call, as nothing is added while it runs. Tests of months without
 * bookings read the console's final screen instead.
 */
#include "listing/journal_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/number_text.h"
#include "printer/printer.h"
#include "support/golden_file.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/scripted_backend.h"

namespace {

// Keeps the screen each time the listing waits at its Enter prompt.
class PageCapture : public support::ScriptedBackend {
 public:
  void present(const screen::VirtualScreen &screen) override {
    support::ScriptedBackend::present(screen);
    // Only a present with the cursor on row 24 and the prompt at the start of that row is a page;
    // other presents are passed over. The page counts in the tests rely on one such present for
    // each wait.
    if (screen.cursorRow == 24 &&
        screen.rowText(24).rfind("Weiter mit Eingabetaste", 0) == 0) {
      pages.push_back(screen.dump());
      // The dump has no use for colour tests, which need the cells. Both vectors grow together, so
      // an index means the same page in each.
      screens.push_back(screen);
    }
  }
  std::vector<std::string> pages;
  std::vector<screen::VirtualScreen> screens;
};

class JournalScreenTest : public testing::Test {
 protected:
  /// Month 3 with `count` bookings, Enter at every page.
  void showMarch(int count, bool withCarryOver) {
    // The count takes in the carry-over booking: 53 with it means that receipt and 52 bookings
    // from the cycle.
    diskette.setFile("MÄRZ", fixture::cycleMonthFile(count, withCarryOver));
    run();
  }
  void run() {
    backend.line("3");
    // More Enters than the longest month here needs, which is six pages for 53 bookings, so keys
    // may be left over after the call.
    for (int i = 0; i < 20; ++i) backend.line("");
    listing::showJournal(state);
  }
  std::string joinedPages() const {
    std::string out;
    for (std::size_t i = 0; i < backend.pages.size(); ++i) {
      out +=
          "=== screen " + std::to_string(i + 1) + " ===\n" + backend.pages[i];
    }
    return out;
  }
  /// Row `row` of screen `page` (both from 1) without trailing blanks.
  std::string row(std::size_t page, int row) const {
    // Steps over row - 1 line ends, so the row has to exist in the dump; at() throws for a page
    // that was not captured.
    std::string dump = backend.pages.at(page - 1);
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = dump.find('\n', start) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
  }

  // Declaration order is construction order: the console needs the backend, the printer needs the
  // sink, and the run state needs console, printer and diskette.
  PageCapture backend;
  screen::Console console{backend};
  support::MemoryPrinterSink sink;
  printer::Printer printer{sink};
  support::MemoryDiskette diskette;
  ui::RunState state{console, printer, diskette};
};

struct GoldenCase {
  int bookings;
  bool withCarryOver;
  const char *golden;
};

class JournalScreenGolden : public JournalScreenTest,
                            public testing::WithParamInterface<GoldenCase> {};

TEST_P(JournalScreenGolden, PagesMatchTheExpectedScreens) {
  showMarch(GetParam().bookings, GetParam().withCarryOver);
  EXPECT_TRUE(support::matchesGolden(GetParam().golden, joinedPages()));
  // One bell fewer than pages: the three pages of 18 bookings ring twice, a single page not at
  // all.
  EXPECT_EQ(static_cast<int>(backend.pages.size()) - 1, backend.bells);
  EXPECT_EQ(0, diskette.openFileCount());
}

// 1: one page. 8: a full first page, then a page with only the carry-over
// and the end block. 9: the carry-over booking listed as a receipt and one
// booking on the second page. 18: a full second page, end on the third.
INSTANTIATE_TEST_SUITE_P(
    Months, JournalScreenGolden,
    testing::Values(GoldenCase{1, false, "journal_screen_1.txt"},
                    GoldenCase{8, false, "journal_screen_8.txt"},
                    GoldenCase{9, true, "journal_screen_9.txt"},
                    GoldenCase{18, true, "journal_screen_18.txt"}));

TEST_F(JournalScreenTest, TitleBarsAndTextCarryTheirColours) {
  showMarch(9, false);
  ASSERT_EQ(2u, backend.screens.size());
  const screen::VirtualScreen &screen = backend.screens[1];
  screen::Color yellowOnRed{14, 4}, yellowOnBlue{14, 1}, yellowOnBlack{14, 0};
  // Cells count from 1. The title bar starts at column 25, so column 24 is the last plain cell
  // before it.
  EXPECT_EQ(yellowOnRed, screen.cell(1, 26).color);
  EXPECT_EQ(yellowOnBlack, screen.cell(1, 24).color);
  EXPECT_EQ(yellowOnRed, screen.cell(4, 41).color);
  for (int column = 1; column <= 78; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(yellowOnBlue, screen.cell(5, column).color);
    EXPECT_EQ(yellowOnBlue, screen.cell(6, column).color);
  }
  // On the second page the blue bar ends at column 78, one short of where it ends on the first
  // page.
  EXPECT_EQ(yellowOnBlack, screen.cell(5, 79).color);
  EXPECT_EQ(yellowOnBlack, screen.cell(10, 1).color);
}

TEST_F(JournalScreenTest, FirstPageTitleBarReachesColumn79) {
  diskette.setFile("MÄRZ", fixture::cycleMonthFile(1, false));
  backend.line("3");
  backend.line("");
  listing::showJournal(state);
  ASSERT_EQ(1u, backend.screens.size());
  const screen::VirtualScreen &screen = backend.screens[0];
  EXPECT_EQ((screen::Color{14, 1}), screen.cell(4, 79).color);
  EXPECT_NE((screen::Color{14, 1}), screen.cell(4, 80).color);
  EXPECT_EQ((screen::Color{14, 0}), screen.cell(7, 1).color);
}

TEST_F(JournalScreenTest, EveryCarryOverRepeatsThePreviousFoot) {
  showMarch(53, true);  // pages of 8, 10, 10, 10, 10 and 5 bookings
  ASSERT_EQ(6u, backend.pages.size());
  for (std::size_t page = 1; page < backend.pages.size(); ++page) {
    SCOPED_TRACE(page);
    // The first page takes 8 bookings and has its foot on row 16; the full pages after it take 10,
    // with the foot on row 21.
    int footRow = page == 1 ? 16 : 21;
    std::string foot = row(page, footRow);
    ASSERT_EQ(0u, foot.rfind("Übertrag", 0));
    EXPECT_EQ(foot.substr(30), row(page + 1, 8).substr(30));
  }
  // The column totals hold every booking once.
  double sums[4] = {0, 5000, 0, 0};  // the carry-over booking's receipt
  for (int i = 0; i < 52; ++i) {
    const fixture::RecordFields &b = fixture::kCycle[i % 8];
    bool receipt = b.kind == "E";
    sums[receipt ? 0 : 2] += b.vatAmount;
    sums[receipt ? 1 : 3] += b.amount;
  }
  std::string expected = "Einzelsummen (inkl)" + std::string(11, ' ');
  for (int k = 0; k < 4; ++k) {
    // Label and blanks fill 19 + 11 = 30 characters, and each amount is 11 wide. With gaps of one,
    // two and one the amounts start at offsets 30, 42, 55 and 67: VAT and amount of the receipts,
    // then of the expenditure. Other tests cut rows at these same offsets.
    expected += (k == 0   ? ""
                 : k == 2 ? "  "
                          : " ") +
                base::formatPicture(sums[k], "########.##");
  }
  EXPECT_EQ(expected, row(6, 17));
}

TEST_F(JournalScreenTest, EndBlockScrollsPastRow24) {
  // Nine bookings on the second page leave no room for the end block.
  showMarch(17, false);
  ASSERT_EQ(2u, backend.pages.size());
  // The balance was written on row 24. The line end after it and the one after the rule each
  // scroll the screen by one, which leaves the balance on row 22, the rule on 23 and the prompt on
  // 24.
  EXPECT_EQ("               SALDO", row(2, 22).substr(0, 20));
  EXPECT_EQ(std::string(15, ' ') + std::string(38, '='), row(2, 23));
  EXPECT_EQ("Weiter mit Eingabetaste", row(2, 24));
  // Two line ends on row 24 moved the page title off the top.
  EXPECT_EQ(
      std::string(40, ' ') + "Einnahmen" + std::string(15, ' ') + "Ausgaben",
      row(2, 2));
}

TEST_F(JournalScreenTest, OnlyReceiptsLeaveTheExpenditureColumnsEmpty) {
  std::string file = fixture::cycleMonthFile(1, false);
  diskette.setFile("MÄRZ", file);
  backend.line("3");
  backend.line("");
  listing::showJournal(state);
  // Taken from the screen and not through row(), which drops the trailing blanks this test has to
  // count.
  std::string booking = backend.screens.at(0).rowText(7);
  EXPECT_EQ(std::string(80 - 53, ' '), booking.substr(53));
  EXPECT_EQ("       0.00        0.00", row(1, 10).substr(55));
  EXPECT_EQ("    1200.00", row(1, 13).substr(42));
}

TEST_F(JournalScreenTest, NegativeBalanceHasItsSignInsideTheField) {
  std::string file = fixture::monthFile({fixture::record(fixture::kCycle[3])});
  diskette.setFile("MÄRZ", file);
  backend.line("3");
  backend.line("");
  listing::showJournal(state);
  // 15 + 5 + 22 characters bring the amount to offset 42, and "-4500.00" with three blanks before
  // it fills the 11 of the field, sign included.
  EXPECT_EQ(
      std::string(15, ' ') + "SALDO" + std::string(22, ' ') + "   -4500.00",
      row(1, 13));
}

struct EmptyCase {
  const char *name;
  bool fileExists;
  bool writeProtected;
};

class JournalScreenEmpty : public JournalScreenTest,
                           public testing::WithParamInterface<EmptyCase> {};

// A new month, a month left at once with "E", and a new month on a
// write-protected diskette are all months without bookings.
TEST_P(JournalScreenEmpty, ShowsTheNoEntriesNotice) {
  if (GetParam().fileExists) {
    diskette.setFile("MÄRZ", fixture::cycleMonthFile(0, false));
  }
  diskette.writeProtected = GetParam().writeProtected;
  backend.line("3");
  listing::showJournal(state);
  // The offsets are bytes of UTF-8: the text is 18 columns wide but 19 bytes long, because Ä takes
  // two.
  EXPECT_EQ("IM MONAT MÄRZ SIND", console.screen().rowUtf8(14).substr(26, 19));
  EXPECT_EQ(std::vector<int>{8000}, backend.pauses);
  EXPECT_EQ("DATUM", console.screen().rowText(4).substr(0, 5));
  EXPECT_EQ(0, diskette.openFileCount());
  // Only the month was queued, so the notice has to go by its pause of 8000 and not by a key.
  EXPECT_EQ(0u, backend.keysLeft());
}

INSTANTIATE_TEST_SUITE_P(Months, JournalScreenEmpty,
                         testing::Values(EmptyCase{"NewMonth", false, false},
                                         EmptyCase{"NoBookings", true, false},
                                         EmptyCase{"NewMonthWriteProtected",
                                                   false, true}),
                         [](const testing::TestParamInfo<EmptyCase> &info) {
                           // Becomes part of the test's name, so it must be unique and free of
                           // blanks and punctuation.
                           return info.param.name;
                         });

TEST_F(JournalScreenTest, WriteProtectedDiskLeavesTheFileUntouched) {
  std::string file = fixture::cycleMonthFile(2, false);
  diskette.setFile("MÄRZ", file);
  diskette.writeProtected = true;
  backend.line("3");
  backend.line("");
  listing::showJournal(state);
  // Two bookings put the column totals on row 11, one lower than a single booking does; offset 67
  // is the expenditure amount.
  EXPECT_EQ("      36.50", row(1, 11).substr(67));
  EXPECT_EQ(file, diskette.file("MÄRZ"));
}

TEST_F(JournalScreenTest, EmptyMonthAnswerOpensNothing) {
  backend.line("");
  listing::showJournal(state);
  EXPECT_TRUE(diskette.files.empty());
  // Stricter than finding no files: even a failed attempt to open one would show if the diskette
  // counts it as an operation.
  EXPECT_EQ(0, diskette.operationCount());
  EXPECT_EQ("  K A S S A J O U R N A L ",
            console.screen().rowText(1).substr(24, 26));
}

}  // namespace
