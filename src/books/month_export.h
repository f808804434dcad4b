// A month's bookings handed out of the program for other tools: as csv for
// spreadsheets and as a plain-text journal that ledger and hledger read.
// Both are UTF-8; the bookings come in as read from the month file (code
// page 437 texts, blank-filled) and appear in record order. Amounts are
// written exactly as stored (books/exact_decimal.h), so 12.345 stays
// 12.345. Pure functions: no I/O, nothing thrown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/booking_kinds.h"
#include "books/cost_centre_table.h"
#include "books/journal_totals.h"
#include "books/month_journal.h"

namespace books {

/// The bookings of one month as the readers of the month file see them.
struct MonthBookings {
  /// 1 to 12.
  int month = 1;
  /// The year the dates of the ledger export carry.
  int year = 2000;
  /// Records firstRecord, firstRecord + 1, ... in order.
  std::vector<books::JournalRecord> bookings;
  long firstRecord = books::kFirstBookingRecord;
};

/// A text field as UTF-8 without its filling blanks (and zero bytes) at
/// the end; control bytes appear as the PC screen shows them.
std::string fieldText(const std::string& cp437);
/// The field as RFC 4180 wants it: quoted, with doubled quotes, when it
/// holds ";", '"', CR or LF.
std::string csvField(const std::string& text);

/// One header row, then one row per booking: record number, date as typed,
/// receipt number, text, kind, gross amount, VAT key, VAT amount, net
/// amount, assignment, cost-centre number, its short name. Fields are
/// separated by ";", amounts have a decimal comma, and a field holding
/// ";", '"', CR or LF is quoted (RFC 4180). Rows end in CR LF.
std::string exportCsv(const MonthBookings& month,
                      const books::CostCentreTable& centres);
/// The pieces of exportCsv, for a month read one booking at a time: the
/// header row, then the row of each booking, each with its line end.
void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, const books::JournalRecord& booking,
                  long record, const books::CostCentreTable& centres);

struct LedgerExport {
  std::string journal;
  /// One line each (UTF-8, without a line end) for the caller to show on
  /// standard error: a day that could not be read or does not exist.
  std::vector<std::string> warnings;
};

/// One cleared transaction per booking, dated on the typed day of `month`
/// in `year` (the month's last day, with a warning naming the record, when
/// the day cannot be read or does not exist), with the receipt number as
/// its code and the text as its description. Postings: the cash account
/// the gross amount (negated for an expenditure), the revenue account or
/// the cost centre's expense account the net amount, and the VAT account
/// of the key the VAT amount. The cash account's balance is the month's
/// SALDO: receipts' gross less expenditures' gross.
LedgerExport exportLedger(const MonthBookings& month,
                          const books::CostCentreTable& centres);

/// exportLedger one booking at a time, so a month need not be held whole:
/// the warnings of all bookings first (dateWarning), then their
/// transactions in record order (append). Account names and dates, the
/// same for many bookings, are made once.
class LedgerExporter {
 public:
  LedgerExporter(int month, int year, const books::CostCentreTable& centres);

  /// The warning of exportLedger for a booking with this date field.
  std::optional<std::string> dateWarning(std::string_view date, long record);
  /// Appends the transaction of the booking, after a blank line unless it
  /// is the first.
  void append(std::string& out, const books::JournalRecord& booking,
              long record);

 private:
  const std::string& date(std::string_view typed, bool& read);
  void postings(std::string& out, const books::JournalRecord& booking,
                long record);
  const std::string& expenseAccount(const books::JournalRecord& booking);
  const std::string& vatAccount(const books::JournalRecord& booking);
  template <typename Fix>
  void appendTrimmed(std::string& out, const std::string& cp437, Fix fix);

  int month_;
  int year_;
  const books::CostCentreTable& centres_;
  int days_ = 31;
  bool first_ = true;
  std::array<std::string, 32> dates_;
  std::array<std::string, 100> expense_;
  /// Receipts' and expenditures' VAT account by the byte of the key.
  std::array<std::array<std::string, 256>, 2> vat_;
  /// The UTF-8 of each code page 437 byte outside printable ASCII.
  std::array<std::string, 256> glyphs_;
  std::string otherVat_;
};

}  // namespace books
