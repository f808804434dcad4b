/*
 * Feeds scripted answers to the month prompt and checks the return value, the state left behind
 * and row 12 of the screen. askMonth repeats its question until an answer is accepted, which
 * returns true and sets monthName, or until a bare Enter, which returns false. A refused answer
 * must therefore be followed by another scripted line.
 */
#include "ui/month_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "printer/printer.h"
#include "screen/console.h"
#include "support/dialogue_rig.h"
#include "support/memory_diskette.h"
#include "support/scripted_backend.h"

namespace {

class MonthPromptTest : public testing::Test, protected support::DialogueRig {
 protected:
  std::string row12() const { return console.screen().rowUtf8(12); }
  // Both columns count from 1 and are inclusive: 26 to 49 gives 24 characters starting at index
  // 25.
  std::string row12Columns(int from, int to) const {
    return console.screen().rowText(12).substr(from - 1, to - from + 1);
  }
};

struct AcceptedCase {
  const char *answer;
  const char *monthUtf8;
};

TEST_F(MonthPromptTest, AcceptedAnswersNameTheMonthAndClearTheRow) {
  // The number is read from the front and its fraction dropped: 11.9 gives November, while 2,9
  // stops at the comma and gives February.
  const AcceptedCase cases[] = {
      {"1", "JÄNNER"},      {"12", "DEZEMBER"}, {"03", "MÄRZ"},
      {" 3", "MÄRZ"},       {"1.5", "JÄNNER"},  {"11.9", "NOVEMBER"},
      {"4 Monat", "APRIL"}, {"9", "SEPTEMBER"}, {"2,9", "FEBRUAR"},
      {"12.0", "DEZEMBER"}, {"+7", "JULI"},
  };
  for (const AcceptedCase &c : cases) {
    SCOPED_TRACE(c.answer);
    backend.line(c.answer);
    ASSERT_TRUE(ui::askMonth(state));
    // The answer is kept as typed, blanks and trailing text included.
    EXPECT_EQ(c.answer, state.monthAnswer);
    EXPECT_EQ(c.monthUtf8, base::cp437ToUtf8(state.monthName));
    EXPECT_EQ(std::string(35, ' '), row12Columns(26, 60));
  }
}

TEST_F(MonthPromptTest, RefusalsAreErasedSilentlyAndAskedAgain) {
  // 12.5 is refused although 12.0 passes, so the upper limit applies before the fraction is
  // dropped.
  for (const char *refused : {"0", "13", "-1", "12.5", "M", "Mai", ".5"}) {
    SCOPED_TRACE(refused);
    backend.line(refused);
    backend.line("");
    EXPECT_FALSE(ui::askMonth(state));
    // The prompt stands again and the erased answer left no trace.
    EXPECT_EQ("Monat (1-12) eingeben : ", row12Columns(26, 49));
    EXPECT_EQ(std::string(17, ' '), row12Columns(50, 66));
    EXPECT_EQ(0, backend.bells);
    EXPECT_TRUE(backend.pauses.empty());
  }
  // Nothing left over means that the refused answer and the Enter after it were both read in every
  // round.
  EXPECT_EQ(0u, backend.keysLeft());
}

TEST_F(MonthPromptTest, EnterAloneKeepsTheLastAcceptedMonth) {
  backend.line("");
  EXPECT_FALSE(ui::askMonth(state));
  EXPECT_EQ("", state.monthName);

  backend.line("13").line("5");
  EXPECT_TRUE(ui::askMonth(state));
  backend.line("");
  EXPECT_FALSE(ui::askMonth(state));
  // The empty answer replaces the 5 typed before, while the month name stays from that earlier
  // answer.
  EXPECT_EQ("", state.monthAnswer);
  EXPECT_EQ("MAI", state.monthName);
}

TEST_F(MonthPromptTest, AsksAtRowTwelveColumnTwentySix) {
  backend.line("");
  ui::askMonth(state);
  EXPECT_EQ("Monat (1-12) eingeben : ", row12Columns(26, 49));
  for (int row = 1; row <= 25; ++row) {
    if (row != 12) {
      EXPECT_EQ(std::string(80, ' '), console.screen().rowText(row));
    }
  }
}

}  // namespace
