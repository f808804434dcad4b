// What a power cut leaves while journal entry stores bookings, as the
// in-memory drive keeps unflushed writes: the booking's record and then
// the header that counts it must each be flushed before the dialogue goes
// on. Before the drive kept flushes, dropping either flush passed every
// test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "books/month_journal.h"
#include "entry/journal_entry.h"
#include "printer/printer.h"
#include "reports/month_check.h"
#include "screen/console.h"
#include "support/memory_diskette.h"
#include "support/memory_printer_sink.h"
#include "support/scripted_backend.h"
#include "ui/run_state.h"

namespace {
using namespace base::literals;

class WatchedDrive : public support::MemoryDiskette {
 public:
  std::function<void()> afterWrite;
  void writeRecord(int fileNumber, long recordNumber,
                   const diskette::Record& record) override {
    MemoryDiskette::writeRecord(fileNumber, recordNumber, record);
    if (afterWrite) afterWrite();
  }
};

class WatchedKeys : public support::ScriptedBackend {
 public:
  std::function<void()> beforeKey;
  std::optional<std::string> nextKey(bool wait) override {
    if (beforeKey) beforeKey();
    return ScriptedBackend::nextKey(wait);
  }
};

// The header's faults that a power cut can make: bookings counted that
// the file lacks, totals that are not the bookings'.
std::string headerFault(const std::string& month) {
  if (month.empty()) return {};  // made, never written: an empty month
  std::vector<diskette::Record> records(
      (month.size() + diskette::kRecordSize - 1) / diskette::kRecordSize);
  for (std::size_t i = 0; i < month.size(); ++i) {
    records[i / diskette::kRecordSize][i % diskette::kRecordSize] =
        static_cast<std::uint8_t>(month[i]);
  }
  reports::MonthCheck check(3, 2, 0);
  long last = check.header(
      books::measureMonth(records[0], static_cast<long>(month.size())));
  for (long r = books::kFirstBookingRecord; r <= last; ++r) {
    check.booking(r, records[static_cast<std::size_t>(r - 1)]);
  }
  for (const reports::Finding& finding : check.finish()) {
    if (finding.kind == reports::FindingKind::kHeaderRecord ||
        finding.kind == reports::FindingKind::kHeaderTotals) {
      return finding.text;
    }
  }
  return {};
}

class BookingFlushes : public testing::Test {
 protected:
  void SetUp() override {
    drive_.setFile("AUFZÄHL", " 2 \r\n");
    drive_.setFile("AUFTEIL", "Büro\r\n\r\n\r\nAuto\r\n\r\n\r\n");
    drive_.setFile("KURZ", "BÜRO\r\nAUTO\r\n");
    drive_.afterWrite = [this] {
      for (const auto& state : drive_.powerCutStates("MÄRZ")) {
        std::string fault = headerFault(state.value_or(""));
        if (!fault.empty())
          ADD_FAILURE() << "a power cut now leaves: " << fault;
      }
    };
    keys_.beforeKey = [this] {
      for (const auto& state : drive_.powerCutStates("MÄRZ")) {
        if (state != drive_.file("MÄRZ")) {
          ADD_FAILURE() << "the dialogue waits for a key with a write of "
                           "the month not on the disk";
          return;
        }
      }
    };
  }

  WatchedKeys keys_;
  screen::Console console_{keys_};
  support::MemoryPrinterSink sink_;
  printer::Printer printer_{sink_};
  WatchedDrive drive_;
  ui::RunState state_{console_, printer_, drive_};
};

TEST_F(BookingFlushes, EachStoredBookingIsOnTheDiskBeforeTheDialogueGoesOn) {
  for (std::string_view answer :
       {"3",  "15",  "12", "500", "1", "",       "E", "Miete", "G", "J", "",
        "13", "120", "2",  "",    "A", "Benzin", "",  "2",     "J", "E"}) {
    keys_.line(answer);
  }
  entry::runJournalEntry(state_);
  ASSERT_EQ(3 * diskette::kRecordSize, drive_.file("MÄRZ").value().size());
}

}  // namespace
