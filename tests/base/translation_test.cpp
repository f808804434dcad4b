/*
 * Checks that numbered places in a pattern, counted from 1, are filled with the given parts in
 * whatever order they stand, and that messages fall back to their English source text.
 */
#include "base/translation.h"

#include <gtest/gtest.h>

namespace base {
namespace {

struct FillCase {
  const char* pattern;
  const char* filled;
};

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, PartsGoWhereTheirNumbersStand) {
  EXPECT_EQ(GetParam().filled, fill(GetParam().pattern, {"A", "B"}));
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FillTest,
    testing::Values(FillCase{"cannot read {1}: {2}", "cannot read A: B"},
                    FillCase{"{2} vor {1}", "B vor A"},
                    FillCase{"{1}{1}", "AA"},
                    // A number without a part and other braces stay.
                    FillCase{"{3} {x} {} {", "{3} {x} {} {"},
                    FillCase{"{0}", "{0}"}, FillCase{"", ""}));

// The count only picks the form: the plural comes back with its {1} still unfilled.
TEST(Translation, WithoutACatalogueTheEnglishTextStands) {
  EXPECT_STREQ("no password given", tr("no password given"));
  EXPECT_STREQ("1 finding", trPlural("1 finding", "{1} findings", 1));
  EXPECT_STREQ("{1} findings", trPlural("1 finding", "{1} findings", 2));
}

}  // namespace
}  // namespace base
