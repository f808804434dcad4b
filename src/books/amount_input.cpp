#include "books/amount_input.h"

#include <cmath>
#include <string>

#include "base/number_text.h"
#include "books/mbf.h"

namespace books {

namespace {

// The smallest magnitude besides zero an MBF double holds: exponent byte
// 1 and an empty fraction, 2^(1 - 129).
double mbfMin() { return std::ldexp(1.0, -128); }

}  // namespace

std::optional<double> amountValue(std::string_view text) {
  std::size_t comma = text.find(',');
  bool hasPoint = text.find('.') != std::string_view::npos;
  if (comma != std::string_view::npos && hasPoint) return std::nullopt;
  std::string number(text);
  if (comma != std::string_view::npos) number[comma] = '.';
  double value = base::numberValue(number);
  double magnitude = std::fabs(value);
  if (!(magnitude <= mbfMax())) return std::nullopt;  // NaN included
  if (value != 0 && magnitude < mbfMin()) return std::nullopt;
  return value;
}

}  // namespace books
