// Bookings as a plain-text journal that ledger and hledger read (UTF-8).
// A journal starts with its declarations: the commodity of the amounts
// (they carry no symbol; shown with two decimals) and each account it
// posts to with its type, so that `hledger check --strict` and `ledger
// --pedantic` accept it and `hledger bs` and `hledger is` sort the
// accounts. Then one cleared transaction per booking, in record order.
// Amounts are written as stored (books/exact_decimal.h), never rounded.
//
// A journal of several months (a year) takes one LedgerChart for all of
// them and one LedgerExporter per month: the declarations once, from the
// chart, then the cash brought into the year (when there is any) and each
// month's transactions. Pure: no I/O, nothing thrown.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "books/booking_dates.h"
#include "books/cost_centre_table.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"
#include "reports/month_export.h"

namespace reports {

/// The types hledger knows, by the letter its `type:` tag takes.
enum class AccountType : char {
  kCash = 'C',
  kAsset = 'A',
  kLiability = 'L',
  kEquity = 'E',
  kRevenue = 'R',
  kExpense = 'X',
};

/// The accounts a journal posts to, each once with its type, and the
/// accounts above them ("Ausgaben" above "Ausgaben:01 BÜRO") with the same
/// type, so a tool that reads only the parent's type still sorts them.
class LedgerChart {
 public:
  void add(const std::string& account, AccountType type);
  bool empty() const { return accounts_.empty(); }
  /// By type (cash, assets, liabilities, equity, revenue, expenses), then
  /// by name, a parent before the accounts below it.
  std::vector<std::pair<std::string, AccountType>> accounts() const;

 private:
  std::map<std::pair<int, std::string>, AccountType> accounts_;
};

/// The declarations of a journal posting to the accounts of `chart`:
///   commodity 1000.00
///
///   account Kasse
///       ; type: C
/// ledger reads the account's type as a note, hledger as its type tag;
/// both read the commodity line (hledger shows the amounts with two
/// decimals). Ends with a line end.
void appendLedgerDeclarations(std::string& out, const LedgerChart& chart);

/// One month's transactions, one booking at a time, so a month need not be
/// held whole. Each is dated on the typed day of the month (BookingDates),
/// with the receipt number as its code and the text as its description.
/// Postings: the cash account the gross amount (negated for an
/// expenditure), the revenue account or the cost centre's expense account
/// the net amount, and the VAT account of the key the VAT amount; the
/// carry-over booking moves cash from the equity account "Übertrag". The
/// cash account's balance is the month's SALDO: receipts' gross less
/// expenditures' gross. A key's VAT account is named by its rate in the
/// month ("Umsatzsteuer:19%", "Vorsteuer:5,5%"). Account names and dates,
/// the same for many bookings, are made once.
class LedgerExporter {
 public:
  LedgerExporter(int month, int year, const books::CostCentreTable& centres,
                 const books::KeyRates& rates = books::kDeliveredRates);

  /// The warning of BookingDates for a booking with this date field.
  std::optional<std::string> dateWarning(std::string_view date, long record);
  /// Adds the accounts the booking's transaction posts to.
  void addAccounts(LedgerChart& chart, const books::JournalRecord& booking,
                   long record);
  /// Appends a blank line, then the transaction of the booking.
  void append(std::string& out, const books::JournalRecord& booking,
              long record);

 private:
  template <typename Post>
  void eachPosting(const books::JournalRecord& booking, long record, Post post);
  const std::string& expenseAccount(const books::JournalRecord& booking);
  const std::string& vatAccount(const books::JournalRecord& booking);
  template <typename Fix>
  void appendTrimmed(std::string& out, const std::string& cp437, Fix fix);

  books::BookingDates dates_;
  const books::CostCentreTable& centres_;
  std::array<std::string, 100> expense_;
  /// Receipts' and expenditures' VAT account by the byte of the key.
  std::array<std::array<std::string, 256>, 2> vat_;
  /// The UTF-8 of each code page 437 byte outside printable ASCII.
  std::array<std::string, 256> glyphs_;
  std::string otherVat_;
};

/// The cash brought into the year as the journal's first transaction:
/// dated the year's first day, it moves `cash` from the equity account
/// "Saldovortrag" (what the year before left) to "Kasse", so that the
/// cash account ends the year at the year's closing cash:
///   2026-01-01 * Kassastand am Jahresanfang
///       Kasse                                     1500
///       Saldovortrag                             -1500
/// (the amount as stored, like every other).
/// addOpeningAccounts adds the two accounts to `chart`; appendOpening
/// appends a blank line, then the transaction.
void addOpeningAccounts(LedgerChart& chart);
void appendOpening(std::string& out, int year, double cash);

/// The whole journal of one month: its declarations, then its
/// transactions; the warnings are those of its dates, in record order.
MonthExport exportLedger(const MonthBookings& month,
                         const books::CostCentreTable& centres);

}  // namespace reports
