/*
 * Translates month files between raw 128-byte records and the header and booking structs, and
 * judges from header and file length whether the bookings may be read. A reader opens the month,
 * takes the last booking from the checked extent, then decodes records 2 up to it. Entry writes
 * encoded bookings and a header that counts them. The journal object holds no file state of its
 * own: it works through the diskette by a fixed file number, and each measurement reads the header
 * afresh.
 */
#include "books/month_journal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/blanks.h"
#include "base/cp437.h"
#include "base/device_error.h"
#include "base/number_text.h"
#include "base/translation.h"
#include "books/mbf.h"

namespace books {

namespace {
using namespace base::literals;

// The names are compared byte for byte and become file names, so the two with an umlaut need their
// code page 437 form; plain ASCII is the same in both encodings.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "JÄNNER"_cp, "FEBRUAR", "MÄRZ"_cp,   "APRIL",   "MAI",      "JUNI",
    "JULI",      "AUGUST",  "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER",
};

// 8 + 15 = 23, one past the last blank of the receipts field.
constexpr std::size_t kReceiptsPaddingEnd =
    layout::kTotalReceipts + layout::kTotalReceiptsField;

void putMbf(diskette::Record &record, std::size_t offset, double value) {
  const MbfBytes bytes = encodeMbf(value);
  std::copy(bytes.begin(), bytes.end(), record.begin() + offset);
}

double getMbf(const diskette::Record &record, std::size_t offset) {
  return decodeMbf(record.data() + offset);
}

// Lengths count bytes, which in code page 437 are characters. "AB" in a field of 5 is stored as
// "AB" and three blanks; "ABCDEF" keeps "ABCDE".
void putText(diskette::Record &record, std::size_t offset, std::size_t length,
             std::string_view text) {
  const std::size_t kept = std::min(length, text.size());
  std::copy_n(text.begin(), kept, record.begin() + offset);
  std::fill_n(record.begin() + offset + kept, length - kept, ' ');
}

// The length is a constant so the copy is a few moves: the readers decode
// thousands of records a listing.
template <std::size_t Length>
void getText(const diskette::Record &record, std::size_t offset,
             std::string &text) {
  // A string that already has the field's length keeps its storage, so a booking reused from
  // record to record allocates nothing here after the first.
  if (text.size() != Length) text.resize(Length);
  std::memcpy(text.data(), record.data() + offset, Length);
}

}  // namespace

// The readers step from record 2 to nextRecord − 1, and journal entry writes
// at nextRecord: a 1 would overwrite the header, a fraction or a negative
// number has no record at all.
bool sensibleNextRecord(double nextRecord) {
  // Zero lies below kFirstBookingRecord, so it has to be let through before the range test.
  if (nextRecord == 0) return true;
  return nextRecord == std::floor(nextRecord) &&
         nextRecord >= kFirstBookingRecord && nextRecord <= kLastNextRecord;
}

// With no booking counted, lastBooking is 1, so the header itself is still taken off. Example:
// lastBooking 9 in a file of 1300 bytes gives 1300 - 1152 = 148; an empty file gives 0, not -128.
long MonthExtent::bytesBeyond() const {
  if (fault != MonthFault::kNone) return 0;
  long counted = lastBooking * static_cast<long>(diskette::kRecordSize);
  return fileBytes > counted ? fileBytes - counted : 0;
}

// The order of the tests matters: the header's number is only looked at once the header is known
// to be whole, and only converted to a record number once it is known to be in range.
MonthExtent measureMonth(const diskette::Record &headerRecord, long fileBytes) {
  MonthExtent extent;
  extent.header = decodeHeader(headerRecord);
  extent.fileBytes = fileBytes;
  const double next = extent.header.nextRecord;
  const long recordBytes = static_cast<long>(diskette::kRecordSize);
  // A file of 0 bytes is left out on purpose: its zero-filled header reads as nextRecord 0, an
  // empty month without a fault.
  if (fileBytes > 0 && fileBytes < recordBytes) {
    extent.fault = MonthFault::kHeaderCutShort;
  } else if (!sensibleNextRecord(next)) {
    extent.fault = MonthFault::kNextRecordOutOfRange;
  } else if (next == 0) {
    // A header never written is zero bytes; "no bookings" in any other
    // header over more is data that entry would write over unasked.
    const bool neverWritten =
        std::all_of(headerRecord.begin(), headerRecord.end(),
                    [](std::uint8_t b) { return b == 0; });
    // A written header with nextRecord 0 is accepted while the file holds nothing behind it: 128
    // bytes pass, 129 are a fault.
    if (!neverWritten && fileBytes > recordBytes) {
      extent.fault = MonthFault::kNoBookingsOverData;
    }
  } else {
    // The range test above makes this conversion exact. nextRecord 10 gives 9; nextRecord 2 gives
    // 1, the header record, which means no bookings.
    extent.lastBooking = static_cast<long>(next) - 1;
    // Missing bookings would read as zero records and list as empty lines.
    if (fileBytes < extent.lastBooking * recordBytes) {
      // With lastBooking 9 the file needs 1152 bytes; at 1151 it is a fault. lastBooking stays at
      // 9, because monthFaultText names it beside the 8 whole records.
      extent.fault = MonthFault::kBookingsCutShort;
    }
  }
  return extent;
}

std::string monthFaultText(const MonthExtent &extent) {
  const std::string bytes = std::to_string(extent.fileBytes);
  switch (extent.fault) {
    case MonthFault::kNone:
      return {};
    case MonthFault::kHeaderCutShort:
      return base::fill(
          base::tr("the file ends after {1} bytes, inside its header"),
          {bytes});
    case MonthFault::kNextRecordOutOfRange:
      return base::fill(
          base::tr("its header names record {1} as the next, where 2 to {2} "
                   "are possible"),
          {base::trimBlanks(base::numberText(extent.header.nextRecord)),
           std::to_string(kLastNextRecord)});
    case MonthFault::kNoBookingsOverData:
      return base::fill(base::tr("its header counts no booking but is not "
                                 "empty, and the file holds {1} bytes: no "
                                 "month journal entry began"),
                        {bytes});
    case MonthFault::kBookingsCutShort:
      return base::fill(
          base::tr("its header counts bookings up to record {1}, but the "
                   "file holds {2} whole records"),
          {std::to_string(extent.lastBooking),
           std::to_string(extent.wholeRecords())});
  }
  // Reached only by a value that is none of the enumerators, since each case above returns.
  return {};
}

diskette::Record encodeHeader(const JournalHeader &header) {
  diskette::Record record{};
  putMbf(record, layout::kNextRecord, header.nextRecord);
  putMbf(record, layout::kTotalReceipts, header.totalReceipts);
  // The number fills bytes 8 to 15, so the blanks go to 16 to 22 and end just before the byte that
  // holds a booking's kind.
  std::fill(record.begin() + layout::kTotalReceipts + 8,
            record.begin() + kReceiptsPaddingEnd, ' ');
  putMbf(record, layout::kTotalExpenditures, header.totalExpenditures);
  // Going through the unsigned type keeps the bit pattern of a negative count: -2 becomes 0xFFFE
  // and is stored as FE FF, which decodeHeader turns back into -2.
  const auto count = static_cast<std::uint16_t>(header.centreCount);
  record[layout::kCentreCount] = static_cast<std::uint8_t>(count & 0xFF);
  record[layout::kCentreCount + 1] = static_cast<std::uint8_t>(count >> 8);
  return record;
}

// Takes the bytes as they are and rejects nothing; measureMonth decides whether the result is
// usable.
JournalHeader decodeHeader(const diskette::Record &record) {
  JournalHeader header;
  header.nextRecord = getMbf(record, layout::kNextRecord);
  header.totalReceipts = getMbf(record, layout::kTotalReceipts);
  header.totalExpenditures = getMbf(record, layout::kTotalExpenditures);
  const auto count = static_cast<std::uint16_t>(
      record[layout::kCentreCount] | (record[layout::kCentreCount + 1] << 8));
  header.centreCount = static_cast<std::int16_t>(count);
  return header;
}

diskette::Record encodeBooking(const JournalRecord &booking) {
  using namespace layout;
  diskette::Record record{};
  putText(record, kDate, kDateLength, booking.date);
  putText(record, kText, kTextLength, booking.text);
  putText(record, kKind, kKindLength, booking.kind);
  putMbf(record, kAmount, booking.amount);
  putText(record, kReceiptNo, kReceiptNoLength, booking.receiptNo);
  putText(record, kVatKey, kVatKeyLength, booking.vatKey);
  putText(record, kAllocationKey, kAllocationKeyLength, booking.allocationKey);
  putMbf(record, kVatAmount, booking.vatAmount);
  putText(record, kAssignment, kAssignmentLength, booking.assignment);
  return record;
}

// Every field of `booking` is overwritten, so nothing of the record decoded before it remains.
void decodeBooking(const diskette::Record &record, JournalRecord &booking) {
  using namespace layout;
  getText<kDateLength>(record, kDate, booking.date);
  getText<kTextLength>(record, kText, booking.text);
  getText<kKindLength>(record, kKind, booking.kind);
  booking.amount = getMbf(record, kAmount);
  getText<kReceiptNoLength>(record, kReceiptNo, booking.receiptNo);
  getText<kVatKeyLength>(record, kVatKey, booking.vatKey);
  getText<kAllocationKeyLength>(record, kAllocationKey, booking.allocationKey);
  booking.vatAmount = getMbf(record, kVatAmount);
  getText<kAssignmentLength>(record, kAssignment, booking.assignment);
}

JournalRecord decodeBooking(const diskette::Record &record) {
  JournalRecord booking;
  decodeBooking(record, booking);
  return booking;
}

std::string_view monthNameOf(int month) { return kMonthNames[month - 1]; }

// The search compares only the first eleven names and ends at 12 without testing it, so a name
// that is not in the table also gives 12. A name with trailing blanks does not match.
int monthNumberOf(std::string_view monthName) {
  int month = 1;
  while (month < 12 && monthNameOf(month) != monthName) ++month;
  return month;
}

std::string journalFileName(std::string_view monthName) {
  return "A:" + std::string(monthName);
}

MonthJournal MonthJournal::openForEntry(diskette::DataDiskette &diskette,
                                        std::string_view monthName) {
  diskette.openRecordFile(kJournalFileNumber, journalFileName(monthName),
                          diskette::RecordAccess::kReadWrite);
  // The object is made only after the open succeeded. It has no destructor that closes the file,
  // so dropping it leaves file 1 open.
  return MonthJournal(diskette, monthName);
}

MonthJournal MonthJournal::openForReading(diskette::DataDiskette &diskette,
                                          std::string_view monthName) {
  diskette.openRecordFile(kJournalFileNumber, journalFileName(monthName),
                          diskette::RecordAccess::kReadOnly);
  return MonthJournal(diskette, monthName);
}

MonthJournal MonthJournal::openExisting(diskette::DataDiskette &diskette,
                                        std::string_view monthName) {
  diskette.openRecordFile(kJournalFileNumber, journalFileName(monthName),
                          diskette::RecordAccess::kReadExisting);
  return MonthJournal(diskette, monthName);
}

MonthExtent MonthJournal::measure() {
  return measureMonth(diskette_->readRecord(kJournalFileNumber, kHeaderRecord),
                      diskette_->byteCount(kJournalFileNumber));
}

// Measures again at each call, so a loop over the month should fetch its limit once beforehand.
MonthExtent MonthJournal::checkedExtent() {
  MonthExtent extent = measure();
  if (extent.fault != MonthFault::kNone) {
    throw base::DeviceError(base::ErrorCode::kDamagedMonthFile,
                            monthFaultText(extent), monthName_);
  }
  return extent;
}

// Throws for a damaged month instead of returning its header; measure() is the way to see that
// header.
JournalHeader MonthJournal::readHeader() { return checkedExtent().header; }

long MonthJournal::lastBooking() { return checkedExtent().lastBooking; }

diskette::Record MonthJournal::readRecord(long recordNumber) {
  return diskette_->readRecord(kJournalFileNumber, recordNumber);
}

// Does not look at the header: the caller takes the upper limit from lastBooking() or
// checkedExtent() first.
JournalRecord MonthJournal::readBooking(long recordNumber) {
  return decodeBooking(diskette_->readRecord(kJournalFileNumber, recordNumber));
}

void MonthJournal::readBooking(long recordNumber, JournalRecord &booking) {
  decodeBooking(diskette_->readRecord(kJournalFileNumber, recordNumber),
                booking);
}

// Leaves the header alone, so the booking counts only once writeHeader stores a higher nextRecord.
// Writing record 10 first and nextRecord 11 afterwards means that a stop in between leaves only
// uncounted bytes; the other way round, the header would count a record the file may not hold.
void MonthJournal::writeBooking(long recordNumber,
                                const JournalRecord &booking) {
  diskette_->writeRecord(kJournalFileNumber, recordNumber,
                         encodeBooking(booking));
}

// Replaces the whole of record 1, so `header` must carry both totals and the centre count as well,
// not just a new nextRecord.
void MonthJournal::writeHeader(const JournalHeader &header) {
  diskette_->writeRecord(kJournalFileNumber, kHeaderRecord,
                         encodeHeader(header));
}

void MonthJournal::flushToDisk() { diskette_->flushToDisk(kJournalFileNumber); }

void MonthJournal::close() { diskette_->closeFile(kJournalFileNumber); }

}  // namespace books
