// Any bytes as a month file: the header and booking decoders, the MBF
// conversion and the amount texts, then the file read as the readers do.
// A file the program did not write may be refused (kDamagedMonthFile, or
// kDamagedFile for a length of part records) but never crashes, hangs or reads
// beyond what its header allows.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/device_error.h"
#include "base/format_amount.h"
#include "base/number_text.h"
#include "books/mbf.h"
#include "books/month_journal.h"
#include "diskette/data_diskette.h"
#include "support/memory_diskette.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkAmount(double value) {
  check(std::isfinite(value) && std::fabs(value) <= books::mbfMax());
  // Decoding then encoding again reaches a fixed point.
  check(books::decodeMbf(books::encodeMbf(value)) == value);
  check(!base::formatAmount(value).text.empty());
  check(!base::formatPicture(value, "########.## ").empty());
}

void checkRecord(const diskette::Record &record) {
  for (std::size_t offset = 0; offset + 8 <= 55; ++offset) {
    checkAmount(books::decodeMbf(record.data() + offset));
  }
  const books::JournalHeader header = books::decodeHeader(record);
  checkAmount(header.nextRecord);
  const books::JournalRecord booking = books::decodeBooking(record);
  check(booking.date.size() == 8 && booking.text.size() == 15 &&
        booking.assignment.size() == 5);
  const diskette::Record again = books::encodeBooking(booking);
  const books::JournalRecord back = books::decodeBooking(again);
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
  diskette::Record first{};
  for (std::size_t i = 0; i < first.size() && i < size; ++i) first[i] = data[i];
  checkRecord(first);

  support::MemoryDiskette diskette;
  diskette.files["M\x8ERZ"] = bytes;
  try {
    books::MonthJournal journal =
        books::MonthJournal::openForReading(diskette, "M\x8ERZ");
    const long last = journal.lastBooking();
    check(last < 2 || last <= books::kLastBookingRecord);
    check(last < 2 || static_cast<std::size_t>(last - 1) * 128 < size);
    for (long r = books::kFirstBookingRecord; r <= last; ++r) {
      checkRecord(diskette.readRecord(books::kJournalFileNumber, r));
    }
    journal.close();
  } catch (const base::DeviceError &error) {
    // Bytes beyond the counted bookings, a part record among them, are
    // read past; only a header that cannot count them refuses the file.
    check(error.code() == base::ErrorCode::kDamagedMonthFile);
    diskette.abandonAllFiles();
  }
  check(diskette.files["M\x8ERZ"] == bytes);
  return 0;
}
