// The batch of a year, booked as DATEV books it (its automatic accounts
// and BU keys computing the VAT at DATEV's own rates of the booking's
// date), must give every account the sums `year` and `vat` give: the
// advisor's books are then the printed journal's.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "books/exact_decimal.h"
#include "books/vat.h"
#include "reports/datev_batch.h"
#include "reports/vat_report.h"
#include "reports/year_report.h"
#include "support/datev_fixture.h"
#include "support/extf_reader.h"
#include "support/month_file.h"

namespace {

constexpr int kYear = 2020;

long long cents(double amount) { return std::llround(amount * 100); }
long long cents(const books::ExactSum& sum) { return cents(sum.cents()); }

using Months = std::map<int, std::vector<books::JournalRecord>>;

// A year of all keys, a VAT typed by hand on a blank key and on a key,
// corrections of both kinds, June continued on a fresh diskette and the
// rates cut from July to December.
Months fixtureYear(const books::VatRates& rates) {
  auto at = [&rates](int month, const char* day, const char* kind,
                     double amount, const char* key,
                     const char* centre = "  ") {
    return fixture::record(
        {day, "1", "Buchung", kind, amount, key,
         books::computeVat(amount, key, rates.ratesFor(kYear, month)), centre});
  };
  Months months;
  months[1] = {at(1, "2", "E", 1190, "2"),      at(1, "3", "E", 535, "1"),
               at(1, "4", "E", 300, "0"),       at(1, "5", "E", 20, "3"),
               at(1, "6", "A", 238, "2", "1 "), at(1, "7", "A", 107, "1", "2 "),
               at(1, "8", "A", 50, "0")};
  months[3] = {fixture::record({"9", "2", "Porto", "E", 100, " ", 10}),
               fixture::record({"10", "3", "Ware", "A", 59.5, "2", 9, "1 "}),
               at(3, "11", "E", 12.34, "2")};
  months[5] = {at(5, "2", "E", -119, "2"), at(5, "3", "A", -21.4, "1", "2 ")};
  months[6] = {fixture::carryOver("31.05.", 1500), at(6, "2", "E", 238, "2"),
               at(6, "3", "A", 53.5, "1", "1 ")};
  months[7] = {at(7, "1", "E", 1160, "2"), at(7, "2", "E", 105, "1"),
               at(7, "3", "A", 116, "2", "1 "),
               at(7, "4", "A", 52.5, "1", "2 ")};
  months[12] = {at(12, "30", "E", 1190, "2"),
                at(12, "31", "A", 1000, "0", "2 ")};
  return months;
}

// What DATEV books from the batch, in cents: each account's balance (Soll
// less Haben) and the output and input VAT of each month.
struct Booked {
  std::map<long, long long> balance;
  std::map<int, long long> outputVat;
  std::map<int, long long> inputVat;
};

// DATEV's own rates in 2020, by BU key or automatic account: 5 and 16 %
// from 1 July to 31 December.
int datevRate(const extf::Booking& b) {
  bool cut = b.month >= 7;
  if (b.buKey == "2" || b.buKey == "8" ||
      (b.buKey.empty() && b.counterAccount == 8300)) {
    return cut ? 5 : 7;
  }
  if (b.buKey == "3" || b.buKey == "9" ||
      (b.buKey.empty() && b.counterAccount == 8400)) {
    return cut ? 16 : 19;
  }
  return 0;
}

bool isOutputVat(long account) {
  return account == 1770 || account == 1771 || account == 1776;
}
bool isInputVat(long account) {
  return account == 1570 || account == 1571 || account == 1576;
}

Booked bookedByDatev(const extf::Batch& batch) {
  Booked booked;
  for (const extf::Booking& b : batch.bookings) {
    long long sign = b.side == 'S' ? 1 : -1;
    int rate = datevRate(b);
    long long tax = (2 * b.cents * rate + 100 + rate) / (2 * (100 + rate));
    booked.balance[b.account] += sign * b.cents;
    booked.balance[b.counterAccount] -= sign * (b.cents - tax);
    bool output = b.buKey == "2" || b.buKey == "3" ||
                  b.counterAccount == 8300 || b.counterAccount == 8400;
    (output ? booked.outputVat : booked.inputVat)[b.month] +=
        output ? sign * tax : -sign * tax;
    if (isOutputVat(b.counterAccount))
      booked.outputVat[b.month] += sign * b.cents;
    if (isInputVat(b.counterAccount))
      booked.inputVat[b.month] -= sign * b.cents;
  }
  return booked;
}

TEST(DatevSums, YearBatchBooksWhatYearAndVatShow) {
  books::VatRates rates = fixture::germanRates();
  reports::DatevSettings settings = fixture::germanSettings();
  Months months = fixtureYear(rates);

  reports::DatevBatch batch(settings, rates, {kYear, 1, 12});
  reports::YearReportBuilder builder(kYear, fixture::twoCentres(), 0, rates);
  std::string bytes;
  std::string told;
  batch.appendHeader(bytes, {2021, 1, 15, 9, 0, 0});
  for (const auto& [month, bookings] : months) {
    batch.beginMonth(month);
    builder.beginMonth(month);
    long record = books::kFirstBookingRecord;
    for (const books::JournalRecord& b : bookings) {
      builder.booking(record, b);
      reports::DatevBooking lines = batch.booking(record++, b);
      for (const std::string& notice : lines.notices) told += notice + "\n";
      batch.append(bytes, lines);
    }
  }
  reports::YearReport year = builder.finish();
  extf::Batch read = extf::read(bytes);
  ASSERT_EQ("", extf::faultText(read));
  Booked booked = bookedByDatev(read);
  // DATEV computes every other VAT as the journal did, at the rates of its
  // month: July's 16 and 5 % need no line of their own.
  EXPECT_EQ(
      "record 2: the VAT 10,00 was typed by hand; written as a net line and a "
      "tax line without DATEV's automatic\n"
      "record 3: DATEV would compute a VAT of 9,50 from 59,50 at 19 %, the "
      "journal holds 9,00; written as a net line and a tax line without "
      "DATEV's automatic\n"
      "record 2: the carry-over of a continued month (1500) is cash brought "
      "forward, not a booking; it is not in the batch\n",
      told);

  reports::MonthFigures total = year.total();
  EXPECT_EQ(cents(total.receipts() - total.expenseGross),
            booked.balance[settings.cashAccount()]);
  EXPECT_EQ(
      cents(total.netTurnover()),
      -(booked.balance[8200] + booked.balance[8300] + booked.balance[8400]));
  EXPECT_EQ(cents(year.centres[0].gross - year.centres[0].vat),
            booked.balance[4900]);
  EXPECT_EQ(cents(year.centres[1].gross - year.centres[1].vat),
            booked.balance[4930]);
  EXPECT_EQ(cents(year.centres[2].gross - year.centres[2].vat),
            booked.balance[4210]);
  long long outputVat = 0, inputVat = 0;
  for (const auto& [month, bookings] : months) {
    SCOPED_TRACE(month);
    reports::VatReport vat =
        reports::vatReport({month, kYear, bookings, books::kFirstBookingRecord,
                            rates.ratesFor(kYear, month)});
    EXPECT_EQ(cents(vat.total.receiptsVat), booked.outputVat[month]);
    EXPECT_EQ(cents(vat.total.expensesVat), booked.inputVat[month]);
    EXPECT_EQ(cents(year.months[month - 1].outputVat()),
              booked.outputVat[month]);
    outputVat += booked.outputVat[month];
    inputVat += booked.inputVat[month];
  }
  EXPECT_EQ(cents(total.outputVat()), outputVat);
  EXPECT_EQ(cents(total.expenseVat), inputVat);
}

}  // namespace
