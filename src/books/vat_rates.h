// The rates of the VAT keys 1, 2 and 3, by period. Key 0 is always exempt
// and a key stays one character on disk, so a booking carries no rate of
// its own: its rate is the one that held in its month. A rate is a whole
// per cent or has one decimal ("5.5"), kept in tenths of a per cent so that
// the setting's text and the screen's legend say exactly what was typed.
//
// Without a setting the rates are 10, 20 and 32 % from the beginning, and
// every figure is what it always was (computeVat of vat.h). Pure: no I/O,
// nothing thrown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace books {

/// The rates of keys 1, 2 and 3 in tenths of a per cent (19 % is 190).
using KeyRates = std::array<int, 3>;

inline constexpr KeyRates kDeliveredRates = {100, 200, 320};

/// The rates that hold from the first day of a month on.
struct VatPeriod {
  /// The month the period begins in; year 0 for the first period, which
  /// holds from the beginning.
  int year = 0;
  int month = 1;
  KeyRates rates = kDeliveredRates;
  bool operator==(const VatPeriod&) const = default;
};

class VatRates {
 public:
  /// The delivered rates: 10, 20 and 32 % from the beginning.
  VatRates() = default;

  /// The setting's text: periods separated by ";", each three rates, every
  /// period but the first preceded by the day it begins, the first of a
  /// month in ascending order ("7 19 0; 2020-07-01 5 16 0"). A rate is 0
  /// to 99.9 with at most one decimal after a point. Nullopt, with the
  /// reason in `error` (English, no line end), for anything else.
  static std::optional<VatRates> parse(std::string_view text,
                                       std::string& error);

  /// The rates of keys 1 to 3 for a booking of `month` (1 to 12) of `year`.
  const KeyRates& ratesFor(int year, int month) const;
  /// The rate of `key` ("1" to "3") in that month, in tenths of a per cent;
  /// 0 for "0" and any other text.
  int rateOf(std::string_view key, int year, int month) const;

  /// Oldest first; the first holds from the beginning.
  std::vector<VatPeriod> periods() const;
  /// Whether the rates are the delivered ones throughout.
  bool isDelivered() const;
  /// The setting's text of these rates, which parse reads back.
  std::string settingText() const;

  bool operator==(const VatRates&) const = default;

 private:
  // The first period apart, so that the rates of a run without a change
  // of rate, which every dialogue's state holds, take nothing of the heap.
  VatPeriod first_;
  std::vector<VatPeriod> later_;
};

/// A rate as the screens and reports show it, without the per cent sign:
/// "19", "5,5" (a decimal comma, as the German texts write it).
std::string rateText(int tenths);

}  // namespace books
