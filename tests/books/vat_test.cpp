/*
 * Pins the arithmetic of VAT contained in a gross amount, down to which way half a cent falls,
 * along with the key check, the rounding to cents and the running totals. The worked examples run
 * through one parameterized test that uses the two-argument computeVat.
 */
#include "books/vat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct VatCase {
  double amount;
  const char* key;
  double vat;
};

class ComputeVatTest : public testing::TestWithParam<VatCase> {};

TEST_P(ComputeVatTest, VatContainedInGrossAmount) {
  const VatCase& c = GetParam();
  // At 10 % the share is 10/110 of the gross amount: 100 gives 9.0909, hence 9.09. Keys without a
  // rate give 0.
  EXPECT_DOUBLE_EQ(c.vat, books::computeVat(c.amount, c.key));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ComputeVatTest,
    testing::Values(VatCase{110, "1", 10.00}, VatCase{100, "1", 9.09},
                    VatCase{100, "2", 16.67}, VatCase{100, "3", 24.24},
                    VatCase{120, "2", 20.00}, VatCase{132, "3", 32.00},
                    VatCase{50, "2", 8.33}, VatCase{1000, "3", 242.42},
                    // Exactly half a cent goes down.
                    VatCase{0.055, "1", 0.00},
                    // 0.50999... cents: only the addend above 0.49 lifts it.
                    VatCase{0.0561, "1", 0.01}, VatCase{12.345, "2", 2.06},
                    VatCase{-100, "1", -9.09}, VatCase{-0.055, "1", -0.01},
                    VatCase{1234.56, "0", 0}, VatCase{-50, "0", 0},
                    VatCase{100, " ", 0}, VatCase{100, "4", 0}));

TEST(ComputeVat, AddendIsSinglePrecisionPointFortyNine) {
  EXPECT_EQ(static_cast<double>(0.49f), books::kVatRoundingAddend);
  // With an exact 0.49 the 0.0561 case would round down.
  double cents = 0.0561 * 1000 / 110;
  EXPECT_LT(cents + 0.49, 1.0);
  // Widened to double, 0.49f is about 0.4900000095, just enough to carry 0.50999... cents to a
  // whole one.
  EXPECT_GE(cents + books::kVatRoundingAddend, 1.0);
}

TEST(VatKey, OnlyTheFourDigitsAreKeys) {
  for (const char* key : {"0", "1", "2", "3"})
    EXPECT_TRUE(books::isVatKey(key));
  for (const char* key : {"", " ", "4", "10", "01", "a"}) {
    EXPECT_FALSE(books::isVatKey(key)) << key;
  }
}

TEST(RoundToCents, HalfACentGoesUp) {
  EXPECT_DOUBLE_EQ(12.35, books::roundToCents(12.345));
  EXPECT_DOUBLE_EQ(12.34, books::roundToCents(12.344));
  EXPECT_DOUBLE_EQ(12.35, books::roundToCents(12.35f));
  // Up means towards the larger number for negative amounts too: half a cent below zero becomes 0,
  // not -0.01.
  EXPECT_DOUBLE_EQ(0, books::roundToCents(-0.005));
}

TEST(RunningTotals, ExpendituresByKindAAndFractionsOfACentKept) {
  books::RunningTotals totals;
  totals.add("E", 10.004);
  totals.add("E", 10.004);
  totals.add("A", 5.5);
  // Rounding each receipt to cents first would give 20.00 here instead of 20.008.
  EXPECT_DOUBLE_EQ(20.008, totals.receipts);
  EXPECT_DOUBLE_EQ(5.5, totals.expenditures);
  EXPECT_DOUBLE_EQ(14.508, totals.balance());
}

}  // namespace
