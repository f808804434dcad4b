// The VAT contained in a gross amount and the month's running totals of
// journal entry. Amounts are Money: doubles in money units, stored
// unrounded; only a booking's VAT amount is rounded to cents. Pure: no I/O,
// nothing thrown.
#pragma once

#include <string_view>

#include "books/vat_rates.h"

namespace books {

/// 0.49 held in single precision and widened: slightly above 0.49, so a
/// cent fraction that comes out a hair below .51 through floating-point
/// error still rounds up, as it always did.
inline constexpr double kVatRoundingAddend = 0.49000000953674316;

/// True for the keys the operator may type: "0", "1", "2" and "3".
bool isVatKey(std::string_view key);

/// The VAT contained in `amount` at the rate of `key` (10 %, 20 % or 32 %
/// for "1" to "3"), in cents rounded with the 0.49 addend, so half a cent
/// goes down, negative amounts towards the more negative cent. Key "0" and
/// every other text give 0.
double computeVat(double amount, std::string_view key);
/// The same at `rates` (tenths of a per cent for keys "1" to "3"): the
/// cents are amount × 100 × p / (100 + p) with the same addend, so the
/// delivered rates give exactly what the line above gives.
double computeVat(double amount, std::string_view key, const KeyRates& rates);

/// A hand-typed amount to cents, half a cent up.
double roundToCents(double amount);

/// The month's sums of receipts and expenditures, as the header holds
/// them; they carry fractions of a cent and are rounded only when shown.
struct RunningTotals {
  double receipts = 0;
  double expenditures = 0;

  /// By addsToHeaderReceipts: kind "A" is an expenditure, any other a
  /// receipt.
  void add(std::string_view kind, double amount);
  double balance() const { return receipts - expenditures; }
};

}  // namespace books
