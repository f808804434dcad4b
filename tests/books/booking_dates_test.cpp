/*
 * Checks how a typed day becomes a full date within one fixed month and year. A day that exists in
 * that month is used; otherwise the month's last day stands in, and the typed flag tells the two
 * apart.
 */
#include "books/booking_dates.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(BookingDates, TypedDayInTheFilesMonthElseItsLastDay) {
  struct DateCase {
    int month, year;
    std::string_view typed;
    const char* iso;
    bool typedDay;
  };
  // The row of zero bytes needs its explicit length, since a view made from the bare literal would
  // end at the first one. 1900 has no 29 February, 2000 has.
  const DateCase cases[] = {
      {3, 2024, "15.03.  ", "2024-03-15", true},
      {3, 2024, "2       ", "2024-03-02", true},
      {3, 2024, " 7", "2024-03-07", true},
      // The month typed after the day is not the file's: the file wins.
      {3, 2024, "28.02.", "2024-03-28", true},
      {4, 2024, "31", "2024-04-30", false},
      {2, 2023, "29", "2023-02-28", false},
      {2, 2024, "29", "2024-02-29", true},
      {2, 1900, "29", "1900-02-28", false},
      {2, 2000, "29", "2000-02-29", true},
      {3, 2024, "xx", "2024-03-31", false},
      {3, 2024, "", "2024-03-31", false},
      {3, 2024, "        ", "2024-03-31", false},
      {3, 2024, "0", "2024-03-31", false},
      {3, 2024, "100", "2024-03-31", false},
      {3, 2024, std::string_view("\0\0\0\0\0\0\0\0", 8), "2024-03-31", false},
      {12, 991, "24", "0991-12-24", true},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    books::BookingDates dates(c.month, c.year);
    EXPECT_EQ(c.iso, dates.isoDate(c.typed));
    EXPECT_EQ(c.typedDay, dates.dateOf(c.typed).typed);
  }
}

}  // namespace
