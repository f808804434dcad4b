// Any bytes as a month file: the header and booking decoders, the MBF
// conversion and the amount texts, then the file read as the readers do.
// A file the program did not write may be refused (kDamagedMonthFile) but
// never crashes, hangs or reads beyond what its header allows.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/data_diskette.h"
#include "console/device_error.h"
#include "console/number_text.h"
#include "journal/mbf.h"
#include "journal/month_journal.h"
#include "output/format_amount.h"
#include "support/memory_diskette.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkAmount(double value) {
  check(std::isfinite(value) && std::fabs(value) <= journal::mbfMax());
  // Decoding then encoding again reaches a fixed point.
  check(journal::decodeMbf(journal::encodeMbf(value)) == value);
  check(!output::formatAmount(value).text.empty());
  check(!console::formatPicture(value, "########.## ").empty());
}

void checkRecord(const console::Record &record) {
  for (std::size_t offset = 0; offset + 8 <= 55; ++offset) {
    checkAmount(journal::decodeMbf(record.data() + offset));
  }
  const journal::JournalHeader header = journal::decodeHeader(record);
  checkAmount(header.nextRecord);
  const journal::JournalRecord booking = journal::decodeBooking(record);
  check(booking.date.size() == 8 && booking.text.size() == 15 &&
        booking.assignment.size() == 5);
  const console::Record again = journal::encodeBooking(booking);
  const journal::JournalRecord back = journal::decodeBooking(again);
  check(back.date == booking.date && back.text == booking.text &&
        back.kind == booking.kind && back.receiptNo == booking.receiptNo &&
        back.vatKey == booking.vatKey &&
        back.allocationKey == booking.allocationKey &&
        back.assignment == booking.assignment &&
        back.amount == booking.amount && back.vatAmount == booking.vatAmount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  console::Record first{};
  for (std::size_t i = 0; i < first.size() && i < size; ++i) first[i] = data[i];
  checkRecord(first);

  support::MemoryDiskette diskette;
  diskette.files["M\x8ERZ"] = bytes;
  journal::MonthJournal journal =
      journal::MonthJournal::openForReading(diskette, "M\x8ERZ");
  try {
    const long last = journal.lastBooking();
    check(last < 2 || last <= journal::kLastBookingRecord);
    check(last < 2 || static_cast<std::size_t>(last - 1) * 128 < size);
    for (long r = journal::kFirstBookingRecord; r <= last; ++r) {
      checkRecord(diskette.readRecord(journal::kJournalFileNumber, r));
    }
  } catch (const console::DeviceError &error) {
    check(error.code() == console::ErrorCode::kDamagedMonthFile);
  }
  journal.close();
  check(diskette.files["M\x8ERZ"] == bytes);
  return 0;
}
