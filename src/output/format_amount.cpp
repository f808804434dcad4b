#include "output/format_amount.h"

#include <cmath>

#include "console/number_text.h"

namespace output {

AmountText formatAmount(double amount) {
  double value = console::numberValue(console::numberText(amount));
  double cents = std::floor(value * 100 + 0.5);
  if (!std::isfinite(cents)) cents = 0;
  // The digits of the whole number of cents, however large.
  std::string digits = console::fixedText(std::fabs(cents), 0);
  bool negative = cents < 0;
  std::string text;
  if (cents == 0) {
    text = "0,--";
  } else if (std::fabs(cents) < 100) {
    text = "0,";
    text += digits.size() < 2 ? "0" + digits : digits;
  } else {
    std::string decimals = digits.substr(digits.size() - 2);
    std::string integer = digits.substr(0, digits.size() - 2);
    std::size_t lead = integer.size() - 3 * ((integer.size() - 1) / 3);
    text = integer.substr(0, lead);
    for (std::size_t i = lead; i < integer.size(); i += 3) {
      text += "." + integer.substr(i, 3);
    }
    text += decimals == "00" ? ",--" : "," + decimals;
  }
  if (negative) text = "-" + text;
  return {text, static_cast<int>(text.size())};
}

}  // namespace output
