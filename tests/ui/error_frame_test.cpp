/*
 * Draws and clears the error frame on a console backed by scripted keys, then compares the rows
 * and cell colours of its screen. Two of the tests put old content on the screen first, so
 * leftovers of a message or of the background would show. Rows and columns count from 1.
 */
#include "ui/error_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "support/scripted_backend.h"

namespace {

class ErrorFrameTest : public testing::Test {
 protected:
  std::string row(int r) { return console.screen().rowUtf8(r); }
  const screen::Cell& cell(int r, int c) { return console.screen().cell(r, c); }

  // Declared before console, which is constructed from it.
  support::ScriptedBackend keys;
  screen::Console console{keys};
};

const std::string kBlank37(37, ' ');

TEST_F(ErrorFrameTest, FrameInLowerRightWithBlinkingHeading) {
  console.setColor(14, 0);
  console.clearScreen();
  ui::showErrorFrame(console);
  EXPECT_EQ(kBlank37 + "▌┌──────────────────────────────────────┐▐ ", row(20));
  EXPECT_EQ(kBlank37 + "▌│            FEHLERMELDUNG             │▐ ", row(21));
  EXPECT_EQ(kBlank37 + "▌│                                      │▐ ", row(22));
  EXPECT_EQ(kBlank37 + "▌└──────────────────────────────────────┘▐ ", row(23));
  EXPECT_EQ((screen::Color{14, 4}), cell(20, 38).color);
  EXPECT_EQ((screen::Color{14, 4}), cell(23, 79).color);
  EXPECT_EQ((screen::Color{30, 1}), cell(21, 52).color);
  // The 13 letters of the heading take columns 52 to 64; column 65 is back in the frame colour.
  EXPECT_EQ((screen::Color{30, 1}), cell(21, 64).color);
  EXPECT_EQ((screen::Color{14, 4}), cell(21, 65).color);
  EXPECT_EQ((screen::Color{14, 0}), console.color());
}

TEST_F(ErrorFrameTest, DrawingTwiceBlanksTheOldMessage) {
  ui::showErrorFrame(console);
  std::string first = console.screen().dump();
  // These 38 characters fill columns 40 to 77, the whole inner width, so one cell left over would
  // change the dump.
  console.writeAt(22, 40, "USt-Satz: 0=USt-frei 1=10% 2=20% 3=32%");
  ui::showErrorFrame(console);
  EXPECT_EQ(first, console.screen().dump());
}

TEST_F(ErrorFrameTest, ClearingBlanksTheAreaInTheCurrentColour) {
  console.setColor(14, 0);
  console.clearScreen();
  // Column 80 stays blank, so row 20 must end as 37 x and 43 blanks once columns 38 to 79 are
  // cleared.
  console.writeAt(20, 1, std::string(79, 'x'));
  ui::showErrorFrame(console);
  console.writeAt(22, 48, "Stelle nicht angelegt");
  ui::clearErrorFrame(console);
  EXPECT_EQ(std::string(37, 'x') + std::string(43, ' '), row(20));
  for (int r = 21; r <= 23; ++r) EXPECT_EQ(std::string(80, ' '), row(r));
  for (int c = 38; c <= 79; ++c) {
    EXPECT_EQ((screen::Color{14, 0}), cell(22, c).color) << c;
  }
}

}  // namespace
