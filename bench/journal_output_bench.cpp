// The journal of a full month (6,394 bookings, the most one month file
// holds) printed into memory and listed on the scripted screen, beside the
// floor of bench/floor.h, all read from the in-memory diskette; and the
// same printout read from a drive directory through the host diskette, as
// the program reads it. Run by hand from a Release build:
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKASSABUCH_BENCH=ON
//   cmake --build build-bench --target journal_output_bench
//   build-bench/journal_output_bench
// The heap counter reports the most memory the job held at once beyond
// what the printer sink keeps, for a small and a full month: it must not
// grow with the number of bookings.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "base/cp437.h"
#include "diskette/host_diskette.h"
#include "floor.h"
#include "listing/journal_screen.h"
#include "printer/printer.h"
#include "printouts/condensed_print.h"
#include "printouts/journal_print_job.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/scripted_backend.h"
#include "support/temp_directory.h"

namespace {

// Heap in use and its peak, counted by the replaced operator new below.
std::size_t heapInUse = 0;
std::size_t heapPeak = 0;

constexpr long kFullMonth = 6394;
constexpr std::size_t kPrefix = alignof(std::max_align_t);

const std::string& monthName() {
  static const std::string name(base::utf8ToCp437("MÄRZ").value());
  return name;
}

/// A sink that keeps only a count, so the heap counter sees the job alone.
class CountingSink : public printer::PrinterSink {
 public:
  void write(std::string_view bytes) override { count += bytes.size(); }
  void endJob(std::string_view) override {}
  std::size_t count = 0;
};

struct Month {
  explicit Month(long bookings) {
    diskette.setFile("MÄRZ", fixture::cycleMonthFile(bookings, true));
  }
  support::MemoryDiskette diskette;
};

template <typename Sink>
void printOnce(diskette::DataDiskette& diskette, Sink& sink) {
  support::ScriptedBackend backend;
  screen::Console console(backend);
  printer::Printer printer(sink);
  ui::RunState state(console, printer, diskette);
  printouts::startCondensedPrint(printer);
  printouts::printJournalJob(state, monthName(), 1);
}

void PrintedJournal(benchmark::State& state) {
  Month month(kFullMonth);
  support::MemoryPrinterSink sink;
  for (auto _ : state) {
    sink.clear();
    printOnce(month.diskette, sink);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.counters["bytes"] = static_cast<double>(sink.bytes().size());
}

// The month file in a directory of the host, in the page cache after the
// first job; one diskette for the whole run, as the program keeps it.
void PrintedJournalFromDrive(benchmark::State& state) {
  support::TempDirectory drive("kassabuch-bench");
  drive.put("MÄRZ", fixture::cycleMonthFile(kFullMonth, true));
  diskette::HostDiskette diskette(drive.string());
  support::MemoryPrinterSink sink;
  for (auto _ : state) {
    sink.clear();
    printOnce(diskette, sink);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  Month month(kFullMonth);
  support::MemoryPrinterSink fromMemory;
  printOnce(month.diskette, fromMemory);
  if (sink.bytes() != fromMemory.bytes()) {
    state.SkipWithError("the drive's printout differs from the memory's");
  }
  state.counters["bytes"] = static_cast<double>(sink.bytes().size());
}

void Floor(benchmark::State& state) {
  Month month(kFullMonth);
  support::MemoryPrinterSink sink;
  printOnce(month.diskette, sink);
  std::size_t outputBytes = sink.bytes().size();
  std::string fileName = "A:" + monthName();
  std::string buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::readAndAppendFloor(
        month.diskette, fileName, kFullMonth + 1, outputBytes, buffer));
  }
}

void ScreenListing(benchmark::State& state) {
  Month month(kFullMonth);
  long pages = 1 + (kFullMonth - 8 + 10) / 10;
  for (auto _ : state) {
    state.PauseTiming();
    support::ScriptedBackend backend;
    backend.line("3");
    for (long p = 0; p < pages; ++p) backend.line("");
    screen::Console console(backend);
    support::MemoryPrinterSink sink;
    printer::Printer printer(sink);
    ui::RunState run(console, printer, month.diskette);
    state.ResumeTiming();
    listing::showJournal(run);
    benchmark::DoNotOptimize(console.screen().version());
  }
}

// The peak heap of one printout beyond the month file and the sink.
void PrintedJournalPeakHeap(benchmark::State& state) {
  Month month(state.range(0));
  CountingSink sink;
  std::size_t peak = 0;
  for (auto _ : state) {
    std::size_t base = heapInUse;
    heapPeak = base;
    printOnce(month.diskette, sink);
    peak = heapPeak - base;
  }
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}

void ScreenListingPeakHeap(benchmark::State& state) {
  Month month(state.range(0));
  long pages = 1 + (state.range(0) - 8 + 10) / 10;
  std::size_t peak = 0;
  for (auto _ : state) {
    support::ScriptedBackend backend;
    backend.line("3");
    for (long p = 0; p < pages; ++p) backend.line("");
    screen::Console console(backend);
    CountingSink sink;
    printer::Printer printer(sink);
    ui::RunState run(console, printer, month.diskette);
    std::size_t base = heapInUse;
    heapPeak = base;
    listing::showJournal(run);
    peak = heapPeak - base;
  }
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}

BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrintedJournal)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScreenListing)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrintedJournalFromDrive)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrintedJournalPeakHeap)->Arg(100)->Arg(kFullMonth)->Iterations(1);
BENCHMARK(ScreenListingPeakHeap)->Arg(100)->Arg(kFullMonth)->Iterations(1);

}  // namespace

// Every allocation carries its size in front, so that delete can count.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + kPrefix);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  heapInUse += size;
  if (heapInUse > heapPeak) heapPeak = heapInUse;
  return static_cast<char*>(block) + kPrefix;
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kPrefix;
  heapInUse -= *static_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}

BENCHMARK_MAIN();
