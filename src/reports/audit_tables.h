// The tables of the data carrier export that a tax audit takes (the
// audit-export command): each table its columns and the bytes of its data
// file, as index.xml (audit_index.h) describes them to the auditor's
// program. A data file is Windows-1252 (what those programs read as
// "ANSI"), one record a line ended by CR LF, the fields separated by ";",
// every text in double quotes (a quote inside doubled), numbers with a
// decimal comma and no group marks, dates DD.MM.YYYY. The files have no
// heading line: index.xml names the columns in the order they stand in a
// record, the primary key's first, as the description standard wants.
//
// Texts come as the month and cost-centre files hold them (code page 437,
// blank-filled) and lose their filling blanks; a character Windows-1252
// lacks becomes "?" and is named in `missing`, never dropped unseen.
// Pure: no I/O, nothing thrown.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/booking_dates.h"
#include "books/change_log.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"

namespace reports {

enum class AuditType { kNumeric, kAlphaNumeric, kDate };

/// The one date form of every date column.
inline constexpr std::string_view kAuditDateFormat = "DD.MM.YYYY";

struct AuditColumn {
  /// Letters, digits and "_" only: audit programs make field names of it.
  std::string_view name;
  /// German, UTF-8.
  std::string_view description;
  AuditType type = AuditType::kAlphaNumeric;
  /// Digits after the decimal comma of a numeric column.
  int accuracy = 0;
  bool primaryKey = false;
};

struct AuditTable {
  /// The data file's name in the export's folder ("buchungen.txt").
  std::string file;
  /// German, UTF-8.
  std::string name;
  std::string description;
  /// In the order of a record's fields, the primary key's first.
  std::vector<AuditColumn> columns;
  /// The dates the table covers, DD.MM.YYYY; empty when it covers no
  /// period of its own.
  std::string validFrom;
  std::string validTo;
  /// The data file's bytes.
  std::string data;
  long records = 0;
  /// The characters of the books that Windows-1252 lacks, UTF-8, each
  /// once.
  std::string missing;
};

/// A month file the change log says was taken off the drive: its delete
/// entry's number and time ("2026-03-28T17:05:09"), the month, the folder
/// it was kept in ("-" where the drive kept nothing) and the digest of the
/// file as it was taken off.
struct DeletedMonth {
  long entry = 0;
  std::string time;
  int month = 1;
  std::string keptFolder;
  std::string sha256;
};

/// The month files the log says were deleted in books year `year`, in the
/// log's order.
std::vector<DeletedMonth> deletedMonthsOf(
    const std::vector<books::LogLine>& log, int year);

/// The bookings of the year's month files in record order: month, record
/// number, the delete entry of a deleted month (0 for a month on the
/// drive), the date booked on (the day the date field names in that month
/// of `year`, the month's last day when it names none), the date field as
/// typed, receipt number, text, kind, gross amount, VAT key, its rate in
/// that month, VAT amount, allocation key (cost centre), assignment, and
/// for a deleted month the day of its deletion and the folder it is kept
/// in. Amounts have two decimals.
class AuditBookings {
 public:
  /// Requires: 1 <= year <= 9999.
  AuditBookings(int year, const books::VatRates& rates);

  /// A booking of the month file on the drive, or with `deletion` one of
  /// a deleted month's file where it was kept. Requires: 1 <= month <= 12.
  void booking(int month, long record, const books::JournalRecord& booking,
               const DeletedMonth* deletion = nullptr);
  AuditTable finish();

 private:
  int year_;
  const books::VatRates& rates_;
  std::optional<books::BookingDates> dates_;
  AuditTable table_;
};

/// Cost centres 1 to centreCount: number, the three heading lines, short
/// name.
AuditTable auditCostCentres(const books::CostCentreTable& centres);

/// The rates of the VAT keys 0 to 3, period by period: key, first and last
/// day of the period (empty where it holds from the beginning or on), rate
/// in per cent with one decimal.
AuditTable auditVatRates(const books::VatRates& rates);

/// Every line of the change log: its line number, then of an entry its
/// number, date and time, event, its fields ("KEY=VALUE" joined by
/// blanks), the previous entry's digest; last the line's own digest, which
/// the next entry names. A line cut short by a power cut is no entry: only
/// its text (as the fields) and its digest.
AuditTable auditChangeLog(const std::vector<books::LogLine>& log);

/// The deleted months of `year`: the delete entry's number, month, date
/// and time of the deletion, the kept folder, the file's digest, and how
/// many of its bookings the bookings table holds: `keptBookings` by entry
/// number, empty where the kept file was not read.
AuditTable auditDeletedMonths(const std::vector<DeletedMonth>& deleted,
                              int year,
                              const std::map<long, long>& keptBookings = {});

/// An amount as the data files write it: two decimals after a comma, a
/// half cent away from zero ("1234,50", "-0,05").
std::string auditAmount(double value);

}  // namespace reports
