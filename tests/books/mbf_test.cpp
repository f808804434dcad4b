/*
 * Checks the conversion between doubles and eight-byte MBF numbers in both directions. Fixed byte
 * patterns pin the layout: byte 7 holds the exponent, 0x81 for 1.0, bit 7 of byte 6 the sign, and
 * the remaining 55 bits the fraction, lowest byte first. Random values then test the round trip,
 * and edge cases cover rounding, saturation and vanishing. A double has 52 fraction bits, so
 * encoding within the range is exact, while decoding may have to round.
 */
#include "books/mbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using books::decodeMbf;
using books::encodeMbf;
using books::MbfBytes;

struct MbfCase {
  double value;
  MbfBytes bytes;
};

class MbfExample : public testing::TestWithParam<MbfCase> {};

TEST_P(MbfExample, EncodesToTheDocumentedBytes) {
  EXPECT_EQ(GetParam().bytes, encodeMbf(GetParam().value));
}

TEST_P(MbfExample, DecodesBackToTheValue) {
  EXPECT_DOUBLE_EQ(GetParam().value, decodeMbf(GetParam().bytes));
}

// 110 is 1.71875 * 2^6, so the exponent byte is 0x81 + 6 = 0x87 and byte 6 is 0.71875 * 128 = 92 =
// 0x5C. -50 is -1.5625 * 2^5: exponent 0x86, and 0x48 with the sign bit 0x80 gives 0xC8.
INSTANTIATE_TEST_SUITE_P(
    Examples, MbfExample,
    testing::Values(MbfCase{1.0, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
                    MbfCase{-1.0, {0, 0, 0, 0, 0, 0, 0x80, 0x81}},
                    MbfCase{2.0, {0, 0, 0, 0, 0, 0, 0x00, 0x82}},
                    MbfCase{3.0, {0, 0, 0, 0, 0, 0, 0x40, 0x82}},
                    MbfCase{110.0, {0, 0, 0, 0, 0, 0, 0x5C, 0x87}},
                    MbfCase{0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
                    MbfCase{0.5, {0, 0, 0, 0, 0, 0, 0x00, 0x80}},
                    MbfCase{-50.0, {0, 0, 0, 0, 0, 0, 0xC8, 0x86}}));

TEST(Mbf, ZeroExponentIsZeroWhateverTheOtherBytes) {
  // The other bits are set, the sign included, so a decoder that looked at them before the
  // exponent would give something else than zero.
  const MbfBytes bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(0.0, decodeMbf(bytes));
}

TEST(Mbf, RandomDoublesInRangeRoundTripExactly) {
  // Random fraction bits, sign and every exponent from 2^-128 to 2^126.
  std::mt19937_64 random(20260331);
  // As exponent bytes these are 1 to 255. One lower would need byte 0, which means zero; one
  // higher would saturate.
  std::uniform_int_distribution<int> exponent(-128, 126);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
    const double mantissa =
        1.0 + std::ldexp(static_cast<double>(fraction), -52);
    const double value =
        std::ldexp((i & 1) ? -mantissa : mantissa, exponent(random));
    const double back = decodeMbf(encodeMbf(value));
    // Compares the bits, so even a difference in the last place fails.
    ASSERT_EQ(std::memcmp(&value, &back, sizeof value), 0) << value;
  }
}

TEST(Mbf, TypedAmountsKeepEveryBit) {
  for (double value : {12.345, 0.01, -0.07, 1234567.89, 99999999.99}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(value, decodeMbf(encodeMbf(value)));
  }
}

// Fraction bits below the 52 a double holds: round to nearest, ties to even.
struct RoundingCase {
  std::uint8_t lowByte;  // byte 0; its bits 2..0 are dropped
  std::uint64_t expectedFraction52;
};

TEST(Mbf, DecodeRoundsToNearestTiesToEven) {
  // One step of the 52-bit fraction is 8 in the low byte. 0x0C is 12, or 1.5 steps, a tie between
  // 1 and 2; 0x0B is 11, or 1.375 steps, and falls to 1.
  const RoundingCase cases[] = {
      {0x03, 0},  // below half: down
      {0x04, 0},  // tie, even stays
      {0x05, 1},  // above half: up
      {0x0C, 2},  // tie, odd 1 goes up to even 2
      {0x0B, 1},  // 1 and below half
  };
  for (const RoundingCase &c : cases) {
    SCOPED_TRACE(int{c.lowByte});
    const MbfBytes bytes{c.lowByte, 0, 0, 0, 0, 0, 0x00, 0x81};
    const double expected =
        1.0 + std::ldexp(static_cast<double>(c.expectedFraction52), -52);
    EXPECT_EQ(expected, decodeMbf(bytes));
  }
}

TEST(Mbf, RoundingCarryMovesToTheNextPowerOfTwo) {
  // The 55 set fraction bits round up past the 52 a double keeps, so the carry runs into the
  // exponent and 1.999... becomes 2.0.
  const MbfBytes allOnes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81};
  EXPECT_EQ(2.0, decodeMbf(allOnes));
  const MbfBytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(-std::ldexp(1.0, 127), decodeMbf(largest));
  EXPECT_EQ(std::ldexp(1.0, 127), books::mbfMax());
}

TEST(Mbf, ValuesBeyondTheRangeSaturateOrVanish) {
  const MbfBytes largest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};
  const MbfBytes smallestNegative{0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF};
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(largest, encodeMbf(1e300));
  EXPECT_EQ(largest, encodeMbf(inf));
  // 2^127 would need exponent byte 256, so it saturates to the largest pattern, which decodes to
  // 2^127 again.
  EXPECT_EQ(largest, encodeMbf(books::mbfMax()));
  EXPECT_EQ(smallestNegative, encodeMbf(-inf));
  EXPECT_EQ(MbfBytes{}, encodeMbf(1e-300));
  EXPECT_EQ(MbfBytes{}, encodeMbf(std::ldexp(1.0, -129)));
  EXPECT_EQ(MbfBytes{}, encodeMbf(std::numeric_limits<double>::denorm_min()));
  EXPECT_EQ(MbfBytes{}, encodeMbf(std::nan("")));
  // The smallest the file holds still goes in exactly.
  EXPECT_EQ(std::ldexp(1.0, -128), decodeMbf(encodeMbf(std::ldexp(1.0, -128))));
}

TEST(Mbf, EveryByteCombinationDecodesToAFiniteValue) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    MbfBytes bytes;
    const std::uint64_t word = random();
    std::memcpy(bytes.data(), &word, 8);
    const double value = decodeMbf(bytes);
    ASSERT_TRUE(std::isfinite(value));
    ASSERT_LE(std::fabs(value), books::mbfMax());
  }
}

}  // namespace
