#include "books/month_journal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/cp437.h"
#include "base/device_error.h"
#include "books/mbf.h"

namespace books {

namespace {
using namespace base::literals;

constexpr std::array<std::string_view, 12> kMonthNames = {
    "JÄNNER"_cp, "FEBRUAR", "MÄRZ"_cp,   "APRIL",   "MAI",      "JUNI",
    "JULI",      "AUGUST",  "SEPTEMBER", "OKTOBER", "NOVEMBER", "DEZEMBER",
};

constexpr std::size_t kReceiptsPaddingEnd =
    layout::kTotalReceipts + layout::kTotalReceiptsField;

void putMbf(diskette::Record &record, std::size_t offset, double value) {
  const MbfBytes bytes = encodeMbf(value);
  std::copy(bytes.begin(), bytes.end(), record.begin() + offset);
}

double getMbf(const diskette::Record &record, std::size_t offset) {
  return decodeMbf(record.data() + offset);
}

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
  if (text.size() != Length) text.resize(Length);
  std::memcpy(text.data(), record.data() + offset, Length);
}

}  // namespace

// The readers step from record 2 to nextRecord − 1, and journal entry writes
// at nextRecord: a 1 would overwrite the header, a fraction or a negative
// number has no record at all.
bool sensibleNextRecord(double nextRecord) {
  if (nextRecord == 0) return true;
  return nextRecord == std::floor(nextRecord) &&
         nextRecord >= kFirstBookingRecord && nextRecord <= kLastNextRecord;
}

diskette::Record encodeHeader(const JournalHeader &header) {
  diskette::Record record{};
  putMbf(record, layout::kNextRecord, header.nextRecord);
  putMbf(record, layout::kTotalReceipts, header.totalReceipts);
  std::fill(record.begin() + layout::kTotalReceipts + 8,
            record.begin() + kReceiptsPaddingEnd, ' ');
  putMbf(record, layout::kTotalExpenditures, header.totalExpenditures);
  const auto count = static_cast<std::uint16_t>(header.centreCount);
  record[layout::kCentreCount] = static_cast<std::uint8_t>(count & 0xFF);
  record[layout::kCentreCount + 1] = static_cast<std::uint8_t>(count >> 8);
  return record;
}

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

std::string journalFileName(std::string_view monthName) {
  return "A:" + std::string(monthName);
}

MonthJournal MonthJournal::openForEntry(diskette::DataDiskette &diskette,
                                        std::string_view monthName) {
  diskette.openRecordFile(kJournalFileNumber, journalFileName(monthName),
                          diskette::RecordAccess::kReadWrite);
  return MonthJournal(diskette);
}

MonthJournal MonthJournal::openForReading(diskette::DataDiskette &diskette,
                                          std::string_view monthName) {
  diskette.openRecordFile(kJournalFileNumber, journalFileName(monthName),
                          diskette::RecordAccess::kReadOnly);
  return MonthJournal(diskette);
}

MonthJournal MonthJournal::openExisting(diskette::DataDiskette &diskette,
                                        std::string_view monthName) {
  diskette.openRecordFile(kJournalFileNumber, journalFileName(monthName),
                          diskette::RecordAccess::kReadExisting);
  return MonthJournal(diskette);
}

JournalHeader MonthJournal::readHeaderAsStored() {
  return decodeHeader(diskette_->readRecord(kJournalFileNumber, kHeaderRecord));
}

long MonthJournal::recordCount() {
  return diskette_->recordCount(kJournalFileNumber);
}

JournalHeader MonthJournal::readHeader() {
  const diskette::Record headerRecord =
      diskette_->readRecord(kJournalFileNumber, kHeaderRecord);
  const JournalHeader header = decodeHeader(headerRecord);
  if (!sensibleNextRecord(header.nextRecord)) {
    throw base::DeviceError(base::ErrorCode::kDamagedMonthFile,
                            "month file header: next record out of range");
  }
  // "No bookings" over more than a header is someone else's file (any data
  // with a zero at byte 7 reads so), and journal entry would write over
  // it. A month begun here holds its header alone, or, when its first
  // booking was cut off before the header was written, a header never
  // written (zero bytes) and that one record, which entry takes again.
  if (header.nextRecord == 0) {
    const long records = diskette_->recordCount(kJournalFileNumber);
    const bool neverWritten =
        std::all_of(headerRecord.begin(), headerRecord.end(),
                    [](std::uint8_t b) { return b == 0; });
    if (records > kFirstBookingRecord ||
        (records == kFirstBookingRecord && !neverWritten)) {
      throw base::DeviceError(base::ErrorCode::kDamagedMonthFile,
                              "month file without bookings holds more");
    }
  }
  // Missing bookings would read as zero records and list as empty lines.
  if (header.nextRecord != 0 && diskette_->recordCount(kJournalFileNumber) <
                                    static_cast<long>(header.nextRecord) - 1) {
    throw base::DeviceError(base::ErrorCode::kDamagedMonthFile,
                            "month file shorter than its header says");
  }
  return header;
}

long MonthJournal::lastBooking() {
  return static_cast<long>(readHeader().nextRecord) - 1;
}

diskette::Record MonthJournal::readRecord(long recordNumber) {
  return diskette_->readRecord(kJournalFileNumber, recordNumber);
}

JournalRecord MonthJournal::readBooking(long recordNumber) {
  return decodeBooking(diskette_->readRecord(kJournalFileNumber, recordNumber));
}

void MonthJournal::readBooking(long recordNumber, JournalRecord &booking) {
  decodeBooking(diskette_->readRecord(kJournalFileNumber, recordNumber),
                booking);
}

void MonthJournal::writeBooking(long recordNumber,
                                const JournalRecord &booking) {
  diskette_->writeRecord(kJournalFileNumber, recordNumber,
                         encodeBooking(booking));
}

void MonthJournal::writeHeader(const JournalHeader &header) {
  diskette_->writeRecord(kJournalFileNumber, kHeaderRecord,
                         encodeHeader(header));
}

void MonthJournal::flushToDisk() { diskette_->flushToDisk(kJournalFileNumber); }

void MonthJournal::close() { diskette_->closeFile(kJournalFileNumber); }

}  // namespace books
