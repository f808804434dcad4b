// The printed distribution of 16 cost centres (two blocks) over a full
// month of 6,394 bookings into a MemoryPrinterSink, beside the floor of the
// month reports (bench/floor.h).
// Run by hand from a Release build with -DKASSABUCH_BENCH=ON:
//   build/distribution_bench
// The counter peak_heap_kb is the most heap the job holds at once beyond
// its printed bytes; it stays the same for 1,000 and 6,394 bookings.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "books/month_journal.h"
#include "floor.h"
#include "printer/printer.h"
#include "printouts/condensed_print.h"
#include "printouts/distribution_job.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/month_file.h"
#include "support/scripted_backend.h"
#include "ui/run_state.h"

namespace {
std::atomic<long> liveHeap{0};
std::atomic<long> peakHeap{0};
}  // namespace

void *operator new(std::size_t size) {
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  long live = liveHeap += static_cast<long>(malloc_usable_size(p));
  long peak = peakHeap.load();
  while (live > peak && !peakHeap.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void operator delete(void *p) noexcept {
  if (p == nullptr) return;
  liveHeap -= static_cast<long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kCentres = 16;

/// A month of `bookings` records: every fifth a receipt, the others
/// expenditures spread over the 16 cost centres.
std::string monthFile(int bookings) {
  std::vector<books::JournalRecord> records;
  records.reserve(static_cast<std::size_t>(bookings));
  for (int i = 0; i < bookings; ++i) {
    std::string receipt = std::to_string(10000 + i % 90000).substr(0, 5);
    std::string key = std::to_string(i % kCentres + 1);
    records.push_back(
        fixture::record({"15.03.", receipt, "Ware", i % 5 == 0 ? "E" : "A",
                         12.34 + i % 1000, "2", 2.06, key, "G"}));
  }
  return fixture::monthFile(records);
}

/// Discards the bytes, so the heap shows only what the job holds.
class CountingSink : public printer::PrinterSink {
 public:
  void write(std::string_view bytes) override { count += bytes.size(); }
  void endJob(std::string_view) override {}
  std::size_t count = 0;
};

struct Bench {
  support::ScriptedBackend backend;
  screen::Console console{backend};
  support::MemoryDiskette diskette;

  explicit Bench(int bookings) {
    diskette.setFile("MÄRZ", monthFile(bookings));
  }
  void job(printer::Printer &printer) {
    ui::RunState state(console, printer, diskette);
    state.centres.centreCount = kCentres;
    for (int n = 1; n <= kCentres; ++n) {
      state.centres.centre(n).headingLine = {"Stelle", std::to_string(n), ""};
    }
    printouts::startCondensedPrint(printer);
    printouts::printDistributionJob(state, "M\x8ERZ", 1);
  }
};

void BM_Distribution(benchmark::State &st) {
  Bench bench(static_cast<int>(st.range(0)));
  support::MemoryPrinterSink sink;
  for (auto _ : st) {
    sink.clear();
    printer::Printer printer(sink);
    bench.job(printer);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  CountingSink counting;
  printer::Printer printer(counting);
  long before = liveHeap.load();
  peakHeap = before;
  bench.job(printer);
  st.counters["peak_heap_kb"] = (peakHeap.load() - before) / 1024.0;
  st.counters["printed_kb"] = static_cast<double>(sink.bytes().size()) / 1024;
  st.SetBytesProcessed(static_cast<long>(st.iterations()) *
                       static_cast<long>(sink.bytes().size()));
}
BENCHMARK(BM_Distribution)->Arg(1000)->Arg(6394)->Unit(benchmark::kMillisecond);

// The floor of the journal-output benchmark: the month file's records read
// one by one through the drive, and as many bytes as the job prints
// appended to memory.
void BM_Floor(benchmark::State &st) {
  int bookings = static_cast<int>(st.range(0));
  Bench bench(bookings);
  support::MemoryPrinterSink sink;
  printer::Printer printer(sink);
  bench.job(printer);
  const std::size_t printed = sink.bytes().size();
  std::string out;
  for (auto _ : st) {
    benchmark::DoNotOptimize(bench::readAndAppendFloor(
        bench.diskette, "A:M\x8ERZ", bookings + 1L, printed, out));
  }
  st.SetBytesProcessed(static_cast<long>(st.iterations()) *
                       static_cast<long>(printed));
}
BENCHMARK(BM_Floor)->Arg(1000)->Arg(6394)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
