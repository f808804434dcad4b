// What the tests of the DATEV batch share: the settings of a small
// German business (the rates of 2020, cut from July to December, and two
// cost centres with accounts of their own) and a batch made whole from one
// month's bookings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "books/month_journal.h"
#include "books/vat_rates.h"
#include "reports/datev_batch.h"

namespace fixture {

inline constexpr const char* kGermanRates =
    "7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0";

inline reports::DatevSettings germanSettings() {
  reports::DatevSettings settings;
  settings.consultant = 29098;
  settings.client = 55003;
  settings.centreAccounts = {{1, 4930}, {2, 4210}};
  return settings;
}

inline books::VatRates germanRates() {
  std::string error;
  return *books::VatRates::parse(kGermanRates, error);
}

/// A batch made whole, with what it told.
struct Made {
  std::string bytes;
  std::vector<std::string> notices;
  std::optional<std::string> refusal;
};

/// The batch of `bookings` as records 2, 3 ... of `month` of `year`.
inline Made monthBatch(const std::vector<books::JournalRecord>& bookings,
                       int month, int year,
                       const reports::DatevSettings& settings,
                       const books::VatRates& rates) {
  reports::DatevBatch batch(settings, rates, {year, month, month});
  Made made;
  batch.appendHeader(made.bytes, {2026, 3, 31, 18, 5, 12});
  batch.beginMonth(month);
  long record = books::kFirstBookingRecord;
  for (const books::JournalRecord& b : bookings) {
    reports::DatevBooking lines = batch.booking(record++, b);
    made.notices.insert(made.notices.end(), lines.notices.begin(),
                        lines.notices.end());
    if (lines.refusal && !made.refusal) made.refusal = lines.refusal;
    batch.append(made.bytes, lines);
  }
  return made;
}

}  // namespace fixture
