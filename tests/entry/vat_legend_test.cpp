/*
 * Checks the VAT legend lines, the error text and the fit test together, taking one set of rates
 * with all its expected results from each row of a table.
 */
#include "entry/vat_legend.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Rates are in tenths of a percent, the first for key 1: 55 reads "5,5%" and 190 reads "19%".
struct LegendCase {
  books::KeyRates rates;
  std::array<const char*, 3> lines;
  const char* message;
  // Needs both limits kept: the 8 characters of "1 = 5,5%" fit and the 9 of "1 = 13,5%" do not,
  // while an error text of 38 characters fits and one of 39 does not.
  bool fits;
};

class VatLegend : public testing::TestWithParam<LegendCase> {};

TEST_P(VatLegend, LinesAndErrorTextOfTheRatesOrThatTheyDoNotFit) {
  const LegendCase& c = GetParam();
  for (int key = 1; key <= 3; ++key) {
    EXPECT_EQ(c.lines[key - 1], entry::legendLine(key, c.rates));
  }
  EXPECT_EQ(c.message, entry::vatKeyMessage(c.rates));
  EXPECT_EQ(c.fits, entry::fitsEntryScreen(c.rates));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, VatLegend,
    testing::Values(
        // The delivered rates fill the error text's room exactly.
        LegendCase{books::kDeliveredRates,
                   {"1 = 10%", "2 = 20%", "3 = 32%"},
                   "USt-Satz: 0=USt-frei 1=10% 2=20% 3=32%",
                   true},
        LegendCase{{70, 190, 0},
                   {"1 = 7%", "2 = 19%", "3 = 0%"},
                   "USt-Satz: 0=USt-frei 1=7% 2=19% 3=0%",
                   true},
        LegendCase{{55, 190, 70},
                   {"1 = 5,5%", "2 = 19%", "3 = 7%"},
                   "USt-Satz: 0=USt-frei 1=5,5% 2=19% 3=7%",
                   true},
        // A legend line would reach the frame.
        LegendCase{{135, 90, 0},
                   {"1 = 13,5%", "2 = 9%", "3 = 0%"},
                   "USt-Satz: 0=USt-frei 1=13,5% 2=9% 3=0%",
                   false},
        // Every line fits, but the error text would run past its frame.
        LegendCase{{55, 100, 200},
                   {"1 = 5,5%", "2 = 10%", "3 = 20%"},
                   "USt-Satz: 0=USt-frei 1=5,5% 2=10% 3=20%",
                   false}));

}  // namespace
