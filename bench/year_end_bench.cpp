// The check of a full month (6,394 bookings, the most one month file
// holds) and its part of the year's statement, each reading the month
// through the drive as the commands do, beside the floor of bench/floor.h
// (the records read, nothing done with them). Then the commands
// themselves on a directory of twelve full months (76,728 bookings),
// their password check made cheap, beside what cat does with the twelve
// files: the work after the password, without the noise that the Argon2
// check brings to bench/year_end_bench.sh, which times whole processes.
// Run by hand from a Release build:
//   cmake --build build-bench --target year_end_bench
//   build-bench/year_end_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "app/report_diskette.h"
#include "app/year_end_commands.h"
#include "base/cp437.h"
#include "books/vat.h"
#include "diskette/host_diskette.h"
#include "floor.h"
#include "reports/month_check.h"
#include "reports/year_report.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"
#include "support/temp_directory.h"

namespace {

constexpr long kFullMonth = 6394;

// A month the check finds nothing in: days in order, four keys, three
// cost centres, a receipt first and twice as many receipts as
// expenditures.
std::vector<books::JournalRecord> cleanMonth(int month = 3) {
  std::vector<books::JournalRecord> bookings;
  for (long i = 0; i < kFullMonth; ++i) {
    bool spent = i % 3 == 2;
    std::string key(1, static_cast<char>('0' + i % 4));
    double amount =
        i == 0 ? 5000 : static_cast<double>(1 + (i * 7919) % 100000) / 100;
    std::string day = std::to_string(1 + i * 28 / kFullMonth) + "." +
                      (month < 10 ? "0" : "") + std::to_string(month) + ".";
    std::string centre = spent ? std::to_string(1 + i % 3) : "";
    bookings.push_back(fixture::record(
        {day, std::to_string(i % 100000), "Buchung", spent ? "A" : "E", amount,
         key, books::computeVat(amount, key), centre, "G"}));
  }
  return bookings;
}

struct Drive {
  Drive() {
    std::vector<books::JournalRecord> bookings = cleanMonth();
    diskette.setFile(
        "MÄRZ", fixture::monthFile(bookings, fixture::countedHeader(bookings)));
  }
  support::MemoryDiskette diskette;
};

void CheckMonth(benchmark::State& state) {
  Drive drive;
  for (auto _ : state) {
    auto journal = books::MonthJournal::openExisting(drive.diskette,
                                                     books::monthNameOf(3));
    reports::MonthCheck check(3, 3, 0);
    long last = check.header(journal.measure());
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      check.booking(r, journal.readRecord(r));
    }
    journal.close();
    auto findings = check.finish();
    if (!findings.empty()) state.SkipWithError(findings[0].text.c_str());
    benchmark::DoNotOptimize(findings.data());
  }
}

void YearOfOneMonth(benchmark::State& state) {
  Drive drive;
  books::CostCentreTable centres;
  centres.centreCount = 3;
  for (auto _ : state) {
    auto journal = books::MonthJournal::openExisting(drive.diskette,
                                                     books::monthNameOf(3));
    reports::YearReportBuilder builder(2024, centres);
    builder.beginMonth(3);
    long last = journal.lastBooking();
    books::JournalRecord booking;
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      journal.readBooking(r, booking);
      builder.booking(r, booking);
    }
    journal.close();
    reports::YearReport report = builder.finish();
    benchmark::DoNotOptimize(report.months[2].cash);
  }
}

void Floor(benchmark::State& state) {
  Drive drive;
  std::string buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::readAndAppendFloor(
        drive.diskette, "A:" + std::string(books::monthNameOf(3)),
        kFullMonth + 1, 0, buffer));
  }
}

// Twelve full months and three cost centres in a directory, and settings
// whose password hash takes the least work libsodium allows.
struct HostYear {
  HostYear() {
    for (int month = 1; month <= 12; ++month) {
      std::vector<books::JournalRecord> bookings = cleanMonth(month);
      directory.put(
          base::cp437ToUtf8(books::monthNameOf(month)),
          fixture::monthFile(bookings, fixture::countedHeader(bookings)));
    }
    directory.put("AUFZÄHL", " 3 \r\n");
    directory.put("AUFTEIL", "A\r\n\r\n\r\nB\r\n\r\n\r\nC\r\n\r\n\r\n");
    directory.put("KURZ", "A\r\nB\r\nC\r\n");
    settings.driveA = directory.string();
    char hash[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 ||
        crypto_pwhash_str(hash, "12345", 5, crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
      throw std::runtime_error("no password hash");
    }
    settings.passwordHash = hash;
  }

  int run(int (*command)(app::ReportContext&, const app::CommandArguments&),
          const app::CommandArguments& arguments) {
    diskette::HostDiskette drive(settings.driveA);
    app::ReportDiskette diskette(drive);
    out.str("");
    app::ReportContext context{
        settings, [] { return std::optional<std::string>("12345"); },
        diskette, nullptr,
        out,      err,
    };
    return command(context, arguments);
  }

  support::TempDirectory directory;
  app::Settings settings;
  std::ostringstream out, err;
};

void CommandOnTwelveMonths(benchmark::State& state,
                           app::CommandArguments arguments) {
  HostYear year;
  auto command = arguments[0] == "check" ? app::checkBooks : app::reportYear;
  arguments.erase(arguments.begin());
  for (auto _ : state) {
    int status = year.run(command, arguments);
    if (status != 0) state.SkipWithError(year.err.str().c_str());
    benchmark::DoNotOptimize(year.out.str().size());
  }
  state.counters["bytes"] = static_cast<double>(year.out.str().size());
}

// What cat does with the twelve files: each read through whole.
void CatTwelveMonths(benchmark::State& state) {
  HostYear year;
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    std::size_t total = 0;
    for (int month = 1; month <= 12; ++month) {
      std::string path = year.directory.string() + "/" +
                         base::cp437ToUtf8(books::monthNameOf(month));
      int fd = ::open(path.c_str(), O_RDONLY);
      ssize_t got;
      while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) total += got;
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(CheckMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(YearOfOneMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CommandOnTwelveMonths, Check, {"check"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CommandOnTwelveMonths, Year, {"year", "--year", "2024"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CommandOnTwelveMonths, YearCsv,
                  {"year", "--year", "2024", "--format", "csv"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CommandOnTwelveMonths, YearLedger,
                  {"year", "--year", "2024", "--format", "ledger"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CommandOnTwelveMonths, YearXlsx,
                  {"year", "--year", "2024", "--format", "xlsx"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CatTwelveMonths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
