/*
 * Plays the password dialogue at the start of the program, which asks until the checking function
 * accepts an answer or the user types a star. Each test queues the lines to be typed, calls run,
 * and then looks at the result, the screen and the answers that reached the checker. The result is
 * true for an accepted password and false for the star.
 */
#include "menu/start_up.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "support/dialogue_rig.h"
#include "support/memory_diskette.h"
#include "support/scripted_backend.h"

namespace {
using namespace base::literals;

// The start-up dialogue with a plain comparison in place of the hash, so
// the screens are what is tested.
class StartUpTest : public testing::Test, protected support::DialogueRig {
 protected:
  // What the checker was given, in order, which shows both how an answer was prepared and whether
  // it was checked at all.
  std::vector<std::string> answers;

  bool run() {
    return menu::runStartUp(state, [this](std::string_view answer) {
      // Copied into a string, since the view need not outlive the call.
      answers.emplace_back(answer);
      return answer == "12345";
    });
  }
  std::string row(int r) const { return console.screen().rowText(r); }
  screen::Color colourAt(int r, int c) const {
    return console.screen().cell(r, c).color;
  }
};

TEST_F(StartUpTest, DrawsPasswordBoxAndPrompt) {
  backend.line("12345");
  EXPECT_TRUE(run());
  // Whole rows are compared: 5 blanks, 70 cells of box and 5 blanks make 80, so the edges are in
  // columns 6 and 75.
  EXPECT_EQ(
      "     " + std::string("▌╔══════════════════════════════════════════════"
                            "════════════════════╗▐     "_cp),
      row(11));
  EXPECT_EQ(
      "     "
      "▌║** BITTE LEGEN SIE DIE DATENDISKETTE INS LAUFWERK A UND GEBEN   **║▐"
      "     "_cp,
      row(12));
  EXPECT_EQ(
      "     "
      "▌║*******               SIE IHR PAßWORT EIN !!!              *******║▐"
      "     "_cp,
      row(13));
  EXPECT_EQ(
      "     " + std::string("▌╚══════════════════════════════════════════════"
                            "════════════════════╝▐     "_cp),
      row(14));
  EXPECT_EQ((screen::Color{14, 4}), colourAt(11, 6));
  EXPECT_EQ((screen::Color{14, 4}), colourAt(14, 75));
  EXPECT_EQ(0, colourAt(11, 5).background);  // the cleared, black screen
  EXPECT_EQ("* = ENDE", row(17).substr(34, 8));
  EXPECT_EQ((screen::Color{14, 1}), colourAt(17, 35));
  EXPECT_EQ("Geben Sie Ihr Paßwort ein:"_cp, row(20).substr(5, 26));
  EXPECT_EQ((screen::Color{14, 0}), colourAt(20, 6));
  EXPECT_EQ(0, console.screen().border);
  // The password is typed in black on black; the colour must be visible again afterwards.
  EXPECT_EQ((screen::Color{14, 0}), console.color());
}

TEST_F(StartUpTest, AnswerAndQuestionMarkStayInvisible) {
  backend.line("geheim");
  backend.line("12345");
  run();
  // The cells keep what was typed, black on black.
  EXPECT_EQ("? 12345", row(20).substr(31, 7));
  // These are the 7 cells of "? 12345", the question mark included.
  for (int column = 32; column <= 38; ++column) {
    EXPECT_EQ((screen::Color{0, 0}), colourAt(20, column));
  }
  EXPECT_EQ(21, console.cursorRow());
  EXPECT_EQ(1, console.cursorColumn());
}

TEST_F(StartUpTest, WrongAnswersShowTheBlinkingNoticeAndAskAgain) {
  backend.line("").line("1234").line("123456").line(" 12345 ");
  EXPECT_TRUE(run());
  // The blanks around the last answer are gone before the check, and an empty line is checked like
  // any other wrong answer.
  EXPECT_EQ((std::vector<std::string>{"", "1234", "123456", "12345"}), answers);
  EXPECT_EQ("      Falsches Paßwort "_cp, row(23).substr(25, 23));
  // 31 is 15 plus the 16 that makes the text blink. The notice is still there after the right
  // answer.
  EXPECT_EQ((screen::Color{31, 0}), colourAt(23, 26));
  EXPECT_TRUE(colourAt(23, 40).blinks());
}

TEST_F(StartUpTest, StarEndsEvenWithBlanksAndIsNeverChecked) {
  backend.line("  *  ");
  EXPECT_FALSE(run());
  // The star is recognised before the checker is called, so it can never count as a password or
  // bring up the notice.
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(std::string(80, ' '), row(23));
  EXPECT_TRUE(sink.bytes().empty());
}

TEST_F(StartUpTest, StarAfterWrongAnswersStillEnds) {
  backend.line("x").line("*");
  EXPECT_FALSE(run());
  // Only the "x" was checked.
  EXPECT_EQ(1u, answers.size());
}

}  // namespace
