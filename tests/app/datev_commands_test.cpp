// `export --format datev` and `year --format datev` as the commands run
// them: what they refuse before the password, what they tell on standard
// error, and that every batch they write passes the EXTF reader.
#include <gtest/gtest.h>

#include "app/report_commands.h"
#include "app/year_end_commands.h"
#include "books/vat.h"
#include "support/datev_fixture.h"
#include "support/extf_reader.h"
#include "support/month_file.h"
#include "support/report_rig.h"
#include "support/temp_directory.h"

namespace {

using namespace base::literals;

// Consultant and client are set because a batch is refused when either is 0. The tests start from
// a drive with a March file and change only what they are about.
struct DatevCommands : support::ReportRig {
  DatevCommands() {
    putMarchAndTwoCentres();
    settings.datev.consultant = 29098;
    settings.datev.client = 55003;
  }

  // Puts the file straight into the diskette's map under the month's name, replacing one that is
  // already there, such as the March of the constructor.
  void setMonth(int month, const std::vector<books::JournalRecord>& bookings) {
    diskette.files[std::string(books::monthNameOf(month))] =
        fixture::monthFile(bookings);
  }
};

const app::CommandArguments kMarchBatch = {"--month", "3",        "--year",
                                           "2024",    "--format", "datev"};
const app::CommandArguments kYearBatch = {"--year", "2024", "--format",
                                          "datev"};

TEST_F(DatevCommands, ExportWritesTheMonthAsOneBatchAndTellsWhatItChanged) {
  ASSERT_EQ(0, run(app::exportMonth, kMarchBatch)) << err.str();
  extf::Batch batch = extf::read(out.str());
  EXPECT_EQ("", extf::faultText(batch));
  EXPECT_EQ(20240301, batch.dateFrom());
  EXPECT_EQ(20240331, batch.dateTo());
  // Fields are counted from 0, so this is the eighteenth of the header.
  EXPECT_EQ("Kassabuch MÄRZ 2024", batch.header[17]);
  // Seven bookings after the carry-over; 12,345, the VAT typed by hand
  // and the rent's VAT of key 3, which has no BU key, each become a net
  // and a tax line.
  EXPECT_EQ(10u, batch.bookings.size());
  const std::string told = err.str();
  // The notices are searched for one by one, so others may stand between them. The VAT of record 6
  // is the share that 1000,00 holds at 32 %: 1000 * 32 / 132 = 242,42.
  for (const char* notice :
       {"kassabuch: record 2: the carry-over of a continued month (1500,5)",
        "kassabuch: record 4: the amount 12,345 has more than two decimals",
        "kassabuch: record 6: DATEV would compute a VAT of 0,00 from 1000,00 "
        "at 32 %, the journal holds 242,42",
        "kassabuch: record 7: the VAT 1,23 was typed by hand"}) {
    EXPECT_NE(std::string::npos, told.find(notice)) << told;
  }
}

TEST_F(DatevCommands, ExportIntoAFileReplacesItWhole) {
  support::TempDirectory dir;
  dir.put("EXTF_Buchungsstapel_03.csv", "old");
  app::CommandArguments arguments = kMarchBatch;
  arguments.insert(arguments.end(),
                   {"--output", dir.string() + "/EXTF_Buchungsstapel_03.csv"});
  // A file is no terminal, whatever standard output is.
  outIsTerminal = true;
  // With these rates the notice that the delivered rates do not suit DATEV must stay away, which
  // the search for "vat_rates" below checks.
  settings.vatRates = fixture::germanRates();
  ASSERT_EQ(0, run(app::exportMonth, arguments)) << err.str();
  // The batch goes to the file alone. Reading it back without a fault also shows that nothing of
  // "old" is left in it.
  EXPECT_EQ("", out.str());
  EXPECT_EQ(std::string::npos, err.str().find("vat_rates")) << err.str();
  EXPECT_EQ("",
            extf::faultText(extf::read(dir.get("EXTF_Buchungsstapel_03.csv"))));
}

// Each row spoils one thing: a missing number, a terminal as the output, or a fiscal year that
// does not start in January. The last one is tried with the year report only.
TEST_F(DatevCommands, BatchWithoutItsNumbersOrToATerminalIsRefusedFirst) {
  struct Refused {
    app::Settings settings;
    bool terminal;
    support::ReportRig::Command command;
    app::CommandArguments arguments;
    const char* message;
  };
  // Copies of the fixture's sound settings, each with a single field changed, so that a refusal
  // can have only that one cause.
  app::Settings noConsultant = settings, noClient = settings,
                fromJuly = settings;
  noConsultant.datev.consultant = 0;
  noClient.datev.client = 0;
  fromJuly.datev.fiscalYearStartMonth = 7;
  const Refused cases[] = {
      {noConsultant, false, app::exportMonth, kMarchBatch,
       "export: a DATEV batch needs datev_consultant in the settings"},
      {noClient, false, app::exportMonth, kMarchBatch,
       "export: a DATEV batch needs datev_client in the settings"},
      {noConsultant, false, app::reportYear, kYearBatch,
       "year: a DATEV batch needs datev_consultant"},
      {settings, true, app::exportMonth, kMarchBatch,
       "export: a DATEV batch goes to --output FILE or into a pipe"},
      {settings, true, app::reportYear, kYearBatch,
       "year: a DATEV batch goes into a file or a pipe"},
      {fromJuly, false, app::reportYear, kYearBatch,
       "needs a fiscal year from January (datev_fiscal_year_start = 01-01)"},
  };
  const app::Settings usual = settings;
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.message);
    // Settings, terminal flag and both streams belong to the fixture and are shared by all rows,
    // so they are set anew before every run.
    settings = c.settings;
    outIsTerminal = c.terminal;
    err.str("");
    out.str("");
    EXPECT_EQ(app::kExitWrongUse, run(c.command, c.arguments));
    EXPECT_NE(std::string::npos, err.str().find(c.message)) << err.str();
    EXPECT_EQ("", out.str());
  }
  settings = usual;
  // The count runs over all the rows, so a single refusal that came only after the password would
  // show here.
  EXPECT_EQ(0, passwordAsked);
}

// The first booking is sound, yet the output must stay empty: the whole month has to be checked
// before writing starts. 1e11 has twelve digits, and as the second booking after the header it is
// record 3.
TEST_F(DatevCommands, BookingNoBatchCanHoldRefusesItBeforeAByteIsWritten) {
  setMonth(3, {fixture::record({"1", "1", "Losung", "E", 119, "2", 19}),
               fixture::record({"2", "2", "Zu viel", "E", 1e11, "0", 0})});
  EXPECT_EQ(app::kExitNoReport, run(app::exportMonth, kMarchBatch));
  EXPECT_EQ("", out.str());
  EXPECT_NE(std::string::npos,
            err.str().find("kassabuch: no DATEV batch: record 3: the amount "
                           "100000000000 has more than ten digits"))
      << err.str();
}

// Three bookings on a drive without the other ten months. Their VAT fits the delivered rates (120
// holds 20 at 20 %, 55 holds 5 at 10 %), so none is split and the batch has three lines.
TEST_F(DatevCommands, YearIsOneBatchWithTheMonthsItLacksAndTheOpeningCashTold) {
  setMonth(1, {fixture::record({"2", "1", "Losung", "E", 120, "2", 20}),
               fixture::record({"xx", "2", "Ware", "A", 55, "1", 5, "1 "})});
  // The fixture's constructor put a March file on the drive. The name is converted because the
  // diskette's file names are in code page 437.
  diskette.files.erase(std::string("MÄRZ"_cp));
  setMonth(12, {fixture::record({"31", "3", "Losung", "E", 240, "2", 40})});
  settings.openingCash = 250;
  ASSERT_EQ(0, run(app::reportYear, kYearBatch)) << err.str();
  extf::Batch batch = extf::read(out.str());
  EXPECT_EQ("", extf::faultText(batch));
  EXPECT_EQ(20240101, batch.dateFrom());
  EXPECT_EQ(20241231, batch.dateTo());
  EXPECT_EQ("Kassabuch 2024", batch.header[17]);
  ASSERT_EQ(3u, batch.bookings.size());
  EXPECT_EQ(31, batch.bookings[1].day);  // "xx" names no day of January
  EXPECT_EQ(12, batch.bookings[2].month);
  // Standard error is compared whole, which fixes the order of the notices and rules out any
  // further one. The opening cash is only told; the three lines counted above leave no room for
  // it.
  EXPECT_EQ(
      "kassabuch: keine Datei für FEBRUAR, MÄRZ, APRIL, MAI, JUNI, JULI, "
      "AUGUST, SEPTEMBER, OKTOBER, NOVEMBER; the batch has no bookings of "
      "them\n"
      "kassabuch: the VAT keys have the delivered rates 10, 20 and 32 %, "
      "which DATEV's accounts and BU keys for Germany do not compute; "
      "vat_rates sets the rates (see the README)\n"
      "kassabuch: JÄNNER, record 3: the date \"xx\" names no day of the "
      "month; booked on 2024-01-31\n"
      "kassabuch: the opening cash of 250 is cash brought forward into the "
      "year, not a booking; it is not in the batch (DATEV carries the cash "
      "account's balance forward)\n",
      err.str());
}

// The batch told the opening cash of the settings even where year's
// --opening gave the year another, or none.
TEST_F(DatevCommands, YearTellsTheOpeningCashOfItsOptionOverTheSetting) {
  struct Case {
    const char* opening;
    // Null means that no opening cash may be mentioned at all.
    const char* told;
  };
  const Case cases[] = {
      {"80,5", "kassabuch: the opening cash of 80,5 is cash brought"},
      {"0", nullptr},
  };
  setMonth(1, {fixture::record({"2", "1", "Losung", "E", 120, "2", 20})});
  settings.openingCash = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    out.str("");
    err.str("");
    // A fresh copy for each row, because a second --opening added to the same list would make it
    // an option given twice.
    app::CommandArguments arguments = kYearBatch;
    arguments.insert(arguments.end(), {"--opening", c.opening});
    ASSERT_EQ(0, run(app::reportYear, arguments)) << err.str();
    EXPECT_EQ("", extf::faultText(extf::read(out.str())));
    const std::string told = err.str();
    // The 250 of the settings must not be told in either row, since the option replaces it even
    // when it is 0.
    EXPECT_EQ(std::string::npos, told.find("opening cash of 250")) << told;
    if (c.told != nullptr) {
      EXPECT_NE(std::string::npos, told.find(c.told)) << told;
    } else {
      EXPECT_EQ(std::string::npos, told.find("opening cash")) << told;
    }
  }
}

}  // namespace
