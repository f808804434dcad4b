/*
 * Runs the cost-centre printout against in-memory devices and checks the printed bytes, the rows
 * left on the screen and the files left open. A fixture writes the cost-centre files and one month
 * file, then queues the typed answers and starts the dialogue that consumes them. Small months are
 * compared whole with golden files, while long months are made of equal bookings, so that page
 * breaks and carried sums can be worked out by line number. The failure cases hand the thrown
 * error to the trap, since that call writes the message they then look for on the screen.
 */
#include "printouts/distribution_print.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/device_error.h"
#include "base/number_text.h"
#include "books/month_journal.h"
#include "printer/printer_sink.h"
#include "printouts/distribution_job.h"
#include "support/dialogue_rig.h"
#include "support/failing_printer_sink.h"
#include "support/golden_file.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"
#include "support/printer_text.h"
#include "support/scripted_backend.h"
#include "ui/error_trap.h"

namespace {
using namespace base::literals;
using fixture::record;

// Made anew for each case, so that printed bytes, files and queued keys do not pass from one case
// to the next. The files have to be set before `run`, because the dialogue reads them during that
// call; leaving one out is how the tests reach the notices for missing data.
struct PrintFixture : support::DialogueRig {
  /// Cost centres 1 to `count` as the setup saves them.
  void setCentres(int count) {
    // Three heading lines per centre, with "" for a blank one. "Reisen" has its blank in the
    // middle, so a reader that skipped empty lines would shift the headings after it.
    const char *headings[][3] = {
        {"Miete", "Pacht", ""},
        {"Büro", "Bedarf", "Porto"},
        {"Auto", "Benzin", "Steuer"},
        {"Werbung", "Inserate", ""},
        {"Strom", "Gas", "Wasser"},
        {"Telefon", "", ""},
        {"Reparatur", "Instand-", "haltung"},
        {"Ware", "Einkauf", "14 Zeichen ok."},
        {"Reisen", "", "Spesen"},
        {"Zinsen", "Bank", "Spesen"},
        {"Versicherung", "", ""},
        {"Beratung", "Steuer-", "berater"},
        {"Leasing", "", ""},
        {"Fracht", "", ""},
        {"Bewirtung", "", ""},
        {"Diverses", "", ""},
    };
    std::string lines;
    // Precondition: `count` is at most 16, the number of rows in `headings`, which the loop
    // indexes directly.
    for (int n = 0; n < count; ++n) {
      for (const char *line : headings[n]) {
        lines += *base::utf8ToCp437(line) + "\r\n";
      }
    }
    diskette.setFile("AUFZÄHL", base::numberItem(count) + "\r\n");
    diskette.setFile("AUFTEIL", lines);
  }

  void setMonth(std::string_view utf8Name,
                const std::vector<books::JournalRecord> &bookings) {
    diskette.setFile(utf8Name, fixture::monthFile(bookings));
  }

  /// Printer, month and page answers, then the dialogue.
  void run(std::string_view month, std::string_view page) {
    backend.line("").line(month).line(page);
    printouts::printDistribution(state);
  }
};

/// A small month: receipts, expenditures for cost centres in both blocks,
/// one without cost centre ("*"), a zeroed key, a key above 16 and one
/// above the count of a short table.
std::vector<books::JournalRecord> smallMonth() {
  // The last field is the cost-centre key, two characters wide. The golden cases print this month
  // with 3, 8, 9 and 12 centres, so the same key changes sides: "9 " lies above the count for 3
  // and 8 but within it for 9 and 12, and "12" is within it for 12 alone.
  return {
      record({"1", "101", "Tageslosung", "E", 1000, "1", 90.91, "  "}),
      record({"2", "102", "Miete", "A", 119.5, "2", 19.92, "1 "}),
      record({"3", "103", "Tanken", "A", 1234.56, "2", 205.76, "3 "}),
      record({"4", "104", "Porto", "A", 50, "0", 0, "* "}),
      record({"5", "105", "Papier", "A", 20, "2", 3.33, "2 "}),
      record({"6", "106", "Beratung", "A", 7.25, "2", 1.21, "12"}),
      record({"7", "107", "alter Satz", "A", 99, "2", 16.5, "  "}),
      record({"8", "108", "Bahn", "A", 5, "1", 0.45, "9 "}),
      record({"9", "109", "Storno Papier", "E", 300, "2", 50, "2 "}),
      record({"10", "110", "Pacht", "A", 0.5, "0", 0, "1 "}),
      record({"11", "111", "Tippfehler", "A", 42, "2", 7, "17"}),
      record({"12", "112", "Strom", "A", 3, "2", 0.5, "5 "}),
      record({"13", "113", "Gutschrift", "A", -10, "2", -1.67, "2 "}),
  };
}

std::vector<std::string> printLines(const std::string &bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // The rest after the last CR LF is kept even when it is empty, so n line ends give n + 1
  // entries. The size checks below count on that extra entry.
  lines.push_back(bytes.substr(start));
  return lines;
}

// Splits at runs of blanks, so a line of sums can be compared by its values without spelling out
// the column gaps.
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct LayoutCase {
  int centres;
  const char *month;
  int titleColumn;
  int width;
};

TEST(DistributionLayout, TitleColumnAndWidthFollowTheWorkedValues) {
  // Tables grow by 15 columns per centre: 55 for 3, 70 for 4, 130 for 8. One and two centres would
  // thus give 25 and 40; there the title decides, and 47 and 50 differ by 3, just as JÄNNER and
  // SEPTEMBER do in length.
  const LayoutCase cases[] = {
      {8, "MÄRZ", 48, 130},
      {3, "JÄNNER", 9, 55},
      // The title is longer than the table: it sets the width.
      {1, "JÄNNER", 3, 47},
      {2, "SEPTEMBER", 3, 50},
      {4, "JÄNNER", 17, 70},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.centres) + " " + c.month);
    // The month goes in as CP437, where Ä is one byte. In UTF-8 MÄRZ would count as five
    // characters and move the title.
    printouts::DistributionLayout layout =
        printouts::distributionLayout(c.centres, *base::utf8ToCp437(c.month));
    EXPECT_EQ(c.titleColumn, layout.titleColumn);
    EXPECT_EQ(c.width, layout.width);
  }
}

struct GoldenCase {
  int centres;
  const char *file;
};

TEST(DistributionPrint, SmallMonthPrintsAsTheExpectedStream) {
  // Eight centres still fit one block of columns; nine is the smallest count that prints a second
  // block.
  const GoldenCase cases[] = {
      {3, "distribution_3_centres.txt"},
      {8, "distribution_8_centres.txt"},
      {9, "distribution_9_centres.txt"},
      {12, "distribution_12_centres.txt"},
  };
  for (const GoldenCase &c : cases) {
    SCOPED_TRACE(c.file);
    PrintFixture f;
    f.setCentres(c.centres);
    f.setMonth("JÄNNER", smallMonth());
    f.run("1", "7");
    // The golden files hold the stream in readable form, with control bytes as names such as <SI>
    // and a "|" before each line break, so trailing blanks show up in a comparison.
    EXPECT_TRUE(
        support::matchesGolden(c.file, support::printerText(f.sink.bytes())));
    EXPECT_EQ("Verteiler der Betriebsausgaben JÄNNER"_cp, f.sink.title());
    EXPECT_EQ(0, f.diskette.openFileCount());
    EXPECT_TRUE(f.backend.pauses.empty());
  }
}

TEST(DistributionPrint, AsksForPrinterMonthAndFirstPage) {
  PrintFixture f;
  f.setCentres(3);
  f.setMonth("JÄNNER", smallMonth());
  f.run("1", "7");
  const screen::VirtualScreen &screen = f.console.screen();
  // `substr` counts from 0 and the screen from 1: offset 11 is column 12, the cell whose colour is
  // checked next.
  EXPECT_EQ(" A U S D R U C K   D E R   B E T R I E B S A U S G A B E N ",
            screen.rowText(6).substr(11, 59));
  EXPECT_EQ((screen::Color{14, 4}), screen.cell(6, 12).color);
  EXPECT_EQ("Drucker bitte einschalten", screen.rowText(9).substr(27, 25));
  EXPECT_EQ(std::string(80, ' '), screen.rowText(12));
  EXPECT_EQ("             Nächste Seite 7"_cp,
            screen.rowText(11).substr(27, 28));
  EXPECT_EQ(135, f.printer.width());
}

std::vector<books::JournalRecord> expenditures(int count) {
  std::vector<books::JournalRecord> bookings;
  for (int i = 1; i <= count; ++i) {
    // Each booking adds 1 to cost centre 1, so after n bookings the first sum is n and the others
    // stay at zero. The second field carries the running number, which the page tests look for at
    // the start of a booking line.
    bookings.push_back(
        record({"1", std::to_string(i), "Ware", "A", 1, "2", 0.17, "1 "}));
  }
  return bookings;
}

// Fits a table of exactly eight centres, one sum for each column.
std::vector<std::string> expectedSums(std::string first) {
  std::vector<std::string> sums(8, "0,--");
  sums[0] = first;
  return sums;
}

// Header lines of a page and the 52 booking lines of the first one.
constexpr std::size_t kHeaderLines = 11;
// The break comes when the line count reaches 60. The first page gets there with 8 + 52; later
// pages begin at 9 because of their carry-over and have room for 51.
constexpr std::size_t kFirstPageBookings = 52;

TEST(DistributionPrint, PagesBreakAfterSixtyLinesWithCarryOvers) {
  PrintFixture f;
  f.setCentres(8);
  f.setMonth("MÄRZ", expenditures(120));
  f.run("3", "");
  std::vector<std::string> lines = printLines(f.sink.bytes());
  // Both rules end at column 130, the width of a table with eight centres: 9 + 121 here and 2 +
  // 128 for the stars.
  const std::string dashesFrom10 = std::string(9, ' ') + std::string(121, '-');
  const std::string stars = "  " + std::string(128, '*');

  // Page 0 (an empty answer): 52 bookings, then the foot.
  std::size_t foot = kHeaderLines + kFirstPageBookings;
  EXPECT_EQ(std::string(120, ' ') + "Seite    0", lines[5]);
  EXPECT_EQ("   52   " + std::string(12, ' ') + "1,--", lines[foot - 1]);
  EXPECT_EQ(dashesFrom10, lines[foot]);
  EXPECT_EQ("  ÜBERTRAG"_cp, lines[foot + 1]);
  EXPECT_EQ(expectedSums("52,--"), words(lines[foot + 2]));
  EXPECT_EQ(stars, lines[foot + 3]);
  // The foot takes ten lines, four printed and six empty, which is why the next page begins at
  // `foot + 10`.
  for (std::size_t i = foot + 4; i < foot + 10; ++i) EXPECT_EQ("", lines[i]);

  // Page 1 starts with the carried totals and holds 51 bookings.
  std::size_t page = foot + 10;
  EXPECT_EQ(std::string(120, ' ') + "Seite    1", lines[page + 5]);
  EXPECT_EQ("  ÜBERTRAG;"_cp, lines[page + kHeaderLines]);
  EXPECT_EQ(expectedSums("52,--"), words(lines[page + kHeaderLines + 1]));
  EXPECT_EQ("   53   ", lines[page + kHeaderLines + 2].substr(0, 8));
  // After the header come the label and the carried sums, two lines, then 51 bookings. The sum at
  // this foot is therefore 52 + 51 = 103.
  std::size_t secondFoot = page + kHeaderLines + 1 + 51 + 1;
  EXPECT_EQ(dashesFrom10, lines[secondFoot]);
  EXPECT_EQ(expectedSums("103,--"), words(lines[secondFoot + 2]));

  // The last page: 17 bookings, then the end of the block.
  std::size_t last = secondFoot + 10;
  EXPECT_EQ(std::string(120, ' ') + "Seite    2", lines[last + 5]);
  // 120 - 103 leaves 17 bookings, again below the header and two carry-over lines.
  std::size_t end = last + kHeaderLines + 1 + 17 + 1;
  EXPECT_EQ("   120  " + std::string(12, ' ') + "1,--", lines[end - 1]);
  EXPECT_EQ("  " + std::string(128, '-'), lines[end]);
  EXPECT_EQ(expectedSums("120,--"), words(lines[end + 1]));
  EXPECT_EQ(stars, lines[end + 2]);
  // lineCount is 9 + 17 = 26: 61 − 26 line ends, then the closing one.
  ASSERT_EQ(end + 3 + 35 + 1, lines.size());
  // The last entry of `printLines` is what follows the final CR LF, so these four sequences are
  // sent without a line end of their own.
  EXPECT_EQ("\x1b[6w\x1b[6w\x1b[6w\x1b[6w", lines.back());
}

// The 52nd booking fills the page and brings its foot at once, before it is known whether another
// booking follows. None does, so the block must end there with the same sum and without a header
// for an empty page.
TEST(DistributionPrint, FiftyTwoBookingsEndTheBlockRightAfterTheFoot) {
  PrintFixture f;
  f.setCentres(8);
  f.setMonth("MÄRZ", expenditures(52));
  f.run("3", "5");
  std::vector<std::string> lines = printLines(f.sink.bytes());
  std::size_t foot = kHeaderLines + kFirstPageBookings;
  EXPECT_EQ(expectedSums("52,--"), words(lines[foot + 2]));
  std::size_t end = foot + 10;
  EXPECT_EQ("  " + std::string(128, '-'), lines[end]);
  EXPECT_EQ(expectedSums("52,--"), words(lines[end + 1]));
  // One line end after the stars (61 − 60), then the closing one.
  ASSERT_EQ(end + 3 + 1 + 1, lines.size());
  int headers = 0;
  for (const std::string &line : lines) {
    headers += line.find("Seite") != std::string::npos;
  }
  EXPECT_EQ(1, headers);
}

struct PageCase {
  const char *answer;
  const char *first;
  const char *second;
};

TEST(DistributionPrint, PageNumbersFollowTheFourPlacePicture) {
  // The picture has four places. 2.5 is shown rounded up to 3, and a number that does not fit is
  // printed in full behind a "%", which 9999 reaches on its second page.
  const PageCase cases[] = {
      {"5", "Seite    5", "Seite    6"},
      {"2.5", "Seite    3", "Seite    4"},
      {"12345", "Seite %12345", "Seite %12346"},
      {"9999", "Seite 9999", "Seite %10000"},
  };
  for (const PageCase &c : cases) {
    SCOPED_TRACE(c.answer);
    PrintFixture f;
    f.setCentres(9);
    // 53 bookings are one more than the first page holds, so each of the two blocks has two pages
    // and four page numbers are found.
    f.setMonth("MÄRZ", expenditures(53));
    f.run("3", c.answer);
    std::vector<std::string> pages;
    for (const std::string &line : printLines(f.sink.bytes())) {
      if (line.find("Seite") != std::string::npos) {
        pages.push_back(line.substr(line.find("Seite")));
      }
    }
    // Both blocks start at the typed page.
    EXPECT_EQ((std::vector<std::string>{c.first, c.second, c.first, c.second}),
              pages);
  }
}

TEST(DistributionPrint, WithoutCostCentreFilesNothingIsPrinted) {
  PrintFixture f;
  f.setMonth("MÄRZ", expenditures(3));
  try {
    printouts::printDistribution(f.state);
    ADD_FAILURE() << "no failure";
  } catch (const base::DeviceError &error) {
    // `handleTrap` draws the message as well as choosing the way on, so it has to run before the
    // screen is read.
    EXPECT_EQ(ui::TrapOutcome::kMainMenu, ui::handleTrap(f.state, error));
  }
  EXPECT_EQ("NOCH KEIN VERTEILER ANGELEGT",
            f.console.screen().rowText(15).substr(23, 28));
  EXPECT_EQ("", f.sink.bytes());
}

TEST(DistributionPrint,
     MonthWithoutBookingsGetsTheNoticeAfterTheCondensedByte) {
  const char *months[] = {"missing", "empty"};
  for (const char *what : months) {
    SCOPED_TRACE(what);
    PrintFixture f;
    f.setCentres(3);
    if (std::string(what) == "empty") f.setMonth("MÄRZ", {});
    f.run("3", "1");
    EXPECT_EQ("<SI>", support::printerText(f.sink.bytes()));
    EXPECT_EQ("NOCH KEINE BEWEGUNGEN ERFASST",
              f.console.screen().rowText(15).substr(22, 29));
    // The single pause belongs to the notice; the golden cases, which show none, expect no pause
    // at all.
    EXPECT_EQ(std::vector<int>{8000}, f.backend.pauses);
    EXPECT_EQ(0, f.diskette.openFileCount());
  }
}

TEST(DistributionPrint, SwitchedOffPrinterFailsBeforeTheMonthIsAsked) {
  support::ScriptedBackend backend;
  screen::Console console(backend);
  // The devices are put together by hand here, since the printer needs a sink that refuses from
  // the first byte.
  support::FailingPrinterSink sink(0);  // switched off
  printer::Printer printer(sink);
  support::MemoryDiskette diskette;
  ui::RunState state(console, printer, diskette);
  diskette.setFile("AUFZÄHL", " 1 \r\n");
  diskette.setFile("AUFTEIL", "Miete\r\n\r\n\r\n");
  // The empty line answers the printer prompt and is used up. "3" and "1", each with its Enter,
  // are the four keys that must be left.
  backend.line("").line("3").line("1");
  try {
    printouts::printDistribution(state);
    ADD_FAILURE() << "the printer failure was lost";
  } catch (const base::DeviceError &error) {
    EXPECT_EQ(base::kPrinterNotReady, error.code());
    EXPECT_EQ(ui::TrapOutcome::kEndOfWork, ui::handleTrap(state, error));
  }
  // The month and page answers are still waiting.
  EXPECT_EQ(4u, backend.keysLeft());
  EXPECT_EQ("DRUCKER NICHT EINGESCHALTET ???",
            console.screen().rowText(15).substr(23, 31));
}

TEST(DistributionPrint, EmptyMonthAnswerReturnsAfterTheCondensedByte) {
  PrintFixture f;
  f.setCentres(3);
  // No page answer is queued, so the dialogue has to return before asking for one.
  f.backend.line("").line("");
  printouts::printDistribution(f.state);
  EXPECT_EQ("<SI>", support::printerText(f.sink.bytes()));
  EXPECT_EQ(0u, f.backend.keysLeft());
}

}  // namespace
