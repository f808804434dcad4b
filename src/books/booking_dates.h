// The calendar date of a booking. The date field holds what was typed
// ("2", "15.02.", "xx"): the day is its leading digits, the month is the
// month of the file, and the year is the one the caller names, for the
// month file does not hold it. A field whose digits name no day of that
// month (none at all, 0, 31 in April, 29 in February of a common year)
// takes the month's last day, so every booking keeps its place in the
// month and its month's figures.
// Pure: no I/O, nothing thrown.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace books {

int daysInMonth(int month, int year);

/// The parts of a date field as journal entry stores it: after leading
/// blanks the day's digits ("15"), optionally a point and the month's
/// digits ("15.03."). At most three digits each, so that a long run of
/// digits cannot overflow; -1 for a part that is not there.
struct TypedDate {
  int day = -1;
  int month = -1;
};
TypedDate readTypedDate(std::string_view date);

struct CalendarDate {
  int year = 2000;
  int month = 1;
  int day = 1;
  /// False when the field named no day and the month's last was taken.
  bool typed = true;
};

/// The dates of one month's bookings; each day's text is made once, for
/// months of thousands of bookings.
class BookingDates {
 public:
  /// Requires: 1 <= month <= 12, 1 <= year <= 9999.
  BookingDates(int month, int year);

  int month() const { return month_; }
  int year() const { return year_; }

  CalendarDate dateOf(std::string_view typed) const;
  /// The date as ISO 8601, "2024-03-15".
  const std::string& isoDate(std::string_view typed);

 private:
  int month_;
  int year_;
  int days_;
  std::array<std::string, 32> iso_;
};

}  // namespace books
