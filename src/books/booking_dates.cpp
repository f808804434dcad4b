/*
 * Turns typed date fields into dates of one fixed month. readTypedDate takes the digits apart,
 * dateOf keeps a day the month has or falls back to its last, and isoDate builds its text from
 * that result. A typed month is parsed but has no effect on the date.
 */
#include "books/booking_dates.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace books {
namespace {

// The day of the typed date ("15", "15.03.") when it is one of the month's.
std::optional<int> typedDay(std::string_view date, int days) {
  int day = readTypedDate(date).day;
  if (day < 1 || day > days) return std::nullopt;
  return day;
}

void appendDigits(std::string& out, int n, int width) {
  char buffer[8];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
  out.append(static_cast<std::size_t>(
                 std::max(0, width - static_cast<int>(end - buffer))),
             '0');
  out.append(buffer, end);
}

}  // namespace

TypedDate readTypedDate(std::string_view date) {
  TypedDate typed;
  std::size_t i = 0;
  while (i < date.size() && date[i] == ' ') ++i;
  auto digits = [&date, &i] {
    int value = -1;
    for (std::size_t n = 0; n < 3 && i < date.size(); ++n, ++i) {
      // A character below '0' wraps to a large unsigned value, so one comparison rejects both
      // sides.
      auto d = static_cast<unsigned>(date[i] - '0');
      if (d > 9) break;
      // The first digit replaces the -1: "15" goes -1, 1, 15.
      value = (value < 0 ? 0 : value * 10) + static_cast<int>(d);
    }
    return value;
  };
  typed.day = digits();
  if (typed.day >= 0 && i < date.size() && date[i] == '.') {
    ++i;
    typed.month = digits();
  }
  return typed;
}

int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // `month` indexes the table unchecked, so it must be 1 to 12.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

BookingDates::BookingDates(int month, int year)
    : month_(month), year_(year), days_(daysInMonth(month, year)) {}

CalendarDate BookingDates::dateOf(std::string_view typed) const {
  std::optional<int> day = typedDay(typed, days_);
  return {year_, month_, day.value_or(days_), day.has_value()};
}

const std::string& BookingDates::isoDate(std::string_view typed) {
  int day = dateOf(typed).day;
  // The day is 1 to 31, so slot 0 stays unused; an empty slot means not built yet.
  std::string& text = iso_[day];
  if (text.empty()) {
    appendDigits(text, year_, 4);
    text += '-';
    appendDigits(text, month_, 2);
    text += '-';
    appendDigits(text, day, 2);
  }
  return text;
}

}  // namespace books
