#include "output/format_amount.h"

#include <charconv>
#include <cmath>

#include "console/number_text.h"

namespace output {
namespace {

// Significant digits of the shortest text that reads back as `value`.
int shortestDigits(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                           std::chars_format::scientific)
                 .ptr;
  int digits = 0;
  for (const char* c = buffer; c < end && *c != 'e'; ++c) digits += *c != '.';
  return digits;
}

// The amount as read back from its plain number text. A value of at most
// 16 significant digits reads back unchanged, so only longer ones need the
// round trip; that keeps a printout of thousands of amounts cheap.
double throughNumberText(double amount) {
  if (!std::isfinite(amount)) return 0;
  if (shortestDigits(amount) <= 16) return amount;
  return console::numberValue(console::numberText(amount));
}

// The decimal digits of a whole number of cents, however large.
std::string digitsOf(double wholeCents) {
  if (wholeCents < 1e18) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer,
                             static_cast<long long>(wholeCents))
                   .ptr;
    return std::string(buffer, end);
  }
  return console::fixedText(wholeCents, 0);
}

}  // namespace

AmountText formatAmount(double amount) {
  double cents = std::floor(throughNumberText(amount) * 100 + 0.5);
  if (!std::isfinite(cents)) cents = 0;
  bool negative = cents < 0;
  std::string digits = digitsOf(std::fabs(cents));
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 + 3);
  if (negative) text += '-';
  if (cents == 0) {
    text = "0,--";
  } else if (digits.size() <= 2) {
    text += "0,";
    if (digits.size() < 2) text += '0';
    text += digits;
  } else {
    std::size_t integer = digits.size() - 2;
    // A dot in front of every group of three but never at the start.
    std::size_t lead = integer - 3 * ((integer - 1) / 3);
    text.append(digits, 0, lead);
    for (std::size_t i = lead; i < integer; i += 3) {
      text += '.';
      text.append(digits, i, 3);
    }
    if (digits[integer] == '0' && digits[integer + 1] == '0') {
      text += ",--";
    } else {
      text += ',';
      text.append(digits, integer, 2);
    }
  }
  return {text, static_cast<int>(text.size())};
}

}  // namespace output
