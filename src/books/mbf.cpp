#include "books/mbf.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace books {

namespace {

constexpr int kExponentBias = 129;  // value = 1.f × 2^(e - 129)
constexpr int kDoubleBias = 1023;
constexpr std::uint64_t kFraction52 = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kFraction55 = (std::uint64_t{1} << 55) - 1;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// The eight bytes as one little-endian word: bits 0..54 the fraction, bit
// 55 the sign, bits 56..63 the exponent.
MbfBytes fromWord(std::uint64_t word) {
  MbfBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
  return bytes;
}

std::uint64_t wordOf(bool negative, int exponent, std::uint64_t fraction) {
  return (std::uint64_t{static_cast<std::uint8_t>(exponent)} << 56) |
         (std::uint64_t{negative} << 55) | (fraction & kFraction55);
}

}  // namespace

double mbfMax() { return decodeMbf(fromWord(wordOf(false, 255, kFraction55))); }

MbfBytes encodeMbf(double value) {
  if (std::isnan(value) || value == 0) return MbfBytes{};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits & kSignBit) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // Subnormal doubles lie far below the smallest MBF value (2^-128).
  if (biased == 0) return MbfBytes{};
  const int exponent = biased - kDoubleBias + kExponentBias;
  if (exponent <= 0) return MbfBytes{};
  // Infinity lands here too: the nearest value the file can hold.
  if (exponent > 255) return fromWord(wordOf(negative, 255, kFraction55));
  return fromWord(wordOf(negative, exponent, (bits & kFraction52) << 3));
}

double decodeMbf(const std::uint8_t *bytes) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Month files are read record by record in bulk; one load, not eight.
    std::memcpy(&word, bytes, sizeof word);
  } else {
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  }
  const int exponent = static_cast<int>(word >> 56);
  if (exponent == 0) return 0;
  const bool negative = ((word >> 55) & 1) != 0;
  const std::uint64_t fraction = word & kFraction55;
  std::uint64_t rounded = fraction >> 3;
  const std::uint64_t dropped = fraction & 7;
  if (dropped > 4 || (dropped == 4 && (rounded & 1) != 0)) ++rounded;
  // A carry out of the 52 bits makes the mantissa 2.0: one binade up.
  // The MBF exponent tops out at 2^126, so 2^127 still is a normal double.
  int doubleExponent = exponent - kExponentBias + kDoubleBias;
  if (rounded > kFraction52) {
    rounded = 0;
    ++doubleExponent;
  }
  const std::uint64_t bits = (negative ? kSignBit : 0) |
                             (std::uint64_t(doubleExponent) << 52) | rounded;
  return std::bit_cast<double>(bits);
}

}  // namespace books
