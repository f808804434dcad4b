/*
 * Exercises the parsing of a VAT rates setting into dated periods, the lookup of rates by year and
 * month, and the VAT computed from such rates. The parsing tests hand a text and an error string
 * to VatRates::parse, which gives back a result that tests false when the text is refused. Rates
 * are held in tenths of a percent, so 7 % is 70 and 5.5 % is 55. The computeVat tests at the end
 * take their rates directly and need no parsing.
 */
#include "books/vat_rates.h"

#include <gtest/gtest.h>

#include <string>

#include "books/vat.h"

namespace {

TEST(VatRates, WithoutASettingTheRatesAreTheDeliveredOnes) {
  books::VatRates rates;
  EXPECT_TRUE(rates.isDelivered());
  EXPECT_EQ(books::kDeliveredRates, rates.ratesFor(1987, 3));
  EXPECT_EQ("10 20 32", rates.settingText());
}

TEST(VatRates, EachMonthTakesThePeriodThatHoldsInIt) {
  std::string error;
  // The first period carries no date and holds for the months before the first dated one.
  auto rates = books::VatRates::parse(
      "7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0", error);
  ASSERT_TRUE(rates) << error;
  struct MonthCase {
    int year, month;
    books::KeyRates expected;
  };
  // The months lie on both sides of each change: June 2020 still has 190, July has 160, and
  // January 2021 is back at 190.
  const MonthCase cases[] = {
      {1999, 1, {70, 190, 0}}, {2020, 6, {70, 190, 0}},
      {2020, 7, {50, 160, 0}}, {2020, 12, {50, 160, 0}},
      {2021, 1, {70, 190, 0}}, {2026, 12, {70, 190, 0}},
  };
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(c.expected, rates->ratesFor(c.year, c.month));
  }
  EXPECT_EQ(160, rates->rateOf("2", 2020, 8));
  EXPECT_EQ(0, rates->rateOf("0", 2020, 8));
  EXPECT_EQ(0, rates->rateOf(" ", 2020, 8));
  EXPECT_FALSE(rates->isDelivered());
  EXPECT_EQ("7 19 0; 2020-07-01 5 16 0; 2021-01-01 7 19 0",
            rates->settingText());
}

TEST(VatRates, ARateMayHaveOneDecimal) {
  std::string error;
  // Surplus blanks are accepted, and settingText gives the rates back with single ones. The
  // setting takes a decimal point, while rateText writes a comma.
  auto rates = books::VatRates::parse(" 5.5  10 20 ", error);
  ASSERT_TRUE(rates) << error;
  EXPECT_EQ((books::KeyRates{55, 100, 200}), rates->ratesFor(2024, 1));
  EXPECT_EQ("5,5", books::rateText(55));
  EXPECT_EQ("19", books::rateText(190));
  EXPECT_EQ("0", books::rateText(0));
  EXPECT_EQ("5.5 10 20", rates->settingText());
}

TEST(VatRates, RefusesWhatItCannotReadAndSaysWhy) {
  struct BadCase {
    const char* text;
    const char* reason;
  };
  // A semicolon opens a further period, so "7 19 0;" fails on the empty one after it.
  const BadCase cases[] = {
      {"", "empty"},
      {"7 19", "three rates"},
      {"7 19 0 1", "three rates"},
      {"7 19 x", "\"x\" is no rate"},
      {"7 19 100", "\"100\" is no rate"},
      {"7 19 5.55", "\"5.55\" is no rate"},
      {"7 19 5,5", "\"5,5\" is no rate"},
      {"7 19 -1", "\"-1\" is no rate"},
      {"2020-01-01 7 19 0", "names no day"},
      {"7 19 0; 5 16 0", "begins with its first day"},
      {"7 19 0; 2020-07-15 5 16 0", "first of a month"},
      {"7 19 0; 2020-13-01 5 16 0", "no day"},
      {"7 19 0; 2020-7-1 5 16 0", "no day"},
      {"7 19 0; 2021-01-01 7 19 0; 2020-07-01 5 16 0", "ascend"},
      {"7 19 0; 2020-07-01 5 16 0; 2020-07-01 7 19 0", "ascend"},
      {"7 19 0;", "empty"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(books::VatRates::parse(c.text, error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
}

TEST(ComputeVatAtRates, DeliveredRatesGiveTheOldFiguresToTheBit) {
  const double amounts[] = {110, 100, 0.055, 0.0561, 12.345, -0.055, 1e7 / 3};
  for (double amount : amounts) {
    for (const char* key : {"0", "1", "2", "3", " "}) {
      SCOPED_TRACE(std::to_string(amount) + " key " + key);
      // EXPECT_EQ compares exactly; EXPECT_DOUBLE_EQ would let a difference in the last bits pass.
      EXPECT_EQ(books::computeVat(amount, key),
                books::computeVat(amount, key, books::kDeliveredRates));
    }
  }
}

TEST(ComputeVatAtRates, TodaysGermanRates) {
  const books::KeyRates german = {70, 190, 0};
  EXPECT_DOUBLE_EQ(19.00, books::computeVat(119, "2", german));
  EXPECT_DOUBLE_EQ(7.00, books::computeVat(107, "1", german));
  EXPECT_DOUBLE_EQ(0, books::computeVat(107, "3", german));
  // 100 * 55 / 1055 is 5.2133, hence 5.21.
  EXPECT_DOUBLE_EQ(5.21, books::computeVat(100, "1", {55, 0, 0}));
}

}  // namespace
