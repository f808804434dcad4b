// Reading a full month file through the data diskette, beside the floor of
// one read() of the whole file. Both open the file in each iteration; the
// file sits in the page cache after the first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "books/month_journal.h"
#include "diskette/host_diskette.h"

namespace {
using namespace base::literals;
namespace fs = std::filesystem;

// Bookings start at record 2, behind the header, so the last record number less one is their
// count. The file holds kBookings + 1 = 6,395 records of 128 bytes, 818,560 bytes in all.
constexpr long kBookings = books::kLastBookingRecord - 1;  // 6,394

// A drive directory holding "MÄRZ" with a full month, made once.
class FullMonth {
 public:
  FullMonth() {
    std::string pattern =
        (fs::temp_directory_path() / "kassabuch-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern is the real directory only
    // after this call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
    diskette::HostDiskette diskette(directory_);
    books::MonthJournal file =
        books::MonthJournal::openForEntry(diskette, "MÄRZ"_cp);
    books::JournalRecord booking;
    booking.date = "15.03.";
    booking.text = "Wareneinkauf";
    booking.kind = "A";
    booking.receiptNo = "123";
    booking.vatKey = "2";
    booking.allocationKey = "7";
    booking.assignment = "W";
    for (long r = books::kFirstBookingRecord; r <= books::kLastBookingRecord;
         ++r) {
      booking.amount = 12.34 * static_cast<double>(r);
      booking.vatAmount = booking.amount / 6;
      file.writeBooking(r, booking);
    }
    // The header names the next free record, 6,396; readers derive the last booking, 6,395, from
    // it.
    file.writeHeader({books::kLastBookingRecord + 1, 0, 0, 7});
    file.close();
  }
  ~FullMonth() { fs::remove_all(directory_); }

  const std::string& directory() const { return directory_; }
  // The host's UTF-8 name of the file that the diskette is given in code page 437; the plain
  // open() needs this form.
  std::string path() const { return directory_ + "/MÄRZ"; }

 private:
  std::string directory_;
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timed loops,
// so writing the month is never measured. The directory goes when the static is destroyed at
// normal exit.
const FullMonth& fullMonth() {
  static const FullMonth month;
  return month;
}

void readThroughDiskette(benchmark::State& state) {
  const FullMonth& month = fullMonth();
  for (auto _ : state) {
    diskette::HostDiskette diskette(month.directory());
    books::MonthJournal file =
        books::MonthJournal::openForReading(diskette, "MÄRZ"_cp);
    const long last = file.lastBooking();
    double sum = 0;
    std::size_t textBytes = 0;
    // Declared outside the record loop so its strings can keep their storage from one booking to
    // the next.
    books::JournalRecord booking;
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      file.readBooking(r, booking);
      // Each decoded field feeds a total handed to DoNotOptimize, so the compiler cannot drop the
      // decoding.
      sum += booking.amount + booking.vatAmount;
      textBytes += booking.date.size() + booking.text.size() +
                   booking.kind.size() + booking.receiptNo.size() +
                   booking.vatKey.size() + booking.allocationKey.size() +
                   booking.assignment.size();
    }
    file.close();
    if (last != kBookings + 1) state.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(textBytes);
  }
  state.SetBytesProcessed(state.iterations() * (kBookings + 1) * 128);
}
BENCHMARK(readThroughDiskette)->Name("MonthFile/ThroughDiskette");

void readWholeFile(benchmark::State& state) {
  const std::string path = fullMonth().path();
  // Allocated once, before timing, so the floor pays only for open, read and close.
  std::vector<char> buffer((kBookings + 1) * 128);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    // Also catches a failed open: read() on descriptor -1 returns -1.
    if (got != static_cast<ssize_t>(buffer.size())) {
      state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  // The same byte count as in readThroughDiskette, so the two rates compare directly.
  state.SetBytesProcessed(state.iterations() * (kBookings + 1) * 128);
}
BENCHMARK(readWholeFile)->Name("MonthFile/OneReadFloor");

}  // namespace

BENCHMARK_MAIN();
