#include "books/vat.h"

#include <cmath>

#include "books/booking_kinds.h"

namespace books {

bool isVatKey(std::string_view key) {
  return key.size() == 1 && key[0] >= '0' && key[0] <= '3';
}

double computeVat(double amount, std::string_view key) {
  return computeVat(amount, key, kDeliveredRates);
}

double computeVat(double amount, std::string_view key, const KeyRates& rates) {
  if (key.size() != 1 || key[0] < '1' || key[0] > '3') return 0;
  int tenths = rates[static_cast<std::size_t>(key[0] - '1')];
  // The VAT in cents is amount × 100 × p / (100 + p), multiplied and
  // divided as the old program did (1000 / 110 for 10 %), so every rounding
  // step stays the same.
  double numerator = tenths * 10.0;
  double denominator = 100.0 + tenths / 10.0;
  double cents = amount * numerator;
  cents = cents / denominator;
  cents = cents + kVatRoundingAddend;
  return std::floor(cents) / 100;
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
