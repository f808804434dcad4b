#include "base/format_amount.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/number_text.h"

namespace base {
namespace {

// The amount as read back from its plain number text: a value of at most
// 16 significant digits reads back unchanged, a longer one as the number
// of its digits rounded to 16, as numberText writes them and numberValue
// reads them (both correctly rounded). Both come from to_chars' decimal
// form without the text between, which cost ten times as much, and every
// total of ten million or more takes this way.
double throughNumberText(double amount) {
  if (!std::isfinite(amount)) return 0;
  double magnitude = std::fabs(amount);
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                            std::chars_format::scientific)
                  .ptr;
  std::size_t exponentAt = std::string_view(buffer, end - buffer).find('e');
  std::size_t digits = exponentAt - (exponentAt > 1 ? 1 : 0);
  if (digits <= 16) return amount;
  end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                      std::chars_format::scientific, 15)
            .ptr;
  double value = 0;
  if (std::from_chars(buffer, end, value, std::chars_format::scientific).ec ==
      std::errc::result_out_of_range) {
    // As numberValue reads a text beyond the largest double.
    value = magnitude < 1 ? 0 : std::numeric_limits<double>::max();
  }
  return amount < 0 ? -value : value;
}

// std::floor of a value below 2^53 in magnitude, through the integer
// conversion, which truncates: every amount of a printout takes two, and
// std::floor is a long sequence where the processor has no instruction
// that rounds down.
double smallFloor(double value) {
  auto whole = static_cast<double>(static_cast<long long>(value));
  return whole > value ? whole - 1 : whole;
}

// The whole number of cents. Below ten million units, rounding the amount
// to its 16-digit text moves amount × 100 by less than 10^-6, so unless it
// lies that close to half a cent the text cannot change the result, and the
// costly round trip is skipped.
double wholeCents(double amount) {
  if (std::fabs(amount) < 1e7) {
    double hundredfold = amount * 100;
    double fraction = hundredfold - smallFloor(hundredfold);
    if (std::fabs(fraction - 0.5) > 1e-6) return smallFloor(hundredfold + 0.5);
  }
  return std::floor(throughNumberText(amount) * 100 + 0.5);
}

// The printed form of a whole number of cents given by its decimal digits
// (no leading zeros, at least one), for the cents that no integer holds.
std::string wideAmountText(bool negative, std::string_view digits) {
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 + 4);
  if (negative) text += '-';
  if (digits.size() <= 2) {
    text += "0,";
    if (digits.size() < 2) text += '0';
    text += digits;
    return text;
  }
  std::size_t integer = digits.size() - 2;
  // A dot in front of every group of three but never at the start.
  std::size_t lead = integer - 3 * ((integer - 1) / 3);
  text += digits.substr(0, lead);
  for (std::size_t i = lead; i < integer; i += 3) {
    text += '.';
    text += digits.substr(i, 3);
  }
  std::string_view decimals = digits.substr(integer);
  if (decimals == "00") {
    text += ",--";
  } else {
    text += ',';
    text += decimals;
  }
  return text;
}

// The same for cents that an integer holds (at least one), written from the
// last character back into `end` (room for 27 characters before it): a
// printout formats thousands of amounts, and this takes no string apart
// from the result. Returns where the text begins.
char* amountTextBefore(char* end, bool negative, unsigned long long cents) {
  char* p = end;
  unsigned decimals = static_cast<unsigned>(cents % 100);
  cents /= 100;
  if (decimals == 0) {
    *--p = '-';
    *--p = '-';
  } else {
    *--p = static_cast<char>('0' + decimals % 10);
    *--p = static_cast<char>('0' + decimals / 10);
  }
  *--p = ',';
  // Groups of three with a dot in front, then the leading digits: at least
  // the "0" before the comma.
  while (cents >= 1000) {
    auto group = static_cast<unsigned>(cents % 1000);
    cents /= 1000;
    *--p = static_cast<char>('0' + group % 10);
    *--p = static_cast<char>('0' + group / 10 % 10);
    *--p = static_cast<char>('0' + group / 100);
    *--p = '.';
  }
  auto lead = static_cast<unsigned>(cents);
  do {
    *--p = static_cast<char>('0' + lead % 10);
    lead /= 10;
  } while (lead != 0);
  if (negative) *--p = '-';
  return p;
}

}  // namespace

AmountText formatAmount(double amount) {
  double cents = wholeCents(amount);
  if (!std::isfinite(cents) || cents == 0) return {"0,--", 4};
  // Built in place, as the one result: a printout formats thousands.
  AmountText amountText;
  if (std::fabs(cents) < 1e18) {
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* begin = amountTextBefore(
        end, cents < 0, static_cast<unsigned long long>(std::fabs(cents)));
    amountText.text.assign(begin, end);
  } else {
    amountText.text =
        wideAmountText(cents < 0, base::fixedText(std::fabs(cents), 0));
  }
  amountText.length = static_cast<int>(amountText.text.size());
  return amountText;
}

}  // namespace base
