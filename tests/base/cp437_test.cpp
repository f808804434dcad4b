#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {
using namespace base::literals;

TEST(Cp437, UpperHalfMapsOneToOneAndBack) {
  std::set<char32_t> seen;
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    char32_t cp = base::cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second);
    EXPECT_EQ(b, base::unicodeToCp437(cp));
  }
}

struct LetterCase {
  char32_t unicode;
  int byte;
};

TEST(Cp437, GermanLettersAndFrameCharactersHaveTheirBytes) {
  const LetterCase cases[] = {
      {U'Ä', 142}, {U'Ö', 153}, {U'Ü', 154}, {U'ä', 132},
      {U'ö', 148}, {U'ü', 129}, {U'ß', 225}, {U'═', 205},
      {U'║', 186}, {U'╔', 201}, {U'╗', 187}, {U'╚', 200},
      {U'╝', 188}, {U'─', 196}, {U'▌', 221}, {U'▐', 222},
  };
  for (const LetterCase& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(c.byte, base::unicodeToCp437(c.unicode));
  }
}

TEST(Cp437, Utf8TextConvertsOrIsRefused) {
  EXPECT_EQ("M\x8ERZ", base::utf8ToCp437("MÄRZ"));
  EXPECT_EQ(std::nullopt, base::utf8ToCp437("5 €"));
  EXPECT_EQ(std::nullopt, base::utf8ToCp437("\xC3"));
  EXPECT_EQ(std::nullopt, base::utf8ToCp437("\xFF"));
}

TEST(Cp437, ToUtf8KeepsControlBytesAndShowsTheRest) {
  EXPECT_EQ("\x0E\r\nÄ═", base::cp437ToUtf8("\x0E\r\n\x8E\xCD"));
  // On the screen byte 0 is a blank.
  EXPECT_EQ(U' ', base::cp437ToUnicode(0));
}

TEST(Cp437, UpperCaseCoversAsciiAndUmlauts) {
  EXPECT_EQ('A', base::cp437Upper('a'));
  EXPECT_EQ(0x8E, base::cp437Upper(0x84));
  EXPECT_EQ(0x99, base::cp437Upper(0x94));
  EXPECT_EQ(0x9A, base::cp437Upper(0x81));
  EXPECT_EQ(0xE1, base::cp437Upper(0xE1));  // ß has no capital
  EXPECT_EQ('1', base::cp437Upper('1'));
}

}  // namespace
