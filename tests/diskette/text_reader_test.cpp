/*
 * Runs TextReader over in-memory byte strings, reading them either as comma-separated items or as
 * whole lines. Two helpers drain a reader until it returns no value, so each expected list also
 * fixes where reading stops.
 */
#include "diskette/text_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using diskette::TextReader;

std::vector<std::string> allItems(std::string bytes) {
  TextReader reader(std::move(bytes));
  std::vector<std::string> items;
  while (auto item = reader.nextItem()) items.push_back(*item);
  return items;
}

std::vector<std::string> allLines(std::string bytes) {
  TextReader reader(std::move(bytes));
  std::vector<std::string> lines;
  while (auto line = reader.nextLine()) lines.push_back(*line);
  return lines;
}

using Strings = std::vector<std::string>;

TEST(TextReader, ItemsEndAtCommaOrLineEnd) {
  struct Case {
    const char* bytes;
    Strings items;
  };
  // Blanks around an item are dropped, and a quoted comma stays in it. An unclosed quote ends with
  // its line: "open, CR LF, next gives open and next. A lone comma makes two empty items, but
  // blanks alone make none.
  const Case cases[] = {
      {" 16 \r\n", {"16"}},
      {"  a b ,c\r\nd", {"a b", "c", "d"}},
      {"\"x, y\" ,z\r\n", {"x, y", "z"}},
      {"\"open\r\nnext\r\n", {"open", "next"}},
      {",\r\n", {"", ""}},
      {"1\n2\r\n\x1A", {"1", "2"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.items, allItems(c.bytes));
  }
}

TEST(TextReader, LinesKeepBlanksCommasAndQuotes) {
  EXPECT_EQ((Strings{" a, \"b\" ", "", "c"}),
            allLines(" a, \"b\" \r\n\r\nc\r\n\x1A"));
  EXPECT_EQ((Strings{"lf", "last"}), allLines("lf\nlast"));
  // Only a final 1Ah ends the file; one inside a line is a character.
  EXPECT_EQ((Strings{"a\x1A"
                     "b"}),
            allLines("a\x1A"
                     "b\r\n"));
}

TEST(TextReader, AtEndAfterTheLastLine) {
  TextReader reader("x\r\n\x1A");
  EXPECT_FALSE(reader.atEnd());
  reader.nextLine();
  EXPECT_TRUE(reader.atEnd());
  // Past the end comes no value, not an empty line; the loop in allLines stops on that.
  EXPECT_EQ(std::nullopt, reader.nextLine());
  EXPECT_TRUE(TextReader("").atEnd());
}

}  // namespace
