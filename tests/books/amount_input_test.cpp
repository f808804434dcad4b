#include "books/amount_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct AmountCase {
  const char* text;
  std::optional<double> value;
};

class AmountValueTest : public testing::TestWithParam<AmountCase> {};

TEST_P(AmountValueTest, ValueOrRefusal) {
  const AmountCase& c = GetParam();
  std::optional<double> value = books::amountValue(c.text);
  ASSERT_EQ(c.value.has_value(), value.has_value());
  if (c.value) {
    EXPECT_DOUBLE_EQ(*c.value, *value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AmountValueTest,
    testing::Values(AmountCase{"110", 110}, AmountCase{"12.345", 12.345},
                    AmountCase{"-50", -50}, AmountCase{" 7", 7},
                    AmountCase{"", 0}, AmountCase{"abc", 0},
                    AmountCase{"3 Stk", 3},
                    // A decimal comma is the point when there is none.
                    AmountCase{"12,50", 12.5}, AmountCase{"-0,5", -0.5},
                    AmountCase{",75", 0.75},
                    // A second comma ends the number as before.
                    AmountCase{"1,2,3", 1.2},
                    // Both: no way to tell which one was meant.
                    AmountCase{"1.234,56", std::nullopt},
                    AmountCase{"12,5.", std::nullopt}));

TEST(AmountValue, MagnitudesBeyondTheFileNumberAreRefused) {
  std::string huge = "1" + std::string(39, '0');  // 1e39
  EXPECT_FALSE(books::amountValue(huge));
  EXPECT_FALSE(books::amountValue("-" + huge));
  std::string large = "1" + std::string(37, '0');  // 1e37
  EXPECT_TRUE(books::amountValue(large));
  std::string tiny = "." + std::string(40, '0') + "1";  // 1e-41
  EXPECT_FALSE(books::amountValue(tiny));
}

}  // namespace
