#include "books/vat.h"

#include <cmath>

#include "books/booking_kinds.h"

namespace books {

namespace {

struct VatRate {
  char key;
  double numerator;
  double denominator;
};

// The VAT in cents is amount × 100 × p / (100 + p), kept as the old
// program multiplied and divided, so every rounding step stays the same.
constexpr VatRate kRates[] = {
    {'1', 1000, 110},
    {'2', 2000, 120},
    {'3', 3200, 132},
};

}  // namespace

bool isVatKey(std::string_view key) {
  return key.size() == 1 && key[0] >= '0' && key[0] <= '3';
}

double computeVat(double amount, std::string_view key) {
  if (key.size() != 1) return 0;
  for (const VatRate &rate : kRates) {
    if (rate.key != key[0]) continue;
    double cents = amount * rate.numerator;
    cents = cents / rate.denominator;
    cents = cents + kVatRoundingAddend;
    return std::floor(cents) / 100;
  }
  return 0;
}

double roundToCents(double amount) {
  return std::floor(amount * 100 + 0.5) / 100;
}

void RunningTotals::add(std::string_view kind, double amount) {
  if (addsToHeaderReceipts(kind)) {
    receipts += amount;
  } else {
    expenditures += amount;
  }
}

}  // namespace books
