/*
 * Parses the text of the VAT rate setting into periods, finds the rates that hold in a given month
 * and writes the periods back as text. VatRates::parse cuts the text at semicolons and hands each
 * piece to readPeriod, which relies on readFirstDay and readRate; a failure fills the caller's
 * error and ends the parse with no result. The lookups walk later_ from front to back and need its
 * start months strictly ascending, which parse enforces. Rates stay whole tenths of a per cent
 * throughout, so nothing is rounded.
 */
#include "books/vat_rates.h"

#include <charconv>
#include <cstddef>
#include <tuple>

#include "base/blanks.h"
#include "base/translation.h"

namespace books {
namespace {

std::string_view trimmed(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  // Blank text has to leave here, since substr throws when its start is npos.
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool allDigits(std::string_view text) {
  // Empty text is not a number; this is what makes readRate refuse ".5", whose whole part is
  // empty.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Callers check allDigits first and pass at most four digits, so from_chars can neither fail nor
// overflow and its result is not looked at.
int digitsValue(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

/// "19" or "5.5", from 0 to 99.9, as tenths.
std::optional<int> readRate(std::string_view text) {
  std::size_t point = text.find('.');
  // Without a point, point is npos and substr takes the whole text.
  std::string_view whole = text.substr(0, point);
  if (!allDigits(whole) || whole.size() > 2) return std::nullopt;
  int tenths = digitsValue(whole) * 10;
  if (point == std::string_view::npos) return tenths;
  std::string_view decimal = text.substr(point + 1);
  if (decimal.size() != 1 || !allDigits(decimal)) return std::nullopt;
  // "5.5" gives 5 * 10 + 5 = 55, and the largest rate, "99.9", gives 999.
  return tenths + (decimal[0] - '0');
}

/// "2020-07-01": the first day of a month, as year and month.
std::optional<std::pair<int, int>> readFirstDay(std::string_view text,
                                                std::string& error) {
  // The size is tested first, so the indexes and offsets after it stay inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !allDigits(text.substr(0, 4)) || !allDigits(text.substr(5, 2)) ||
      !allDigits(text.substr(8, 2))) {
    error = base::fill(base::tr("\"{1}\" is no day as YYYY-MM-DD"), {text});
    return std::nullopt;
  }
  int year = digitsValue(text.substr(0, 4));
  int month = digitsValue(text.substr(5, 2));
  int day = digitsValue(text.substr(8, 2));
  // Year 0 is refused because VatPeriod uses it to mark the first period.
  if (year < 1 || month < 1 || month > 12) {
    error = base::fill(base::tr("\"{1}\" is no day as YYYY-MM-DD"), {text});
    return std::nullopt;
  }
  if (day != 1) {
    error = base::fill(
        base::tr("a period begins on the first of a month, not on {1}"),
        {text});
    return std::nullopt;
  }
  return std::pair{year, month};
}

std::optional<VatPeriod> readPeriod(std::string_view text, bool first,
                                    std::string& error) {
  std::vector<std::string_view> parts = base::words(text);
  std::size_t rateAt = 0;
  VatPeriod period;
  if (parts.empty()) {
    error = base::tr(
        "a period is empty: it names three rates, for the keys 1, 2 and 3");
    return std::nullopt;
  }
  // A hyphen marks the first word as a day, since no rate can contain one.
  if (parts[0].find('-') != std::string_view::npos) {
    if (first) {
      error = base::tr(
          "the first period holds from the beginning and names no day");
      return std::nullopt;
    }
    auto day = readFirstDay(parts[0], error);
    if (!day) return std::nullopt;
    std::tie(period.year, period.month) = *day;
    rateAt = 1;
  } else if (!first) {
    error = base::tr(
        "every period after the first begins with its first day "
        "(YYYY-MM-01)");
    return std::nullopt;
  }
  // parts is not empty and rateAt is at most 1, so the subtraction cannot wrap; a day standing
  // alone gives 0 and is refused.
  if (parts.size() - rateAt != period.rates.size()) {
    error = base::fill(
        base::tr(
            "a period names three rates, for the keys 1, 2 and 3: \"{1}\""),
        {trimmed(text)});
    return std::nullopt;
  }
  for (std::size_t i = 0; i < period.rates.size(); ++i) {
    auto rate = readRate(parts[rateAt + i]);
    if (!rate) {
      error = base::fill(
          base::tr("\"{1}\" is no rate (0 to 99.9, at most one decimal)"),
          {parts[rateAt + i]});
      return std::nullopt;
    }
    period.rates[i] = *rate;
  }
  return period;
}

bool before(const VatPeriod& a, const VatPeriod& b) {
  return a.year < b.year || (a.year == b.year && a.month < b.month);
}

}  // namespace

std::optional<VatRates> VatRates::parse(std::string_view text,
                                        std::string& error) {
  VatRates rates;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    // A semicolon at the end of the text leaves one more, empty piece, which readPeriod refuses.
    std::size_t end = text.find(';', start);
    std::string_view piece =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    auto period = readPeriod(piece, first, error);
    if (!period) return std::nullopt;
    if (first) {
      rates.first_ = *period;
    } else {
      // The first later period needs no comparison, as the period before it has no start day. Two
      // periods with the same month fail too, because before is strict.
      if (!rates.later_.empty() && !before(rates.later_.back(), *period)) {
        error = base::tr("the periods' days must ascend");
        return std::nullopt;
      }
      rates.later_.push_back(*period);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return rates;
}

std::vector<VatPeriod> VatRates::periods() const {
  std::vector<VatPeriod> all{first_};
  all.insert(all.end(), later_.begin(), later_.end());
  return all;
}

// The last period that does not begin after the month wins. With "7 19 0; 2020-07-01 5 16 0", June
// 2020 stops at the later period and keeps 7 19 0, while July 2020 gets 5 16 0. The reference
// points into this object and must not outlive it.
const KeyRates& VatRates::ratesFor(int year, int month) const {
  const VatPeriod* holding = &first_;
  VatPeriod booking{year, month, {}};
  for (const VatPeriod& period : later_) {
    if (before(booking, period)) break;
    holding = &period;
  }
  return holding->rates;
}

int VatRates::rateOf(std::string_view key, int year, int month) const {
  if (key.size() != 1 || key[0] < '1' || key[0] > '3') return 0;
  return ratesFor(year, month)[static_cast<std::size_t>(key[0] - '1')];
}

bool VatRates::isDelivered() const {
  if (first_.rates != kDeliveredRates) return false;
  for (const VatPeriod& period : later_) {
    if (period.rates != kDeliveredRates) return false;
  }
  return true;
}

std::string VatRates::settingText() const {
  std::string out;
  for (const VatPeriod& period : periods()) {
    if (!out.empty()) {
      out += "; ";
      std::string year = std::to_string(period.year);
      // Pads the year to four digits, because readFirstDay accepts exactly ten characters: year
      // 987 and month 7 give "0987-07-01 ".
      out += std::string(4 - std::min<std::size_t>(4, year.size()), '0') +
             year + (period.month < 10 ? "-0" : "-") +
             std::to_string(period.month) + "-01 ";
    }
    for (std::size_t i = 0; i < period.rates.size(); ++i) {
      if (i > 0) out += ' ';
      int tenths = period.rates[i];
      out += std::to_string(tenths / 10);
      if (tenths % 10 != 0) out += "." + std::to_string(tenths % 10);
    }
  }
  return out;
}

// The decimal comma makes this text for display only; readRate takes a point and would refuse
// "5,5".
std::string rateText(int tenths) {
  std::string out = std::to_string(tenths / 10);
  if (tenths % 10 != 0) out += "," + std::to_string(tenths % 10);
  return out;
}

}  // namespace books
