// The report commands run on a real drive directory while journal entry,
// holding the drive as the screen program does, stores bookings into the
// very month they read. Whatever moment they read at, they see the month
// as it was after some whole booking: never a header read half rewritten,
// never a header that counts a booking the file they opened ends before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/report_access.h"
#include "app/report_commands.h"
#include "app/report_diskette.h"
#include "app/year_end_commands.h"
#include "base/cp437.h"
#include "books/month_journal.h"
#include "books/vat.h"
#include "diskette/host_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/staged_host_calls.h"
#include "support/temp_directory.h"

namespace {

using Command = int (*)(app::ReportContext&, const app::CommandArguments&);
using Step = support::StagedHostCalls::Step;

using namespace base::literals;

constexpr std::string_view kMarch = "MÄRZ"_cp;
constexpr int kBookedBefore = 3;

books::JournalRecord receipt(long record) {
  std::string number = std::to_string(record);
  return fixture::record(
      {"1", number, "Einnahme", "E", static_cast<double>(record), "0", 0});
}

// Journal entry on the drive, as the screen program runs it: the drive
// held, each booking's record written and on the disk before the header
// that counts it.
class Entry {
 public:
  explicit Entry(const std::string& drive,
                 diskette::HostCalls& calls = diskette::systemHostCalls())
      : path_(drive + "/MÄRZ"), diskette_(drive, calls) {
    EXPECT_TRUE(diskette_.holdDrive());
    journal_.emplace(books::MonthJournal::openForEntry(diskette_, kMarch));
    books::JournalHeader header = journal_->readHeader();
    next_ = static_cast<long>(header.nextRecord);
    totals_ = {header.totalReceipts, header.totalExpenditures};
  }

  // Stores the next booking. A torn store leaves the header with only
  // its first field (the next record) rewritten, as a reader may find it
  // while the write is under way; finishHeader writes the rest.
  void store(bool torn = false) {
    books::JournalRecord booking = receipt(next_);
    journal_->writeBooking(next_, booking);
    journal_->flushToDisk();
    totals_.add(booking.kind, booking.amount);
    ++next_;
    books::JournalHeader header;
    header.nextRecord = static_cast<double>(next_);
    header.totalReceipts = totals_.receipts;
    header.totalExpenditures = totals_.expenditures;
    if (!torn) {
      journal_->writeHeader(header);
      journal_->flushToDisk();
      return;
    }
    pending_ = books::encodeHeader(header);
    writeHeaderBytes(0, books::layout::kTotalReceipts);
  }

  void finishHeader() {
    writeHeaderBytes(books::layout::kTotalReceipts,
                     diskette::kRecordSize - books::layout::kTotalReceipts);
  }

  long bookings() const { return next_ - books::kFirstBookingRecord; }

 private:
  void writeHeaderBytes(std::size_t from, std::size_t length) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(
        static_cast<ssize_t>(length),
        ::pwrite(fd, pending_.data() + from, length, static_cast<off_t>(from)));
    ::close(fd);
  }

  std::string path_;
  diskette::HostDiskette diskette_;
  std::optional<books::MonthJournal> journal_;
  long next_ = books::kFirstBookingRecord;
  books::RunningTotals totals_;
  diskette::Record pending_{};
};

// The least work libsodium allows: a command checks the password at each
// run, and the commands run here hundreds of times.
std::string cheapPasswordHash() {
  char hash[crypto_pwhash_STRBYTES];
  if (sodium_init() < 0 ||
      crypto_pwhash_str(hash, "12345", 5, crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0) {
    throw std::runtime_error("no password hash");
  }
  return hash;
}

struct Report {
  int status = 0;
  std::string out;
  std::string err;
};

struct ReportsBesideEntry : testing::Test {
  ReportsBesideEntry() {
    static const std::string hash = cheapPasswordHash();
    settings.passwordHash = hash;
    settings.driveA = drive.string();
    std::vector<books::JournalRecord> bookings;
    for (long r = books::kFirstBookingRecord;
         r < books::kFirstBookingRecord + kBookedBefore; ++r) {
      bookings.push_back(receipt(r));
    }
    drive.put("MÄRZ",
              fixture::monthFile(bookings, fixture::countedHeader(bookings)));
  }

  // `command` as runReport runs it, reading through `calls`.
  Report run(Command command, const app::CommandArguments& arguments,
             diskette::HostCalls& calls = diskette::systemHostCalls()) {
    diskette::HostDiskette host(settings.driveA, calls);
    app::ReportDiskette view(host);
    support::MemoryPrinterSink printer;
    std::ostringstream out, err;
    app::ReportContext context{
        settings, [] { return std::optional<std::string>("12345"); },
        view,     &printer,
        out,      err,
        2024,     false,
    };
    int status = command(context, arguments);
    return {status, out.str() + printer.bytes(), err.str()};
  }

  support::TempDirectory drive;
  app::Settings settings;
};

struct ReportCase {
  const char* name;
  Command command;
  app::CommandArguments arguments;
};

const ReportCase kReports[] = {
    {"check", app::checkBooks, {"--month", "3"}},
    {"export", app::exportMonth, {"--month", "3", "--year", "2024"}},
    {"print", app::printMonth, {"journal", "--month", "3"}},
};

TEST_F(ReportsBesideEntry,
       ReportsRunWhileTheScreenProgramHoldsTheDriveAndOnlyRead) {
  Entry entry(settings.driveA);
  struct Beside {
    ReportCase report;
    int status;
  };
  const Beside cases[] = {
      {kReports[0], 0},
      {kReports[1], 0},
      {kReports[2], 0},
      {{"vat", app::reportVat, {"--month", "3"}}, 0},
      {{"year", app::reportYear, {"--year", "2024"}}, 0},
      // A month without a file, which the print job would open as the
      // dialogues do.
      {{"export of a missing month", app::exportMonth, {"--month", "4"}},
       app::kExitNoReport},
      {{"print of a missing month",
        app::printMonth,
        {"journal", "--month", "4"}},
       app::kExitNoReport},
  };
  for (const Beside& c : cases) {
    SCOPED_TRACE(c.report.name);
    support::StagedHostCalls calls;
    Report done = run(c.report.command, c.report.arguments, calls);
    EXPECT_EQ(c.status, done.status) << done.err;
    for (Step step : calls.log) EXPECT_EQ(Step::kRead, step);
  }
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(drive.path())) {
    names.push_back(file.path().filename().string());
  }
  EXPECT_EQ(std::vector<std::string>{"MÄRZ"}, names);
}

TEST_F(ReportsBesideEntry, ABookingStoredAtAnyReadIsSeenWholeOrNotAtAll) {
  // A booking lands right before one of the command's reads of the
  // month: between opening the file and reading its header, the header
  // seen half rewritten, and so on. Whichever read it is, each report is
  // the one of the month before the booking or after it. (Read at once,
  // a half-rewritten header counts the new booking with the old totals,
  // and a header newer than the opening counts a booking the opened file
  // ends before, which reads as a damaged month.)
  for (const ReportCase& report : kReports) {
    Report before = run(report.command, report.arguments);
    ASSERT_EQ(0, before.status) << report.name << ": " << before.err;
    for (int read = 1; read <= 4; ++read) {
      for (bool torn : {false, true}) {
        SCOPED_TRACE(std::string(report.name) + ", stored before read " +
                     std::to_string(read) + (torn ? ", torn" : ""));
        Entry entry(settings.driveA);
        support::StagedHostCalls calls;
        int reads = 0;
        calls.before = [&](Step step) {
          if (step != Step::kRead) return;
          ++reads;
          if (reads == read) entry.store(torn);
          if (torn && reads == read + 1) entry.finishHeader();
        };
        Report beside = run(report.command, report.arguments, calls);
        if (torn && reads == read) entry.finishHeader();
        Report after = run(report.command, report.arguments);
        ASSERT_EQ(0, after.status) << after.err;
        EXPECT_EQ(0, beside.status) << beside.err;
        EXPECT_TRUE(beside.out == before.out || beside.out == after.out)
            << beside.out;
        before = after;
      }
    }
  }
}

// Slows each read of the reporting side by half a millisecond, so that
// bookings often land between the opening of a month and the reading of
// its header.
class SlowReads : public diskette::HostCalls {
 public:
  ssize_t read(int fd, void* buffer, std::size_t size) override {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return HostCalls::read(fd, buffer, size);
  }
  ssize_t readAt(int fd, void* buffer, std::size_t size,
                 off_t offset) override {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return HostCalls::readAt(fd, buffer, size, offset);
  }
};

// Writes each booking's record in two pieces with a pause between, as a
// write the system breaks up would land: from its ninth byte to its end
// first, so that the file grows by whole records (a part record at the
// end is another matter than this one), and its date 100 microseconds
// later. A reader that went by the file's size would meet the record
// half written. The header is written whole: a header read half
// rewritten is staged, at every read, where no pause of the scheduler
// can stretch it (ABookingStoredAtAnyReadIsSeenWholeOrNotAtAll).
class TornWrites : public diskette::HostCalls {
 public:
  ssize_t writeAt(int fd, const void* data, std::size_t size,
                  off_t offset) override {
    if (size != diskette::kRecordSize || offset == 0) {
      return HostCalls::writeAt(fd, data, size, offset);
    }
    constexpr std::size_t kHead = books::layout::kTotalReceipts;
    const char* bytes = static_cast<const char*>(data);
    if (HostCalls::writeAt(fd, bytes + kHead, size - kHead,
                           offset + static_cast<off_t>(kHead)) < 0) {
      return -1;
    }
    pause();
    if (HostCalls::writeAt(fd, bytes, kHead, offset) < 0) return -1;
    return static_cast<ssize_t>(size);
  }

 private:
  static void pause() {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
};

TEST_F(ReportsBesideEntry,
       ReportsReadAgainAndAgainWhileEntryBooksSeeWholeOnes) {
  // Entry books on until the reports have run often enough, however slow
  // the machine, but never past a few thousand bookings.
  constexpr int kStored = 150, kMostStored = 3000, kRounds = 20;
  std::atomic<int> rounds = 0;
  std::atomic<bool> done = false;
  std::exception_ptr failed;
  TornWrites torn;
  std::thread booking([&] {
    try {
      Entry entry(settings.driveA, torn);
      for (int i = 0; i < kMostStored && (i < kStored || rounds < kRounds);
           ++i) {
        entry.store();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    } catch (...) {
      failed = std::current_exception();
    }
    done = true;
  });

  SlowReads slow;
  std::vector<Report> exports;
  while (!done) {
    Report check = run(app::checkBooks, {"--month", "3"}, slow);
    // A booking on its way is one record (or part of one) beyond the
    // header's count until its header is written: the one finding that
    // may show, and it says so.
    if (check.status != 0) {
      EXPECT_NE(std::string::npos,
                check.out.find("hinter der letzten gezählten Buchung"))
          << check.out << check.err;
      EXPECT_NE(std::string::npos, check.out.find("; 1 Befund."))
          << check.out << check.err;
    }
    exports.push_back(run(app::exportMonth, kReports[1].arguments, slow));
    ++rounds;
  }
  booking.join();
  ASSERT_FALSE(failed);

  // Each export is the last one cut after a whole booking.
  Report last = run(app::exportMonth, kReports[1].arguments);
  ASSERT_EQ(0, last.status) << last.err;
  std::size_t seen = 0;
  for (const Report& e : exports) {
    EXPECT_EQ(0, e.status) << e.err;
    ASSERT_LE(e.out.size(), last.out.size());
    EXPECT_EQ(last.out.substr(0, e.out.size()), e.out);
    EXPECT_TRUE(e.out.ends_with("\r\n"));
    // Read one after another, the exports never go back.
    EXPECT_GE(e.out.size(), seen);
    seen = e.out.size();
  }
  EXPECT_GE(rounds, kRounds);
}

}  // namespace

TEST_F(ReportsBesideEntry, AMonthReplacedWhileTheYearIsReadIsToldNotMixedIn) {
  // The year report counts each month's bookings first and reads them
  // later. Deleted meanwhile and begun afresh by the screen program, the
  // month held fewer bookings than counted, and the missing ones read as
  // empty records, a zero amount each.
  std::vector<books::JournalRecord> one = {receipt(2)};
  drive.put("neu", fixture::monthFile(one, fixture::countedHeader(one)));
  support::StagedHostCalls calls;
  int reads = 0;
  calls.before = [&](Step step) {
    // After the counting's two reads, before the reading's first.
    if (step == Step::kRead && ++reads == 3) {
      std::filesystem::rename(drive.path() / "neu", drive.path() / "MÄRZ");
    }
  };
  Report year = run(app::reportYear, {"--year", "2024"}, calls);
  EXPECT_EQ(app::kExitNoReport, year.status);
  EXPECT_EQ(
      "kassabuch: the journal of MÄRZ (month 3) on drive A: changed "
      "while it was read\n",
      year.err);
  EXPECT_EQ("", year.out);
}
