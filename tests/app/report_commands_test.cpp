/*
 * Runs the export, VAT, print, check and year commands against a diskette and a printer held in
 * memory, and checks exit status, messages and output bytes. The fixture supplies the password,
 * the streams and the sinks, and a test changes one of them to stage a fault. The checks follow
 * the order a command works in: arguments first, then the password, then the drive, and output
 * last. Counters for password questions and drive operations prove that a refusal came before the
 * next stage. The streams gather text over several runs, so tests empty them between runs whose
 * whole text they compare.
 */
#include "app/report_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_output.h"
#include "app/stop_signals.h"
#include "app/year_end_commands.h"
#include "base/device_error.h"
#include "printer/command_printer_sink.h"
#include "printer/file_printer_sink.h"
#include "printer/printer.h"
#include "printouts/distribution_print.h"
#include "printouts/journal_print.h"
#include "reports/month_export.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/printer_text.h"
#include "support/process_group.h"
#include "support/report_rig.h"
#include "support/scripted_backend.h"
#include "support/temp_directory.h"
#include "ui/run_state.h"

namespace {

using namespace base::literals;

// Fails at the first write, as a printer that is switched off would. Its text "off" comes back at
// the end of the message the print command gives.
class PrinterOff : public printer::PrinterSink {
 public:
  void write(std::string_view) override {
    throw base::DeviceError(base::kPrinterNotReady, "off");
  }
  void endJob(std::string_view) override {}
};

struct ReportCommands : support::ReportRig {
  // gtest builds a new fixture for each test, so files a test changes or erases are back for the
  // next one.
  ReportCommands() { putMarchAndTwoCentres(); }
};

TEST_F(ReportCommands, WrongPasswordReadsNothingFromTheDrive) {
  const std::string answers[] = {"54321", "1234", "12345x"};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer);
    password = answer;
    // Without this the second round would compare against the messages of two runs.
    err.str("");
    EXPECT_EQ(app::kExitWrongPassword, run(app::exportMonth, {"--month", "3"}));
    EXPECT_EQ("kassabuch: wrong password\n", err.str());
  }
  EXPECT_EQ(app::kExitWrongPassword, run(app::reportVat, {"--month", "3"}));
  EXPECT_EQ(app::kExitWrongPassword,
            run(app::printMonth, {"journal", "--month", "3"}));
  // The count covers all five runs above, so the password is judged before the first drive
  // operation in export, VAT report and print alike.
  EXPECT_EQ(0, diskette.operationCount());
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(sink.bytes().empty());
}

TEST_F(ReportCommands, NoPasswordIsWrongUseNotAWrongPassword) {
  // An empty standard input was told as a wrong password, which sent a
  // script's author looking for a typing mistake.
  const std::optional<std::string> answers[] = {std::nullopt, "", "   "};
  // No answer, an empty one and one of blanks are treated alike, since blanks at the ends are
  // dropped before the answer is judged.
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.value_or("(none)"));
    password = answer;
    err.str("");
    EXPECT_EQ(app::kExitWrongUse, run(app::reportVat, {"--month", "3"}));
    EXPECT_EQ("kassabuch: no password given\n", err.str());
  }
  EXPECT_EQ(0, diskette.operationCount());
  EXPECT_TRUE(out.str().empty());
}

TEST_F(ReportCommands, PasswordIsReadAsThePasswordScreenReadsIt) {
  // The prompt drops blanks at either end of the answer.
  password = "  12345 ";
  EXPECT_EQ(0, run(app::exportMonth, {"--month", "3"})) << err.str();
}

TEST_F(ReportCommands, WrongUseExitsTwoBeforeThePassword) {
  struct UseCase {
    Command command;
    app::CommandArguments arguments;
    const char* message;
  };
  // Both 13 and "3x" must give the range message: a number with text after it is refused, not read
  // as 3. The last columns are fragments of the messages, long enough to tell which rule refused
  // the arguments.
  const UseCase cases[] = {
      {app::exportMonth, {}, "export: --month N is needed"},
      {app::exportMonth, {"--month", "13"}, "export: --month takes 1 to 12"},
      {app::exportMonth, {"--month", "3x"}, "export: --month takes 1 to 12"},
      {app::exportMonth, {"--month"}, "export: --month needs a value"},
      {app::exportMonth, {"--month", "3", "--month", "4"}, "given twice"},
      {app::exportMonth,
       {"--month", "3", "--format", "xls"},
       "csv, ledger, xlsx or datev"},
      {app::exportMonth,
       {"--month", "3", "--format", "ledger", "--bom"},
       "--bom is for the csv only"},
      {app::exportMonth, {"--month", "3", "--bom=1"}, "--bom takes no value"},
      {app::exportMonth,
       {"--month", "3", "--format", "xlsx", "--year", "1899"},
       "1900 or later"},
      {app::exportMonth, {"--month", "3", "--year", "0"}, "--year takes"},
      {app::exportMonth, {"--month", "3", "--lines"}, "unknown option"},
      {app::exportMonth, {"--month", "3", "extra"}, "unexpected extra"},
      {app::exportMonth,
       {"--month", "3", "--output", testing::TempDir() + "MÄRZ"},
       "--output must not lie on drive A:"},
      {app::reportVat, {"--month", "3", "--format", "ledger"}, "table or csv"},
      {app::printMonth, {"--month", "3"}, "journal or distribution"},
      {app::printMonth,
       {"journal", "distribution", "--month", "3"},
       "journal or distribution"},
      {app::printMonth,
       {"journal", "--month", "3", "--first-page", "x"},
       "--first-page takes a number"},
  };
  for (const UseCase& c : cases) {
    SCOPED_TRACE(c.message);
    err.str("");
    EXPECT_EQ(app::kExitWrongUse, run(c.command, c.arguments));
    EXPECT_NE(std::string::npos, err.str().find(c.message)) << err.str();
    // Wrong use says where help is.
    EXPECT_TRUE(
        err.str().starts_with("kassabuch: ") &&
        err.str().ends_with("\nTry 'kassabuch --help' for more information.\n"))
        << err.str();
  }
  // Counted over all the cases, so none of them got as far as asking.
  EXPECT_EQ(0, passwordAsked);
}

TEST_F(ReportCommands, MissingMonthIsReportedAndNeverCreated) {
  // A copy of the names and contents, so the comparison below finds a month that was created as
  // well as one that was altered.
  auto before = diskette.files;
  EXPECT_EQ(app::kExitNoReport, run(app::exportMonth, {"--month", "4"}));
  EXPECT_EQ("kassabuch: no journal of APRIL (month 4) on drive A:\n",
            err.str());
  EXPECT_EQ(app::kExitNoReport, run(app::reportVat, {"--month", "4"}));
  EXPECT_EQ(app::kExitNoReport,
            run(app::printMonth, {"journal", "--month", "4"}));
  EXPECT_EQ(before, diskette.files);
  EXPECT_TRUE(sink.bytes().empty());
}

TEST_F(ReportCommands, ExportsTheMonthWithTheShortNamesOfTheDrive) {
  auto before = diskette.files;
  ASSERT_EQ(0, run(app::exportMonth, {"--month", "3"})) << err.str();
  // The expected text comes from exportCsv itself, called with the same bookings and with 2024,
  // the year used when none is given. The literal row checked next catches an error that both
  // sides would share.
  EXPECT_EQ(reports::exportCsv({3, 2024, fixture::marchBookings()},
                               fixture::twoCentres())
                .text,
            out.str());
  EXPECT_NE(std::string::npos, out.str().find(";1;BÜRO\r\n"));
  EXPECT_EQ(before, diskette.files);
  // The notice about the year goes to standard error, so it cannot end up inside an export that is
  // piped on.
  EXPECT_EQ("kassabuch: no --year given; the dates are in 2024\n", err.str());
}

TEST_F(ReportCommands, CsvTellsUnreadableDaysAndMayBeginWithAByteOrderMark) {
  auto bookings = fixture::marchBookings();
  // Record 1 is the header and bookings start at record 2, so this ninth booking is record 10. Its
  // date names no day, so it is booked on the last day of March, while the row keeps the text "xx"
  // beside 2023-03-31.
  bookings.push_back(fixture::record({"xx", "1", "x", "E", 1, "0", 0}));
  diskette.setFile("MÄRZ", fixture::monthFile(bookings));
  ASSERT_EQ(0,
            run(app::exportMonth, {"--month", "3", "--year", "2023", "--bom"}));
  EXPECT_EQ(
      "kassabuch: record 10: the date \"xx\" names no day of the month; "
      "booked on 2023-03-31\n",
      err.str());
  // EF BB BF is the byte order mark in UTF-8. It must come before the heading row, at the very
  // start of the output.
  EXPECT_TRUE(out.str().starts_with("\xEF\xBB\xBFSatz;Datum;Buchungsdatum;"));
  EXPECT_NE(std::string::npos, out.str().find("\r\n10;xx;2023-03-31;1;x;"));
}

TEST_F(ReportCommands, LedgerExportTakesTheYearAndTellsUnreadableDays) {
  auto bookings = fixture::marchBookings();
  // This date has the right form but a day that March lacks. It falls back to 31 March in the same
  // way as an unreadable one.
  bookings.push_back(fixture::record({"32.03.", "1", "x", "E", 1, "0", 0}));
  diskette.setFile("MÄRZ", fixture::monthFile(bookings));
  diskette.files.erase("KURZ");  // no short names: no cost centres
  ASSERT_EQ(0, run(app::exportMonth,
                   {"--format", "ledger", "--month", "3", "--year", "1991"}));
  EXPECT_EQ(
      "kassabuch: record 10: the date \"32.03.\" names no day of the month; "
      "booked on 1991-03-31\n",
      err.str());
  EXPECT_NE(std::string::npos, out.str().find("1991-03-02 * (A-7)"));
  EXPECT_NE(std::string::npos, out.str().find("    Ausgaben:01      "));
  EXPECT_TRUE(out.str().starts_with("commodity 1000.00\n\naccount Kasse\n"));
  EXPECT_NE(std::string::npos, out.str().find("account Ausgaben:01\n"));
}

TEST_F(ReportCommands, WorkbookGoesToAFileOrAPipeNeverToTheTerminal) {
  outIsTerminal = true;
  EXPECT_EQ(app::kExitWrongUse,
            run(app::exportMonth, {"--month", "3", "--format", "xlsx"}));
  EXPECT_NE(std::string::npos, err.str().find("not to the terminal"));
  // The terminal is refused before the password is asked for, like other wrong use.
  EXPECT_EQ(0, passwordAsked);
  outIsTerminal = false;
  err.str("");
  ASSERT_EQ(0, run(app::exportMonth, {"--month", "3", "--format", "xlsx"}));
  // A workbook is a ZIP archive, and these four bytes begin its first entry.
  EXPECT_TRUE(out.str().starts_with("PK\x03\x04")) << out.str().substr(0, 8);
  EXPECT_EQ("kassabuch: no --year given; the dates are in 2024\n", err.str());
}

TEST_F(ReportCommands, OutputFileTakesTheExport) {
  // The process number keeps test programs that run at the same time out of each other's
  // directory.
  std::string path =
      testing::TempDir() + "h8_out_" + std::to_string(getpid()) + "/export.csv";
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  ASSERT_EQ(0, run(app::exportMonth, {"--month", "3", "--output", path}));
  EXPECT_TRUE(out.str().empty());
  std::stringstream written;
  written << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_TRUE(written.str().starts_with("Satz;Datum;"));
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());

  err.str("");
  // The year is given here so that no notice about it comes before the message, which is compared
  // whole.
  EXPECT_EQ(app::kExitFailure,
            run(app::exportMonth, {"--month", "3", "--year", "2024", "--output",
                                   "/nonexistent/dir/x.csv"}));
  EXPECT_EQ(
      "kassabuch: cannot write /nonexistent/dir/x.csv: No such file or "
      "directory\n",
      err.str());

  // "-" is standard output, never a file of that name.
  ASSERT_EQ(0, run(app::exportMonth, {"--month", "3", "--output=-"}));
  EXPECT_TRUE(out.str().starts_with("Satz;Datum;"));
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(ReportCommands, ExportBrokenOffKeepsTheEarlierOutputFile) {
  support::TempDirectory dir;
  dir.put("export.csv", "earlier");
  std::string path = (dir.path() / "export.csv").string();
  // A first export to standard output measures how many drive operations one run takes. If it took
  // 40, the failure would be set at 38, late enough that most of the month has been read and early
  // enough that the export is not complete.
  int start = diskette.operationCount();
  ASSERT_EQ(0, run(app::exportMonth, {"--month", "3"}));
  int operations = diskette.operationCount() - start;
  // The drive fails while the last bookings are read.
  diskette.failAt(operations - 2, base::kDriveNotReady);
  EXPECT_EQ(app::kExitNoReport,
            run(app::exportMonth, {"--month", "3", "--output", path}));
  EXPECT_EQ("earlier", dir.get("export.csv"));
  // One entry means that no half-written file was left beside the earlier export.
  EXPECT_EQ(1,
            std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

TEST_F(ReportCommands, VatTableAndCsvOfTheMonth) {
  ASSERT_EQ(0, run(app::reportVat, {"--month", "3"}));
  EXPECT_TRUE(out.str().starts_with("Umsatzsteuer MÄRZ\n\nUSt-Satz"));
  EXPECT_NE(std::string::npos, out.str().find("\nÜbertrag  "));
  out.str("");
  ASSERT_EQ(0, run(app::reportVat, {"--month", "3", "--format", "csv"}));
  // The last amount is the second less the fourth: 25,45 - 245,71 = -220,26. A negative result
  // must keep its sign in the csv.
  EXPECT_NE(
      std::string::npos,
      out.str().find("\r\nSumme;1680,59;25,45;1019,85;245,71;-220,26\r\n"))
      << out.str();
}

// The dialogue's bytes for the same month and first page, as one job.
std::string dialogueBytes(support::MemoryDiskette& diskette,
                          void (*dialogue)(ui::RunState&),
                          std::string_view label,
                          std::vector<std::string>& jobs) {
  support::ScriptedBackend backend;
  // The answers are used up in the order the dialogue asks. The 3 and the 5 must match --month and
  // --first-page in the test below, or the two printouts would differ.
  backend.line("").line("3").line("5");
  screen::Console console(backend);
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  ui::RunState state(console, printer, diskette);
  dialogue(state);
  // The job has to be ended before the sink is asked for its jobs and bytes, since the label is
  // handed over here.
  printer.endJob(label);
  jobs = sink.jobs();
  return sink.bytes();
}

TEST_F(ReportCommands, PrintSendsTheDialoguesBytesAsOneJob) {
  struct PrintCase {
    const char* which;
    void (*dialogue)(ui::RunState&);
  };
  const PrintCase cases[] = {{"journal", printouts::printJournal},
                             {"distribution", printouts::printDistribution}};
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.which);
    // Cleared for each round, because the job list checked at the end must hold this round's job
    // alone.
    sink.clear();
    std::vector<std::string> jobs;
    std::string expected = dialogueBytes(diskette, c.dialogue, c.which, jobs);
    // Guards against a dialogue that stopped early: two nearly empty printouts would compare equal
    // and prove nothing.
    ASSERT_GT(expected.size(), 500u);
    ASSERT_EQ(
        0, run(app::printMonth, {c.which, "--month", "3", "--first-page", "5"}))
        << err.str();
    EXPECT_EQ(support::printerText(expected),
              support::printerText(sink.bytes()));
    EXPECT_EQ(std::vector<std::string>{c.which}, sink.jobs());
  }
}

TEST_F(ReportCommands, PrintRefusesWhatTheDialoguesRefuse) {
  // MAI exists but holds no booking, which gets a message of its own, different from that of a
  // month without a file.
  diskette.setFile("MAI", fixture::monthFile({}));
  EXPECT_EQ(app::kExitNoReport,
            run(app::printMonth, {"journal", "--month", "5"}));
  EXPECT_EQ("kassabuch: no bookings in MAI (month 5)\n", err.str());

  err.str("");
  // The distribution needs the cost centres in this file, so the print is refused although the
  // bookings of March are there.
  diskette.files.erase("AUFTEIL");
  EXPECT_EQ(app::kExitNoReport,
            run(app::printMonth, {"distribution", "--month", "3"}));
  EXPECT_EQ("kassabuch: no cost centres are set up on drive A:\n", err.str());
  EXPECT_TRUE(sink.bytes().empty());

  err.str("");
  PrinterOff off;
  printer = &off;
  // This setting supplies just the name shown in the message. The bytes go to the sink that
  // `printer` points at, which is why the name stays the same when the sink is replaced further
  // down.
  settings.printer = "|lp -d kasse";
  EXPECT_EQ(app::kExitNoReport,
            run(app::printMonth, {"journal", "--month", "3"}));
  EXPECT_EQ("kassabuch: the printer (|lp -d kasse) is not ready: off\n",
            err.str());
  // The printer fails while the month is open, so this shows that the journal is closed on the way
  // out of the error too.
  EXPECT_EQ(0, diskette.openFileCount());

  // A print command that fails says why, after the message.
  err.str("");
  // The command reads its whole input before it fails, so the failure shows in its exit status and
  // not as a broken pipe during the writing.
  printer::CommandPrinterSink lp(
      "cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; "
      "exit 1");
  printer = &lp;
  EXPECT_EQ(app::kExitNoReport,
            run(app::printMonth, {"journal", "--month", "3"}));
  EXPECT_EQ(
      "kassabuch: the printer (|lp -d kasse) is not ready: lp: The printer or "
      "class does not exist.\n",
      err.str());
}

// On a full disk or a closed pipe the reports ended with exit status 0
// and no word: std::cout kept the failure to itself, and its last bytes
// were written only at the exit.
TEST_F(ReportCommands, OutputThatCannotBeWrittenExitsOneWithWhy) {
  struct OutputCase {
    Command command;
    app::CommandArguments arguments;
  };
  const OutputCase cases[] = {
      {app::exportMonth, {"--month", "3", "--year", "2024"}},
      {app::exportMonth,
       {"--month", "3", "--year", "2024", "--format", "ledger"}},
      {app::exportMonth,
       {"--month", "3", "--year", "2024", "--format", "xlsx"}},
      {app::reportVat, {"--month", "3"}},
      {app::reportVat, {"--month", "3", "--format", "csv"}},
      {app::checkBooks, {}},
      {app::reportYear, {"--year", "2024"}},
      {app::reportYear, {"--year", "2024", "--format", "csv"}},
      {app::reportYear, {"--year", "2024", "--format", "ledger"}},
      {app::reportYear, {"--year", "2024", "--format", "xlsx"}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // /dev/full can be opened, but a write to it fails with "No space left on device". Each case
    // gets an output of its own, so one case's failure cannot carry over to the next.
    app::CommandOutput full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    // Points at an object that ends with this round, so it has to be set back to `out` before
    // anything runs after the loop.
    standardOutput = &full;
    err.str("");
    EXPECT_EQ(app::kExitFailure, run(c.command, c.arguments));
    // Just the end is compared, which leaves room for notices a command gives before it writes.
    EXPECT_TRUE(err.str().ends_with(
        "kassabuch: cannot write standard output: No space left on "
        "device\n"))
        << err.str();
  }

  // The file of --output is named, with why.
  standardOutput = &out;
  err.str("");
  EXPECT_EQ(app::kExitFailure,
            run(app::exportMonth,
                {"--month", "3", "--year", "2024", "--output", "/dev/full"}));
  EXPECT_EQ("kassabuch: cannot write /dev/full: No space left on device\n",
            err.str());

  // A printer that cannot be written is a printer that is not ready.
  printer::FilePrinterSink device("/dev/full");
  printer = &device;
  settings.printer = "/dev/full";
  err.str("");
  // The same device gives two exit statuses: kExitFailure when it is the output of a report,
  // kExitNoReport when it is the printer.
  EXPECT_EQ(app::kExitNoReport,
            run(app::printMonth, {"journal", "--month", "3"}));
  EXPECT_EQ(
      "kassabuch: the printer (/dev/full) is not ready: cannot write "
      "/dev/full: No space left on device\n",
      err.str());
}

// SIGTERM ended `kassabuch print` at once and left its printer command
// running in a process group of its own: an `lp` that waited for a frozen
// scheduler submitted the job later, so a script that tried again printed
// twice. The command here signals the program itself and then hangs.
TEST_F(ReportCommands, SignalEndsThePrinterCommandWithItsGroupThenThePrint) {
  support::TempDirectory dir;
  std::string pidFile = (dir.path() / "pid").string();
  // Makes this process the parent of descendants whose own parent has ended, so that it can wait
  // for what is left of the printer command. It has to be in place before the first command
  // starts.
  support::ChildSubreaper subreaper;
  ASSERT_TRUE(subreaper.ok());
  for (int stop : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(stop);
    // A file left from the round before would name a group that has already ended, and the check
    // would pass without testing this signal.
    std::filesystem::remove(pidFile);
    // The shell writes its own number, $$, which is also the number of its group, then signals its
    // parent, this test program, and sleeps. Writing the file first makes sure that it is there
    // once the print has ended. The function passed last is what lets the sink stop waiting for
    // the command.
    printer::CommandPrinterSink hanging("echo $$ > " + pidFile + "; kill -" +
                                            std::to_string(stop) +
                                            " $PPID; sleep 1000",
                                        app::throwIfStopSignalled);
    printer = &hanging;
    // The shell's convention for an end by signal: SIGTERM is 15 and gives 143, SIGINT 130, SIGHUP
    // 129.
    EXPECT_EQ(128 + stop, run(app::printMonth, {"journal", "--month", "3"}));
    EXPECT_EQ("", err.str());
    pid_t group = 0;
    std::ifstream(pidFile) >> group;
    // Stops here if the file could not be read: to kill(), group 0 means the caller's own group,
    // which is the test program.
    ASSERT_GT(group, 0);
    EXPECT_TRUE(support::groupEndedOrKilled(group, std::chrono::seconds(2)));
    EXPECT_EQ(0, diskette.openFileCount());
    // The signal ends the program from here on, as before the print.
    struct sigaction after = {};
    // With no new action given, the call just reports the current one.
    sigaction(stop, nullptr, &after);
    EXPECT_EQ(SIG_DFL, after.sa_handler);
  }
}

TEST_F(ReportCommands, DriveFailureEndsTheReportWithExitFive) {
  diskette.driveReady = false;
  EXPECT_EQ(app::kExitNoReport, run(app::exportMonth, {"--month", "3"}));
  EXPECT_EQ("kassabuch: drive A: (" + settings.driveA + ") is not ready\n",
            err.str());
  // Not even a heading row may come out before the drive has answered, or a script could take it
  // for an empty month.
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
