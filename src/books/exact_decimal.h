// Stored amounts as the decimal numbers they were typed as. An amount is
// a double; its decimal form is the shortest digits that read back as it
// (12.345 stays "12.345", never "12.3449999..."), and the net of a booking
// is the exact difference of two such forms, so an export's postings
// balance to the last digit. From 2^53 on a double's shortest digits are
// shorter than the whole number it is; there the form is that whole
// number, so a difference still balances the amounts printed beside it.
// Pure: no I/O, nothing thrown.
#pragma once

#include <string>

namespace books {

/// An amount with its decimal form found once, for writers that print it
/// and its difference to another amount.
class ExactAmount {
 public:
  explicit ExactAmount(double value);

  double value() const { return value_; }
  /// The decimal form, never with an exponent ("12.345", "-0.05", "20");
  /// zero, negative zero and what is no finite number give "0".
  std::string text() const;
  /// This amount less `other`, computed exactly on the two decimal forms.
  std::string minus(const ExactAmount& other) const;

 private:
  double value_;
  // The form as units × 10^-decimals, when it fits a long long; most
  // amounts are typed with few decimals and take this way.
  bool scaled_ = false;
  long long units_ = 0;
  int decimals_ = 0;
};

/// ExactAmount(value).text().
std::string exactAmount(double value);
/// gross − vat computed exactly on the two decimal forms of exactAmount.
std::string exactNet(double gross, double vat);

}  // namespace books
