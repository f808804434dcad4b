// The books as a DATEV "Buchungsstapel" (booking batch) in the EXTF form
// DATEV publishes for programs other than its own, which a tax advisor's
// DATEV imports as it is. The file is Windows-1252 text, fields separated
// by ";", lines ended by CR LF, texts in double quotes with a quote inside
// doubled:
//
//   line 1   the header: 31 fields ("EXTF", header version 700, data
//            category 21 "Buchungsstapel", format version 13, the time
//            made, consultant and client numbers, fiscal year start, G/L
//            account length, the period, a description, Festschreibung 0,
//            currency EUR, the chart of accounts)
//   line 2   the 125 column headings, as DATEV names them
//   line 3.. one line per booking, two where the stored VAT is not what
//            DATEV would compute (see DatevBatch)
//
// Konto is always the cash account, so the Soll/Haben mark says which way
// the cash moved: "S" for a receipt, "H" for an expenditure, the other side
// for a negative correction; Umsatz is never negative. The carry-over
// booking of a continued month moves no money: it is left out. Pure: no
// I/O, nothing thrown; notices are UTF-8 sentences without a line end, in
// the language of LC_MESSAGES (base/translation.h).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/local_time.h"
#include "books/booking_dates.h"
#include "books/month_journal.h"
#include "books/vat_rates.h"

namespace reports {

enum class DatevChart { kSkr03, kSkr04 };

/// How the books map onto the advisor's DATEV: whose books they are, the
/// chart and its accounts, and the BU keys that tell DATEV the VAT. The
/// defaults are SKR03's; lists "by key" are for the VAT keys 0 to 3, and a
/// blank or unknown key takes key 0's entry.
struct DatevSettings {
  /// Beraternummer (1001 to 9999999) and Mandantennummer (1 to 99999); 0
  /// while not set, and no batch is made without them.
  long consultant = 0;
  long client = 0;
  DatevChart chart = DatevChart::kSkr03;
  /// Digits of a G/L account number, 4 to 8.
  int accountLength = 4;
  /// The first day of the fiscal year: the first of this month.
  int fiscalYearStartMonth = 1;
  /// Receipts' net amounts, by key.
  std::array<long, 4> revenueAccounts = {8200, 8300, 8400, 8200};
  /// Where a VAT DATEV does not compute itself is booked, by key.
  std::array<long, 4> outputVatAccounts = {1770, 1771, 1776, 1770};
  std::array<long, 4> inputVatAccounts = {1570, 1571, 1576, 1570};
  /// The BU key a booking of the key carries on an account without
  /// DATEV's automatic; 0 for none.
  std::array<int, 4> revenueBuKeys = {0, 2, 3, 0};
  std::array<int, 4> expenseBuKeys = {0, 8, 9, 0};
  /// Expenditures' net amounts: the account of their cost centre, else
  /// this one.
  long expenseAccount = 4900;
  std::map<int, long> centreAccounts;
  /// Accounts on which DATEV computes the VAT itself (Automatikkonten).
  std::vector<long> automaticAccounts = {8300, 8400};
  /// The BU key that switches that automatic off for one line.
  int automaticOffKey = 40;

  /// 1000 in SKR03, 1600 in SKR04, before filledAccount.
  long cashAccount() const;
  bool operator==(const DatevSettings&) const = default;
};

/// An account as the batch writes it: filled with zeros on the right to
/// `length` digits, as DATEV widens the numbers of a chart (1000 is 10000
/// at length 5). Requires: `account` has at most `length` digits.
long filledAccount(long account, int length);

/// "03" or "04", as the header names the chart.
std::string_view chartCode(DatevChart chart);

/// What a batch covers: one month, or the months of a year.
struct DatevPeriod {
  int year = 2000;
  int firstMonth = 1;
  int lastMonth = 12;
};

/// One line of the batch, before it is written: the money in cents seen
/// from the cash account (positive: the cash went up, "S").
struct DatevLine {
  long long cents = 0;
  long counterAccount = 0;
  /// 0 for none.
  int buKey = 0;
};

/// What one booking of the month file becomes.
struct DatevBooking {
  /// None (left out), one, or a net line and a tax line.
  std::vector<DatevLine> lines;
  /// Belegdatum DDMM, Belegfeld 1, Buchungstext (Windows-1252) and KOST1.
  std::string dayMonth;
  std::string receipt;
  std::string text;
  std::string costCentre;
  /// What the batch changed or left out, for standard error ("record 7:
  /// ...").
  std::vector<std::string> notices;
  /// Why no batch can hold the booking (an amount of more than ten digits
  /// before the comma); nullopt when it can.
  std::optional<std::string> refusal;
};

/// A booking batch, booking by booking, so that a year need not be held
/// whole. Each booking takes the VAT rates of its month; where DATEV's own
/// computation from the gross amount at the key's rate (rounded half up to
/// the cent) would differ from the stored VAT (a VAT typed by hand, a half
/// cent the journal rounds down, an amount with three decimals), the
/// booking becomes a net line and a tax line with DATEV's automatic
/// switched off, so that the advisor's VAT is the printed journal's.
class DatevBatch {
 public:
  /// Keeps `settings` and `rates`, which outlive the batch. Requires: the
  /// settings' consultant and client are set, the period lies in one
  /// fiscal year.
  DatevBatch(const DatevSettings& settings, const books::VatRates& rates,
             DatevPeriod period);

  /// The header line, made at `made`, and the column headings.
  void appendHeader(std::string& out, const base::LocalTime& made) const;

  /// The month whose bookings follow. Requires: within the period.
  void beginMonth(int month);
  /// What the booking, record `record` of the month, becomes.
  DatevBooking booking(long record, const books::JournalRecord& booking);
  /// Appends its lines.
  void append(std::string& out, const DatevBooking& booking) const;

 private:
  long counterAccount(const books::JournalRecord& booking,
                      std::size_t key) const;
  bool isAutomatic(long account) const;
  // `record` is the record's number as the notices name it.
  void takeFields(DatevBooking& out, const books::JournalRecord& booking,
                  const std::string& record);
  void addLines(DatevBooking& out, const books::JournalRecord& booking,
                std::string_view key, const std::string& record);

  const DatevSettings& settings_;
  const books::VatRates& rates_;
  DatevPeriod period_;
  books::BookingDates dates_;
};

/// The first day of the fiscal year that holds the first day of `month`
/// of `year`, as YYYYMMDD.
long fiscalYearStart(const DatevSettings& settings, int year, int month);

/// The receipt number (code page 437, blank-filled) as Belegfeld 1 takes
/// it: letters A to Z, digits and $ % - / stay; Ä Ö Ü ä ö ü ß are spelt
/// AE OE UE ae oe ue ss; every other character but the blanks at either
/// end becomes "-". Plain ASCII.
std::string belegfeldOf(std::string_view receiptNo);

}  // namespace reports
