// Stored amounts as the decimal numbers they were typed as. An amount is
// a double; its decimal form is the shortest digits that read back as it
// (12.345 stays "12.345", never "12.3449999..."), and the net of a booking
// is the exact difference of two such forms, so an export's postings
// balance to the last digit. From 2^53 on a double's shortest digits are
// shorter than the whole number it is; there the form is that whole
// number, so a difference still balances the amounts printed beside it.
// A sum of many amounts (ExactSum) is kept exactly on the same forms and
// rounded to the cent only when asked, so a year's figures are those a
// reader of the exported amounts (hledger) adds up.
// Pure: no I/O, nothing thrown.
#pragma once

#include <string>

namespace books {

/// An amount with its decimal form found once, for writers that print it
/// and its difference to another amount.
class ExactAmount {
 public:
  friend class ExactSum;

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

/// A sum of amounts, each taken in its decimal form: exact, however many
/// amounts are added and whatever their size.
class ExactSum {
 public:
  ExactSum() = default;
  explicit ExactSum(double amount) { *this += ExactAmount(amount); }

  ExactSum& operator+=(const ExactAmount& amount);
  ExactSum& operator-=(const ExactAmount& amount);
  ExactSum& operator+=(const ExactSum& other);
  ExactSum& operator-=(const ExactSum& other);
  friend ExactSum operator+(ExactSum a, const ExactSum& b) { return a += b; }
  friend ExactSum operator-(ExactSum a, const ExactSum& b) { return a -= b; }
  bool operator==(const ExactSum& other) const;

  /// The sum rounded to whole cents, a half cent away from zero (the
  /// commercial rule: 0.005 gives 0.01, -0.005 gives -0.01), as the double
  /// nearest that number of cents; it prints as the cents ("79535.52").
  double cents() const;
  /// The exact sum in the form of ExactAmount::text ("0.3", "-12.345").
  std::string text() const;

 private:
  // Most sums take this way: units of 10^-9, as many decimals as an
  // ExactAmount holds in its scaled form, in 128 bits. A sum that outgrows
  // them, or an amount of more decimals, moves the sum into `digits_`
  // for good.
  static constexpr int kDecimals = 9;
  void widen();
  void addWide(const ExactSum& other, bool subtract);
  void addAmount(const ExactAmount& amount, bool subtract);
  void addSum(const ExactSum& other, bool subtract);

  bool wide_ = false;
  __int128 units_ = 0;
  // The wide form: the digits × 10^exponent_, no leading or trailing
  // zeros (empty for zero).
  bool negative_ = false;
  std::string digits_;
  int exponent_ = 0;
};

/// ExactAmount(value).text().
std::string exactAmount(double value);
/// gross − vat computed exactly on the two decimal forms of exactAmount.
std::string exactNet(double gross, double vat);

}  // namespace books
