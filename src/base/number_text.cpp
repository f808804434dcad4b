#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace base {
namespace {

// A finite value as significant decimal digits d1 d2 ... dn and the power
// of ten of the digit just left of the point: value = 0.d1...dn × 10^point.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int point = 0;
};

// The shortest digits of `value` in its own precision (a float is not
// widened first), rounded to `maxDigits` significant digits when longer.
template <typename Real>
Decimal toDecimal(Real value, int maxDigits) {
  Decimal d;
  if (!std::isfinite(value) || value == 0) return d;
  d.negative = value < 0;
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                           std::chars_format::scientific)
                 .ptr;
  std::string_view text(buffer, end - buffer);
  auto exponentAt = text.find('e');
  int digitCount = static_cast<int>(exponentAt) - (exponentAt > 1 ? 1 : 0);
  if (digitCount > maxDigits) {
    end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                        std::chars_format::scientific, maxDigits - 1)
              .ptr;
    text = std::string_view(buffer, end - buffer);
    exponentAt = text.find('e');
  }
  for (char c : text.substr(0, exponentAt)) {
    if (c != '.') d.digits += c;
  }
  int exponent = 0;
  std::string_view power = text.substr(exponentAt + 1);
  if (!power.empty() && power[0] == '+') power.remove_prefix(1);
  std::from_chars(power.data(), power.data() + power.size(), exponent);
  d.point = exponent + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string plainText(const Decimal& d) {
  std::string out(1, d.negative ? '-' : ' ');
  if (d.digits.empty()) return out + "0";
  int n = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out += '.';
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - n), '0');
  } else {
    out += d.digits.substr(0, d.point);
    out += '.';
    out += d.digits.substr(d.point);
  }
  return out;
}

}  // namespace

std::string numberText(double value) { return plainText(toDecimal(value, 16)); }

std::string numberTextSingle(float value) {
  return plainText(toDecimal(value, 7));
}

std::string numberItem(double value) { return numberText(value) + " "; }

std::optional<long> wholeNumber(std::string_view text, long low, long high) {
  long value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

std::string shortestDecimal(double value) {
  // Fixed notation spells out every digit up to the point: the smallest
  // doubles take over 300 characters.
  char buffer[400];
  std::to_chars_result done = std::to_chars(buffer, buffer + sizeof buffer,
                                            value, std::chars_format::fixed);
  return std::string(buffer, done.ptr);
}

double numberValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t point = std::string_view::npos;
  // Up to 15 significant digits fit a double's mantissa exactly, and so
  // does every power of ten up to 10^22: their quotient is then the
  // correctly rounded value, with no text to build (keys, counts and typed
  // amounts all take this way).
  std::uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (mantissa != 0 || c != '0') ++significant;
      if (significant <= 15) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        if (point != std::string_view::npos) ++scale;
      }
    } else if (c == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      break;
    }
  }
  const std::size_t end = i;
  if (end - start == (point == std::string_view::npos ? 0 : 1)) return 0;
  if (significant <= 15) {
    static constexpr double kPowers[] = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (scale <= 22) {
      double value = static_cast<double>(mantissa) / kPowers[scale];
      return negative ? -value : value;
    }
  }
  std::string normal;
  std::string_view digits = text.substr(start, end - start);
  if (point == std::string_view::npos) {
    normal = std::string(digits) + ".0";
  } else {
    std::string_view integer = digits.substr(0, point - start);
    std::string_view fraction = digits.substr(point - start + 1);
    normal = (integer.empty() ? std::string("0") : std::string(integer)) + "." +
             (fraction.empty() ? std::string("0") : std::string(fraction));
  }
  double value = 0;
  auto result = std::from_chars(normal.data(), normal.data() + normal.size(),
                                value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // An infinity would turn sums into NaN; the largest double still adds
    // and prints as digits.
    value = normal[0] == '0' && normal[1] == '.'
                ? 0
                : std::numeric_limits<double>::max();
  }
  return negative ? -value : value;
}

namespace {

// fixedText for the common case without building the decimal form: below
// ten million, the shortest decimal form and the double itself round alike
// unless value × 10^decimals lies within 10^-6 of a half. The text goes
// from the last character back before `end` (room for 24 characters);
// returns where it begins, or nullptr for a value this cannot take. The
// screen listing writes thousands of amounts this way.
char* quickFixedText(double value, int decimals, char* end) {
  static constexpr double kScale[] = {1, 10, 100, 1000};
  if (decimals < 0 || decimals > 3 || !(std::fabs(value) < 1e7)) {
    return nullptr;
  }
  double scaled = std::fabs(value) * kScale[decimals];
  double fraction = scaled - std::floor(scaled);
  if (std::fabs(fraction - 0.5) <= 1e-6) return nullptr;
  auto units = static_cast<unsigned long long>(std::floor(scaled + 0.5));
  bool negative = value < 0 && units != 0;
  char* p = end;
  // The decimals (with leading zeros), the point, then at least one digit.
  for (int k = 0; k < decimals; ++k) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (negative) *--p = '-';
  return p;
}

constexpr std::size_t kQuickRoom = 24;

}  // namespace

std::string fixedText(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  char quick[kQuickRoom];
  if (char* begin = quickFixedText(value, decimals, quick + kQuickRoom)) {
    return std::string(begin, quick + kQuickRoom);
  }
  Decimal d = toDecimal(value, 17);
  // Round the shortest decimal form half away from zero at `decimals`.
  int keep = d.point + decimals;  // significant digits that stay
  if (keep < 0) {
    d.digits.clear();
  } else if (keep < static_cast<int>(d.digits.size())) {
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
      int k = keep - 1;
      while (k >= 0 && d.digits[k] == '9') d.digits[k--] = '0';
      if (k >= 0) {
        ++d.digits[k];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
      }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  }
  int count = static_cast<int>(d.digits.size());
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max(d.point, 1) + decimals + 2));
  if (d.negative && !d.digits.empty()) out += '-';
  // The integer digits, "0" when there are none, then the decimals; zeros
  // where the shortest form has no digit.
  if (d.point <= 0) {
    out += '0';
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(std::min(d.point, count)));
    if (d.point > count)
      out.append(static_cast<std::size_t>(d.point - count), '0');
  }
  if (decimals > 0) {
    out += '.';
    for (int pos = d.point; pos < d.point + decimals; ++pos) {
      out += (pos >= 0 && pos < count) ? d.digits[pos] : '0';
    }
  }
  return out;
}

std::string formatPicture(double value, std::string_view picture) {
  auto lastHash = picture.find_last_of('#');
  if (lastHash == std::string_view::npos) return std::string(picture);
  std::string_view field = picture.substr(0, lastHash + 1);
  std::string_view tail = picture.substr(lastHash + 1);
  auto point = field.find('.');
  int decimals = point == std::string_view::npos
                     ? 0
                     : static_cast<int>(field.size() - point - 1);
  if (!std::isfinite(value)) value = 0;
  char quick[kQuickRoom];
  std::string slow;
  std::string_view text;
  if (char* begin = quickFixedText(value, decimals, quick + kQuickRoom)) {
    text = std::string_view(begin, quick + kQuickRoom - begin);
  } else {
    slow = fixedText(value, decimals);
    text = slow;
  }
  std::string out;
  out.reserve(field.size() + tail.size() + 1);
  if (text.size() > field.size()) {
    out += '%';
  } else {
    out.append(field.size() - text.size(), ' ');
  }
  out += text;
  out += tail;
  return out;
}

}  // namespace base
