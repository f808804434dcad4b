/*
 * Drives a screen::Console over a scripted back end and checks the cells, cursor, colours and text
 * it leaves behind. A test queues keys in the back end first, then calls the console, which takes
 * them in the order they were queued. Rows and columns count from 1 on a screen of 25 rows by 80
 * columns. The parameterised tests build their own back end and console, while the others get
 * theirs from a shared fixture class.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "support/scripted_backend.h"

namespace {
using namespace base::literals;

// GoogleTest builds a new fixture object for each test, so no cursor position, colour or queued
// key carries over from one test to the next.
class ConsoleTest : public testing::Test {
 protected:
  support::ScriptedBackend backend;
  // Must stay below the back end: members are built in declaration order, and the console is
  // handed the back end when it is built.
  screen::Console console{backend};

  std::string row(int r) const { return console.screen().rowText(r); }
  screen::Color colourAt(int r, int c) const {
    return console.screen().cell(r, c).color;
  }
};

TEST(Cp437Literal, ConvertsGermanLetters) {
  // The expected side is spelled in code page 437 bytes, so a letter that takes several bytes in
  // UTF-8 must come out as one: Ä as 8E, ß as E1.
  EXPECT_EQ(std::string("\x8E\x99\x9A\x84\x94\x81\xE1"), "ÄÖÜäöüß"_cp);
  EXPECT_EQ(std::string("\xDD\xC9\xCD\xBB\xDE"), "▌╔═╗▐"_cp);
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsRowsOneTo24) {
  console.writeLineAt(1, 1, "first");
  console.writeLineAt(2, 1, "second");
  console.writeAt(24, 1, "last");
  // The line end on row 24 pushes "first" off the top and moves "last" to row 23, while the cursor
  // stays on row 24 instead of entering row 25.
  console.writeLine();
  EXPECT_EQ(24, console.cursorRow());
  EXPECT_EQ(1, console.cursorColumn());
  EXPECT_EQ("second", row(1).substr(0, 6));
  EXPECT_EQ("last", row(23).substr(0, 4));
  EXPECT_EQ(std::string(80, ' '), row(24));
  EXPECT_EQ(std::string(80, ' '), row(25));
}

TEST_F(ConsoleTest, TextPastColumn80GoesOnInTheNextRow) {
  // Columns 78, 79 and 80 take "abc"; "de" goes to columns 1 and 2 of row 4 and leaves the cursor
  // at column 3. Index 77 of the row text is column 78.
  console.writeAt(3, 78, "abcde");
  EXPECT_EQ("abc", row(3).substr(77));
  EXPECT_EQ("de", row(4).substr(0, 2));
  EXPECT_EQ(4, console.cursorRow());
  EXPECT_EQ(3, console.cursorColumn());
}

TEST_F(ConsoleTest, FormFeedClearsScreenAndBellChangesNothing) {
  console.setColor(14, 4);
  console.writeAt(5, 10, "text");
  // The bell byte reaches the back end but takes no cell: the cursor stays at 10 + 4 = 14 and the
  // cell after "text" stays blank.
  console.writeText(std::string(1, screen::kBell));
  EXPECT_EQ(1, backend.bells);
  EXPECT_EQ("text ", row(5).substr(9, 5));
  EXPECT_EQ(14, console.cursorColumn());

  console.writeText(std::string(1, screen::kClearScreenByte));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(std::string(80, ' '), row(r));
  EXPECT_EQ(1, console.cursorRow());
  EXPECT_EQ(1, console.cursorColumn());
  // Clearing does not reset the colour: the blanks carry the 14 on 4 set before the text was
  // written.
  EXPECT_EQ((screen::Color{14, 4}), colourAt(12, 40));
}

TEST_F(ConsoleTest, ClearScreenFillsInTheCurrentColour) {
  console.setColor(14, 1);
  console.clearScreen();
  EXPECT_EQ((screen::Color{14, 1}), colourAt(25, 80));
  EXPECT_EQ(1, console.cursorRow());
}

TEST_F(ConsoleTest, ColourKeepsBackgroundWithForegroundAloneAndSetsBorder) {
  console.setColor(14, 4, 2);
  // With one argument the background 4 stays. 31 is 15 + 16, so the colour blinks and its plain
  // foreground is 15. The border changes only when a third argument is given, as the last check
  // shows.
  console.setColor(31);
  EXPECT_EQ((screen::Color{31, 4}), console.color());
  EXPECT_TRUE(console.color().blinks());
  EXPECT_EQ(15, console.color().plainForeground());
  EXPECT_EQ(2, console.screen().border);
  console.setColor(14, 0);
  EXPECT_EQ(2, console.screen().border);
}

TEST_F(ConsoleTest, SetCursorRoundsToTheNearestCell) {
  // Cutting off the fraction would give column 10; rounding gives 11 for 10.6 and still 3 for 3.4.
  console.setCursor(3.4, 10.6);
  EXPECT_EQ(3, console.cursorRow());
  EXPECT_EQ(11, console.cursorColumn());
}

struct TabCase {
  const char* name;
  int startColumn;
  int tab;
  int endRow;
  int endColumn;
};

class ConsoleTab : public testing::TestWithParam<TabCase> {};

TEST_P(ConsoleTab, BlanksUpToColumnOrEndsLineFirst) {
  support::ScriptedBackend backend;
  screen::Console console(backend);
  // Writing startColumn - 1 characters from column 1 leaves the cursor in startColumn: 19 of them
  // for a start at 20.
  console.writeAt(5, 1, std::string(GetParam().startColumn - 1, 'x'));
  console.tabTo(GetParam().tab);
  EXPECT_EQ(GetParam().endRow, console.cursorRow());
  EXPECT_EQ(GetParam().endColumn, console.cursorColumn());
}

// A cursor already at the tab column stays there. One beyond it cannot go back, so the line ends
// first: from column 20, a tab to 10 ends on row 6, column 10.
INSTANTIATE_TEST_SUITE_P(
    Tabs, ConsoleTab,
    testing::Values(TabCase{"Before", 3, 10, 5, 10},
                    TabCase{"AtColumn", 10, 10, 5, 10},
                    TabCase{"Beyond", 20, 10, 6, 10},
                    TabCase{"BeyondToColumnOne", 20, 1, 6, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  const char* keys;  // "\r" is Enter, "\b" Backspace
  const char* answer;
  const char* shown;  // row 10 from column 1
};

class ConsoleReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ConsoleReadLine, AnswerAndEcho) {
  support::ScriptedBackend backend;
  screen::Console console(backend);
  backend.type(GetParam().keys);
  console.setCursor(10, 1);
  EXPECT_EQ(GetParam().answer, console.readLine("> "));
  std::string shown = GetParam().shown;
  // The blanks at the end of the expected text matter: they prove that characters taken back are
  // gone from the screen and not just from the answer.
  EXPECT_EQ(shown, console.screen().rowText(10).substr(0, shown.size()));
  EXPECT_EQ(11, console.cursorRow());
  EXPECT_EQ(1, console.cursorColumn());
}

// "abc", two Backspaces and "d" leave "ad". Backspace takes back one character, not one UTF-8
// byte: the ä after M goes with a single Backspace, and the second ä is stored as byte 84. On an
// empty answer it must not eat into the prompt.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleReadLine,
    testing::Values(
        LineCase{"EnterAlone", "\r", "", ">   "},
        LineCase{"BlanksStay", "  a b  \r", "  a b  ", ">   a b    "},
        LineCase{"BackspaceTakesBack", "abc\b\bd\r", "ad", "> ad  "},
        LineCase{"BackspaceOnEmptyAnswerKeepsPrompt", "\b\bx\r", "x", "> x "},
        LineCase{"UmlautIsOneByte", "Mä\b\xC3\xA4rz\r", "M\x84rz",
                 "> M\x84rz "}),
    [](const auto& info) { return std::string(info.param.name); });

// With foreground and background alike the typed text cannot be seen, so the echo must not fall
// back to a readable colour.
TEST_F(ConsoleTest, ReadLineEchoesInTheCurrentColour) {
  backend.line("ab");
  console.setColor(0, 0);
  console.setCursor(20, 32);
  console.readLine();
  EXPECT_EQ((screen::Color{0, 0}), colourAt(20, 32));
  EXPECT_EQ((screen::Color{0, 0}), colourAt(20, 33));
}

TEST_F(ConsoleTest, ReadLineIgnoresKeysWithoutCharacter) {
  backend.type("a").special(72).type("b\r");
  EXPECT_EQ("ab", console.readLine());
}

TEST_F(ConsoleTest, AnswerNeverGrowsPastColumn80) {
  // Columns 75 to 80 hold six characters; the other four of the ten ring the bell. Filling column
  // 80 must not wrap the cursor, or Enter would end on row 9 instead of row 8.
  backend.type(std::string(10, 'x')).line("");
  console.setCursor(7, 75);
  EXPECT_EQ("xxxxxx", console.readLine());
  EXPECT_EQ(4, backend.bells);
  EXPECT_EQ(std::string(80, ' '), row(8));
  EXPECT_EQ(8, console.cursorRow());
}

TEST_F(ConsoleTest, ReadItemWritesQuestionMarkAndTrimsBlanks) {
  backend.line("   12 34  ");
  console.setCursor(2, 1);
  // The answer loses its outer blanks and keeps the inner one, while the echo on the screen keeps
  // them all after the "Nr? " prompt.
  EXPECT_EQ("12 34", console.readItem("Nr"));
  EXPECT_EQ("Nr?    12 34  ", row(2).substr(0, 14));
}

TEST_F(ConsoleTest, ReadItemOfBlanksIsEmpty) {
  backend.line("    ");
  EXPECT_EQ("", console.readItem());
}

TEST_F(ConsoleTest, PollKeyGivesEmptyTextOrOneKeyWithoutEcho) {
  // The first entry makes one poll find no key, so three polls give nothing, "5" and a key without
  // a character.
  backend.noKey().type("5").special(80);
  console.setCursor(21, 33);
  EXPECT_EQ("", console.pollKey());
  EXPECT_EQ("5", console.pollKey());
  // The length is passed because the text begins with a zero byte, which would otherwise end it at
  // once. 'P' is 80, the code queued above.
  EXPECT_EQ(std::string("\0P", 2), console.pollKey());
  EXPECT_EQ(std::string(80, ' '), row(21));
  EXPECT_EQ(33, console.cursorColumn());
}

TEST_F(ConsoleTest, KeysTypedBeforePauseWaitForTheNextRead) {
  backend.type("3");
  // A pause must not swallow keys typed ahead: the "3" is still queued afterwards and answers the
  // next poll.
  console.pause(7000);
  EXPECT_EQ(std::vector<int>{7000}, backend.pauses);
  EXPECT_EQ(1u, backend.keysLeft());
  EXPECT_EQ("3", console.pollKey());
}

TEST_F(ConsoleTest, DateAndTimeHaveFixedWidths) {
  backend.time = {2026, 3, 1, 7, 5, 9};
  EXPECT_EQ("03-01-2026", console.currentDate());
  EXPECT_EQ("07:05:09", console.currentTime());
  // A year below 1000 is filled up to four digits, so the date keeps its ten characters.
  backend.time = {999, 12, 31, 23, 59, 59};
  EXPECT_EQ("12-31-0999", console.currentDate());
  EXPECT_EQ("23:59:59", console.currentTime());
}

}  // namespace
