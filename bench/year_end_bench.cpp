// The check of a full month (6,394 bookings, the most one month file
// holds) and its part of the year's statement, each reading the month
// through the drive as the commands do, beside the floor of bench/floor.h
// (the records read, nothing done with them). The whole commands are
// timed against cat by bench/year_end_bench.sh. Run by hand from a
// Release build:
//   cmake --build build-bench --target year_end_bench
//   build-bench/year_end_bench
#include <benchmark/benchmark.h>

#include <string>

#include "books/month_check.h"
#include "books/vat.h"
#include "books/year_report.h"
#include "floor.h"
#include "support/memory_diskette.h"
#include "support/month_file.h"

namespace {

constexpr long kFullMonth = 6394;

// A month the check finds nothing in: days in order, four keys, three
// cost centres, a receipt first and twice as many receipts as
// expenditures.
std::vector<books::JournalRecord> cleanMonth() {
  std::vector<books::JournalRecord> bookings;
  for (long i = 0; i < kFullMonth; ++i) {
    bool spent = i % 3 == 2;
    std::string key(1, static_cast<char>('0' + i % 4));
    double amount =
        i == 0 ? 5000 : static_cast<double>(1 + (i * 7919) % 100000) / 100;
    std::string day = std::to_string(1 + i * 31 / kFullMonth) + ".03.";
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
    diskette.setFile("MÄRZ", fixture::monthFile(
                                 bookings, fixture::countedHeader(bookings)));
  }
  support::MemoryDiskette diskette;
};

void CheckMonth(benchmark::State& state) {
  Drive drive;
  for (auto _ : state) {
    auto journal = books::MonthJournal::openExisting(drive.diskette,
                                                     books::monthNameOf(3));
    books::MonthCheck check(3, 3, 0);
    long last =
        check.header(journal.readHeaderAsStored(), journal.recordCount());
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
    books::YearReportBuilder builder(2024, centres);
    builder.beginMonth(3);
    long last = journal.lastBooking();
    books::JournalRecord booking;
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      journal.readBooking(r, booking);
      builder.booking(r, booking);
    }
    journal.close();
    books::YearReport report = builder.finish();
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

BENCHMARK(CheckMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(YearOfOneMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
