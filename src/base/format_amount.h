// Amounts as printed on paper: dots between groups of three digits, a
// decimal comma, ",--" for whole amounts, "0,--" for zero, a leading "-"
// for negative ones (1234.56 → "1.234,56", 12 → "12,--", -5.3 → "-5,30").
// Pure; callers right-align the text by its length.
#pragma once

#include <string>

namespace base {

struct AmountText {
  std::string text;
  int length = 0;
};

/// The amount passes through its plain number text first (16 significant
/// digits), then is rounded half up to cents.
AmountText formatAmount(double amount);

}  // namespace base
