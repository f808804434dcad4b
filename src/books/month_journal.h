// The month journal file "A:" + month name: 128-byte records, record 1 the
// header, bookings from record 2 in the order entered. Only the first 55
// bytes of a record carry fields:
//
//   field  offset length  header              booking
//   1      0      8       nextRecord (MBF)    date (text)
//   2      8      15      totalReceipts (MBF  text (text)
//                         in 8..15, blanks)
//   3      23     1       -                   kind "E"/"A"
//   4      24     8       totalExpenditures   amount (MBF)
//   5      32     5       -                   receiptNo
//   6      37     1       -                   vatKey
//   7      38     2       -                   allocationKey
//   8      40     2       centreCount (int16  -
//                         little-endian)
//   9      42     8       -                   vatAmount (MBF)
//   10     50     5       -                   assignment
//
// Texts are code page 437, cut to the field and filled with blanks; readers
// take a field unchanged, trailing blanks included. Bytes that carry
// nothing are written as zero. The file is always file number 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "diskette/data_diskette.h"

namespace books {

inline constexpr int kJournalFileNumber = 1;
inline constexpr long kHeaderRecord = 1;
inline constexpr long kFirstBookingRecord = 2;
/// Journal entry never writes a booking beyond this record.
inline constexpr long kLastBookingRecord = 6395;
/// nextRecord of a full file: the booking after the last one allowed.
inline constexpr long kLastNextRecord = kLastBookingRecord + 1;

namespace layout {
inline constexpr std::size_t kDate = 0, kDateLength = 8;
inline constexpr std::size_t kText = 8, kTextLength = 15;
inline constexpr std::size_t kKind = 23, kKindLength = 1;
inline constexpr std::size_t kAmount = 24;
inline constexpr std::size_t kReceiptNo = 32, kReceiptNoLength = 5;
inline constexpr std::size_t kVatKey = 37, kVatKeyLength = 1;
inline constexpr std::size_t kAllocationKey = 38, kAllocationKeyLength = 2;
inline constexpr std::size_t kCentreCount = 40;
inline constexpr std::size_t kVatAmount = 42;
inline constexpr std::size_t kAssignment = 50, kAssignmentLength = 5;
inline constexpr std::size_t kNextRecord = 0;
inline constexpr std::size_t kTotalReceipts = 8;
inline constexpr std::size_t kTotalReceiptsField = 15;  // 8 MBF + 7 blanks
inline constexpr std::size_t kTotalExpenditures = 24;
}  // namespace layout

struct JournalHeader {
  /// The record the next booking takes; 0 in a new file (counts as 2).
  double nextRecord = 0;
  double totalReceipts = 0;
  double totalExpenditures = 0;
  std::int16_t centreCount = 0;
};

/// Text fields hold exactly their field length after decoding; when
/// encoding, longer texts are cut and shorter ones blank-filled.
struct JournalRecord {
  std::string date;
  std::string text;
  std::string kind;
  double amount = 0;
  std::string receiptNo;
  std::string vatKey;
  std::string allocationKey;
  double vatAmount = 0;
  std::string assignment;
};

/// A nextRecord the header can hold: 0 (a new file) or a whole number from
/// 2 to 6396.
bool sensibleNextRecord(double nextRecord);

/// Why no reader may take a month file's bookings; kNone when it may.
enum class MonthFault {
  kNone,
  /// The file ends inside its header record.
  kHeaderCutShort,
  /// nextRecord is no record number (sensibleNextRecord).
  kNextRecordOutOfRange,
  /// nextRecord 0 ("no bookings") in a header that was written, over more
  /// than the header: other data (any with a zero at byte 7 reads so), not
  /// a month that journal entry began.
  kNoBookingsOverData,
  /// The file ends before the last booking its header counts.
  kBookingsCutShort,
};

/// What a month file holds, by its header record and its length: the
/// bookings the header counts and what lies beyond them. Bytes beyond the
/// last counted booking are a normal state, not a fault: records of an
/// entry cut off before its header counted them, records behind a header
/// never written (all zero bytes: the old program wrote the header only at
/// the end of entry; nextRecord 0 counts no booking), or part of a record
/// whose append a power cut stopped. Readers ignore them; journal entry
/// writes over them once it has kept a copy of the file.
struct MonthExtent {
  MonthFault fault = MonthFault::kNone;
  JournalHeader header;
  /// The last booking the header counts; kHeaderRecord when it counts none
  /// or cannot be read.
  long lastBooking = kHeaderRecord;
  /// The file's length in bytes.
  long fileBytes = 0;

  /// The bytes after the last counted booking (after the header when none
  /// is counted); 0 in a file with a fault.
  long bytesBeyond() const;
  /// The records the file holds whole, the header included.
  long wholeRecords() const {
    return fileBytes / static_cast<long>(diskette::kRecordSize);
  }
};

/// Measures a month file of `fileBytes` bytes whose first record is
/// `headerRecord` (zero-filled where the file is shorter). Pure.
MonthExtent measureMonth(const diskette::Record& headerRecord, long fileBytes);
/// The fault in a few words for the report commands' messages, in the
/// language of LC_MESSAGES ("its header counts bookings up to record 9,
/// but the file holds 4 whole records"); empty for kNone.
std::string monthFaultText(const MonthExtent& extent);

diskette::Record encodeHeader(const JournalHeader& header);
JournalHeader decodeHeader(const diskette::Record& record);
diskette::Record encodeBooking(const JournalRecord& booking);
JournalRecord decodeBooking(const diskette::Record& record);
void decodeBooking(const diskette::Record& record, JournalRecord& booking);

/// The German name of month 1 to 12 in code page 437 ("MÄRZ"): the name
/// of its file on the diskette. Requires: 1 <= month <= 12.
std::string_view monthNameOf(int month);
/// The number 1 to 12 of the month named `monthName` (monthNameOf's
/// inverse). Requires: monthName is one of monthNameOf's.
int monthNumberOf(std::string_view monthName);

/// "A:" followed by the month name.
std::string journalFileName(std::string_view monthName);

/// The month file open as file 1 for one dialogue step; closed by close()
/// or by the diskette's closeAllFiles. Every device failure throws
/// DeviceError; nothing here shows anything on the screen.
class MonthJournal {
 public:
  /// For journal entry: read and write; a missing file is created empty.
  static MonthJournal openForEntry(diskette::DataDiskette& diskette,
                                   std::string_view monthName);
  /// For the readers: an existing file is only read (a write-protected
  /// drive can be listed); a missing one reads as an empty month and
  /// nothing is created.
  static MonthJournal openForReading(diskette::DataDiskette& diskette,
                                     std::string_view monthName);
  /// Only an existing file, only read: a missing one throws DeviceError
  /// 53 and nothing is created.
  static MonthJournal openExisting(diskette::DataDiskette& diskette,
                                   std::string_view monthName);

  /// The file measured as it stands, faults included: for the check of
  /// the books.
  MonthExtent measure();
  /// The same, checked: a fault (MonthFault) throws DeviceError
  /// kDamagedMonthFile naming the month, with monthFaultText as its
  /// detail, and the file stays as it is. Bytes beyond the counted
  /// bookings are no fault.
  MonthExtent checkedExtent();
  /// checkedExtent's header.
  JournalHeader readHeader();
  /// checkedExtent's last booking; below 2 when the month has no bookings.
  long lastBooking();

  JournalRecord readBooking(long recordNumber);
  /// The record's bytes as they stand, for a reader that decodes only the
  /// fields it looks at.
  diskette::Record readRecord(long recordNumber);
  /// The same into `booking`, reusing its texts' storage: for readers that
  /// step through a whole month.
  void readBooking(long recordNumber, JournalRecord& booking);
  void writeBooking(long recordNumber, const JournalRecord& booking);
  void writeHeader(const JournalHeader& header);
  /// Everything written so far reaches the disk before this returns.
  void flushToDisk();
  void close();

 private:
  MonthJournal(diskette::DataDiskette& diskette, std::string_view monthName)
      : diskette_(&diskette), monthName_(monthName) {}
  diskette::DataDiskette* diskette_;
  /// Code page 437, for the errors that name the month.
  std::string monthName_;
};

}  // namespace books
