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

diskette::Record encodeHeader(const JournalHeader& header);
JournalHeader decodeHeader(const diskette::Record& record);
diskette::Record encodeBooking(const JournalRecord& booking);
JournalRecord decodeBooking(const diskette::Record& record);
void decodeBooking(const diskette::Record& record, JournalRecord& booking);

/// The German name of month 1 to 12 in code page 437 ("MÄRZ"): the name
/// of its file on the diskette. Requires: 1 <= month <= 12.
std::string_view monthNameOf(int month);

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
  /// drive can be listed); a missing one is created empty where possible.
  static MonthJournal openForReading(diskette::DataDiskette& diskette,
                                     std::string_view monthName);
  /// Only an existing file, only read: a missing one throws DeviceError
  /// 53 and nothing is created.
  static MonthJournal openExisting(diskette::DataDiskette& diskette,
                                   std::string_view monthName);

  /// The header, checked: a nextRecord that is neither 0 nor a whole
  /// number from 2 to 6396, a file shorter than nextRecord − 1 records, or
  /// a nextRecord of 0 over more than the header (but for the one booking
  /// of a first save cut off before its header), throws DeviceError
  /// kDamagedMonthFile and the file stays as it is.
  JournalHeader readHeader();
  /// The header as it stands, unchecked: for the check of the books.
  JournalHeader readHeaderAsStored();
  /// How many records the file holds, the header included.
  long recordCount();
  /// The last booking's record number from a checked header; below 2 when
  /// the month has no bookings.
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
  explicit MonthJournal(diskette::DataDiskette& diskette)
      : diskette_(&diskette) {}
  diskette::DataDiskette* diskette_;
};

}  // namespace books
