#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

// Overlong forms read as their code point: C0 AF passed every check of the
// bytes and then was "/".
TEST(Cp437, OnlyTheShortestUtf8FormOfACharacterIsRead) {
  const char* refused[] = {
      "\xC0\xAF",               // "/" in two bytes
      "\xC1\xBF",               // DEL in two bytes
      "\xE0\x80\xAF",           // "/" in three
      "\xE0\x9F\xBF",           // U+07FF in three
      "\xF0\x80\x80\xAF",       // "/" in four
      "\xF0\x8F\xBF\xBF",       // U+FFFF in four
      "\xED\xA0\x80",           // a surrogate
      "\xF4\x90\x80\x80",       // beyond U+10FFFF
      "A\xC3\x84\xC0\x80\x42",  // a NUL hidden between good letters
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(std::nullopt, base::utf8ToCp437(text));
  }
  EXPECT_EQ("/\x8E", base::utf8ToCp437("/\xC3\x84"));
}

// ⌂ is how byte 127 shows; it was refused on the way back, so that byte
// could not round-trip.
TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(byte, base::utf8ToCp437(base::cp437ToUtf8(byte)));
  }
  EXPECT_EQ("\x7F", base::utf8ToCp437("⌂"));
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
