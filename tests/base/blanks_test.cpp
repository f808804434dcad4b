/*
 * Checks that text splits into words at runs of blanks and tabs and is trimmed of blanks at both
 * ends, with nothing left when it holds only those.
 */
#include "base/blanks.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace base {
namespace {

using Words = std::vector<std::string_view>;

TEST(Words, BlanksAndTabsSeparateAndNoWordIsEmpty) {
  EXPECT_EQ((Words{"7", "19", "0"}), words("7 19 0"));
  EXPECT_EQ((Words{"2020-07-01", "5", "16"}), words(" \t2020-07-01  5\t16 \t"));
  EXPECT_EQ(Words{}, words(""));
  EXPECT_EQ(Words{}, words(" \t "));
}

TEST(TrimBlanks, BlanksAloneGiveTheEmptyText) {
  EXPECT_EQ("a b", trimBlanks("  a b "));
  EXPECT_EQ("", trimBlanks("   "));
}

}  // namespace
}  // namespace base
