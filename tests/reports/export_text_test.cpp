/*
 * Checks the warning a report gives when a booking's date field names no day: it quotes the field
 * without its trailing blanks and states the day booked instead, here 30 April for "31.04.".
 */
#include "reports/export_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "books/booking_dates.h"

namespace {

TEST(DateWarning, NamesTheRecordTheTypedTextAndTheDayTaken) {
  books::BookingDates april(4, 2024);
  EXPECT_EQ(
      "record 12: the date \"31.04.\" names no day of the month; booked on "
      "2024-04-30",
      reports::dateWarning(april, "31.04.  ", 12));
  // Code page 437 bytes are shown as UTF-8.
  EXPECT_EQ(
      "record 2: the date \"ü\" names no day of the month; booked on "
      "2024-04-30",
      reports::dateWarning(april, "\x81", 2));
}

TEST(DateWarning, OnlyForAFieldThatNamesNoDay) {
  books::BookingDates march(3, 2024);
  EXPECT_FALSE(reports::dateWarning(march, "15.03.  ", 7).has_value());
  EXPECT_TRUE(reports::dateWarning(march, "xx", 7).has_value());
  // An empty field warns just as an unreadable one does.
  EXPECT_TRUE(reports::dateWarning(march, "", 7).has_value());
}

}  // namespace
